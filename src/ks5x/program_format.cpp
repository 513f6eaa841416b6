/*
 * Turns the program header, command records and constants into little-endian bytes and back. The
 * encoders append through Writer to a string; the decoders test the length first and then step
 * through the bytes with Reader, which tests nothing itself. Input that is too short gives an
 * empty optional, never a partial result. Both directions must name the fields in the same order,
 * since nothing in the bytes marks where a field begins.
 */
#include "ks5x/program_format.h"

#include <algorithm>
#include <limits>

#include "services/bytes.h"

namespace ks5x {
namespace {

// The members are summed one by one because the struct may hold padding: code_length begins at
// byte 10 of the file, where a compiler would usually not place a 32-bit member.
static_assert(sizeof(ProgramHeader::magic) + sizeof(ProgramHeader::version) +
                      sizeof(ProgramHeader::signature) + sizeof(ProgramHeader::var_count) +
                      sizeof(ProgramHeader::code_length) + sizeof(ProgramHeader::location_count) +
                      sizeof(ProgramHeader::body_length) + sizeof(ProgramHeader::constant_count) +
                      sizeof(ProgramHeader::xRes) + sizeof(ProgramHeader::yRes) +
                      sizeof(ProgramHeader::Colors) + sizeof(ProgramHeader::TXTxRes) +
                      sizeof(ProgramHeader::TXTyRes) + sizeof(ProgramHeader::xMem) ==
                  kProgramHeaderSize,
              "the header's fields must fill its 36 bytes");

// Appends to a string it does not own, which must outlive it.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  template <std::size_t N>
  void Chars(const std::array<char, N>& chars) {
    out_.append(chars.data(), N);
  }
  void U16(std::uint16_t value) { services::le::AppendU16(out_, value); }
  // The cast keeps the bit pattern, so -1 is stored as FF FF and Reader::I16 gives -1 back.
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  void I32(std::int32_t value) { services::le::AppendU32(out_, static_cast<std::uint32_t>(value)); }

 private:
  std::string& out_;
};

// Reads from a fixed position on; the caller has checked the length.
class Reader {
 public:
  Reader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

  template <std::size_t N>
  void Chars(std::array<char, N>& chars) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), N, chars.begin());
    at_ += N;
  }
  std::uint16_t U16() {
    const std::uint16_t value = services::le::U16(bytes_.data() + at_);
    at_ += 2;
    return value;
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() {
    const auto value = static_cast<std::int32_t>(services::le::U32(bytes_.data() + at_));
    at_ += 4;
    return value;
  }
  // Lets DecodeConstantPool go on from just past a length it has read.
  std::size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_;
};

}  // namespace

std::string EncodeProgramHeader(const ProgramHeader& header) {
  std::string out;
  out.reserve(kProgramHeaderSize);
  Writer w(out);
  w.Chars(header.magic);
  w.Chars(header.version);
  w.Chars(header.signature);
  w.I16(header.var_count);
  w.I32(header.code_length);
  w.I16(header.location_count);
  w.I32(header.body_length);
  w.I16(header.constant_count);
  w.I16(header.xRes);
  w.I16(header.yRes);
  w.I16(header.Colors);
  w.I16(header.TXTxRes);
  w.I16(header.TXTyRes);
  w.I32(header.xMem);
  return out;
}

std::optional<ProgramHeader> DecodeProgramHeader(std::string_view file) {
  // This one test covers every read below, as the fields add up to exactly this size; bytes after
  // them are ignored.
  if (file.size() < kProgramHeaderSize) return std::nullopt;
  ProgramHeader header;
  Reader r(file, 0);
  r.Chars(header.magic);
  r.Chars(header.version);
  r.Chars(header.signature);
  header.var_count = r.I16();
  header.code_length = r.I32();
  header.location_count = r.I16();
  header.body_length = r.I32();
  header.constant_count = r.I16();
  header.xRes = r.I16();
  header.yRes = r.I16();
  header.Colors = r.I16();
  header.TXTxRes = r.I16();
  header.TXTyRes = r.I16();
  header.xMem = r.I32();
  return header;
}

bool IsCompiledProgram(std::string_view file_start) {
  // The signature begins at byte 4, past the two version bytes, which are not compared; so 8 bytes
  // are enough to decide.
  constexpr std::size_t kSignatureOffset = kProgramVersionOffset + 2;
  if (file_start.size() < kSignatureOffset + kProgramSignature.size()) return false;
  return std::equal(kProgramMagic.begin(), kProgramMagic.end(), file_start.begin()) &&
         std::equal(kProgramSignature.begin(), kProgramSignature.end(),
                    file_start.begin() + kSignatureOffset);
}

std::size_t EncodedSize(const CommandRecord& record) {
  // Clamped as in AppendCommandRecord, so that offsets computed from this match the bytes written:
  // 3 words give 8 bytes, 300 words give 512.
  return kCommandRecordHeadSize + 2 * std::min(record.words.size(), kMaxOperandWords);
}

void AppendCommandRecord(std::string& code, const CommandRecord& record) {
  // The count is stored in one byte, so it must not pass 255.
  const std::size_t count = std::min(record.words.size(), kMaxOperandWords);
  code.push_back(static_cast<char>(record.command));
  code.push_back(static_cast<char>(count));
  Writer w(code);
  for (std::size_t k = 0; k < count; ++k) w.U16(record.words[k]);
}

std::optional<CommandRecord> DecodeCommandRecord(std::string_view code, std::size_t offset) {
  // The offset is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  if (offset > code.size() || code.size() - offset < kCommandRecordHeadSize) return std::nullopt;
  CommandRecord record;
  record.command = static_cast<std::uint8_t>(code[offset]);
  // Without the unsigned cast, a count byte of FF could turn negative where char is signed, and
  // then into a huge size.
  const std::size_t count = static_cast<unsigned char>(code[offset + 1]);
  if (code.size() - offset - kCommandRecordHeadSize < 2 * count) return std::nullopt;
  Reader r(code, offset + kCommandRecordHeadSize);
  record.words.reserve(count);
  for (std::size_t k = 0; k < count; ++k) record.words.push_back(r.U16());
  return record;
}

// An empty section gives an empty list, which differs from the empty optional of a damaged one.
std::optional<std::vector<CommandRecord>> DecodeCodeSection(std::string_view code) {
  std::vector<CommandRecord> records;
  std::size_t offset = 0;
  while (offset < code.size()) {
    std::optional<CommandRecord> record = DecodeCommandRecord(code, offset);
    if (!record) return std::nullopt;
    // A decoded record has at most 255 words, so this is exactly the length read, and at least 2,
    // so the loop advances. It must be taken before the record is moved from.
    offset += EncodedSize(*record);
    records.push_back(std::move(*record));
  }
  return records;
}

std::int32_t TargetAt(const CommandRecord& record, std::size_t word) {
  // The size is tested first to keep size - 2 from wrapping; with 4 words, 2 is the last position
  // accepted.
  if (record.words.size() < 2 || word > record.words.size() - 2) return 0;
  const std::uint32_t low = record.words[word];
  const std::uint32_t high = record.words[word + 1];
  // Joined unsigned and then cast, so the words FFFE and FFFF give -2.
  return static_cast<std::int32_t>(low | (high << 16));
}

void SetTargetAt(CommandRecord& record, std::size_t word, std::int32_t target) {
  // Only ever lengthens the record: a target at word 2 of a two-word record makes it four words
  // long.
  if (record.words.size() < word + 2) record.words.resize(word + 2, 0);
  const auto bits = static_cast<std::uint32_t>(target);
  // A target of 70000 is stored as 4464, then 1.
  record.words[word] = static_cast<std::uint16_t>(bits & 0xFFFF);
  record.words[word + 1] = static_cast<std::uint16_t>(bits >> 16);
}

void AppendConstant(std::string& pool, std::string_view text) {
  // No constant comes near the limit: a source line holds 128 characters.
  const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
  // The length written and the bytes appended must agree, or every later entry would be misread;
  // "abc" becomes 03 00 and three characters.
  Writer(pool).U16(static_cast<std::uint16_t>(length));
  pool.append(text.substr(0, length));
}

std::string EncodeConstantPool(const std::vector<std::string>& constants) {
  std::string pool;
  for (const std::string& text : constants) AppendConstant(pool, text);
  return pool;
}

std::optional<std::vector<std::string>> DecodeConstantPool(std::string_view pool) {
  std::vector<std::string> constants;
  std::size_t at = 0;
  while (at < pool.size()) {
    if (pool.size() - at < 2) return std::nullopt;
    Reader r(pool, at);
    const std::size_t length = r.U16();
    at = r.at();
    // The position cannot be past the end here, so the subtraction does not wrap. A zero length
    // passes and gives an empty constant.
    if (pool.size() - at < length) return std::nullopt;
    constants.emplace_back(pool.substr(at, length));
    at += length;
  }
  return constants;
}

}  // namespace ks5x
