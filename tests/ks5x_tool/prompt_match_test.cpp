// The tool against the prompt: "ks5x compile" gives the bytes, listing and
// report of "compile" at the prompt, and "ks5x run --png" the screen a
// scripted session shows at the end of the same program (trace off).

#include <png.h>

#include <regex>
#include <string>
#include <vector>

#include "execute/machine_fixture.h"
#include "services/screenshot.h"
#include "tool_fixture.h"
#include "tools/ks5x/listing.h"

namespace {

// The report lines without what differs from one compile to the next: the
// time stamp and the compile time.
std::vector<std::string> Steady(std::vector<std::string> lines) {
  // The patterns are static, so they are built once and not for each report. This one takes a
  // bracketed stamp such as (09:15:02 | 03-04-2021) anywhere in a line.
  static const std::regex stamp(R"(\(\d\d:\d\d:\d\d \| \d\d-\d\d-\d{4}\))");
  // Anchored at both ends: a line that says anything more than the compile time stays as it is and
  // still counts in the comparison.
  static const std::regex milliseconds(R"(^Compile time     : ?-?\d+ milliseconds\.$)");
  for (std::string& line : lines) {
    line = std::regex_replace(line, stamp, "(TIME | DATE)");
    line = std::regex_replace(line, milliseconds, "Compile time     : N milliseconds.");
  }
  return lines;
}

// getline drops the line feed but keeps a carriage return, so a difference in line ends shows. A
// line feed at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The inherited session plays the prompt, with programs in its virtual file system; Tool works on
// host files in scratch. A test therefore has to write each source on both sides.
class PromptMatch : public execute_test::MachineFixture {
 protected:
  ks5x_tool_test::ToolResult Tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = ks5x_tool::RunTool(args, out, err);
    return {status, out.str(), err.str()};
  }

  std::string HostPath(const std::string& name) { return (scratch.path() / name).string(); }

  scripted::TempFolder scratch{"ks5x-prompt"};
};

// Covers a backward jump out of a block and a procedure called before the line that defines it.
const std::vector<std::string> kDemo = {
    "// counts down, then shows a word",
    "%set n, 3",
    "top:",
    "i>> n, 0",
    "shw n",
    "n--",
    "jmp top",
    "}",
    "call bye",
    "end",
    "proc bye",
    "dsp \"bye\\n\"",
    "end proc",
};

TEST_F(PromptMatch, CompileGivesTheBytesListingAndReportOfThePrompt) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    int status;
  };
  const std::vector<Case> cases = {
      {"demo.k", kDemo, 0},
      {"typo.k", {"shw 1", "%set a, b, c"}, 1},
      {"empty.k", {}, 1},
  };
  // Both sides get the same bytes, CR LF included, before anything is compiled.
  for (const Case& c : cases) {
    std::string text;
    for (const auto& line : c.lines) text += line + "\r\n";
    WriteVFile(c.name, text);
    ASSERT_TRUE(ks5x_tool::WriteHostFile(HostPath(c.name), text));
  }
  for (const Case& c : cases) {
    const std::string command = "compile " + c.name + " " + c.name + ".ks5";
    Type({{command}});
    // What the prompt's compile left as its report, and showed with cat.
    const std::string report = ProgramBytes(".../Halvo/ks5x.compiler.report");
    ASSERT_FALSE(report.empty()) << c.name;
    // Only the text before the first " (" is looked for on the screen, or the whole report when it
    // has none.
    EXPECT_NE(session.AllText().find(report.substr(0, report.find(" ("))), std::string::npos);
    const auto result = Tool({"compile", HostPath(c.name), HostPath(c.name + ".ks5")});
    EXPECT_EQ(result.status, c.status) << c.name << result.err;
    EXPECT_EQ(Steady(Lines(result.out)), Steady(ks5x_tool::LinesOf(report))) << c.name;
    const auto program = ks5x_tool::ReadHostFile(HostPath(c.name + ".ks5"));
    const auto listing = ks5x_tool::ReadHostFile(HostPath(c.name + ".debug"));
    if (c.status == 0) {
      // Asserted, because the optionals are dereferenced just below. For demo.k.ks5 the listing is
      // demo.k.debug: the last extension is replaced.
      ASSERT_TRUE(program && listing) << c.name;
      EXPECT_EQ(*program, ProgramBytes(c.name + ".ks5")) << c.name;
      EXPECT_EQ(*listing, ProgramBytes(c.name + ".debug")) << c.name;
    } else {
      EXPECT_FALSE(program) << c.name << ": a failed compile leaves no program";
      EXPECT_FALSE(listing) << c.name;
    }
  }
}

// Gives a default image when the file cannot be opened or decoded, so a failed read shows up as a
// size mismatch in the caller.
services::RgbaImage ReadPng(const std::string& path) {
  png_image image{};
  // libpng refuses the control structure unless the version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  services::RgbaImage read;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return read;
  // Set between the two read calls, it makes libpng convert whatever the file stores to 8-bit
  // RGBA. PNG_IMAGE_SIZE depends on it: 320 x 200 gives 256000 bytes.
  image.format = PNG_FORMAT_RGBA;
  read.width = static_cast<int>(image.width);
  read.height = static_cast<int>(image.height);
  read.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, read.pixels.data(), 0, nullptr)) return {};
  return read;
}

TEST_F(PromptMatch, RunPngIsTheScreenTheSessionShowsAtTheProgramsEnd) {
  const std::vector<std::string> art = {
      "res \"QB13\"",       "line 10, 150, 60, 190, 4, \"b\"", "line 70, 10, 300, 60, 9, \"bf\"",
      "pset 160, 170, 300", "circ 250, 170, 20, 258",          "dsp \"drawn\"",
  };
  session.host.state_trace = false;
  services::RgbaImage at_end;
  // Takes the picture while no thread is left, which is the program's end, rather than after Type
  // has returned to the prompt.
  after_step = [&](int) {
    if (sys.state.nThreads == 0) at_end = services::RenderRgba(session.host.screen);
  };
  CompileProgram("art", art);
  Type({execute_test::Runs("art")});
  // Fails if the callback never took a mode 13h picture, so two empty images cannot pass as a
  // match.
  ASSERT_EQ(at_end.width, 320);

  std::string text;
  for (const auto& line : art) text += line + "\r\n";
  ASSERT_TRUE(ks5x_tool::WriteHostFile(HostPath("art.k"), text));
  const auto result = Tool({"run", HostPath("art.k"), "--png", HostPath("art.png")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "drawn");
  const services::RgbaImage written = ReadPng(HostPath("art.png"));
  EXPECT_EQ(written.width, at_end.width);
  EXPECT_EQ(written.height, at_end.height);
  EXPECT_TRUE(written.pixels == at_end.pixels) << "the two screens differ";
  // Not a blank page either way: the filled box is there.
  const std::size_t inside = (30u * 320u + 100u) * 4u;
  // The offset is 38800, the pixel at x 100, y 30, within the box from 70, 10 to 300, 60. The
  // bytes compared are the blue ones, against the top left pixel.
  ASSERT_GT(written.pixels.size(), inside);
  EXPECT_NE(written.pixels[inside + 2], written.pixels[2]) << "box colour against the background";
}

}  // namespace
