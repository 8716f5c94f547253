// The command line of logmgrd:
//   logmgrd [--base-dir DIR] [--listen ADDRESS] [--config FILE] [--port-file PATH]
//           [KEY=VALUE ...] [-- COMMAND [ARGS...]]
//   logmgrd --install-service [settings as above, without a command]
//   logmgrd --service [settings]    (run by the Windows service control manager)
//   logmgrd --uninstall-service | --register-event-source | --unregister-event-source
#pragma once

#include <string>
#include <vector>

#include "config_map.h"

namespace logmgrd {

// What logmgrd is asked to do besides hosting the service on the console.
enum class DaemonAction {
    Run,                    // host the service until a stop request or the command's end
    RunService,             // --service: host it under the service control manager
    InstallService,         // --install-service
    UninstallService,       // --uninstall-service
    RegisterEventSource,    // --register-event-source
    UnregisterEventSource,  // --unregister-event-source
};

struct DaemonOptions {
    std::string baseDir;               // empty: the current directory
    ConfigMap config;                  // files and KEY=VALUE, later ones winning
    std::vector<std::string> command;  // empty: run until a signal
    std::string portFile;              // empty: none is written (a service: the system's)
    DaemonAction action = DaemonAction::Run;
    // The settings as given (--base-dir, --listen, --config, --port-file with
    // their values, KEY=VALUE words), for --install-service to pass on.
    std::vector<std::string> settings;
    bool showHelp = false;
    bool showVersion = false;
};

// Where logmgrd listens unless told otherwise: this machine only.
extern const char* const kDefaultListenAddress;

// Reads the arguments in order, so a --config file, --listen and KEY=VALUE
// arguments override what came before them; listenAddress defaults to
// kDefaultListenAddress. Returns false with `error` set on bad usage;
// warnings (unknown keys) are appended to `warnings`.
bool parseDaemonOptions(const std::vector<std::string>& args, DaemonOptions& options,
                        std::vector<std::string>& warnings, std::string& error);

const char* daemonUsage();

}  // namespace logmgrd
