/*
 * Pins the byte layout of an encoded user record and how decoding treats truncated bytes.
 */
#include "gui/users.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserRecord, LayoutIsMarkLengthsAndFields) {
  const gui::UserRecord record{"NNNNN", "RRRRRR", "PPP"};
  const std::string bytes = gui::EncodeUserRecord(record);
  // The explicit length keeps the zero bytes: 1 + 2 + 5 + 6 + 2 + 3 = 19. The role has no length
  // in front.
  EXPECT_EQ(bytes, std::string("\x01\x05\x00NNNNNRRRRRR\x03\x00PPP", 19));
  const gui::UserRecord back = gui::DecodeUserRecord(bytes);
  EXPECT_EQ(back.name, "NNNNN");
  EXPECT_EQ(back.role, "RRRRRR");
  EXPECT_EQ(back.password, "PPP");
  // A list cut short reads as short fields.
  const gui::UserRecord cut = gui::DecodeUserRecord(bytes.substr(0, 10));
  EXPECT_EQ(cut.name, "NNNNN");
  EXPECT_EQ(cut.role, "RR");
  EXPECT_EQ(cut.password, "");
}

}  // namespace
