/*
 * Carries out logmgrd's registration actions and turns each into an exit status, with errors
 * printed to standard error through failed. installAsService builds a ServiceDefinition whose
 * arguments are --service plus the saved settings, installs it, then runs registerEventSource.
 * Both event source actions first ask the platform whether sources need registering, and print a
 * notice and succeed when they do not.
 */
#include "system_registration.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_checks.h"
#include "logmgr/api.h"
#include "platform/tools/system_service.h"

namespace logmgrd {

const char kServiceName[] = "logmgrd";
const char kServiceDisplayName[] = "logmgr log service";

namespace {

const char kServiceDescription[] =
    "Hosts the logmgr log service: local processes log to it over TCP (zplog, the Python "
    "client, nsSocket::Socket); records go to the log file and the Event Log.";
// How long a stopping service may take to write what is queued before a
// shutdown goes on without it.
const unsigned int kStopAllowanceMs = 60000;

int failed(const std::string& error) {
    std::fprintf(stderr, "logmgrd: %s\n", error.c_str());
    return EXIT_FAILURE;
}

// The settings with the values of the path options made absolute.
std::vector<std::string> serviceArguments(const std::vector<std::string>& settings) {
    std::vector<std::string> arguments = {"--service"};
    // For example, {--config, cfg.ini, KEY=VALUE} becomes {--service, --config, the absolute
    // cfg.ini, KEY=VALUE}. A path option at the very end, with no value after it, is copied alone.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        arguments.push_back(settings[i]);
        bool pathFollows = settings[i] == "--base-dir" || settings[i] == "--config" ||
                           settings[i] == "--port-file";
        // ++i consumes the value, so it is not copied a second time unchanged by the next pass.
        if (pathFollows && i + 1 < settings.size())
            arguments.push_back(absolutePath(settings[++i]));
    }
    return arguments;
}

// Said instead where the event log has nothing to register.
const char kNothingToRegister[] =
    "logmgrd: nothing to do: the journal takes the entries of Zephra without a registration\n";

}  // namespace

int registerEventSource() {
    // Where the platform takes entries without a registration, success is returned without calling
    // the library.
    if (!logmgr::platform::tools::eventSourcesAreRegistered()) {
        std::printf("%s", kNothingToRegister);
        return EXIT_SUCCESS;
    }
    std::string error;
    if (!LogMgrRegisterEventSource(error)) return failed(error);
    std::printf(
        "logmgrd: event source Zephra registered: the Event Viewer shows the texts and "
        "category names of its entries\n");
    return EXIT_SUCCESS;
}

int unregisterEventSource() {
    if (!logmgr::platform::tools::eventSourcesAreRegistered()) {
        std::printf("%s", kNothingToRegister);
        return EXIT_SUCCESS;
    }
    std::string error;
    if (!LogMgrUnregisterEventSource(error)) return failed(error);
    std::printf("logmgrd: event source Zephra is no longer registered\n");
    return EXIT_SUCCESS;
}

int installAsService(const DaemonOptions& options) {
    logmgr::platform::tools::ServiceDefinition service;
    service.name = kServiceName;
    service.displayName = kServiceDisplayName;
    service.description = kServiceDescription;
    service.arguments = serviceArguments(options.settings);
    service.stopAllowanceMs = kStopAllowanceMs;
    std::string error;
    if (!logmgr::platform::tools::installService(service, error)) return failed(error);
    std::printf(
        "logmgrd: service %s (\"%s\") installed, started with the system; start it now "
        "with: net start %s\n",
        kServiceName, kServiceDisplayName, kServiceName);
    // The install's status is that of the registration, so a failed registration reports failure
    // even though the service is already installed.
    return registerEventSource();
}

int uninstallAsService() {
    std::string error;
    if (!logmgr::platform::tools::uninstallService(kServiceName, error)) return failed(error);
    std::printf("logmgrd: service %s removed (stopped first if it ran)\n", kServiceName);
    return EXIT_SUCCESS;
}

}  // namespace logmgrd
