/*
 * Picks the command named by the first argument, runs it and answers the exit status of the
 * process. RunTool looks the name up in kCommands, deals with --help before the command's
 * arguments are checked, and then calls Compile, Disassemble or, with the options from ParseRun,
 * RunProgram. Wrong arguments are thrown as UsageError and become one message and the usage status
 * in RunTool, where other caught failures become status 1. Compile and Disassemble each build
 * their own Workspace, so they share no state.
 */
#include "tools/ks5x/tool.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "compiler/compiler.h"
#include "core/errors.h"
#include "tools/ks5x/compile_step.h"
#include "tools/ks5x/listing.h"
#include "tools/ks5x/program_run.h"
#include "tools/ks5x/workspace.h"

namespace ks5x_tool {

namespace {

// Goes to standard output when --help asks for it, and to standard error when no command is given.
constexpr std::string_view kUsage =
    R"(usage: ks5x COMMAND ARGUMENTS   (ks5x COMMAND --help for one command)

Compiles and runs KS5x scripts on the host with HALVO's own compiler and
script machine, without starting HALVO.

Commands:
  compile SRC [EXE]   compile a source file into a program, as "compile" at
                      the prompt does
  run PROG [OPTIONS]  run a source or a compiled program and write what it
                      shows with dsp and shw to standard output
  dis PROG            list the records of a compiled program
)";

constexpr std::string_view kCompileHelp =
    R"(usage: ks5x compile SRC [EXE]

Compiles the host file SRC into the host file EXE (by default SRC with
".ks5" added) and writes the debug listing to SRC with ".debug" added, as
"compile SRC EXE" at the prompt does in the folder where they lie: the same
program bytes, the same result code and the same report, which goes to
standard output. The report names SRC and EXE without their host folders.
Lines may end with CR LF, CR or LF alone: a LF alone is read as the CR the
editor ends lines with (the prompt would read such a file as one line).

Exit status: 0 when the compiler's result is 0, 1 otherwise, 2 on a usage
error.
)";

// The options are listed by hand, so a change in ParseRun or in the statuses of program_run.h has
// to be made here too.
constexpr std::string_view kRunHelp =
    R"(usage: ks5x run PROG [--keys TEXT] [--mode 13] [--png FILE] [--max-steps N]

Runs PROG alone on HALVO's script machine, with the display and extended
memory as a boot leaves them and no state trace. PROG is a compiled program
(a file that begins with "KS") or a source, which is compiled first in
memory. Everything the program writes with dsp and shw goes to standard
output byte for byte, a line end where the screen ends a line (byte 13, and
after each shw).

  --keys TEXT      keys pressed while it runs, one per pass of the run loop,
                   each released in the next: characters as themselves; \r
                   or \n Enter, \t Tab, \b Backspace, \e Esc, \\ and \{ a
                   backslash and a brace, \xHH the character HH; \0 then a
                   character or \xHH an extended key (byte 0 and that scan
                   code); {Up} {Down} {Left} {Right} {Home} {End} {PgUp}
                   {PgDn} {Ins} {Del} {F1}-{F12} {Enter} {Esc} {Tab}
                   {Backspace}, with Shift+, Ctrl+ or Alt+ ({Ctrl+Del},
                   {Alt+X})
  --mode 13        start with the display in mode 13h (320 x 200 x 256), so
                   that a program that asks for it loads
  --png FILE       write the final screen as a PNG (in mode 13h the graphics
                   page at 320 x 200)
  --max-steps N    stop the program after N steps

Exit status: 0 when the program ended with "end", 2 when it ran past the end
of its code or an end key (Ctrl+Del, Alt+Del) stopped it, 3 when --max-steps
stopped it, 1 when it could not be loaded (one line on standard error says
why), 2 on a usage error.
)";

constexpr std::string_view kDisHelp =
    R"(usage: ks5x dis PROG

Lists the records of a program. For a source, compiled first in memory, and
for a compiled program whose debug listing lies beside it (PROG without
".ks5", with ".debug" added, as "ks5x compile" writes it) and still
describes it: the compiler's debug listing. Otherwise a listing made from the
records: the header's counts, then each record's offset, command name and
operands (variables as vN, constants as their text, system variables by
their sys. names, jump targets as "-> offset").

Exit status: 0 on success, 1 when PROG is missing or no program, 2 on a
usage error.
)";

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kExecutableSuffix = ".ks5";
constexpr std::string_view kListingSuffix = ".debug";
constexpr std::string_view kMode13 = "13";

// Thrown for wrong arguments. It has no base class, so a handler for std::exception does not catch
// it and RunTool needs a separate one.
struct UsageError {
  std::string message;
};

void WriteLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

// Looks at every argument, even one that would be an option's value: "run --keys --help" shows the
// help.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == kHelpOption) return true;
  }
  return false;
}

int Compile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args.size() > 2) throw UsageError{"compile takes SRC and at most EXE"};
  const std::string& source_path = args[0];
  // SRC "a.txt" gives "a.txt.ks5" and "a.txt.debug". The listing is named after the source even
  // when EXE is given.
  const std::string executable_path =
      args.size() == 2 ? args[1] : source_path + std::string(kExecutableSuffix);
  const std::string listing_path = source_path + std::string(kListingSuffix);
  // The prompt would store the program over its source; on the host that
  // would lose the user's file.
  std::error_code ignored;
  // The first test sees through different spellings of one existing file but answers false when
  // the file is missing; comparing the texts covers equal paths then.
  if (std::filesystem::equivalent(source_path, executable_path, ignored) ||
      source_path == executable_path) {
    err << "ks5x: " << executable_path << ": the program would replace its source\n";
    return 1;
  }
  // A missing source stays empty and still goes to CompileSource, whose report and result then
  // decide; only a file that exists but cannot be read stops here.
  std::optional<std::string> source;
  if (std::filesystem::exists(source_path)) {
    source = ReadHostFile(source_path);
    if (!source) {
      err << "ks5x: " << source_path << ": cannot be read\n";
      return 1;
    }
  }
  Workspace workspace;
  const CompileOutcome outcome =
      CompileSource(workspace, BaseName(source_path), source, BaseName(executable_path));
  // The report goes out whatever the result, but the host files are written only after a
  // successful compile, so a failed one leaves an older program in place.
  WriteLines(out, outcome.report);
  if (outcome.result != compiler::kCompileOk) return 1;
  if (!outcome.program || !WriteHostFile(executable_path, *outcome.program)) {
    err << "ks5x: " << executable_path << ": cannot be written\n";
    return 1;
  }
  if (outcome.listing && !WriteHostFile(listing_path, *outcome.listing)) {
    err << "ks5x: " << listing_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

// The debug listing beside a compiled program, when there is one.
std::optional<std::vector<std::string>> ListingBeside(const std::string& program_path) {
  // "a.txt.ks5" leads to "a.txt.debug", which matches the names Compile uses by default. For a
  // program compiled to "b.ks5" the name looked for is "b.debug", not the one made from its
  // source.
  if (!program_path.ends_with(kExecutableSuffix)) return std::nullopt;
  const std::string path = program_path.substr(0, program_path.size() - kExecutableSuffix.size()) +
                           std::string(kListingSuffix);
  const auto text = ReadHostFile(path);
  if (!text) return std::nullopt;
  return LinesOf(*text);
}

int Disassemble(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) throw UsageError{"dis takes one PROG"};
  const std::string& path = args[0];
  Workspace workspace;
  const ProgramBytes bytes = BringProgram(workspace, path);
  if (!bytes.error.empty()) {
    err << "ks5x: " << path << ": " << bytes.error << "\n";
    return 1;
  }
  // A listing the compiler has just made belongs to these bytes and needs no check. Otherwise the
  // program is taken apart first, because a listing beside it can only be checked against its
  // parts.
  if (bytes.compiled_here && bytes.listing) {
    WriteLines(out, LinesOf(*bytes.listing));
    return 0;
  }
  std::string error;
  const auto parts = TakeApart(bytes.program, error);
  if (!parts) {
    err << "ks5x: " << path << ": " << error << "\n";
    return 1;
  }
  const auto beside = ListingBeside(path);
  if (beside && ListingDescribes(*beside, *parts)) {
    WriteLines(out, *beside);
  } else {
    WriteLines(out, RecordListing(*parts));
  }
  return 0;
}

std::uint64_t StepCount(const std::string& text) {
  std::uint64_t value = 0;
  // from_chars stops quietly at the first character it cannot use, so the end pointer is compared
  // to refuse "12x". A sign, an empty text or a number too big for 64 bits is reported through ec.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value == 0) {
    throw UsageError{"--max-steps needs a whole number above 0, not \"" + text + "\""};
  }
  return value;
}

RunOptions ParseRun(const std::vector<std::string>& args) {
  RunOptions options;
  bool have_program = false;
  // Options may stand before or after PROG, and one given twice keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    if (arg.starts_with("--")) {
      // Splits at the first equals sign only: "--keys=a=b" sets "a=b", and "--keys=" sets an empty
      // value without using up the next argument. Cutting the value off lets the names below
      // match.
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg.erase(equals);
      }
      // Without an inline value the next argument is used up by moving i, so the loop does not
      // read it again as an option or PROG. It is taken even when it begins with two dashes. Each
      // call may move i, so an option calls this once.
      const auto take = [&]() -> std::string {
        if (value) return *value;
        if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
        return args[++i];
      };
      if (arg == "--keys") {
        options.keys = take();
      } else if (arg == "--mode") {
        if (take() != kMode13) throw UsageError{"--mode knows only 13"};
        options.mode13 = true;
      } else if (arg == "--png") {
        options.png = take();
      } else if (arg == "--max-steps") {
        options.max_steps = StepCount(take());
      } else {
        throw UsageError{"unknown option " + arg};
      }
    } else if (!have_program) {
      options.program = arg;
      have_program = true;
    } else {
      throw UsageError{"run takes one PROG"};
    }
  }
  if (!have_program) throw UsageError{"run needs a PROG"};
  return options;
}

struct Command {
  std::string_view name;
  std::string_view help;
};
// A new row also needs its own branch in RunTool; a name without one would fall through to
// RunProgram.
constexpr Command kCommands[] = {
    {"compile", kCompileHelp},
    {"run", kRunHelp},
    {"dis", kDisHelp},
};

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kUsageStatus;
  }
  if (args[0] == kHelpOption) {
    out << kUsage;
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    // Comes before the command reads its arguments, so the help is shown even when they are
    // incomplete or wrong.
    if (WantsHelp(rest)) {
      out << command.help;
      return 0;
    }
    try {
      if (command.name == "compile") return Compile(rest, out, err);
      if (command.name == "dis") return Disassemble(rest, out, err);
      // ParseRun is called inside the try block, so its UsageError reaches the handler below. The
      // status of RunProgram is passed on unchanged.
      return RunProgram(ParseRun(rest), out, err);
    } catch (const UsageError& usage) {
      err << "ks5x " << command.name << ": " << usage.message << " (ks5x " << command.name
          << " --help)\n";
      return kUsageStatus;
    } catch (const core::CrashError& crash) {
      err << "ks5x: the system stopped with error " << crash.code << "\n";
      return 1;
    } catch (const std::exception& failure) {
      err << "ks5x: " << failure.what() << "\n";
      return 1;
    }
  }
  // Reached only when no row of kCommands matched, since a matching one returns from inside the
  // loop.
  err << "ks5x: unknown command " << args[0] << " (ks5x --help)\n";
  return kUsageStatus;
}

}  // namespace ks5x_tool
