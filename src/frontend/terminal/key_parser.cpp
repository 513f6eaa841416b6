#include "frontend/terminal/key_parser.h"

#include <array>
#include <optional>

#include "frontend/terminal/cp437.h"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';

// The sequences terminals send for the special keys: xterm and tmux (both
// cursor-key modes), the VT220 editing keys, rxvt and the Linux console.
// Modified forms (CSI 1;5A, CSI 3;5~) are reduced to these by the parser.
struct BuiltinRow {
  std::string_view bytes;
  Key key;
  std::uint8_t mods;
};
constexpr BuiltinRow kSequences[] = {
    {"\x1b[A", Key::kUp, 0},
    {"\x1bOA", Key::kUp, 0},
    {"\x1b[B", Key::kDown, 0},
    {"\x1bOB", Key::kDown, 0},
    {"\x1b[D", Key::kLeft, 0},
    {"\x1bOD", Key::kLeft, 0},
    {"\x1b[C", Key::kRight, 0},
    {"\x1bOC", Key::kRight, 0},
    {"\x1b[H", Key::kHome, 0},
    {"\x1bOH", Key::kHome, 0},
    {"\x1b[1~", Key::kHome, 0},
    {"\x1b[7~", Key::kHome, 0},
    {"\x1b[F", Key::kEnd, 0},
    {"\x1bOF", Key::kEnd, 0},
    {"\x1b[4~", Key::kEnd, 0},
    {"\x1b[8~", Key::kEnd, 0},
    {"\x1b[5~", Key::kPgUp, 0},
    {"\x1b[6~", Key::kPgDn, 0},
    {"\x1b[2~", Key::kIns, 0},
    {"\x1b[3~", Key::kDel, 0},
    // F1-F4: SS3 by xterm; CSI with a modifier ("\x1b[1;5P"); rxvt's VT220
    // numbers; the Linux console's own.
    {"\x1bOP", Key::kF1, 0},
    {"\x1bOQ", Key::kF2, 0},
    {"\x1bOR", Key::kF3, 0},
    {"\x1bOS", Key::kF4, 0},
    {"\x1b[P", Key::kF1, 0},
    {"\x1b[Q", Key::kF2, 0},
    {"\x1b[R", Key::kF3, 0},
    {"\x1b[S", Key::kF4, 0},
    {"\x1b[11~", Key::kF1, 0},
    {"\x1b[12~", Key::kF2, 0},
    {"\x1b[13~", Key::kF3, 0},
    {"\x1b[14~", Key::kF4, 0},
    {"\x1b[[A", Key::kF1, 0},
    {"\x1b[[B", Key::kF2, 0},
    {"\x1b[[C", Key::kF3, 0},
    {"\x1b[[D", Key::kF4, 0},
    {"\x1b[[E", Key::kF5, 0},
    {"\x1b[15~", Key::kF5, 0},
    {"\x1b[17~", Key::kF6, 0},
    {"\x1b[18~", Key::kF7, 0},
    {"\x1b[19~", Key::kF8, 0},
    {"\x1b[20~", Key::kF9, 0},
    {"\x1b[21~", Key::kF10, 0},
    {"\x1b[23~", Key::kF11, 0},
    {"\x1b[24~", Key::kF12, 0},
    {"\x1b[Z", Key::kBackTab, 0},
    // rxvt's Ctrl+arrows.
    {"\x1bOa", Key::kUp, mods::kCtrl},
    {"\x1bOb", Key::kDown, mods::kCtrl},
    {"\x1bOd", Key::kLeft, mods::kCtrl},
    {"\x1bOc", Key::kRight, mods::kCtrl},
};

bool IsCsiParameter(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsCsiIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

ParseResult KeyResult(std::string key, std::size_t consumed) {
  return {ParseResult::Status::kKey, std::move(key), consumed};
}
ParseResult SkipResult(std::size_t consumed) {
  return {ParseResult::Status::kSkip, {}, consumed};
}
ParseResult NeedMoreResult() {
  return {ParseResult::Status::kNeedMore, {}, 0};
}

// The parameters of a CSI sequence as numbers; nullopt when they are not
// plain numbers separated by ';'.
std::optional<std::vector<int>> CsiNumbers(std::string_view params) {
  std::vector<int> numbers{0};
  bool any = false;
  for (const char c : params) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
      if (numbers.back() > 9999) return std::nullopt;
      any = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any && params.empty()) numbers.clear();
  return numbers;
}

}  // namespace

KeyParser::KeyParser(std::vector<SequenceRow> extra) {
  for (const BuiltinRow& row : kSequences)
    rows_.push_back({std::string(row.bytes), row.key, row.mods});
  for (SequenceRow& row : extra) {
    if (row.bytes.size() >= 2 && row.bytes[0] == kEsc && !Lookup(row.bytes)) {
      rows_.push_back(std::move(row));
    }
  }
}

const SequenceRow* KeyParser::Lookup(std::string_view bytes) const {
  for (const SequenceRow& row : rows_) {
    if (row.bytes == bytes) return &row;
  }
  return nullptr;
}

KeyParser::Special KeyParser::ParseEscape(std::string_view bytes, bool more) const {
  using S = Special::Status;
  // A whole row of the table first: it also covers sequences outside the
  // CSI grammar, such as the Linux console's "\x1b[[A".
  const SequenceRow* best = nullptr;
  bool longer_possible = false;
  for (const SequenceRow& row : rows_) {
    if (bytes.substr(0, row.bytes.size()) == row.bytes) {
      if (!best || row.bytes.size() > best->bytes.size()) best = &row;
    } else if (row.bytes.size() > bytes.size() &&
               std::string_view(row.bytes).substr(0, bytes.size()) == bytes) {
      longer_possible = true;
    }
  }
  if (best) return {S::kFound, best->key, best->mods, best->bytes.size()};
  if (longer_possible && more) return {S::kNeedMore};
  if (bytes.size() < 2) return {more ? S::kNeedMore : S::kNone};

  if (bytes[1] == '[') {
    std::size_t i = 2;
    while (i < bytes.size() && IsCsiParameter(static_cast<unsigned char>(bytes[i]))) ++i;
    while (i < bytes.size() && IsCsiIntermediate(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i >= bytes.size()) return {more ? S::kNeedMore : S::kNone};
    const auto final_byte = static_cast<unsigned char>(bytes[i]);
    if (!IsFinal(final_byte)) return {S::kNone};
    const std::size_t length = i + 1;
    // Reduce a modified sequence to its plain form: CSI 1;m X -> CSI X,
    // CSI n;m ~ -> CSI n ~ (xterm), CSI n ^ / $ / @ -> CSI n ~ (rxvt).
    const auto numbers = CsiNumbers(bytes.substr(2, i - 2));
    if (numbers) {
      std::uint8_t modifiers = 0;
      std::vector<int> plain = *numbers;
      char plain_final = static_cast<char>(final_byte);
      if (plain.size() == 2 && plain[1] >= 1 && plain[1] <= 16) {
        modifiers = static_cast<std::uint8_t>(plain[1] - 1);
        plain.pop_back();
      }
      if (final_byte == '^' || final_byte == '$' || final_byte == '@') {
        modifiers |= final_byte == '^'   ? mods::kCtrl
                     : final_byte == '$' ? mods::kShift
                                         : (mods::kCtrl | mods::kShift);
        plain_final = '~';
      }
      std::string text = "\x1b[";
      if (!(plain.size() == 1 && plain[0] == 1 && plain_final != '~')) {
        for (std::size_t n = 0; n < plain.size(); ++n) {
          if (n) text += ';';
          text += std::to_string(plain[n]);
        }
      }
      text += plain_final;
      if (const SequenceRow* row = Lookup(text)) {
        return {S::kFound, row->key, static_cast<std::uint8_t>(row->mods | modifiers), length};
      }
    }
    return {S::kUnknown, Key::kUp, 0, length};
  }
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return {more ? S::kNeedMore : S::kNone};
    // SS3 with a modifier digit (older xterm: "\x1bO5P").
    if (bytes[2] >= '2' && bytes[2] <= '9') {
      if (bytes.size() < 4) return {more ? S::kNeedMore : S::kNone};
      const std::string text = std::string("\x1bO") + bytes[3];
      if (const SequenceRow* row = Lookup(text)) {
        return {S::kFound, row->key, static_cast<std::uint8_t>(row->mods | (bytes[2] - '1')), 4};
      }
      return {S::kUnknown, Key::kUp, 0, 4};
    }
    if (IsFinal(static_cast<unsigned char>(bytes[2]))) return {S::kUnknown, Key::kUp, 0, 3};
    return {S::kNone};
  }
  if (bytes[1] == kEsc) {
    // Esc before a whole sequence: terminals that send Alt as a prefix.
    const Special inner = ParseEscape(bytes.substr(1), more);
    if (inner.status == S::kFound) {
      return {S::kFound, inner.key, static_cast<std::uint8_t>(inner.mods | mods::kAlt),
              inner.consumed + 1};
    }
    if (inner.status == S::kNeedMore) return inner;
    return {S::kNone};
  }
  return {S::kNone};
}

ParseResult KeyParser::ParseUtf8(std::string_view bytes, bool more) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return SkipResult(1);  // a stray continuation byte or an invalid lead
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return more ? NeedMoreResult() : SkipResult(bytes.size());
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) return SkipResult(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  if (const auto byte = Cp437FromCodePoint(cp))
    return KeyResult(std::string(1, static_cast<char>(*byte)), length);
  return SkipResult(length);
}

ParseResult KeyParser::Parse(std::string_view bytes, bool more) const {
  if (bytes.empty()) return more ? NeedMoreResult() : SkipResult(0);
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == static_cast<unsigned char>(kEsc)) {
    const Special special = ParseEscape(bytes, more);
    switch (special.status) {
      case Special::Status::kFound:
        return KeyResult(ScanKeyText(special.key, special.mods), special.consumed);
      case Special::Status::kUnknown:
        return SkipResult(special.consumed);
      case Special::Status::kNeedMore:
        return NeedMoreResult();
      case Special::Status::kNone:
        break;
    }
    if (bytes.size() >= 2) {
      std::string alt = AltKeyText(static_cast<unsigned char>(bytes[1]));
      if (!alt.empty()) return KeyResult(std::move(alt), 2);
    }
    return KeyResult("\x1b", 1);
  }
  if (first == 0x7F) return KeyResult("\b", 1);  // Backspace on most terminals
  if (first == 0x00) return SkipResult(1);       // Ctrl+Space has no DOS character
  if (first < 0x80) return KeyResult(std::string(1, static_cast<char>(first)), 1);
  return ParseUtf8(bytes, more);
}

std::string KeyReader::Next(int timeout_ms) {
  for (;;) {
    if (pending_.empty()) {
      const int byte = source_.Read(timeout_ms);
      if (byte < 0) return {};
      pending_.push_back(static_cast<char>(byte));
    }
    ParseResult result = parser_.Parse(pending_, true);
    while (result.status == ParseResult::Status::kNeedMore) {
      const int byte = source_.Read(esc_delay_ms_);
      if (byte < 0) {
        result = parser_.Parse(pending_, false);
      } else {
        pending_.push_back(static_cast<char>(byte));
        result = parser_.Parse(pending_, true);
      }
    }
    pending_.erase(0, result.consumed);
    if (result.status == ParseResult::Status::kKey) return result.key;
  }
}

}  // namespace terminal
