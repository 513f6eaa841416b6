#include "core/system.h"

#include "core/errors.h"

namespace core {

System::System(services::Host& host, Settings settings)
    : host(host), settings(std::move(settings)) {
  host.files.set_error_sink([this](int code) { HandleError(*this, code); });
}

System::~System() {
  // The screen outlives the system: what the machine still owes it is painted
  // before the machine's cache goes.
  host.screen.Settle();
  host.files.set_error_sink({});
}

}  // namespace core
