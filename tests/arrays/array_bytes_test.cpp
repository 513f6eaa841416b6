// The array files keep every byte they had when each access opened and
// closed its file: the crash screen saves them, and the editor and the
// compiler read back what they wrote.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "arrays/array_bytes_scenario.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

TEST(ArrayBytes, ACompileAndAnEditLeaveTheBytesTheyAlwaysLeft) {
  scripted::Session session;
  core::System sys(session.host);
  sys.files().MakeFolder("ARR");
  sys.files().MakeFolder("TEMP");
  std::ifstream fixture(std::string(HALVO_SOURCE_DIR) + "/tests/arrays/data/array_bytes.txt",
                        std::ios::binary);
  ASSERT_TRUE(fixture.good());
  const std::string expected{std::istreambuf_iterator<char>(fixture), {}};
  EXPECT_EQ(array_bytes::Play(sys, session.root), expected);
}

}  // namespace
