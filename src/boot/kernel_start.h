#pragma once

namespace core {
class System;
}

namespace boot {

// The kernel banner, then the first run's root user or the login. Ends the
// program (without the shutdown) on a damaged list and after three failed
// logins.
void KernelStart(core::System& sys);

}  // namespace boot
