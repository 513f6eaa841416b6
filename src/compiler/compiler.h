#pragma once

// The KS5x compiler: a source file of the virtual file system to a compiled
// program (program_format.h), always leaving a report in
// ".../Halvo/ks5x.compiler.report".

#include <cstdint>
#include <string_view>

namespace core {
class System;
}

namespace compiler {

// Result codes of a compile.
inline constexpr std::int16_t kCompileOk = 0;
inline constexpr std::int16_t kSourceMissing = -1;
inline constexpr std::int16_t kSourceEmpty = -2;
inline constexpr std::int16_t kUnknownCommand = -3;
inline constexpr std::int16_t kLabelTwice = -4;
inline constexpr std::int16_t kTooManyOperands = -5;
inline constexpr std::int16_t kTooFewOperands = -6;
inline constexpr std::int16_t kSourceBinary = -7;
// Codes of this system beyond the first seven: the compiled program could
// not be stored at the executable path (its directory does not exist, its
// name is refused); a symbol table (variables, labels or constants) has no
// room for another name.
inline constexpr std::int16_t kExecutableNotStored = -8;
inline constexpr std::int16_t kSymbolTableFull = -9;

// Work files, all in the host folder TEMP. The five pass files stay until the
// next compile; the others go after a compile that succeeds.
inline constexpr std::string_view kWorkFolder = "TEMP";
inline constexpr std::string_view kProcDivFile = "Temp/ProcDiv.HFF";
inline constexpr std::string_view kMainDivFile = "Temp/MainDiv.HFF";
inline constexpr std::string_view kProcAllFile = "Temp/ProcAll.HFF";
inline constexpr std::string_view kProcFixFile = "Temp/ProcFix.HFF";
inline constexpr std::string_view kCProgFile = "Temp/CProg.HFF";
inline constexpr std::string_view kIntermediateFile = "TEMP/cc.c";
inline constexpr std::string_view kConstantsFile = "TEMP/cc.cns";
inline constexpr std::string_view kBodyFile = "TEMP/cc.c2";
inline constexpr std::string_view kListingFile = "TEMP/compiler.dbg";
inline constexpr std::string_view kPackedFile = "TEMP/cc.lzw";
inline constexpr std::string_view kCompiledFile = "TEMP/compiled.ks5";
inline constexpr std::string_view kReportFile = "TEMP/ks5err.ttp";

// Where every compile leaves its report, and what the debug listing's
// virtual file adds to the source path.
inline constexpr std::string_view kReportPath = ".../Halvo/ks5x.compiler.report";
inline constexpr std::string_view kListingSuffix = ".debug";

// Compiles the source file at source_path (a path as the user typed it,
// from CurDir) into a program stored at executable_path, with the debug
// listing at source_path + ".debug". Answers one of the codes above. CurDir
// is kept.
[[nodiscard]] std::int16_t CompileScript(core::System& sys, std::string_view source_path,
                                         std::string_view executable_path);

}  // namespace compiler
