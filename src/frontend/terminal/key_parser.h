#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/dos_keys.h"

namespace terminal {

// The DOS key texts and scan codes are the host's, shared by every front end.
using services::AltKeyText;
using services::Key;
using services::ScanKeyText;
namespace mods = services::mods;

// One terminal byte sequence and the key it stands for.
struct SequenceRow {
  std::string bytes;
  Key key;
  std::uint8_t mods = mods::kNone;
};

struct ParseResult {
  enum class Status {
    kKey,       // key holds the key text, consumed bytes were used
    kSkip,      // consumed bytes meant nothing to a DOS program
    kNeedMore,  // the bytes so far start a sequence: wait for more
  };
  Status status = Status::kNeedMore;
  std::string key;
  std::size_t consumed = 0;
};

// Turns terminal input bytes into DOS key texts: "" / one character / byte 0
// followed by the scan code. Pure: the caller feeds the bytes it has and says
// whether more may still be on their way (an Esc alone and the start of a
// sequence can only be told apart by waiting).
class KeyParser {
 public:
  // extra: sequences the terminal's own description adds (terminfo).
  explicit KeyParser(std::vector<SequenceRow> extra = {});

  // Parses the first key of bytes (not empty). With more_may_follow false
  // the result is never kNeedMore.
  [[nodiscard]] ParseResult Parse(std::string_view bytes, bool more_may_follow) const;

 private:
  // What an escape sequence stood for, before the modifiers are applied to
  // make the key text.
  struct Special {
    enum class Status { kFound, kUnknown, kNeedMore, kNone } status = Status::kNone;
    Key key = Key::kUp;
    std::uint8_t mods = 0;
    std::size_t consumed = 0;
  };
  [[nodiscard]] Special ParseEscape(std::string_view bytes, bool more_may_follow) const;
  // The three families of sequences that begin with Esc.
  [[nodiscard]] Special ParseCsi(std::string_view bytes, bool more_may_follow) const;
  [[nodiscard]] Special ParseSs3(std::string_view bytes, bool more_may_follow) const;
  [[nodiscard]] Special ParseEscPrefixed(std::string_view bytes, bool more_may_follow) const;
  [[nodiscard]] const SequenceRow* Lookup(std::string_view bytes) const;
  [[nodiscard]] ParseResult ParseUtf8(std::string_view bytes, bool more_may_follow) const;

  std::vector<SequenceRow> rows_;
};

// Where the bytes come from: the terminal, or a list in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting up to timeout_ms (-1: for ever); -1 when none came.
  virtual int Read(int timeout_ms) = 0;
};

// How long an Esc waits for the rest of a sequence before it counts as the
// Esc key. 50 ms holds a sequence split by a slow link together and is still
// too short for a person to type Esc and then a letter on purpose.
inline constexpr int kEscDelayMs = 50;

// Reads whole keys from a byte source through the parser.
class KeyReader {
 public:
  KeyReader(ByteSource& source, const KeyParser& parser, int esc_delay_ms = kEscDelayMs)
      : source_(source), parser_(parser), esc_delay_ms_(esc_delay_ms) {}

  // The next key, waiting up to timeout_ms (-1: for ever) for its first
  // byte; "" when none came.
  [[nodiscard]] std::string Next(int timeout_ms);

 private:
  ByteSource& source_;
  const KeyParser& parser_;
  int esc_delay_ms_;
  std::string pending_;
};

}  // namespace terminal
