// Several KS5x programs loaded at once, stepped in turn by the prompt's run
// loop, and programs that read the keyboard.

#include <gtest/gtest.h>

#include "execute/machine_fixture.h"

namespace {

using execute_test::Runs;

class ScriptsSideBySide : public execute_test::MachineFixture {
 protected:
  std::string OriginOf(std::string_view name) {
    return hlvfs::HexId(hlvfs::FindEntry(sys, name, hlvfs::kFileKind));
  }

  // The origin the trace of a snapshot names (its first line, after "origin").
  static std::string TracedOrigin(const execute_test::Snapshot& snapshot) {
    return snapshot.text.substr(6, 8);
  }

  // The line a step wrote below the trace; empty when it wrote none.
  static std::string Written(const execute_test::Snapshot& snapshot) {
    const std::vector<std::string> lines = LinesOf(snapshot.text);
    return lines.size() > 5 ? lines[5] : "";
  }
};

TEST_F(ScriptsSideBySide, ThreeProgramsTakeTurnsOneCommandEach) {
  // Two counters were loaded before the prompt starts the third: the run
  // lasts until the third has ended.
  CompileProgram("count", {"top:", "n++", "dsp n", "jmp top"});
  CompileProgram("short", {"shw \"one\"", "shw \"two\""});
  Load("count.ks5");
  Load("count.ks5");
  Type({Runs("short")});

  const std::string count = OriginOf("count.ks5");
  const std::string brief = OriginOf("short.ks5");
  // Passes of three steps in process-number order: short is number 3 and
  // ends in the third pass, when its record is the last and nothing moves.
  ASSERT_EQ(snapshots.size(), 9u);
  const std::vector<std::string> origins = {count, count, brief};
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    EXPECT_EQ(snapshots[i].process, static_cast<int>(i % 3) + 1) << "step " << i;
    EXPECT_EQ(TracedOrigin(snapshots[i]), origins[i % 3]) << "step " << i;
  }
  EXPECT_EQ(Written(snapshots[2]), "\"one\"");
  EXPECT_EQ(Written(snapshots[5]), "\"two\"");
  EXPECT_EQ(Written(snapshots[3]), "1");
  EXPECT_EQ(Written(snapshots[4]), "1") << "the second counter has its own variables";
  // The two counters are still loaded, each three commands on (n++, dsp, jmp).
  EXPECT_EQ(sys.state.nThreads, 2);
  EXPECT_EQ(Variable(0, 1), "1");
  EXPECT_EQ(Variable(0, 2), "1");
  EXPECT_EQ(sys.processes[0].BufferLoc, 1) << "back at top";
  EXPECT_NE(std::find(ScreenLines().begin(), ScreenLines().end(),
                      "DEBUG: 'short' executed with 1500 CPS (cycles/sec.)"),
            ScreenLines().end())
      << session.AllText();
}

TEST_F(ScriptsSideBySide, KeysQueueForEveryProgramThatAsksForThem) {
  // key switches queueing on; then twelve keys are taken and joined.
  CompileProgram("keys", {"key k", "%set n, 0", "top:", "key k", "$add k, s", "n++", "i<< n, 12",
                          "jmp top", "}", "shw s"});
  // The keys of the first passes: a, b, c held for two polls, then nothing.
  Type({Runs("keys", {"a", "b", "c", "c"})});
  const auto shown = std::find_if(snapshots.begin(), snapshots.end(),
                                  [](const auto& s) { return !Written(s).empty(); });
  ASSERT_NE(shown, snapshots.end());
  EXPECT_EQ(Written(*shown), "abc") << "a held key is one change; its release an empty one";
}

TEST_F(ScriptsSideBySide, BeforeItAsksAProgramKeepsOnlyTheLatestKey) {
  // Four passes of other work, then the key command.
  CompileProgram("late",
                 {"%set n, 1", "%set n, 2", "%set n, 3", "%set n, 4", "key k", "asc k", "shw k"});
  Type({Runs("late", {"x", "y"})});
  ASSERT_GE(snapshots.size(), 7u);
  // The polls saw x, y and then nothing: the release replaced the queue, and
  // an empty key has no first byte.
  EXPECT_EQ(Written(snapshots[6]), "0");
  EXPECT_EQ(sys.state.LastKeyCode, 'y' * 256);
}

TEST_F(ScriptsSideBySide, TheLatestKeyWaitsForAProgramThatAsksLater) {
  CompileProgram("late", {"%set n, 1", "key k", "shw k"});
  Type({Runs("late", {"x", "y"})});
  ASSERT_GE(snapshots.size(), 3u);
  // Pass 1 polls x (it replaces the queue), pass 2's key takes it and switches
  // queueing on; pass 2 polls y, which queues behind.
  EXPECT_EQ(Written(snapshots[2]), "x");
}

}  // namespace
