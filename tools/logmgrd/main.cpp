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
#include "port_file.h"
#include "run_modes.h"
#include "service_mode.h"
#include "service_start.h"
#include "system_registration.h"

using namespace logmgrd;

namespace {

const int EXIT_USAGE = 2;

bool readOptions(int argc, char** argv, DaemonOptions& options) {
    std::vector<std::string> warnings;
    std::string error;
    bool ok = parseDaemonOptions(std::vector<std::string>(argv + 1, argv + argc), options, warnings,
                                 error);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "logmgrd: warning: %s\n", warning.c_str());
    if (!ok) std::fprintf(stderr, "logmgrd: %s\n%s", error.c_str(), daemonUsage());
    return ok;
}

void warnAboutValues(const ConfigMap& config) {
    for (const std::string& warning : valueWarnings(config))
        std::fprintf(stderr, "logmgrd: warning: %s\n", warning.c_str());
}

void announce(const ConfigMap& config, const std::string& baseDir, const PortFile& portFile,
              bool daemonMode) {
    int number = publishedPort();
    std::fprintf(stderr, "logmgrd: log service running on ZPLOGPORT=%d (TCP port %d)\n", number,
                 static_cast<int>(nsSocket::tcpPortOf(number)));
    std::fprintf(stderr, "logmgrd: listening on %s\n",
                 listenScope(config.at("listenAddress")).c_str());
    std::fprintf(stderr, "logmgrd: log file %s\n",
                 absolutePath(effectiveLogFilePath(config, baseDir)).c_str());
    if (diagnosticLogEnabled(config))
        std::fprintf(
            stderr, "logmgrd: diagnostic log %s\n",
            joinPath(absolutePath(effectiveLogDir(config, baseDir)), "ZPLogMgrDebug.log").c_str());
    if (!portFile.path().empty())
        std::fprintf(stderr, "logmgrd: port file %s\n", portFile.path().c_str());
    if (daemonMode)
        std::fprintf(stderr, "logmgrd: stop with %s\n", logmgr::platform::tools::kHowToStop);
    std::fflush(stderr);
}

// Starts the service and publishes its port in the port file, if one is
// asked for; says why when it cannot.
bool startService(const DaemonOptions& options, const std::string& baseDir, PortFile& portFile) {
    std::string problem = startLogService(options.config, baseDir);
    if (problem.empty() && !options.portFile.empty() &&
        !portFile.publish(options.portFile, publishedPort(), problem))
        LogMgrFini();
    if (problem.empty()) return true;
    std::fprintf(stderr, "logmgrd: the log service did not start: %s\n", problem.c_str());
    return false;
}

// The actions that do something else than host the service on the console.
int runAction(const DaemonOptions& options) {
    switch (options.action) {
        case DaemonAction::RunService: return runAsService(options);
        case DaemonAction::InstallService: return installAsService(options);
        case DaemonAction::UninstallService: return uninstallAsService();
        case DaemonAction::RegisterEventSource: return registerEventSource();
        case DaemonAction::UnregisterEventSource: return unregisterEventSource();
        case DaemonAction::Run: break;
    }
    return EXIT_FAILURE;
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
    if (options.action != DaemonAction::Run) return runAction(options);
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
    PortFile portFile;
    if (!startService(options, baseDir, portFile)) return EXIT_FAILURE;
    bool daemonMode = options.command.empty();
    announce(options.config, baseDir, portFile, daemonMode);

    int status = 0;
    if (daemonMode)
        runUntilStopRequest();
    else
        status = runCommand(options.command);
    // No client should find the port once the service stops listening.
    portFile.withdraw();
    LogMgrFini();
    // Counted up to the last record written by the final drain.
    printStatistics();
    if (daemonMode) std::fprintf(stderr, "logmgrd: log service stopped\n");
    std::fflush(stderr);
    logmgr::platform::tools::shutdownFinished();
    return status;
}
