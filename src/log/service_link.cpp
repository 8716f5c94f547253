#include "log/service_link.h"

#include <string>

#include "logmgr/log_mgr_log.h"

namespace logmgr {
namespace log {

LogMgrLog& diagnosticsOf(const ServiceLink& link) {
    if (LogMgrLog* diagnostics = link ? link->diagnosticLog() : nullptr) return *diagnostics;
    // Never freed: components destroyed during the process's exit may log.
    static LogMgrLog* silent = new LogMgrLog(false, std::string());
    return *silent;
}

}  // namespace log
}  // namespace logmgr
