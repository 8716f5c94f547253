/*
 * Fixed locations of the service's base log directory and its port file.
 */
#include "platform/service_paths.h"

namespace logmgr {
namespace platform {

std::string serviceBaseDirectory() { return "/var/log/logmgr"; }

std::string servicePortFile() { return "/run/logmgr/port"; }

}  // namespace platform
}  // namespace logmgr
