#include "tools/tally/tally.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <system_error>

#include "services/basic_number.h"
#include "tools/common/code_output.h"

namespace tally {

namespace {

constexpr std::array<std::string_view, 3> kHelp{
    "Syntax: TALLY",
    "",
    "Adds one to the build number in BIN/build.dmp and shows the new number.",
};
// The tail words that ask for the help screen, compared upper-cased.
constexpr std::array<std::string_view, 5> kHelpWords{"/?", "-?", "/H", "-H", "--HELP"};

constexpr int kFailure = 1;
// A disk block: the number and its line end are a few bytes at its start.
constexpr std::size_t kReadPieceSize = 4096;

bool AsksForHelp(std::string_view tail) {
  std::string upper;
  for (const char c : tail) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view word : kHelpWords) {
    if (upper == word) return true;
  }
  return false;
}

bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsItemEnd(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The first item of a text that comes in pieces: the blanks and line ends
// before it are passed over as they come, so only the item itself is held.
class FirstItem {
 public:
  // False once the item has ended: the rest of the text cannot change it.
  bool Feed(std::string_view piece) {
    std::size_t at = 0;
    if (!started_) {
      while (at < piece.size() && IsLeadingBlank(piece[at])) ++at;
      if (at == piece.size()) return true;
      started_ = true;
    }
    const std::size_t end =
        std::find_if(piece.begin() + at, piece.end(), IsItemEnd) - piece.begin();
    item_ += piece.substr(at, end - at);
    return end == piece.size();
  }
  const std::string& item() const { return item_; }

 private:
  bool started_ = false;
  std::string item_;
};

// The item as a single-precision number, when it is wholly one and fits.
std::optional<float> ItemNumber(std::string_view item) {
  const services::NumberRead number = services::ReadNumber(item);
  if (number.used == 0 || number.used != item.size()) return std::nullopt;
  if (!std::isfinite(number.value) || std::fabs(number.value) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return static_cast<float>(number.value);
}

// The file's first item, read a block at a time only as far as the item
// runs; nothing when the file cannot be opened or read that far.
std::optional<std::string> ReadFirstItem(const std::string& path) {
  FirstItem first;
  if (!tools::ReadFileInPieces(path, kReadPieceSize,
                               [&](std::string_view piece) { return first.Feed(piece); })) {
    return std::nullopt;
  }
  return first.item();
}

}  // namespace

std::optional<float> ReadBuildNumber(std::string_view text) {
  FirstItem first;
  first.Feed(text);
  return ItemNumber(first.item());
}

int RunTally(std::string_view tail, const std::filesystem::path& folder, std::ostream& screen) {
  if (AsksForHelp(tail)) {
    for (std::string_view line : kHelp) screen << line << '\n';
    return 0;
  }
  const std::string path = (folder / kBuildFile).string();
  const std::optional<std::string> item =
      tools::FileIsPresent(path) ? ReadFirstItem(path) : std::nullopt;
  if (!item) {
    screen << "File not found: " << kBuildFile << '\n';
    return kFailure;
  }
  const std::optional<float> number = ItemNumber(*item);
  if (!number) {
    screen << kBuildFile << " does not start with a build number.\n";
    return kFailure;
  }
  const float next = *number + 1.0f;
  const std::string next_text = services::BasicNumberText(next);
  // Past 2^24, or once the 7 printed digits stop changing, adding one no
  // longer shows: refuse rather than write the same number again.
  const std::optional<float> read_back = ReadBuildNumber(next_text);
  if (next == *number || !read_back || *read_back != next) {
    screen << "Build number " << Trimmed(services::BasicNumberText(*number))
           << " cannot grow any further in single precision.\n";
    return kFailure;
  }
  // A new file renamed over the old one: a write that fails leaves the old
  // number, never an emptied file.
  if (!tools::ReplaceFileWhole(path, next_text + "\r\n")) {
    screen << kBuildFile << " cannot be written.\n";
    return kFailure;
  }
  screen << next_text << '\n';
  return 0;
}

}  // namespace tally
