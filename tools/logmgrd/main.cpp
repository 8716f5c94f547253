// logmgrd: runs the logmgr log service for a group of processes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config_map.h"
#include "file_checks.h"
#include "logmgr/api.h"
#include "logmgr/socket_primitives.h"
#include "options.h"
#include "platform/tools/broken_pipe.h"
#include "platform/tools/descriptor_limit.h"
#include "platform/tools/stop_requests.h"
#include "run_modes.h"
#include "startup_diagnosis.h"

using namespace logmgrd;

namespace {

const int EXIT_USAGE = 2;

bool readOptions(int argc, char** argv, DaemonOptions& options) {
    std::vector<std::string> warnings;
    std::string error;
    bool ok = parseDaemonOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                 warnings, error);
    for (const std::string& warning : warnings) std::fprintf(stderr, "logmgrd: warning: %s\n", warning.c_str());
    if (!ok) std::fprintf(stderr, "logmgrd: %s\n%s", error.c_str(), daemonUsage());
    return ok;
}

void warnAboutValues(const ConfigMap& config) {
    for (const std::string& warning : valueWarnings(config))
        std::fprintf(stderr, "logmgrd: warning: %s\n", warning.c_str());
}

// Who can reach the port, in words.
std::string listenScope(const std::string& address) {
    if (address == "0.0.0.0") return "every interface (0.0.0.0): other machines can log here";
    if (address.compare(0, 4, "127.") == 0) return address + " (this machine only)";
    return address;
}

void announce(const ConfigMap& config, const std::string& baseDir, bool daemonMode) {
    const char* port = std::getenv("ZPLOGPORT");
    int number = port ? std::atoi(port) : 0;
    std::fprintf(stderr, "logmgrd: log service running on ZPLOGPORT=%s (TCP port %d)\n",
                 port ? port : "?", static_cast<int>(nsSocket::tcpPortOf(number)));
    std::fprintf(stderr, "logmgrd: listening on %s\n",
                 listenScope(config.at("listenAddress")).c_str());
    std::fprintf(stderr, "logmgrd: log file %s\n",
                 absolutePath(effectiveLogFilePath(config, baseDir)).c_str());
    if (diagnosticLogEnabled(config))
        std::fprintf(
            stderr, "logmgrd: diagnostic log %s\n",
            joinPath(absolutePath(effectiveLogDir(config, baseDir)), "ZPLogMgrDebug.log").c_str());
    if (daemonMode)
        std::fprintf(stderr, "logmgrd: stop with %s\n", logmgr::platform::tools::kHowToStop);
    std::fflush(stderr);
}

// Starts the service and makes sure its log file can be written; a service
// that would lose every record for the file is stopped again.
bool startService(const ConfigMap& config, const std::string& baseDir) {
    std::string problem;
    if (!LogMgrInit(config, baseDir)) {
        problem = explainStartFailure(config, baseDir);
    } else {
        problem = logFileProblem(config, baseDir);
        if (!problem.empty()) LogMgrFini();
    }
    if (problem.empty()) return true;
    std::fprintf(stderr, "logmgrd: the log service did not start: %s\n", problem.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    DaemonOptions options;
    if (!readOptions(argc, argv, options)) return EXIT_USAGE;
    if (options.showHelp) {
        std::fputs(daemonUsage(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("logmgrd %s\n", LOGMGR_VERSION);
        return 0;
    }
    warnAboutValues(options.config);
    std::string baseDir = absolutePath(options.baseDir);
    std::string error;
    if (!makeDirectories(baseDir, error)) {
        std::fprintf(stderr, "logmgrd: the log service did not start: base directory: %s\n",
                     error.c_str());
        return EXIT_FAILURE;
    }

    // Before any service thread exists, so that they all inherit the mask.
    logmgr::platform::tools::ignoreBrokenPipe();
    // The connection cap, not a low soft limit, decides how many clients
    // are served at once.
    logmgr::platform::tools::raiseDescriptorLimit();
    logmgr::platform::tools::prepareForRequests();
    if (!startService(options.config, baseDir)) return EXIT_FAILURE;
    bool daemonMode = options.command.empty();
    announce(options.config, baseDir, daemonMode);

    int status = 0;
    if (daemonMode)
        runUntilStopRequest();
    else
        status = runCommand(options.command);
    LogMgrFini();
    // Counted up to the last record written by the final drain.
    printStatistics();
    if (daemonMode) std::fprintf(stderr, "logmgrd: log service stopped\n");
    std::fflush(stderr);
    logmgr::platform::tools::shutdownFinished();
    return status;
}
