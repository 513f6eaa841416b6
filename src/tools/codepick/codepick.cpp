#include "tools/codepick/codepick.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/codepick/listing.h"
#include "tools/common/code_output.h"
#include "tools/common/tool_run.h"

namespace codepick {

namespace {

// The tool's own screen texts.
constexpr std::array<std::string_view, 3> kBanner{
    "CodePick - Converts TASM list files to raw opcodes",
    "Version 2.0 by Zethran (04-01-2004)",
    "",
};
constexpr std::array<std::string_view, 7> kHelp{
    "Syntax: CODEPICK [/bin] [/var:varname$] [/width:nn] listfile [,outputfile]",
    "",
    "/bin        Binary output (will assume string output if not given)",
    "/var        Variable name (string output only, default is Opcode$)",
    "/width      Maximum line width (string output only, default is 70)",
    "listfile    TASM list file (.LST default)",
    "outputfile  Binary or string output file (.BIN or .BAS default)",
};

constexpr tools::ToolScreens kScreens{kBanner, kHelp,
                                      {"You must specify a list file!", "List file",
                                       "  List File: ", "Converting list file to raw opcodes..."}};

// The listing's code on its way into the output file as it is read, raw or
// as source text; nothing of it is held but the piece in hand.
class CodeOutput {
 public:
  explicit CodeOutput(const tools::CommandLine& line) : file_(line.output_file) {
    if (!line.binary_output) {
      encoder_.emplace(line.variable_name, line.line_width, source_file_);
    }
  }

  void Add(const tools::Bytes& code) {
    size_ += code.size();
    if (encoder_) {
      encoder_->Add(code);
    } else {
      file_.Write(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
    }
  }

  [[nodiscard]] std::uint64_t size() const { return size_; }

  // True when the whole output is on the disk under its name.
  [[nodiscard]] bool Commit() {
    if (encoder_) encoder_->Finish();
    return file_.Commit();
  }

 private:
  tools::FileReplacement file_;
  tools::SourceTextFile source_file_{file_};
  std::optional<tools::SourceTextEncoder> encoder_;
  std::uint64_t size_ = 0;
};

constexpr std::size_t kListingPieceSize = 64 * 1024;

}  // namespace

int RunCodepick(std::string_view tail, std::ostream& screen) {
  const tools::RunOpening opening = tools::OpenRun(tail, kProfile, kScreens, screen);
  if (!opening.go_on) return opening.exit_status;
  const tools::CommandLine& line = opening.line;
  // The output is written while the listing is read, to a new file that
  // replaces the old one only once the save step has succeeded; a listing
  // that cannot be read leaves the old file as it was.
  CodeOutput output(line);
  ListingReader reader;
  tools::Bytes code;
  const bool read =
      tools::ReadFileInPieces(line.input_file, kListingPieceSize, [&](std::string_view piece) {
        reader.Feed(piece, code);
        output.Add(code);
        code.clear();
        return true;
      });
  if (!read) {
    tools::ReportUnreadableInput(screen, kScreens.input, line.input_file);
    return tools::kToolFailure;
  }
  reader.Finish(code);
  output.Add(code);
  screen << "done! (" << output.size() << " bytes)\n";

  const bool written = tools::SaveStep(screen,
                                       line.binary_output ? "Saving opcodes in binary format..."
                                                          : "Saving opcodes in string format...",
                                       line.output_file, [&] { return output.Commit(); });
  return written ? 0 : tools::kToolFailure;
}

}  // namespace codepick
