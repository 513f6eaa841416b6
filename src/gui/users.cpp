/*
 * Turns a user's name and password into an enciphered record, packs that record into bytes and
 * back, and checks a login against it. Name and password each serve as the other's key, so a login
 * is tested by deciphering, with no plain copy kept. Encoding and decoding must agree on the field
 * order and on the role's fixed size.
 */
#include "gui/users.h"

#include <algorithm>

#include "core/errors.h"
#include "core/identity.h"
#include "core/system.h"
#include "core/util.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/bytes.h"
#include "services/hex_cipher.h"

namespace gui {

namespace {

constexpr std::size_t kRoleSize = 6;  // a 5-character text enciphered
// The cast keeps the low 16 bits, so a field must stay under 65536 bytes for its length to be
// true.
void PutLength(std::string& out, std::size_t length) {
  services::le::AppendU16(out, static_cast<std::uint16_t>(length));
}

// A 16-bit length at offset, reading missing bytes as zero.
std::size_t GetLength(std::string_view bytes, std::size_t offset) {
  return services::le::U16At(bytes, offset);
}

// The test comes first because substr throws for an offset past the end; a length that runs over
// is merely cut.
std::string_view Field(std::string_view bytes, std::size_t offset, std::size_t length) {
  if (offset >= bytes.size()) return {};
  return bytes.substr(offset, length);
}

}  // namespace

// The role must be exactly kRoleSize bytes, or the decoder looks for the password's length in the
// wrong place.
std::string EncodeUserRecord(const UserRecord& record) {
  std::string out(1, kUserRecordMark);
  PutLength(out, record.name.size());
  out += record.name;
  out += record.role;
  PutLength(out, record.password.size());
  out += record.password;
  return out;
}

// The mark byte is skipped unchecked. With a 4-byte name, the role starts at 7, the password's
// length at 13 and the password at 15.
UserRecord DecodeUserRecord(std::string_view bytes) {
  UserRecord record;
  std::size_t at = 1;
  const std::size_t name_length = GetLength(bytes, at);
  at += 2;
  record.name = Field(bytes, at, name_length);
  at += name_length;
  record.role = Field(bytes, at, kRoleSize);
  at += kRoleSize;
  const std::size_t password_length = GetLength(bytes, at);
  at += 2;
  record.password = Field(bytes, at, password_length);
  return record;
}

UserRecord MakeUserRecord(core::System& sys, std::string_view name, std::string_view password) {
  UserRecord record;
  record.name = services::Encipher(name, password, sys.rnd);
  record.role = services::Encipher(kRootRole, sys.settings.role_key, sys.rnd);
  record.password = services::Encipher(password, name, sys.rnd);
  return record;
}

// The role is not looked at here.
bool RecordMatches(const UserRecord& record, std::string_view name, std::string_view password) {
  if (name.empty() || password.empty()) return false;
  return services::Decipher(record.name, password) == name &&
         services::Decipher(record.password, name) == password;
}

bool StorableCredential(std::string_view text) {
  return !text.empty() && text.find('\xFF') == std::string_view::npos;
}

}  // namespace gui
