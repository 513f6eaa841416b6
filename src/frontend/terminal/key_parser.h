#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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

// The DOS key text of a character key with modifiers, as the kitty keyboard
// protocol and xterm's modifyOtherKeys report them by code point: Ctrl with
// a letter gives its control character, Alt its scan code; "" when a DOS
// program has no key for it.
[[nodiscard]] std::string CharacterKeyText(char32_t code_point, std::uint8_t modifiers);

// Answers of the terminal to the questions the front end asks at the start.
enum class TerminalReply : std::uint8_t {
  kNone,
  kKittyKeyboard,     // CSI ? flags u: the kitty keyboard protocol is there
  kModifyOtherKeys,   // CSI > 4 ; n m: xterm's modifyOtherKeys is there
  kColourRegisters,   // CSI ? 1 ; 0 ; n S: n sixel colour registers (XTSMGRAPHICS)
  kDeviceAttributes,  // CSI ? ... c: the answer every terminal gives, last;
                      // value 1 when it names sixel graphics (attribute 4)
  kCellSize,          // CSI 6 ; height ; width t: a cell's size in pixels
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
  // With kSkip: the consumed bytes were this answer of the terminal.
  TerminalReply reply = TerminalReply::kNone;
  int reply_value = 0;  // the number an answer carries (colour registers, cell height)
  int reply_extra = 0;  // and its second (cell width)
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
    // Sequences that report a character key by its code point (kitty's
    // CSI code ; mods u, xterm's CSI 27 ; mods ; code ~) instead of a key.
    char32_t code_point = 0;
    TerminalReply reply = TerminalReply::kNone;  // with kUnknown
    int reply_value = 0;
    int reply_extra = 0;
  };
  [[nodiscard]] static Special CharacterSpecial(char32_t code_point, std::uint8_t modifiers,
                                                std::size_t consumed);
  // The key text of a found sequence: the one place modifiers are applied.
  [[nodiscard]] static std::string KeyText(const Special& special);
  [[nodiscard]] Special ParseEscape(std::string_view bytes, bool more_may_follow) const;
  // The same without an Esc prefix: a second Esc sets prefixed and answers
  // nothing else.
  [[nodiscard]] Special ParseUnprefixed(std::string_view bytes, bool more_may_follow,
                                        bool& prefixed) const;
  // The three families of sequences that begin with Esc.
  [[nodiscard]] Special ParseCsi(std::string_view bytes, bool more_may_follow) const;
  [[nodiscard]] Special ParseSs3(std::string_view bytes, bool more_may_follow) const;
  [[nodiscard]] const SequenceRow* Lookup(std::string_view bytes) const;
  [[nodiscard]] ParseResult ParseUtf8(std::string_view bytes, bool more_may_follow) const;

  std::vector<SequenceRow> rows_;
  // Some row begins with Esc Esc, so an Esc inside a run may start a key.
  bool double_esc_rows_ = false;
};

// Where the bytes come from: the terminal, or a list in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting up to timeout_ms (-1: for ever); -1 when none came.
  virtual int Read(int timeout_ms) = 0;
  // True when Read has a byte at hand without asking the terminal.
  [[nodiscard]] virtual bool Buffered() const { return false; }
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

  // Reads whatever has arrived without waiting, keeping the keys for Next:
  // the terminal's answers among them reach the hook now.
  void ReadAhead();

  // True when a key or the start of one is at hand without asking the
  // terminal: Next(0) then costs no system call.
  [[nodiscard]] bool Buffered() const {
    return !ready_.empty() || !pending_.empty() || source_.Buffered();
  }

  // Called with every answer of the terminal met among the keys.
  void set_reply_hook(std::function<void(TerminalReply, int, int)> hook) {
    reply_hook_ = std::move(hook);
  }

 private:
  [[nodiscard]] std::string Read(int timeout_ms);

  std::function<void(TerminalReply, int, int)> reply_hook_;
  ByteSource& source_;
  const KeyParser& parser_;
  int esc_delay_ms_;
  std::string pending_;
  std::deque<std::string> ready_;  // keys read ahead
};

}  // namespace terminal
