#include "core/system.h"

#include "core/errors.h"

namespace core {

System::System(services::Host& host, Settings settings)
    : host(host), settings(std::move(settings)) {
  host.files.set_error_sink([this](int code) { HandleError(*this, code); });
}

System::~System() { host.files.set_error_sink({}); }

}  // namespace core
