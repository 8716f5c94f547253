// systemd starts, stops and restarts logmgrd as a plain process: nothing to
// install or to talk to here.
#include "platform/tools/system_service.h"

namespace logmgr {
namespace platform {
namespace tools {

namespace {

const char kUseTheUnit[] =
    "is for the Windows service control manager; under systemd, install the unit "
    "share/logmgr/systemd/logmgrd.service (see the README)";

}  // namespace

bool eventSourcesAreRegistered() { return false; }

bool installService(const ServiceDefinition& /*service*/, std::string& error) {
    error = std::string("--install-service ") + kUseTheUnit;
    return false;
}

bool uninstallService(const std::string& /*name*/, std::string& error) {
    error = std::string("--uninstall-service ") + kUseTheUnit;
    return false;
}

bool runAsService(const std::string& /*name*/, ServiceWork& /*work*/, unsigned int /*waitHintMs*/,
                  std::string& error) {
    error = std::string("--service ") + kUseTheUnit;
    return false;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
