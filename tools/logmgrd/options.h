// The command line of logmgrd:
//   logmgrd [--base-dir DIR] [--listen ADDRESS] [--config FILE] [KEY=VALUE ...]
//           [-- COMMAND [ARGS...]]
#pragma once

#include <string>
#include <vector>

#include "config_map.h"

namespace logmgrd {

struct DaemonOptions {
    std::string baseDir;               // empty: the current directory
    ConfigMap config;                  // files and KEY=VALUE, later ones winning
    std::vector<std::string> command;  // empty: run until a signal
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
