#pragma once

// The user list: its place in the store and its enciphered records.

#include <cstdint>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace gui {

// The user list: "Users" and two spaces, in the folder Halvo at the root.
inline constexpr std::string_view kUserListPath = ".../Halvo/Users  ";
// Its context bytes: access "00110000", flags "10000000".
inline constexpr std::uint8_t kUserListAccess = 12;
inline constexpr std::uint8_t kUserListFlags = 1;
// The role every user of the list has; it is kept enciphered.
inline constexpr std::string_view kRootRole = "Admin";
inline constexpr int kLoginAttempts = 3;
// The cursor at the login's password blinks at this period, in seconds.
inline constexpr double kBlinkPeriod = 0.075;
// The first byte of a user record.
inline constexpr char kUserRecordMark = 1;

// The record of the list, each field enciphered: the name with the password
// as key, the role with the role key, the password with the name as key.
struct UserRecord {
  std::string name;
  std::string role;  // 6 bytes: the enciphered form of a 5-character role
  std::string password;
};

// The content of the list: the mark byte, the name's 16-bit length and the
// name, the role (no length: always 6 bytes), the password's length and the
// password.
[[nodiscard]] std::string EncodeUserRecord(const UserRecord& record);
// Reads what is there: fields cut short by the end of the bytes are short or
// empty, which fails every login against them.
[[nodiscard]] UserRecord DecodeUserRecord(std::string_view bytes);

// The record of a new user, enciphered with fresh salts.
[[nodiscard]] UserRecord MakeUserRecord(core::System& sys, std::string_view name,
                                        std::string_view password);
// True when the name and password open the record. An empty name or password
// never does: no record can be made with one.
[[nodiscard]] bool RecordMatches(const UserRecord& record, std::string_view name,
                                 std::string_view password);
// True when a typed name or password can be stored: not empty and without the
// byte 255, which the cipher cannot bring back.
[[nodiscard]] bool StorableCredential(std::string_view text);

}  // namespace gui
