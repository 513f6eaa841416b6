// The text passes on their own: how source lines are read, cleaned and
// divided, and how requirement values are read.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/compile_passes.h"
#include "core/util.h"
#include "text/split_line.h"

namespace {

using Lines = std::vector<std::string>;
using compiler::LinesOf;
using compiler::Texts;

// A CR ends a line and takes one LF directly after it along; a further LF belongs to the next
// line. So "\r\r\n" is two ends around an empty line, which is dropped, while "\r\n\n" leaves "\n"
// at the head of "dsp b".
TEST(CompilerPasses, SourceLinesEndAtCarriageReturns) {
  struct Case {
    const char* what;
    std::string source;
    Lines main;
  };
  const Case cases[] = {
      {"CR LF", "dsp a\r\ndsp b\r\n", {"dsp a", "dsp b"}},
      {"CR alone", "dsp a\rdsp b", {"dsp a", "dsp b"}},
      {"CR CR LF gives an empty line, skipped", "dsp a\r\r\ndsp b", {"dsp a", "dsp b"}},
      {"only one LF after a CR is skipped", "dsp a\r\n\ndsp b", {"dsp a", "\ndsp b"}},
      {"LF alone is part of the line", "dsp a\ndsp b", {"dsp a\ndsp b"}},
      {"no end at the end", "end", {"end"}},
  };
  for (const Case& c : cases) {
    const compiler::Division division = compiler::DivideSource(c.source);
    EXPECT_FALSE(division.binary) << c.what;
    EXPECT_EQ(Texts(division.main), c.main) << c.what;
  }
}

// The limit is 128 characters: 128 x's pass although CR LF makes them 130 bytes, and one more
// character sets binary.
TEST(CompilerPasses, TheLineLimitCountsTheLineWithoutItsEnd) {
  const std::string line128(128, 'x');
  EXPECT_FALSE(compiler::DivideSource(line128 + "\r\n").binary);
  // The lines read before the long one are kept.
  const compiler::Division division =
      compiler::DivideSource("dsp a\r\nproc p\r\n" + line128 + "y\r\ndsp b");
  EXPECT_TRUE(division.binary);
  EXPECT_EQ(Texts(division.main), Lines{"dsp a"});
  EXPECT_EQ(Texts(division.procedures), Lines{"proc p"});
}

TEST(CompilerPasses, CleaningALine) {
  struct Case {
    std::string raw;
    std::string clean;
  };
  // The comment is cut first, then spaces are trimmed at both ends, then TABs, each once. "\t \t"
  // keeps its inner space because no space is at an end when the spaces are trimmed.
  const Case cases[] = {
      {"  dsp a  ", "dsp a"},
      {"\t\tdsp a\t", "dsp a"},
      {"\t  dsp a", "  dsp a"},  // spaces go first, then the TABs
      {"  \tdsp a\t  ", "dsp a"},
      {"dsp a // note", "dsp a"},
      {"dsp \"x // y\"", "dsp \"x // y\""},
      {"dsp \"x // y\" // z", "dsp \"x // y\""},
      {"dsp a/b // z", "dsp ab"},           // a lone "/" is lost beside a comment
      {"dsp \"a/b\" // z", "dsp \"a/b\""},  // but not between quotes
      {"// all comment", ""},
      {"\t \t", " "},
  };
  for (const Case& c : cases) EXPECT_EQ(compiler::CleanLine(c.raw), c.clean) << c.raw;
}

// Texts made of the characters the splits care about, from empty to past the
// item length limit and the limit of closed items.
std::vector<std::string> TrickyTexts(std::string_view alphabet) {
  std::vector<std::string> texts = {"",      " ",  ",",    "\"",        "a",
                                    "a ",    " a", "a  b", "\"a b\" c", "\"a, b\",c",
                                    "a,,b,", "/",  "//",   "a/b",       "\"//\" / x"};
  // The standard lays down what mt19937 yields for a seed, so seed 7 gives the same 3000 texts on
  // every run and platform.
  std::mt19937 random(7);
  for (int n = 0; n < 3000; ++n) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(std::move(text));
  }
  // Many separators in a row: the walk stops after 128 closed items.
  texts.push_back(std::string(200, ' '));
  texts.push_back(std::string(200, ','));
  return texts;
}

TEST(CompilerPasses, ItemsAreThoseOfTheLineSplit) {
  for (const char separator : {' ', ','}) {
    for (const std::string& text : TrickyTexts(" ,\"ab")) {
      std::vector<std::string> items;
      // The walk hands out positions in text, not strings. substr throws if a start lies past the
      // end, so a stray position fails the test too.
      compiler::ForEachItem(text, separator, [&](std::size_t at, std::size_t size) {
        items.push_back(text.substr(at, size));
      });
      EXPECT_EQ(items, text::SplitItems(text, std::string(1, separator), true))
          << "'" << text << "' at '" << separator << "'";
    }
  }
}

TEST(CompilerPasses, LinesKeepTheirWords) {
  compiler::LineFile lines;
  const std::vector<std::string> texts = TrickyTexts(" \"ab");
  for (const std::string& text : texts) lines.Add(text);
  compiler::LineFile copy;
  for (std::size_t i = 0; i < lines.size(); ++i) copy.AddFrom(lines, i);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::vector<std::string> words = text::SplitItems(texts[i], " ", true);
    for (const compiler::LineFile* file : {&lines, &copy}) {
      const compiler::LineView line = (*file)[i];
      EXPECT_EQ(line.text(), texts[i]);
      ASSERT_EQ(line.WordCount(), words.size()) << texts[i];
      // Words count from 1, so word n is element n - 1 of the split; a number one past the last
      // reads as empty text.
      for (std::size_t n = 1; n <= words.size(); ++n) EXPECT_EQ(line.Word(n), words[n - 1]);
      EXPECT_EQ(line.Word(words.size() + 1), "");
    }
  }
  EXPECT_EQ(copy.bytes(), lines.bytes());
  EXPECT_EQ(lines.bytes(), compiler::StoredText(texts));
}

TEST(CompilerPasses, CleaningIsTheCommentSplitThenTheTrims) {
  for (const std::string& raw : TrickyTexts("/ \"\ta")) {
    // The TAB loops must follow Trim: for "\t a" they leave " a", where the other order would lose
    // the space as well.
    std::string expected = core::Trim(text::FirstItem(raw, "//", true));
    while (!expected.empty() && expected.front() == '\t') expected.erase(0, 1);
    while (!expected.empty() && expected.back() == '\t') expected.pop_back();
    EXPECT_EQ(compiler::CleanLine(raw), expected) << "'" << raw << "'";
  }
}

TEST(CompilerPasses, ProceduresAreMovedBehindTheMainPart) {
  const compiler::Division division = compiler::DivideSource(
      "call p\r\nproc p\r\n  dsp a  \r\n\r\nend proc x\r\ndsp b\r\nproc q\r\nshw b");
  EXPECT_EQ(Texts(division.main), (Lines{"call p", "dsp b"}));
  // "end proc" with more words still ends the procedure; one that is never
  // ended runs to the end of the source.
  EXPECT_EQ(Texts(division.procedures),
            (Lines{"proc p", "dsp a", "end proc x", "proc q", "shw b"}));
  const compiler::LineFile joined = compiler::JoinDivisions(division);
  EXPECT_EQ(Texts(joined),
            (Lines{"call p", "dsp b", "end", "proc p", "dsp a", "end proc x", "proc q", "shw b"}));
  // A call and the procedure's head get the same name, "__803ProC_" plus the procedure's own, so
  // the jump meets its label. Only a line that ends a procedure becomes "jret": p has one, while
  // q, never ended, gets none.
  EXPECT_EQ(Texts(compiler::RewriteProcedures(joined)),
            (Lines{"rjmp __803ProC_p", "dsp b", "end", "__803ProC_p:", "dsp a", "jret",
                   "__803ProC_q:", "shw b"}));
}

TEST(CompilerPasses, EndIsAppendedUnlessTheMainPartEndsExactlySo) {
  struct Case {
    Lines main;
    Lines joined;
  };
  // Only the last line counts, and only as a whole text: neither "end" before "dsp a" nor "end
  // now" spares the added line. An empty main part gets one as well.
  const Case cases[] = {
      {{}, {"end"}},
      {{"end"}, {"end"}},
      {{"end", "dsp a"}, {"end", "dsp a", "end"}},
      {{"end now"}, {"end now", "end"}},
  };
  for (const Case& c : cases) {
    compiler::Division division;
    division.main = LinesOf(c.main);
    EXPECT_EQ(Texts(compiler::JoinDivisions(division)), c.joined) << testing::PrintToString(c.main);
  }
}

TEST(CompilerPasses, ANoopSeparatesABlockEndFromALabel) {
  // Only the line directly behind "}" matters. "a:" and "c: x" each follow one and get a noop,
  // even with more words behind the label; "b:" follows "dsp a" and gets none.
  EXPECT_EQ(Texts(compiler::SeparateBlockEnds(
                LinesOf({"}", "a:", "}", "dsp a", "b:", "}", "}", "c: x"}))),
            (Lines{"}", "noop", "a:", "}", "dsp a", "b:", "}", "}", "noop", "c: x"}));
}

// Passes 3 and 4 in one walk give the lines and both files' bytes that the
// two passes one after the other give, words and all.
TEST(CompilerPasses, BothRewritesAtOnceMatchThemOneAfterTheOther) {
  // The expected lines come from the separate passes, so a bare "call" or "proc" needs no result
  // written here. Where "proc q" follows "}", the noop depends on the head having become
  // "__803ProC_q:", so the single walk must judge the next line by its rewritten form.
  const Lines cases[] = {
      {},
      {"end"},
      {"dsp a", "call p", "end", "proc p", "dsp a", "end proc", "proc q x", "end proc y"},
      {"}", "a:", "}", "dsp a", "b:", "}", "}", "c: x"},
      // A block's end before a procedure's head: the head becomes a label.
      {"i== a, b", "}", "end", "proc p", "}", "proc q", "end proc"},
      // A block's end as a procedure's last line, then the next head.
      {"end", "proc p", "i<< a, 1", "}", "proc q", "shw \"a b\"  c", "end proc"},
      {"call", "proc", "end proc", "}", "end  proc"},
  };
  for (const Lines& joined_texts : cases) {
    SCOPED_TRACE(testing::PrintToString(joined_texts));
    const compiler::LineFile joined = LinesOf(joined_texts);
    const compiler::LineFile fixed = compiler::RewriteProcedures(joined);
    const compiler::LineFile expected = compiler::SeparateBlockEnds(fixed);
    compiler::ProgramLines lines(joined);
    EXPECT_EQ(lines.fixed_bytes(), fixed.bytes());
    EXPECT_EQ(lines.bytes(), expected.bytes());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text(), expected[i].text()) << i;
      ASSERT_EQ(lines[i].WordCount(), expected[i].WordCount()) << i;
      for (std::size_t w = 1; w <= lines[i].WordCount(); ++w) {
        EXPECT_EQ(lines[i].Word(w), expected[i].Word(w)) << i << " word " << w;
      }
    }
  }
}

TEST(CompilerPasses, StoredLinesReadBackAsWritten) {
  const Lines lines = {"a", "", "\nb", "c\nd"};
  // Unlike DivideSource, this reading keeps empty lines. It drops one LF after a CR, so "\nb"
  // returns whole only if the end stored before it brings its own LF.
  EXPECT_EQ(compiler::ReadStoredLines(compiler::StoredText(lines)), lines);
  EXPECT_EQ(compiler::ReadStoredLines("x\r\ny\rz"), (Lines{"x", "y", "z"}));
}

TEST(CompilerPasses, ConstantsAsTheirFileReadsThemBack) {
  compiler::ConstantList constants;
  EXPECT_EQ(constants.Add("\n\"a\""), 1);  // the first line keeps its line feed
  EXPECT_EQ(constants.Add("10"), 2);
  EXPECT_EQ(constants.Add("\n\"b\""), 3);  // a later one loses it to the CR before
  EXPECT_EQ(constants.file_bytes(), "\n\"a\"\r10\r\n\"b\"\r");
  EXPECT_EQ(constants.lines(), (Lines{"\n\"a\"", "10", "\"b\""}));
  EXPECT_EQ(constants.lines(), compiler::ReadStoredLines(constants.file_bytes()));
  // Numbers start at 1, which leaves 0 for a text not found. Find goes by the text as read back,
  // so the third constant is known without its LF and not as it was added.
  EXPECT_EQ(constants.Find("10"), 2);
  EXPECT_EQ(constants.Find("\"b\""), 3);
  EXPECT_EQ(constants.Find("\n\"b\""), 0);
}

TEST(CompilerPasses, RequirementValues) {
  struct Case {
    std::string text;
    std::int16_t value;
  };
  // Halves go to the even neighbour: 639.5 and 640.5 both give 640, -2.5 gives -2. D marks an
  // exponent as E does, and &HFFFF is taken as a signed 16-bit pattern, -1. Text after a number is
  // ignored, text without one is 0, and a value outside 16 bits stops at the nearer limit.
  const Case cases[] = {
      {"640", 640},     {"640.4", 640},     {"639.5", 640}, {"640.5", 640}, {"-2.5", -2},
      {"1e3", 1000},    {"2D2", 200},       {"&H10", 16},   {"&O17", 15},   {"&HFFFF", -1},
      {"12abc", 12},    {"abc", 0},         {"", 0},        {"+7", 7},      {".6", 1},
      {"70000", 32767}, {"-70000", -32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compiler::RequirementValue16(c.text), c.value) << "'" << c.text << "'";
  }
  // The 32-bit reading stops at its own limit; 1048576, too large for 16 bits, passes unchanged.
  EXPECT_EQ(compiler::RequirementValue32("3000000000"), 2147483647);
  EXPECT_EQ(compiler::RequirementValue32("1048576"), 1048576);
}

TEST(CompilerPasses, NumberFormat) {
  // A number that is not negative keeps a blank where the minus would stand, zero included.
  EXPECT_EQ(compiler::NumberFormat(0), " 0");
  EXPECT_EQ(compiler::NumberFormat(16385), " 16385");
  EXPECT_EQ(compiler::NumberFormat(-7), "-7");
}

}  // namespace
