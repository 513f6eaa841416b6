#pragma once

// The passes of the KS5x compiler, each a step from one work file's lines to
// the next. CompileScript (compiler.h) runs them in order, writes every work
// file and the report; the passes themselves keep their files in memory so a
// long source costs a fixed number of host file opens per pass, not one per
// line or per symbol.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/line_file.h"
#include "core/name_index.h"
#include "text/split_line.h"

namespace core {
class System;
}
namespace ks5x {
class CommandIndex;
}

namespace compiler {

// A source line longer than this is taken for binary data.
inline constexpr std::size_t kMaxSourceLine = 128;

// The symbol tables hold elements 0 to 8192; a constant's operand word is
// 8192 + its number and must stay below 16384.
inline constexpr std::int32_t kTableTop = 8192;
inline constexpr std::int16_t kSymbolElementLength = 255;
inline constexpr std::int32_t kBlockStartsTop = 65536;
inline constexpr std::int16_t kBlockStartElementLength = 4;
inline constexpr std::int32_t kMaxConstants = 8191;

// Operand words: variables from 0, constants from 8193, system variables
// from 16385.
inline constexpr std::int32_t kConstantBase = 8192;
inline constexpr std::int32_t kSysVarBase = 16384;

// Texts the passes write or look for.
inline constexpr std::string_view kCommentSeparator = "//";
inline constexpr std::string_view kProcWord = "proc";
inline constexpr std::string_view kCallWord = "call";
inline constexpr std::string_view kEndWord = "end";
inline constexpr std::string_view kBlockEndWord = "}";
inline constexpr std::string_view kProcLabelPrefix = "__803ProC_";
inline constexpr std::string_view kProcCallPrefix = "rjmp __803ProC_";
inline constexpr std::string_view kProcReturn = "jret";
inline constexpr std::string_view kNoop = "noop";
// "proc " and "call " are cut off the front of their lines.
inline constexpr std::size_t kProcWordCut = 5;

// The display and memory requirements a program may state, in header order.
struct Requirements {
  std::int16_t xRes = 0;
  std::int16_t yRes = 0;
  std::int16_t Colors = 0;
  std::int16_t TXTxRes = 0;
  std::int16_t TXTyRes = 0;
  std::int32_t xMem = 0;
};

// The texts of the lines, as a work file holds them.
[[nodiscard]] std::vector<std::string> Texts(const LineFile& lines);
[[nodiscard]] LineFile LinesOf(const std::vector<std::string>& texts);

// Lines as the compiler's work files are read back: a carriage return ends a
// line and a line feed directly after it is skipped; the end of the bytes
// ends the last line.
[[nodiscard]] std::vector<std::string> ReadStoredLines(std::string_view bytes);
// Lines written to a work file, each ended by CR LF.
[[nodiscard]] std::string StoredText(const std::vector<std::string>& lines);

// A source line cleaned: the comment cut off (outside quotes), spaces trimmed
// from both ends, then TABs from both ends. CleanLineInto answers a view of
// it: of raw itself when the line has no comment, otherwise of the cleaned
// text made in out (whose room is kept from line to line).
[[nodiscard]] std::string CleanLine(std::string_view raw);
std::string_view CleanLineInto(std::string_view raw, std::string& out);

// Pass 1: the cleaned, non-empty lines of the source, procedures apart from
// the main program. binary is set, and the lines read so far kept, when a
// source line grows past 128 characters.
struct Division {
  LineFile procedures;
  LineFile main;
  bool binary = false;
};
[[nodiscard]] Division DivideSource(std::string_view source);

// Pass 2: the main program, "end" unless it ends so, then the procedures.
[[nodiscard]] LineFile JoinDivisions(Division division);
// Pass 3: procedure heads become labels, calls jumps, "end proc" a return.
[[nodiscard]] LineFile RewriteProcedures(const LineFile& lines);
// Pass 4: a "noop" between a block end and a label that follows it directly.
[[nodiscard]] LineFile SeparateBlockEnds(const LineFile& lines);

// The rules of passes 3 and 4 for one line. RewriteProcedureLine makes the
// line pass 3 writes instead of this one in rewritten, and answers false for a
// line it leaves as it is; SeparatesBlockEnd tells whether pass 4 writes a
// "noop" before the line, after_block_end being whether the line before is a
// block's end.
[[nodiscard]] bool RewriteProcedureLine(const LineView& line, std::string& rewritten);
[[nodiscard]] bool SeparatesBlockEnd(bool after_block_end, const LineView& line);

// Passes 3 and 4 at once over the joined lines, as SeparateBlockEnds(
// RewriteProcedures(joined)) gives them, but without a copy of every line for
// each pass: the lines the passes leave as they are stay in joined (which must
// outlive this), and only the few they make are held here. ProcFix's bytes
// are gathered from runs of joined's bytes, and CProg's made from them where
// they stand: the two files differ only by pass 4's noop lines, and one
// buffer for both spares a second one as large as the source.
class ProgramLines {
 public:
  explicit ProgramLines(const LineFile& joined);
  ProgramLines(const ProgramLines&) = delete;
  ProgramLines& operator=(const ProgramLines&) = delete;

  // ProcFix's bytes, pass 3's lines each followed by CR LF; only until
  // bytes() is first asked for.
  [[nodiscard]] const std::string& fixed_bytes() const { return bytes_; }
  // CProg's bytes: ProcFix's with the noop lines put in.
  [[nodiscard]] const std::string& bytes();
  // CProg's lines.
  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  [[nodiscard]] LineView operator[](std::size_t i) const { return (*this)[lines_[i]]; }

 private:
  // A line of joined, or one made here; four bytes, one for every line.
  struct Ref {
    std::uint32_t index : 31;
    std::uint32_t made : 1;
  };
  static_assert(sizeof(Ref) == 4);
  [[nodiscard]] LineView operator[](Ref ref) const;

  const LineFile& joined_;
  LineFile made_;
  std::vector<Ref> lines_;
  std::string bytes_;
  // Where in ProcFix's bytes a noop line goes, in order; emptied once they
  // are in.
  std::vector<std::uint32_t> separators_;
};

// A symbol table: an array file of names searched from element 0, mirrored
// in memory so that a search costs no host file access. Every new name is
// still stored into the array file: the names added since the last Store go
// there together, in one transfer.
class SymbolTable {
 public:
  SymbolTable() = default;
  // Creates the array file (elements 0 to 8192 of 255 bytes).
  void Create(core::System& sys);
  // Deletes the array file, if one was made.
  void Delete(core::System& sys);
  [[nodiscard]] const std::string& array_name() const { return array_name_; }

  // The element holding the name, or -1.
  [[nodiscard]] std::int32_t Find(std::string_view name) const;
  // Gives the name the first empty element and answers its number; -1 when
  // every element is taken.
  [[nodiscard]] std::int32_t Add(std::string_view name);
  // Writes the names added since the last call into the array file.
  void Store(core::System& sys);

 private:
  std::string array_name_;
  core::NameIndex<std::int32_t> index_;
  std::int32_t next_ = 0;
  std::int32_t stored_ = 0;
  std::vector<std::string> pending_;
};

// The distinct constants, as "TEMP/cc.cns" holds them: each text followed by
// a carriage return alone.
class ConstantList {
 public:
  // The constant's number (its line in the file, from 1), or 0.
  [[nodiscard]] std::int32_t Find(std::string_view text) const;
  // Appends the text and answers its number.
  std::int32_t Add(std::string_view text);
  [[nodiscard]] const std::string& file_bytes() const { return bytes_; }
  // The lines of the file, by number - 1, as a reader of the file sees them.
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string bytes_;
  std::vector<std::string> lines_;
  core::NameIndex<std::int32_t> index_;
};

// Pass 5: command records from the lines, with the symbol tables, the
// constants and the header requirements. On an error the records and
// constants made so far are kept and the report's facts are filled in.
struct CommandPass {
  std::string intermediate;  // "TEMP/cc.c"
  ConstantList constants;    // "TEMP/cc.cns"
  SymbolTable variables;
  SymbolTable labels;
  std::int32_t row = 0;
  std::int32_t highest_variable = 0;
  std::int32_t label_lines = 0;
  std::int32_t new_constants = 0;
  Requirements requirements;

  std::int16_t result = kCompileOk;
  std::string first_word;  // of the line that failed
  std::string line;        // the line that failed, as pass 5 saw it
  text::TokenList words;   // its words
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;
  std::string name;  // the label defined twice, the name with no room
};
// The symbol tables must have been created (SymbolTable::Create) before;
// their names are stored into their array files before it returns.
void TranslateCommands(core::System& sys, const ks5x::CommandIndex& commands,
                       const ProgramLines& lines, CommandPass& pass);

// Passes 6 and 7: the final code section from the intermediate records.
struct FinalCode {
  std::string code;
  std::int32_t records = 0;  // intermediate records processed
};
[[nodiscard]] FinalCode ResolveJumps(core::System& sys, const ks5x::CommandIndex& commands,
                                     std::string_view intermediate);

// The debug listing of a final code section, lines ended by CR LF.
[[nodiscard]] std::string DebugListing(const ks5x::CommandIndex& commands, std::string_view code);

// The commands by name as the passes look them up.
inline constexpr std::string_view kLookupVersion = "0";

// A number as the compiler writes it: a blank or "-", then the digits.
[[nodiscard]] std::string NumberFormat(std::int64_t value);
void AppendNumberFormat(std::string& out, std::int64_t value);
// The number a requirement line gives: its text read as BASIC's VAL reads a
// number, rounded to the nearest whole number (halves to even), held to the
// range of the field.
[[nodiscard]] std::int16_t RequirementValue16(std::string_view text);
[[nodiscard]] std::int32_t RequirementValue32(std::string_view text);

}  // namespace compiler
