// Host files kept in memory answer as the disk does: the same operations on
// both leave the same names and bytes, read the same, and report the same
// error numbers in the same order.

#include "services/host_files_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/scripted/temp_folder.h"
#include "services/held_files.h"
#include "services/host_errors.h"
#include "services/host_files.h"
#include "support/disk_contents.h"

namespace {

namespace fs = std::filesystem;
using services::HostFiles;
using services::OpenMode;
using Contents = test_support::FolderContents;

// What a script saw: its notes and the error numbers reported, in order.
struct Log {
  std::string text;
  // The bar after each note keeps the pieces apart: "ab" then "c" gives ab|c|, while "a" then "bc"
  // gives a|bc|.
  void Note(std::string_view what) { (text += what) += '|'; }
  // Without this overload a string literal would be logged as "yes": pointer to bool is a standard
  // conversion and is preferred to the user-defined one to string_view.
  void Note(const char* what) { Note(std::string_view(what)); }
  void Note(bool yes) { Note(yes ? "yes" : "no"); }
  void Note(std::int64_t number) { Note(std::to_string(number)); }
};

using Script = std::function<void(HostFiles&, Log&)>;

struct Outcome {
  std::string log;
  Contents contents;
};

using test_support::DiskContents;

// files lives in an inner block so that it is gone, with whatever it still had to write or report,
// before the folder is listed. log is declared outside that block because the sink writes to it up
// to the end.
Outcome OnDisk(const Script& script) {
  const scripted::TempFolder folder("halvo-memory-test");
  Log log;
  {
    HostFiles files(folder.path(), [&log](int code) { log.Note("E" + std::to_string(code)); });
    script(files, log);
  }
  return {log.text, DiskContents(folder.path())};
}

// The same steps as OnDisk, with the same order of lifetimes. The tree is shared with files but
// also held here, so its contents can still be read once files is gone.
Outcome InMemory(const Script& script) {
  auto tree = std::make_shared<services::MemoryTree>();
  Log log;
  {
    HostFiles files(tree, [&log](int code) { log.Note("E" + std::to_string(code)); });
    script(files, log);
  }
  return {log.text, tree->Contents()};
}

// The stream closes on return, so a failure that shows only at the close has been reported by the
// time the caller goes on.
void Put(HostFiles& files, std::string_view path, std::string_view bytes) {
  auto out = files.Open(path, OpenMode::kOutput);
  out.Write(bytes);
}

// A file that fails to open leaves its error number in the log, followed by an empty note for the
// read.
void Read(HostFiles& files, Log& log, std::string_view path) {
  auto in = files.Open(path, OpenMode::kInput);
  log.Note(in.Read(1000));
}

// No expected values are written here: each script runs once on the disk and once in memory, and
// the disk's outcome is the expectation. A new case therefore needs only a script that notes
// whatever should be compared.
TEST(MemoryTree, AnswersAsTheDiskDoes) {
  const struct Case {
    const char* what;
    Script script;
  } cases[] = {
      {"modes, positions and lines",
       [](HostFiles& h, Log& log) {
         {
           auto out = h.Open("a.txt", OpenMode::kOutput);
           out.WriteLine("one");
           out.Write("two\rthree\nfour");
         }
         {
           auto app = h.Open("a.txt", OpenMode::kAppend);
           // Noted before anything is written, so the place where an append starts is compared
           // too.
           log.Note(app.Position());
           app.Write("!");
         }
         auto in = h.Open("a.txt", OpenMode::kInput);
         // The file has four lines, ended by CR LF, CR, LF and the end of the file; the fifth read
         // compares what comes after the last.
         for (int line = 0; line < 5; ++line) log.Note(in.ReadLine());
         log.Note(in.AtEnd());
         in.Write("refused");
         in.Close();
         auto bin = h.Open("a.txt", OpenMode::kBinary);
         log.Note(bin.Length());
         // Stream positions count from 1: "one" and its CR LF fill 1 to 5, so 6 is the start of
         // "two".
         bin.Seek(6);
         log.Note(bin.Read(3));
         log.Note(bin.Position());
         bin.Write("XY");
         bin.Seek(30);  // past the end: a write there leaves zeros between
         bin.Write("Z");
         bin.Seek(1);
         log.Note(bin.Read(100));
         // One below the first valid position; the position noted next shows what each side makes
         // of it.
         bin.Seek(0);
         log.Note(bin.Position());
       }},
      {"the classic error numbers",
       [](HostFiles& h, Log& log) {
         // HERE stays empty and FULL holds one file, X, so the calls below can meet an empty
         // folder, a full one, and a file where a folder is wanted.
         h.MakeFolder("HERE");
         h.MakeFolder("FULL");
         Put(h, "FULL/X", "x");
         (void)h.Open("none.txt", OpenMode::kInput);
         (void)h.Open("NODIR/a.txt", OpenMode::kInput);
         (void)h.Open("NODIR/a.txt", OpenMode::kOutput);
         (void)h.Open("NODIR/a.txt", OpenMode::kBinary);
         (void)h.Open("FULL/X/a.txt", OpenMode::kInput);
         (void)h.Open("HERE", OpenMode::kBinary);
         h.MakeFolder("HERE");
         h.MakeFolder("FULL/X");
         h.MakeFolder("NODIR/SUB");
         h.RemoveFolder("NODIR");
         h.RemoveFolder("FULL");
         h.RemoveFolder("FULL/X");
         h.Kill("HERE/*.*");
         h.Kill("NODIR/*.*");
         h.Kill("HERE");
         (void)h.Open("", OpenMode::kOutput);
         (void)h.Open("../x", OpenMode::kOutput);
         h.CopyFolder("NODIR", "COPY");
         // These probes answer yes or no for a file, a folder and a missing name.
         log.Note(h.CanOpenForReading("FULL/X"));
         log.Note(h.CanOpenForReading("FULL"));
         log.Note(h.CanOpenForReading("FULL/none"));
         log.Note(h.FolderExists("full"));
         log.Note(h.FolderExists("FULL/X"));
       }},
      {"names spelt oddly",
       [](HostFiles& h, Log& log) {
         Put(h, "./a.txt", "a");
         h.MakeFolder("D/");
         h.MakeFolder("D");
         Put(h, "D//b.txt", "b");
         // Another spelling of the file just written as D//b.txt: the doubled slash, the dot and
         // the case must all lead to the same name.
         Read(h, log, "d/./B.TXT");
         (void)h.Open("A.TXT/", OpenMode::kInput);
         (void)h.Open("NEW/", OpenMode::kOutput);
         (void)h.Open("D/", OpenMode::kOutput);
         log.Note(h.CanOpenForReading("A.TXT/"));
         log.Note(h.FolderExists("D/"));
         h.Kill("./a.txt");
         // D has to be emptied first, since removing a folder that still holds something is an
         // error.
         h.Kill("D//*.TXT");
         h.RemoveFolder("./D");
       }},
      {"deleting by masks and names",
       [](HostFiles& h, Log& log) {
         h.MakeFolder("TEMP");
         h.MakeFolder("TEMP/SUB");
         for (const char* name :
              {"TEMP/a.a", "TEMP/noext", "TEMP/b.swp", "TEMP/c.swp", "TEMP/SUB/d.swp"}) {
           // Each file holds its own name, so the contents also show if the wrong file survived.
           Put(h, name, name);
         }
         h.Kill("TEMP/*.SWP");
         h.Kill("TEMP/NOEXT.");
         h.Kill("TEMP/SUB");
         h.Kill("TEMP/a.a");
         h.Kill("TEMP/a.a");
         // Asked twice on purpose: the first call finds the file, the second finds the name
         // already free.
         log.Note(h.RemoveIfThere("TEMP/SUB/D.SWP"));
         log.Note(h.RemoveIfThere("TEMP/SUB/D.SWP"));
         log.Note(h.RemoveIfThere("NOSUCH/x"));
         log.Note(h.RemoveIfThere("TEMP/SUB"));
         log.Note(h.RemoveIfThere("../x"));
       }},
      {"whole replacements",
       [](HostFiles& h, Log& log) {
         Put(h, "a.txt", "old");
         h.MakeFolder("DIR");
         // Writes to the same log as the sink, so both whether the callback runs and whether it
         // comes before or after the error number are compared.
         const auto undo = [&log] { log.Note("undone"); };
         log.Note(h.ReplaceFile("a.txt", "new bytes", undo));
         log.Note(h.ReplaceFile("b.txt", ""));
         log.Note(h.ReplaceFile("NODIR/c.txt", "x", undo));
         log.Note(h.ReplaceFile("DIR", "x", undo));
         log.Note(h.ReplaceFile("a.txt/", "x", undo));
         Read(h, log, "a.txt");
       }},
      {"folders copied",
       [](HostFiles& h, Log&) {
         // This script takes no notes itself, but the sink still puts error numbers into the
         // unnamed log.
         h.MakeFolder("A");
         h.MakeFolder("A/B");
         h.MakeFolder("A/B/C");
         Put(h, "A/x", "x1");
         Put(h, "A/B/y", "y1");
         h.CopyFolder("A", "COPY");
         // The second copy goes onto a folder that exists: x has changed in the source and "only"
         // exists in the target alone, so the outcome shows what is overwritten and what is left.
         Put(h, "A/x", "x2");
         Put(h, "COPY/only", "kept");
         h.CopyFolder("A", "COPY");
         h.CopyFolder("A/B", "A/E");
         h.CopyFolder("A/x", "X");
         h.CopyFolder("A", "NODIR/COPY");
       }},
      {"held files",
       [](HostFiles& h, Log& log) {
         services::HeldFiles held(h);
         h.MakeFolder("ARR");
         services::HeldFile* file = held.Create("ARR/t.arr");
         log.Note(file != nullptr);
         (void)file->WriteAt(4, "abc");
         // Writing 3 bytes at offset 4 makes a file of 7, with zeros in front; asking for 20
         // compares a read cut short by the end.
         log.Note(file->ReadAt(0, 20));
         log.Note(file->Extend(12));
         file->Resize(10);
         log.Note(file->ReadAt(5, 100));
         log.Note(held.Existing("arr/T.ARR") == file);
         {
           auto bin = h.Open("ARR/T.ARR", OpenMode::kBinary);
           // Held files count offsets from 0 and streams from 1, so this write starts at offset 1.
           // The held file must see it: ReadAt(0, 6) gives the zero byte and then "throu".
           bin.Seek(2);
           bin.Write("through a stream");
         }
         log.Note(file->ReadAt(0, 6));
         // A large file that is mostly holes, cut within a page and across
         // pages.
         constexpr std::int64_t kLarge = std::int64_t{3} << 20;
         log.Note(file->Extend(kLarge));
         (void)file->WriteAt(kLarge - 2, "end");
         (void)file->WriteAt(9000, "middle");
         // "end" starts 2 bytes before the old end and so lengthens the file by 1. From kLarge - 5
         // only 6 bytes are left: three zeros and "end".
         log.Note(file->ReadAt(kLarge - 5, 10));
         log.Note(file->ReadAt(8990, 20));
         // Cuts through "middle", which starts at 9000, leaving "mid"; the read from 8995 gives
         // five zeros and those 3 bytes.
         file->Resize(9003);
         log.Note(file->ReadAt(8995, 20));
         // Drops "mid" and then grows over the place where it stood. The regrown bytes must read
         // as zeros, not as what was there before the cut.
         file->Resize(8192);
         file->Resize(9000);
         log.Note(file->ReadAt(4000, 6000));
         // The name goes while the file is still held; the notes compare what the holder and a new
         // lookup then see.
         h.Kill("ARR/T.ARR");
         log.Note(file->Linked());
         log.Note(held.Existing("ARR/T.ARR") == nullptr);
         log.Note(held.Create("NODIR/u.arr") == nullptr);
         log.Note(held.Create("../u.arr") == nullptr);
         services::HeldFile* other = held.Create("ARR/u.arr");
         (void)other->WriteAt(0, "u");
         log.Note(held.Remove("ARR/u.arr"));
         log.Note(held.Remove("ARR/u.arr"));
         Put(h, "w.hff", "a longer text");
         for (const char* bytes : {"short", "grown past the first text", ""}) {
           log.Note(services::RewriteInPlace(h, "w.hff", bytes));
           Read(h, log, "W.HFF");
         }
         log.Note(services::RewriteInPlace(h, "none.hff", "x"));
         log.Note(services::RewriteInPlace(h, "ARR", "x"));
       }},
      {"a lock file is made and shared",
       [](HostFiles& h, Log& log) {
         h.MakeFolder("HLVFS");
         // Both locks are alive at once and name the same file in different case, so the note
         // tells whether the second call shares the first lock.
         const auto first = h.HoldLock("HLVFS/store.lck");
         const auto second = h.HoldLock("hlvfs/STORE.LCK");
         log.Note(first == second);
       }},
  };
  for (const Case& c : cases) {
    const Outcome disk = OnDisk(c.script);
    const Outcome memory = InMemory(c.script);
    EXPECT_EQ(memory.log, disk.log) << c.what;
    EXPECT_EQ(memory.contents, disk.contents) << c.what;
  }
}

// A file that may not grow past a limit fails as a disk with a file-size
// limit does: the write is reported as a full disk, and the file is left as
// the same failure leaves it there.
TEST(MemoryTree, AFileSizeLimitIsAFullDisk) {
  constexpr std::int64_t kLimit = 4096;
  // Six bytes short of the limit, so an append of 10 would reach 4100 and fail, while writing
  // these bytes as preparation does not.
  const std::string old_bytes(4090, 'o');
  struct Case {
    const char* what;
    std::function<void(HostFiles&)> action;
    std::string after;  // the bytes of A.TXT afterwards
  };
  const Case cases[] = {
      {"a write past the limit",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kOutput);
         out.Write(std::string(10000, 'n'));
       },
       std::string(kLimit, 'n')},
      {"a small append that fails only at the close",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kAppend);
         out.Write("0123456789");
       },
       old_bytes},
      {"a write past the limit, noticed when the stream moves",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kBinary);
         // Position 5000 lies beyond the limit. The write may wait in the stream's buffer, and the
         // next Seek forces it out, which is where the failure shows.
         out.Seek(5000);
         out.Write("x");
         out.Seek(1);
       },
       old_bytes},
      {"a whole replacement",
       [](HostFiles& h) { (void)h.ReplaceFile("a.txt", std::string(5000, 'n')); }, old_bytes},
      {"a held file grown past the limit",
       [](HostFiles& h) {
         // Existing opens the file without emptying it, so a refused growth can be seen to leave
         // the old bytes.
         services::HeldFiles held(h);
         (void)held.Existing("a.txt")->Extend(kLimit + 1);
       },
       old_bytes},
      {"a held file written past the limit",
       [](HostFiles& h) {
         services::HeldFiles held(h);
         (void)held.Existing("a.txt")->WriteAt(kLimit, "x");
       },
       old_bytes},
  };
  for (const Case& c : cases) {
    auto tree = std::make_shared<services::MemoryTree>("/memory", kLimit);
    std::vector<int> errors;
    HostFiles files(tree, [&errors](int code) { errors.push_back(code); });
    Put(files, "a.txt", old_bytes);
    c.action(files);
    // Exactly one number: a failure noticed at a write must not be reported again when the stream
    // closes.
    EXPECT_EQ(errors, std::vector<int>{services::err::kDiskFull}) << c.what;
    // Nothing is left beside the file: a replacement's new file is gone.
    EXPECT_EQ(tree->Contents(), (Contents{{"A.TXT", c.after}})) << c.what;
  }
}

// A file held or open when its name goes, or when the whole tree is put back
// as it was, keeps its own bytes; the names get the tree's.
TEST(MemoryTree, AssignPutsBackNamesAndBytesWithoutSharing) {
  services::MemoryTree prepared;
  {
    // prepared is a local object, so the shared pointer gets a deleter that does nothing; the
    // default one would delete an object on the stack.
    HostFiles files(std::shared_ptr<services::HostTree>(&prepared, [](services::HostTree*) {}));
    files.MakeFolder("TEMP");
    Put(files, "TEMP/a", "prepared");
  }
  auto tree = std::make_shared<services::MemoryTree>();
  tree->Assign(prepared);
  HostFiles files(tree);
  services::HeldFiles held(files);
  services::HeldFile* file = held.Existing("TEMP/a");
  (void)file->WriteAt(0, "changed!");
  Put(files, "TEMP/b", "new");
  // tree has been changed in both bytes and names since the Assign, and prepared must show
  // neither. The entry with no bytes is the folder.
  EXPECT_EQ(prepared.Contents(), (Contents{{"TEMP", std::nullopt}, {"TEMP/A", "prepared"}}));
  // Assigned again while a file is held: TEMP/B has to go and TEMP/A has to get its old bytes
  // back.
  tree->Assign(prepared);
  EXPECT_EQ(tree->Contents(), prepared.Contents());
  EXPECT_FALSE(file->Linked());
  EXPECT_EQ(file->ReadAt(0, 8), "changed!");
  // The lookup by name finds the file put back, while the pointer from before the Assign still
  // reads the changed bytes of one that has lost its name.
  EXPECT_EQ(held.Existing("TEMP/a")->ReadAt(0, 8), "prepared");
}

}  // namespace
