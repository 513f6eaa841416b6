/*
 * Fills in the identity texts in two steps; each assignment pads or cuts to its field's width, so
 * "i386" is held as 65 characters.
 */
#include "core/identity.h"

namespace core {

void SetHostIdentity(SystemIdentity& identity) {
  identity.sysname = "ostrel";
  identity.nodename = "(none)";
  identity.machine = "i386";
  identity.domainname = "(none)";
}

void SetReleaseIdentity(SystemIdentity& identity) {
  identity.release = "0.0.5";
  identity.version = "0.1";
  identity.builddate = "Aug Sun 16 22:05:01 GMT 2005";
  identity.extra24 = "(none)";
  identity.extra80 = "(none)";
}

}  // namespace core
