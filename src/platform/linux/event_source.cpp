// The journal takes entries under any identifier without registration.
#include "platform/event_source.h"

namespace logmgr {
namespace platform {

bool registerEventSource(const std::string& /*name*/, std::string& error) {
    error.clear();
    return true;
}

bool unregisterEventSource(const std::string& /*name*/, std::string& error) {
    error.clear();
    return true;
}

}  // namespace platform
}  // namespace logmgr
