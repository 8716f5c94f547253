#include "service_start.h"

#include <cstdlib>

#include "logmgr/api.h"
#include "startup_diagnosis.h"

namespace logmgrd {

std::string startLogService(const ConfigMap& config, const std::string& baseDir) {
    // What the library would also print on standard output is said once,
    // by the caller, without starting it.
    std::string before = problemBeforeStart(config, baseDir);
    if (!before.empty()) return before;
    if (!LogMgrInit(config, baseDir)) return explainStartFailure(config, baseDir);
    std::string problem = logFileProblem(config, baseDir);
    if (!problem.empty()) LogMgrFini();
    return problem;
}

int publishedPort() {
    const char* port = std::getenv("ZPLOGPORT");
    return port ? std::atoi(port) : 0;
}

std::string listenScope(const std::string& address) {
    if (address == "0.0.0.0") return "every interface (0.0.0.0): other machines can log here";
    if (address.compare(0, 4, "127.") == 0) return address + " (this machine only)";
    return address;
}

}  // namespace logmgrd
