#include "compiler/compiler.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "compiler/compile_passes.h"
#include "core/system.h"
#include "core/util.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "services/held_files.h"

namespace compiler {

namespace {

using services::OpenMode;

constexpr std::string_view kErrorStart = "COMPILER ERROR: ";
constexpr std::string_view kBinaryNote = "Halvo can only compile pure text KS5x code files.";
constexpr double kSecondsPerDay = 86400.0;
// Added to the elapsed time before it is rounded to milliseconds.
constexpr double kTimingBias = 0.0001;

// The first line's text of each error.
struct ErrorText {
  std::int16_t result;
  std::string_view text;
};
constexpr ErrorText kErrorTexts[] = {
    {kSourceMissing, "Source does not appear to exist."},
    {kSourceEmpty, "Source does not appear to contain any code."},
    {kUnknownCommand, "Syntax not found."},
    {kLabelTwice, "Location already exist."},
    {kTooManyOperands, "Too many variables passed."},
    {kTooFewOperands, "Too few variables passed."},
    {kSourceBinary, "Source appears to be binary."},
    {kExecutableNotStored, "Executable could not be stored."},
    {kSymbolTableFull, "Symbol table full."},
};

std::string_view ErrorTextOf(std::int16_t result) {
  for (const ErrorText& error : kErrorTexts) {
    if (error.result == result) return error.text;
  }
  return {};
}

// A number in a report line: the number format and one blank, as a print
// list writes it.
std::string ReportNumber(std::int64_t value) {
  return NumberFormat(value) + " ";
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// A work file given these bytes. Most of them are there from the compile
// before: those are written over in place.
void WriteHostFile(core::System& sys, std::string_view path, std::string_view bytes) {
  if (services::RewriteInPlace(sys.files(), path, bytes)) return;
  auto file = sys.files().Open(path, OpenMode::kOutput);
  file.Write(bytes);
}

// One run of the compiler: the passes, then the report.
class Compile {
 public:
  Compile(core::System& sys, std::string_view source_path, std::string_view executable_path)
      : sys_(sys), source_path_(source_path), executable_path_(executable_path) {}

  std::int16_t Run() {
    start_ = sys_.clock().Timer();
    write_through_ = !sys_.files().FolderExists(kWorkFolder);
    const std::int16_t result = Passes();
    Finish(result);
    return result;
  }

 private:
  std::int16_t Passes() {
    const std::int32_t id = FileId(source_path_);
    if (id == 0) return kSourceMissing;
    std::string source;
    {
      auto file = sys_.files().Open(hlvfs::ContentPathOf(id), OpenMode::kInput);
      source = file.Read(static_cast<std::size_t>(file.Length()));
    }
    source_size_ = static_cast<std::int64_t>(source.size());
    if (source.empty()) return kSourceEmpty;

    Division division = DivideSource(source);
    WriteHostFile(sys_, kProcDivFile, division.procedures.bytes());
    WriteHostFile(sys_, kMainDivFile, division.main.bytes());
    if (division.binary) return kSourceBinary;
    const LineFile joined = JoinDivisions(std::move(division));
    WriteHostFile(sys_, kProcAllFile, joined.bytes());
    ProgramLines lines(joined);
    WriteHostFile(sys_, kProcFixFile, lines.fixed_bytes());
    WriteHostFile(sys_, kCProgFile, lines.bytes());

    const ks5x::CommandIndex commands(sys_.commands, kLookupVersion);
    pass_.variables.Create(sys_);
    pass_.labels.Create(sys_);
    TranslateCommands(sys_, commands, lines, pass_);
    WriteWorkFile(kIntermediateFile, pass_.intermediate);
    WriteWorkFile(kConstantsFile, pass_.constants.file_bytes());
    if (pass_.result != kCompileOk) return pass_.result;

    const FinalCode final_code = ResolveJumps(sys_, commands, pass_.intermediate);
    records_ = final_code.records;
    // Told before any output lands, so that a program that cannot be stored
    // leaves no debug listing either.
    if (!Storable(executable_path_)) return kExecutableNotStored;
    WriteAndImport(kListingFile, DebugListing(commands, final_code.code),
                   source_path_ + std::string(kListingSuffix));

    std::string body = final_code.code + ks5x::EncodeConstantPool(pass_.constants.lines());
    std::string packed = ks5x::LzwPack(body);
    const ks5x::ProgramHeader header = Header(final_code, body);
    WriteWorkFile(kBodyFile, std::move(body));
    std::string program = EncodeProgramHeader(header) + packed;
    WriteWorkFile(kPackedFile, std::move(packed));
    const std::size_t program_size = program.size();
    // A virtual file written from memory is known to be stored; one imported
    // from the host file is looked at.
    if (!WriteAndImport(kCompiledFile, std::move(program), executable_path_) ||
        (write_through_ && !Stored(executable_path_, program_size))) {
      return kExecutableNotStored;
    }
    executable_size_ = static_cast<std::int64_t>(program_size);

    double elapsed = sys_.clock().Timer() + kTimingBias - start_;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    milliseconds_ = static_cast<std::int64_t>(std::nearbyint(elapsed * 1000));
    return kCompileOk;
  }

  // A work file that a compile which succeeds deletes again. Where TEMP
  // exists it is only kept in memory until the compile ends: an error writes
  // every one made so far, as they have always stayed after an error, and a
  // success writes none of them, so that a compile costs no file made only
  // to be removed. Without TEMP each write goes to the host straight away
  // and fails there as it always has.
  void WriteWorkFile(std::string_view host_path, std::string bytes) {
    if (write_through_) {
      WriteHostFile(sys_, host_path, bytes);
    } else {
      work_files_.emplace_back(host_path, std::move(bytes));
    }
  }

  // Gives the virtual file the bytes of a work file. Written through, the
  // host file is written first and the bytes handed over from memory when
  // the host file holds them all, which is what reading the file back would
  // give; otherwise (a write that failed, a missing folder) the file is
  // imported as it stands. False when the virtual file was certainly not
  // written.
  bool WriteAndImport(std::string_view host_path, std::string bytes,
                      std::string_view virtual_path) {
    if (!write_through_) {
      const bool written = hlvfs::ReplaceVFile(sys_, virtual_path, bytes);
      WriteWorkFile(host_path, std::move(bytes));
      return written;
    }
    WriteHostFile(sys_, host_path, bytes);
    std::error_code ec;
    const auto size = std::filesystem::file_size(sys_.files().Resolve(host_path), ec);
    if (!ec && size == bytes.size()) {
      (void)hlvfs::ReplaceVFile(sys_, virtual_path, bytes);
    } else {
      hlvfs::ImportHostFile(sys_, host_path, virtual_path);
    }
    return true;
  }

  ks5x::ProgramHeader Header(const FinalCode& final_code, const std::string& body) const {
    ks5x::ProgramHeader header;
    header.version = {ks5x::kTableVersion[0], ks5x::kTableVersion[1]};
    header.var_count = static_cast<std::int16_t>(pass_.highest_variable + 1);
    header.code_length = static_cast<std::int32_t>(final_code.code.size());
    header.location_count = static_cast<std::int16_t>(pass_.label_lines + 1);
    header.body_length = static_cast<std::int32_t>(body.size());
    header.constant_count = static_cast<std::int16_t>(pass_.new_constants + 1);
    header.xRes = pass_.requirements.xRes;
    header.yRes = pass_.requirements.yRes;
    header.Colors = pass_.requirements.Colors;
    header.TXTxRes = pass_.requirements.TXTxRes;
    header.TXTyRes = pass_.requirements.TXTyRes;
    header.xMem = pass_.requirements.xMem;
    return header;
  }

  // The identifier of the file a path names, 0 for none; CurDir is kept.
  std::int32_t FileId(const std::string& path) {
    const std::int32_t saved = sys_.state.CurDir;
    const std::string leaf = hlvfs::WalkPath(sys_, path);
    const std::int32_t id = hlvfs::FindEntry(sys_, leaf, hlvfs::kFileKind);
    sys_.state.CurDir = saved;
    return id;
  }

  // Whether a file can be made at the path: its directories exist and its
  // name is one a file may have.
  bool Storable(const std::string& path) {
    const std::int32_t saved = sys_.state.CurDir;
    const std::string leaf = hlvfs::WalkPath(sys_, path);
    sys_.state.CurDir = saved;
    return leaf != hlvfs::kDirNotFound && !hlvfs::IsRefusedName(leaf);
  }

  // Whether the file at the path now holds the program.
  bool Stored(const std::string& path, std::size_t size) {
    const std::int32_t id = FileId(path);
    if (id == 0) return false;
    auto file = sys_.files().Open(hlvfs::ContentPathOf(id), OpenMode::kInput);
    return file.is_open() && file.Length() == static_cast<std::int64_t>(size);
  }

  std::vector<std::string> ReportLines(std::int16_t result) const {
    const std::string stamp =
        " (" + sys_.clock().TimeText() + " | " + sys_.clock().DateText() + ")";
    if (result == kCompileOk) {
      return {
          Quoted(source_path_) + " compiled to " + Quoted(executable_path_) + " without error." +
              stamp,
          "Commands compiled:" + ReportNumber(records_),
          "Source code size :" + NumberFormat(source_size_) + "b",
          "Executable size  :" + NumberFormat(executable_size_) + "b",
          "Variables used   :" + NumberFormat(pass_.highest_variable + 1),
          "Constants used   :" + NumberFormat(pass_.new_constants),
          "Compile time     :" + NumberFormat(milliseconds_) + " milliseconds.",
      };
    }
    std::vector<std::string> lines = {std::string(kErrorStart) + std::string(ErrorTextOf(result)) +
                                      stamp};
    const std::string row = "Row:" + ReportNumber(pass_.row);
    switch (result) {
      case kSourceMissing:
      case kSourceEmpty:
        lines.insert(lines.end(), {"", Quoted(source_path_)});
        break;
      case kSourceBinary:
        lines.insert(lines.end(), {"", std::string(kBinaryNote), Quoted(source_path_)});
        break;
      case kUnknownCommand:
        lines.insert(lines.end(), {row, "",
                                   Quoted(pass_.first_word) + " (" + pass_.line + " / " +
                                       pass_.words.bytes + ")"});
        break;
      case kTooManyOperands:
        lines.insert(lines.end(), {row, "",
                                   Quoted(pass_.first_word) + " can have at most" +
                                       ReportNumber(pass_.maximum) + "variables."});
        break;
      case kTooFewOperands:
        lines.insert(lines.end(), {row, "",
                                   Quoted(pass_.first_word) + " must have" +
                                       ReportNumber(pass_.minimum) + "variables at least."});
        break;
      case kLabelTwice:
      case kSymbolTableFull:
        lines.insert(lines.end(), {row, "", Quoted(pass_.name)});
        break;
      case kExecutableNotStored:
        lines.insert(lines.end(), {"", Quoted(executable_path_)});
        break;
      default:
        break;
    }
    return lines;
  }

  void Finish(std::int16_t result) {
    auto& files = sys_.files();
    if (result == kCompileOk) {
      for (const std::string_view path : {kIntermediateFile, kConstantsFile, kBodyFile, kPackedFile,
                                          kCompiledFile, kListingFile}) {
        // Only an earlier compile's file can be there to go.
        if (write_through_ || !files.RemoveIfThere(path)) files.Kill(path);
      }
    } else {
      for (const auto& [path, bytes] : work_files_) WriteHostFile(sys_, path, bytes);
    }
    work_files_.clear();
    const std::string report = StoredText(ReportLines(result));
    if (write_through_) {
      WriteAndImport(kReportFile, report, kReportPath);
    } else {
      // The report's host file would be written, imported and deleted: the
      // report goes to its virtual file from memory. The report before it is
      // of no use once this one is due, so it is written over in place.
      (void)hlvfs::OverwriteVFile(sys_, kReportPath, report);
    }
    pass_.variables.Delete(sys_);
    pass_.labels.Delete(sys_);
    if (write_through_ || !files.RemoveIfThere(kReportFile)) files.Kill(kReportFile);
  }

  core::System& sys_;
  const std::string source_path_;
  const std::string executable_path_;
  double start_ = 0;
  // Whether the work files are written as they are made (no TEMP folder).
  bool write_through_ = false;
  // The work files made so far that a successful compile deletes, in the
  // order they were made.
  std::vector<std::pair<std::string_view, std::string>> work_files_;
  CommandPass pass_;
  std::int64_t source_size_ = 0;
  std::int64_t executable_size_ = 0;
  std::int32_t records_ = 0;
  std::int64_t milliseconds_ = 0;
};

}  // namespace

std::int16_t CompileScript(core::System& sys, std::string_view source_path,
                           std::string_view executable_path) {
  return Compile(sys, source_path, executable_path).Run();
}

}  // namespace compiler
