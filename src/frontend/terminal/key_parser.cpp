#include "frontend/terminal/key_parser.h"

#include <algorithm>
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

// A CSI sequence cut into its parts: ESC [, parameter bytes, intermediate
// bytes, one final byte.
struct CsiSequence {
  std::string_view parameters;
  std::string_view intermediates;
  char final_byte = 0;
  std::size_t length = 0;  // bytes, ESC [ included
  // The parameters as numbers when they are plain numbers separated by ';'.
  std::optional<std::vector<int>> numbers;
};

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

enum class Cut { kWhole, kNeedMore, kBroken };

// Reads the CSI sequence at the start of bytes (which begin with ESC [).
Cut ReadCsi(std::string_view bytes, CsiSequence& csi) {
  std::size_t i = 2;
  while (i < bytes.size() && IsCsiParameter(static_cast<unsigned char>(bytes[i]))) ++i;
  const std::size_t parameters_end = i;
  while (i < bytes.size() && IsCsiIntermediate(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i >= bytes.size()) return Cut::kNeedMore;
  if (!IsFinal(static_cast<unsigned char>(bytes[i]))) return Cut::kBroken;
  csi.parameters = bytes.substr(2, parameters_end - 2);
  csi.intermediates = bytes.substr(parameters_end, i - parameters_end);
  csi.final_byte = bytes[i];
  csi.length = i + 1;
  csi.numbers = CsiNumbers(csi.parameters);
  return Cut::kWhole;
}

// xterm sends a modifier as one parameter: 1 + shift 1 + alt 2 + ctrl 4
// (+ meta 8); the key texts know shift, alt and ctrl.
std::optional<std::uint8_t> ModifierBits(int parameter) {
  if (parameter < 1 || parameter > 16) return std::nullopt;
  return static_cast<std::uint8_t>(parameter - 1);
}

// rxvt marks a modified editing key by its final byte instead: CSI n ^ with
// Ctrl, CSI n $ with Shift, CSI n @ with both.
struct RxvtFinal {
  char final_byte;
  std::uint8_t mods;
};
constexpr RxvtFinal kRxvtFinals[] = {
    {'^', mods::kCtrl},
    {'$', mods::kShift},
    {'@', mods::kCtrl | mods::kShift},
};

// The plain form of a modified CSI key sequence, the one the table holds:
// CSI 1;m X -> CSI X, CSI n;m ~ -> CSI n ~ (xterm), CSI n ^ -> CSI n ~ (rxvt),
// with the modifiers it carried.
std::string PlainCsi(const CsiSequence& csi, std::uint8_t& modifiers) {
  std::vector<int> plain = *csi.numbers;
  char plain_final = csi.final_byte;
  modifiers = 0;
  if (plain.size() == 2) {
    if (const auto bits = ModifierBits(plain[1])) {
      modifiers = *bits;
      plain.pop_back();
    }
  }
  for (const RxvtFinal& rxvt : kRxvtFinals) {
    if (rxvt.final_byte != plain_final) continue;
    modifiers |= rxvt.mods;
    plain_final = '~';
    break;
  }
  std::string text = "\x1b[";
  if (!(plain.size() == 1 && plain[0] == 1 && plain_final != '~')) {
    for (std::size_t n = 0; n < plain.size(); ++n) {
      if (n) text += ';';
      text += std::to_string(plain[n]);
    }
  }
  text += plain_final;
  return text;
}

// Kitty reports modifiers as 1 + shift 1 + alt 2 + ctrl 4 + super 8 + ...
// + caps lock 64 + num lock 128; the key texts know shift, alt and ctrl.
std::optional<std::uint8_t> KittyModifierBits(int parameter) {
  if (parameter < 1 || parameter > 256) return std::nullopt;
  return static_cast<std::uint8_t>((parameter - 1) & (mods::kShift | mods::kAlt | mods::kCtrl));
}

// The numbers of kitty's CSI u fields: the first number of each field,
// sub-fields after ':' (alternate keys, event types) dropped.
std::optional<std::vector<int>> KittyFields(std::string_view params) {
  std::vector<int> fields;
  std::size_t start = 0;
  while (start <= params.size()) {
    std::size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    std::string_view field = params.substr(start, end - start);
    field = field.substr(0, field.find(':'));
    const auto numbers = CsiNumbers(field);
    if (!numbers || numbers->size() > 1) return std::nullopt;
    fields.push_back(numbers->empty() ? 1 : numbers->front());
    start = end + 1;
  }
  return fields;
}

// The code points kitty gives keys that type no text.
constexpr char32_t kKittyEscape = 27;
constexpr char32_t kKittyEnter = 13;
constexpr char32_t kKittyTab = 9;
constexpr char32_t kKittyBackspace = 127;
// xterm's modifyOtherKeys form: CSI 27 ; mods ; code ~.
constexpr int kModifyOtherKeysLead = 27;

// Answers to the questions asked at the start, told by marker and final byte.
struct ReplyForm {
  char marker;
  char final_byte;
  TerminalReply reply;
};
constexpr ReplyForm kReplyForms[] = {
    {'?', 'u', TerminalReply::kKittyKeyboard},
    {'>', 'm', TerminalReply::kModifyOtherKeys},
    {'?', 'c', TerminalReply::kDeviceAttributes},
    {'?', 'S', TerminalReply::kColourRegisters},
};
// The device attribute that names sixel graphics.
constexpr int kSixelAttribute = 4;
// The report of a cell's size: CSI 6 ; height ; width t.
constexpr int kCellSizeReport = 6;
// XTSMGRAPHICS answers item ; status ; value, status 0 for success.
constexpr int kGraphicsColourItem = 1;

}  // namespace

std::string CharacterKeyText(char32_t code_point, std::uint8_t modifiers) {
  const bool ctrl = (modifiers & mods::kCtrl) != 0;
  const bool alt = (modifiers & mods::kAlt) != 0;
  const bool shift = (modifiers & mods::kShift) != 0;
  switch (code_point) {
    case kKittyEscape:
      return "\x1b";
    case kKittyEnter:
      return "\r";
    case kKittyTab:
      return shift ? ScanKeyText(Key::kBackTab, mods::kNone) : "\t";
    case kKittyBackspace:
    case '\b':
      return "\b";
    default:
      break;
  }
  if (code_point >= 0x80) {
    const auto byte = Cp437FromCodePoint(code_point);
    return byte ? std::string(1, static_cast<char>(*byte)) : std::string();
  }
  if (code_point < 0x20 || code_point == 0x7F) return {};
  auto ch = static_cast<unsigned char>(code_point);
  if (ctrl) {
    // Ctrl folds the letters and @ [ \ ] ^ _ onto the control characters;
    // Ctrl+@ and Ctrl+Space (byte 0) have no DOS character.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
    if (ch == ' ') ch = '@';
    if (ch >= '@' && ch <= '_') {
      const auto control = static_cast<char>(ch & 0x1F);
      return control == 0 ? std::string() : std::string(1, control);
    }
    return std::string(1, static_cast<char>(ch));
  }
  if (alt) return AltKeyText(ch);
  if (shift && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
  return std::string(1, static_cast<char>(ch));
}

KeyParser::KeyParser(std::vector<SequenceRow> extra) {
  for (const BuiltinRow& row : kSequences)
    rows_.push_back({std::string(row.bytes), row.key, row.mods});
  for (SequenceRow& row : extra) {
    if (row.bytes.size() >= 2 && row.bytes[0] == kEsc && !Lookup(row.bytes)) {
      rows_.push_back(std::move(row));
    }
  }
  double_esc_rows_ = std::any_of(rows_.begin(), rows_.end(), [](const SequenceRow& row) {
    return row.bytes.size() >= 2 && row.bytes[1] == kEsc;
  });
}

const SequenceRow* KeyParser::Lookup(std::string_view bytes) const {
  for (const SequenceRow& row : rows_) {
    if (row.bytes == bytes) return &row;
  }
  return nullptr;
}

KeyParser::Special KeyParser::ParseEscape(std::string_view bytes, bool more) const {
  using S = Special::Status;
  // Esc before a whole sequence: terminals that send Alt as a prefix. A run
  // of Escs is walked rather than recursed into, so that any number of them
  // in one read ends; every one of them is a prefix, and Alt is set once.
  // Unless a row of the table itself begins with two Escs, every Esc of the
  // run but the last is a prefix whatever follows, so the walk starts at the
  // last one: a caller taking such a run one Esc at a time then pays one
  // byte scan per Esc, not a table search.
  std::size_t first_prefix = 0;
  if (!double_esc_rows_) {
    const std::size_t run = std::min(bytes.find_first_not_of(kEsc), bytes.size());
    first_prefix = run - 1;
  }
  for (std::size_t prefixes = first_prefix;; ++prefixes) {
    bool prefixed = false;
    Special special = ParseUnprefixed(bytes.substr(prefixes), more, prefixed);
    if (prefixed) continue;
    if (prefixes == 0 || special.status == S::kNeedMore) return special;
    if (special.status != S::kFound) return {S::kNone};
    special.mods |= mods::kAlt;
    special.consumed += prefixes;
    return special;
  }
}

KeyParser::Special KeyParser::ParseUnprefixed(std::string_view bytes, bool more,
                                              bool& prefixed) const {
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
  switch (bytes[1]) {
    case '[':
      return ParseCsi(bytes, more);
    case 'O':
      return ParseSs3(bytes, more);
    case kEsc:
      prefixed = true;
      return {S::kNone};
    default:
      return {S::kNone};
  }
}

KeyParser::Special KeyParser::ParseCsi(std::string_view bytes, bool more) const {
  using S = Special::Status;
  CsiSequence csi;
  switch (ReadCsi(bytes, csi)) {
    case Cut::kNeedMore:
      return {more ? S::kNeedMore : S::kNone};
    case Cut::kBroken:
      return {S::kNone};
    case Cut::kWhole:
      break;
  }
  if (!csi.parameters.empty() && csi.intermediates.empty()) {
    for (const ReplyForm& form : kReplyForms) {
      if (csi.parameters.front() == form.marker && csi.final_byte == form.final_byte) {
        Special reply{S::kUnknown, Key::kUp, 0, csi.length};
        reply.reply = form.reply;
        if (form.reply == TerminalReply::kDeviceAttributes) {
          const auto numbers = CsiNumbers(csi.parameters.substr(1));
          if (numbers && std::find(numbers->begin() + (numbers->empty() ? 0 : 1), numbers->end(),
                                   kSixelAttribute) != numbers->end()) {
            reply.reply_value = 1;
          }
        }
        if (form.reply == TerminalReply::kColourRegisters) {
          const auto numbers = CsiNumbers(csi.parameters.substr(1));
          if (!numbers || numbers->size() != 3 || (*numbers)[0] != kGraphicsColourItem ||
              (*numbers)[1] != 0) {
            reply.reply = TerminalReply::kNone;
          } else {
            reply.reply_value = (*numbers)[2];
          }
        }
        return reply;
      }
    }
  }
  if (csi.final_byte == 't' && csi.numbers && csi.numbers->size() == 3 &&
      csi.numbers->front() == kCellSizeReport) {
    Special reply{S::kUnknown, Key::kUp, 0, csi.length};
    reply.reply = TerminalReply::kCellSize;
    reply.reply_value = (*csi.numbers)[1];
    reply.reply_extra = (*csi.numbers)[2];
    return reply;
  }
  if (csi.final_byte == 'u' && csi.intermediates.empty()) {
    // Kitty: CSI code [; mods] u.
    const auto fields = KittyFields(csi.parameters);
    if (fields && fields->size() <= 3) {
      const auto modifiers = KittyModifierBits(fields->size() >= 2 ? (*fields)[1] : 1);
      if (modifiers)
        return CharacterSpecial(static_cast<char32_t>(fields->front()), *modifiers, csi.length);
    }
    return {S::kUnknown, Key::kUp, 0, csi.length};
  }
  if (csi.numbers && csi.numbers->size() == 3 && csi.numbers->front() == kModifyOtherKeysLead &&
      csi.final_byte == '~') {
    const auto modifiers = ModifierBits((*csi.numbers)[1]);
    if (modifiers) {
      return CharacterSpecial(static_cast<char32_t>((*csi.numbers)[2]), *modifiers, csi.length);
    }
    return {S::kUnknown, Key::kUp, 0, csi.length};
  }
  if (csi.numbers) {
    std::uint8_t modifiers = 0;
    if (const SequenceRow* row = Lookup(PlainCsi(csi, modifiers))) {
      return {S::kFound, row->key, static_cast<std::uint8_t>(row->mods | modifiers), csi.length};
    }
  }
  return {S::kUnknown, Key::kUp, 0, csi.length};
}

KeyParser::Special KeyParser::ParseSs3(std::string_view bytes, bool more) const {
  using S = Special::Status;
  if (bytes.size() < 3) return {more ? S::kNeedMore : S::kNone};
  // SS3 with a modifier digit (older xterm: "\x1bO5P").
  if (bytes[2] >= '2' && bytes[2] <= '9') {
    if (bytes.size() < 4) return {more ? S::kNeedMore : S::kNone};
    const std::string text = std::string("\x1bO") + bytes[3];
    const SequenceRow* row = Lookup(text);
    const auto modifiers = ModifierBits(bytes[2] - '0');
    if (row && modifiers) {
      return {S::kFound, row->key, static_cast<std::uint8_t>(row->mods | *modifiers), 4};
    }
    return {S::kUnknown, Key::kUp, 0, 4};
  }
  if (IsFinal(static_cast<unsigned char>(bytes[2]))) return {S::kUnknown, Key::kUp, 0, 3};
  return {S::kNone};
}

KeyParser::Special KeyParser::CharacterSpecial(char32_t code_point, std::uint8_t modifiers,
                                               std::size_t consumed) {
  Special special{Special::Status::kFound, Key::kUp, modifiers, consumed};
  special.code_point = code_point;
  return special;
}

std::string KeyParser::KeyText(const Special& special) {
  if (special.code_point != 0) return CharacterKeyText(special.code_point, special.mods);
  return ScanKeyText(special.key, special.mods);
}

ParseResult KeyParser::ParseUtf8(std::string_view bytes, bool more) const {
  const auto [length, bits] = services::ReadUtf8Lead(static_cast<unsigned char>(bytes[0]));
  // A stray continuation byte or a byte that never leads.
  if (length < 2) return SkipResult(1);
  char32_t cp = bits;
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
      case Special::Status::kFound: {
        std::string key = KeyText(special);
        if (key.empty()) return SkipResult(special.consumed);
        return KeyResult(std::move(key), special.consumed);
      }
      case Special::Status::kUnknown: {
        ParseResult skip = SkipResult(special.consumed);
        skip.reply = special.reply;
        skip.reply_value = special.reply_value;
        skip.reply_extra = special.reply_extra;
        return skip;
      }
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

void KeyReader::ReadAhead() {
  std::deque<std::string> keys = std::move(ready_);
  ready_.clear();
  for (std::string key = Read(0); !key.empty(); key = Read(0)) keys.push_back(std::move(key));
  ready_ = std::move(keys);
}

std::string KeyReader::Next(int timeout_ms) {
  if (!ready_.empty()) {
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    return key;
  }
  return Read(timeout_ms);
}

std::string KeyReader::Read(int timeout_ms) {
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
    if (result.reply != TerminalReply::kNone && reply_hook_) {
      reply_hook_(result.reply, result.reply_value, result.reply_extra);
    }
    if (result.status == ParseResult::Status::kKey) return result.key;
  }
}

}  // namespace terminal
