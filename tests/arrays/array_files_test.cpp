/*
 * Checks the array operations through the bytes they leave in ARR and the values they read back.
 * An array file is a 6-byte header, a 4-byte count and a 2-byte element length E with the low byte
 * first, followed by count + 1 slots of E + 2 bytes. A slot starts with the 2-byte length of its
 * value. The tests that touch files each build a fresh Fixture, so no array outlives its test.
 */
#include "arrays/array_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arrays/array_runs.h"
#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/store.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  Fixture() : sys(session.host) {
    sys.files().MakeFolder("ARR");
    sys.files().MakeFolder("TEMP");
  }
  // Goes past the array operations, straight to the host file, in binary mode so that no byte is
  // translated. A file that cannot be opened gives an empty string.
  std::string HostBytes(const std::string& relative) const {
    std::ifstream in(session.root / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path HostPath(const std::string& name) const {
    return session.root / "ARR" / (name + ".ARR");
  }
  // Must stay declared before sys: members are constructed in this order, and sys takes
  // session.host.
  scripted::Session session;
  core::System sys;
};

// An empty string passes as well, so a caller has to check the length first.
bool IsUpperHex(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(ArrayFiles, CreateWritesTheHeaderAndAZeroBody) {
  Fixture f;
  const std::string name = arrays::ArrayCreate(f.sys, 5, 10);
  ASSERT_EQ(name.size(), 8u);
  EXPECT_TRUE(IsUpperHex(name)) << name;
  const std::string bytes = f.HostBytes("ARR/" + name + ".ARR");
  // count 5, E 10, then 6 slots of 12 bytes.
  ASSERT_EQ(bytes.size(), 6u + 6u * 12u);
  // The size 6 is given because the literal holds null bytes; without it the string would end
  // after the 05.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05\x00\x00\x00\x0A\x00", 6));
  EXPECT_EQ(bytes.substr(6), std::string(72, '\0'));
}

TEST(ArrayFiles, SlotsReadBackWhatWasPut) {
  Fixture f;
  const std::string name = arrays::ArrayCreate(f.sys, 9, 80);
  ASSERT_FALSE(name.empty());
  struct Case {
    const char* what;
    std::int32_t index;
    std::string expected;
  };
  // The value shrinks from three characters to one, which sets up the check of the leftover bytes
  // further down.
  arrays::ArrayPut(f.sys, name, 3, "abc");
  arrays::ArrayPut(f.sys, name, 3, "x");
  arrays::ArrayPut(f.sys, name, 4, std::string(80, 'L'));
  arrays::ArrayPut(f.sys, name, 5, std::string(80, 'k'));
  arrays::ArrayPut(f.sys, name, 5, std::string(81, 'K'));  // too long: dropped
  arrays::ArrayPut(f.sys, name, 10, "beyond");             // index above count: dropped
  // Index 9 equals the count and is still valid, since a count of 9 makes ten slots. The explicit
  // size keeps the null and the b behind it.
  arrays::ArrayPut(f.sys, name, 9, std::string("a\0b", 3));
  // A slot that was never written is all zeros, so its length is 0 and it reads as empty, just
  // like an index out of range.
  const Case cases[] = {
      {"never written", 0, ""},
      {"second write wins", 3, "x"},
      {"exactly E characters", 4, std::string(80, 'L')},
      {"too long keeps the old value", 5, std::string(80, 'k')},
      {"last slot, bytes kept as they are", 9, std::string("a\0b", 3)},
      {"count + 1", 10, ""},
      {"far beyond", 100000, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arrays::ArrayGet(f.sys, name, c.index), c.expected) << c.what;
  }
  // The slot keeps the bytes after a shorter value.
  const std::string bytes = f.HostBytes("ARR/" + name + ".ARR");
  // Slot 3 starts at 6 + 82 * 3 = 252. It holds the length 1 as 01 00, then x over the old a, then
  // the bc left from abc.
  EXPECT_EQ(bytes.substr(6 + 82 * 3, 5), std::string("\x01\x00xbc", 5));
  // Nothing was written past the last slot.
  EXPECT_EQ(bytes.size(), 6u + 10u * 82u);
}

TEST(ArrayFiles, RefusalsAreSilent) {
  Fixture f;
  const std::string name = arrays::ArrayCreate(f.sys, 3, 4);
  arrays::ArrayPut(f.sys, name, 1, "ok");
  struct Case {
    std::string name;
  };
  // One character short, one too long, no name at all, and a well-formed name with no file behind
  // it.
  const Case bad_names[] = {{name.substr(0, 7)}, {name + "0"}, {""}, {"00000000"}};
  for (const Case& c : bad_names) {
    EXPECT_EQ(arrays::ArrayGet(f.sys, c.name, 1), "") << "name '" << c.name << "'";
    arrays::ArrayPut(f.sys, c.name, 1, "zz");  // must neither create nor crash
    EXPECT_FALSE(fs::exists(f.HostPath(c.name))) << "name '" << c.name << "'";
  }
  // The refused accesses must not have disturbed the real array.
  EXPECT_EQ(arrays::ArrayGet(f.sys, name, 1), "ok");
}

TEST(ArrayFiles, ElementLengthOutOfRangeMakesNoFile) {
  Fixture f;
  struct Case {
    std::int16_t element_length;
    bool made;
  };
  // E may run from 1 to 8192; both ends are tried together with their neighbours outside the
  // range.
  const Case cases[] = {{8193, false}, {8192, true}, {1, true}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    // Counting the folder's entries catches a file that was made even though ArrayCreate gave back
    // no name.
    const std::size_t before =
        std::distance(fs::directory_iterator(f.session.root / "ARR"), fs::directory_iterator{});
    const std::string name = arrays::ArrayCreate(f.sys, 1, c.element_length);
    const std::size_t after =
        std::distance(fs::directory_iterator(f.session.root / "ARR"), fs::directory_iterator{});
    EXPECT_EQ(!name.empty(), c.made) << "E = " << c.element_length;
    EXPECT_EQ(after - before, c.made ? 1u : 0u) << "E = " << c.element_length;
  }
}

TEST(ArrayFiles, FillPiecesAreTheLargestDivisorTimesE) {
  struct Case {
    std::int32_t count;
    std::int16_t element_length;
    std::int32_t piece;
  };
  // A piece is k * E, where k is the largest divisor of count that keeps the piece within 8192
  // bytes. For count 8192 and E 255, k = 32 gives 8160, while the next divisor, 64, would give
  // 16320. For count 0 and E 80 the limit alone decides: 102 * 80 = 8160.
  const Case cases[] = {
      {131074, 80, 160},  // the edit buffer: 2 x 65537
      {8192, 255, 8160},  // 32 x 255
      {65536, 4, 8192},   // 2048 x 4
      {65537, 80, 80},    // a prime: k = 1
      {10, 8192, 8192},   // only k = 1 fits
      {0, 80, 8160},      // every k divides 0
      {7, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arrays::FillPieceSize(c.count, c.element_length), c.piece)
        << "count " << c.count << ", E " << c.element_length;
  }
}

TEST(ArrayFiles, ProgressGrowsPerPieceOnlyWhileTheBootScreenIsUp) {
  Fixture f;
  std::vector<double> seen;
  const auto record = [&seen](double p) { seen.push_back(p); };
  // count 3, E 10: pieces of 30 bytes over a 48-byte body, so two pieces.
  f.sys.state.BootProgress = 0;
  ASSERT_FALSE(arrays::ArrayCreate(f.sys, 3, 10, record).empty());
  EXPECT_TRUE(seen.empty());
  // With BootProgress at 0 the callback stayed silent; at 1 it runs once for each piece, and the
  // value it receives grows by 0.0035 each time.
  f.sys.state.BootProgress = 1;
  const std::string name = arrays::ArrayCreate(f.sys, 3, 10, record);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0], 0.0035);
  EXPECT_DOUBLE_EQ(seen[1], 0.007);
  // The second piece covers only the 18 bytes that remain after the first 30. Two full pieces
  // would make the file 66 bytes long instead of 54.
  EXPECT_EQ(f.HostBytes("ARR/" + name + ".ARR").size(), 6u + 4u * 12u);
}

TEST(ArrayFiles, CreateRetriesANameThatIsTaken) {
  Fixture f;
  // Draw the name the next create would take, then occupy it.
  const services::Random saved = f.sys.rnd;
  const std::string taken = hlvfs::RandomHex(f.sys, 8);
  // Putting the saved generator back makes the next create draw the same eight digits, so its
  // first attempt meets the occupied name. Without this it would draw a different name and the
  // retry would go untested.
  f.sys.rnd = saved;
  { std::ofstream(f.HostPath(taken)) << "occupied"; }
  const std::string name = arrays::ArrayCreate(f.sys, 1, 2);
  EXPECT_NE(name, taken);
  // The file in the way must keep its contents: a create that opened it for writing before
  // noticing would have emptied it.
  EXPECT_EQ(f.HostBytes("ARR/" + taken + ".ARR"), "occupied");
}

TEST(ArrayFiles, DeleteRemovesTheFileAndToleratesAMissingOne) {
  Fixture f;
  const std::string name = arrays::ArrayCreate(f.sys, 1, 2);
  ASSERT_TRUE(fs::exists(f.HostPath(name)));
  arrays::ArrayDelete(f.sys, name);
  EXPECT_FALSE(fs::exists(f.HostPath(name)));
  arrays::ArrayDelete(f.sys, name);  // missing: no error, nothing left behind
  EXPECT_FALSE(fs::exists(f.HostPath(name)));
  arrays::ArrayDelete(f.sys, "1234567");  // a 7-character name is refused
  EXPECT_FALSE(fs::exists(f.session.root / "ARR" / "1234567.ARR"));
}

TEST(ArrayFiles, ResetEditBufferRestoresThePristineCopy) {
  Fixture f;
  f.sys.state.EditArrayName = arrays::ArrayCreate(f.sys, 20, 80);
  const std::string path = "ARR/" + f.sys.state.EditArrayName + ".ARR";
  // The copy has to be taken while the array is still empty, because the reset brings back
  // whatever EDITCOPY.ARR holds.
  fs::copy_file(f.session.root / path, f.session.root / "ARR" / "EDITCOPY.ARR");
  arrays::ArrayPut(f.sys, f.sys.state.EditArrayName, 0, "first line");
  arrays::ArrayPut(f.sys, f.sys.state.EditArrayName, 20, "last line");
  arrays::ResetEditBuffer(f.sys);
  EXPECT_EQ(arrays::ArrayGet(f.sys, f.sys.state.EditArrayName, 0), "");
  EXPECT_EQ(arrays::ArrayGet(f.sys, f.sys.state.EditArrayName, 20), "");
  EXPECT_EQ(f.HostBytes(path), f.HostBytes("ARR/EDITCOPY.ARR"));
}

TEST(ArrayFiles, EditBufferHasTheDocumentedSize) {
  Fixture f;
  const std::string name =
      arrays::ArrayCreate(f.sys, arrays::kEditBufferCount, arrays::kEditBufferElementLength);
  // The count 131074 is the highest index, so there are 131075 slots of 80 + 2 bytes, 10748156
  // bytes with the header.
  EXPECT_EQ(fs::file_size(f.HostPath(name)), 6u + 131075u * 82u);
  arrays::ArrayPut(f.sys, name, arrays::kEditBufferCount, "bottom");
  EXPECT_EQ(arrays::ArrayGet(f.sys, name, arrays::kEditBufferCount), "bottom");
}

TEST(ArrayFiles, HeaderRoundTrip) {
  struct Case {
    arrays::ArrayHeader header;
    std::string bytes;
  };
  // 131074 is 0x00020002 and is stored as 02 00 02 00; 80 is 0x50. The second case shows that a
  // negative count keeps its sign and that 8192, 0x2000, puts its 20 in the last byte.
  const Case cases[] = {
      {{131074, 80}, std::string("\x02\x00\x02\x00\x50\x00", 6)},
      {{-1, 8192}, std::string("\xFF\xFF\xFF\xFF\x00\x20", 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arrays::EncodeArrayHeader(c.header), c.bytes) << c.header.count;
    const arrays::ArrayHeader back = arrays::DecodeArrayHeader(c.bytes);
    EXPECT_EQ(back.count, c.header.count);
    EXPECT_EQ(back.element_length, c.header.element_length);
  }
}

}  // namespace

namespace {

TEST(ArrayFiles, AFileDeletedBehindItsHeldDescriptorIsMissing) {
  Fixture f;
  const std::string name = arrays::ArrayCreate(f.sys, 3, 10);
  // The put and the get both reach the file before it is removed. A descriptor kept from them
  // could still read the old bytes after the name is gone, which is what the reads below rule out.
  arrays::ArrayPut(f.sys, name, 1, "kept open");
  ASSERT_EQ(arrays::ArrayGet(f.sys, name, 1), "kept open");
  // Shutdown and the crash screen remove the folder's files by mask.
  f.sys.files().Kill("ARR/*.*");
  EXPECT_EQ(arrays::ArrayGet(f.sys, name, 1), "");
  // Neither the single put nor the run may bring the file back.
  arrays::ArrayPut(f.sys, name, 1, "lost");
  arrays::ArrayPutRun(f.sys, name, 0, {"lost"});
  EXPECT_FALSE(fs::exists(f.HostPath(name)));
  // A file put back under the name is the array again.
  const std::string header_and_slot = std::string("\x03\x00\x00\x00\x0A\x00", 6) +
                                      std::string(12, '\0') + std::string("\x03\x00new", 5);
  { std::ofstream(f.HostPath(name), std::ios::binary) << header_and_slot; }
  // The file made by hand is shorter than its header promises: count 3 and E 10 call for 54 bytes,
  // but it ends at 23, right after the value. Slot 1 starts at 18, and its length of 3 is all the
  // read needs.
  EXPECT_EQ(arrays::ArrayGet(f.sys, name, 1), "new");
}

}  // namespace
