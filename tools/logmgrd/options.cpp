/*
 * logmgrd's command line is parsed into DaemonOptions in two steps. ArgumentReader walks the
 * arguments once, handling actions, help and version, the value-taking options and bare KEY=VALUE
 * settings. checkAction then applies the chosen action's rules. parseDaemonOptions runs the two in
 * that order and, only on success, fills in defaults for listenAddress and alertStderr. Options
 * with values and KEY=VALUE settings are also recorded in options.settings, in the order given.
 */
#include "options.h"

#include "config_file.h"

namespace logmgrd {

const char* const kDefaultListenAddress = "127.0.0.1";

namespace {

// Walks the argument list; each handler consumes what it needs.
class ArgumentReader {
public:
    // The reader keeps references to the caller's objects, so options, warnings and error are
    // written in place and must outlive it.
    ArgumentReader(const std::vector<std::string>& args, DaemonOptions& options,
                   std::vector<std::string>& warnings, std::string& error)
        : args(args), options(options), warnings(warnings), error(error) {}

    // next moves past each argument here. takeValue and the "--" handler move it further when they
    // consume arguments of their own.
    bool readAll() {
        while (next < args.size()) {
            const std::string& arg = args[next++];
            if (!readOne(arg)) return false;
        }
        return true;
    }

    // The action's own rules: a service runs no command, and the actions
    // that only change the system take no settings.
    bool checkAction() {
        if (options.action == DaemonAction::Run) return true;
        // These checks run after all arguments are read, so they hold whatever order "--" and the
        // action option were given in.
        if (!options.command.empty()) return fail(actionName + " runs no command");
        bool takesSettings = options.action == DaemonAction::RunService ||
                             options.action == DaemonAction::InstallService;
        // Only --service and --install-service accept settings. For example, "--uninstall-service
        // logDir=x" is refused.
        if (!takesSettings && !options.settings.empty())
            return fail(actionName + " takes no settings");
        return true;
    }

private:
    bool readOne(const std::string& arg) {
        if (arg == "--") {
            // Everything after "--" becomes the command, even arguments that look like options, as
            // in "-- sh -c x".
            options.command.assign(args.begin() + next, args.end());
            next = args.size();
            if (options.command.empty()) return fail("'--' must be followed by a command");
            return true;
        }
        if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
            return true;
        }
        if (arg == "--version") {
            options.showVersion = true;
            return true;
        }
        // Action options are matched before the value options and before the unknown-option check.
        for (const ActionOption& option : kActionOptions)
            if (arg == option.name) return setAction(option);
        std::string value;
        // isOption accepts "--base-dir" alone or followed by "="; "--base-dirx" falls through to
        // the unknown-option error.
        if (isOption(arg, "--base-dir"))
            return takeSetting(arg, "--base-dir", value) && setBaseDir(value);
        if (isOption(arg, "--listen"))
            return takeSetting(arg, "--listen", value) && setListenAddress(value);
        if (isOption(arg, "--config"))
            return takeSetting(arg, "--config", value) &&
                   readConfigFile(value, options.config, warnings, error);
        if (isOption(arg, "--port-file"))
            return takeSetting(arg, "--port-file", value) && setPortFile(value);
        // A lone "-" is not taken as an option; it reaches readSetting and fails there for lacking
        // '='.
        if (arg.size() > 1 && arg[0] == '-') return fail("unknown option '" + arg + "'");
        // The setting is recorded before readSetting checks it, but a failure stops parsing
        // anyway.
        options.settings.push_back(arg);
        return readSetting(arg);
    }

    struct ActionOption {
        const char* name;
        DaemonAction action;
    };
    static constexpr ActionOption kActionOptions[] = {
        {"--service", DaemonAction::RunService},
        {"--install-service", DaemonAction::InstallService},
        {"--uninstall-service", DaemonAction::UninstallService},
        {"--register-event-source", DaemonAction::RegisterEventSource},
        {"--unregister-event-source", DaemonAction::UnregisterEventSource},
    };

    bool setAction(const ActionOption& option) {
        // Repeating the same action is accepted; a second, different action is refused.
        if (options.action != DaemonAction::Run && options.action != option.action)
            return fail(
                std::string("only one of --service, --install-service, --uninstall-service, "
                            "--register-event-source and --unregister-event-source at a "
                            "time"));
        options.action = option.action;
        // actionName is the option text itself and is used in checkAction's messages, for example
        // "--uninstall-service runs no command".
        actionName = option.name;
        return true;
    }

    // A setting's value, also kept to be passed on to an installed service.
    bool takeSetting(const std::string& arg, const std::string& name, std::string& value) {
        if (!takeValue(arg, name, value)) return false;
        options.settings.push_back(name);
        options.settings.push_back(value);
        return true;
    }

    bool setPortFile(const std::string& path) {
        if (path.empty()) return fail("--port-file needs a file name");
        options.portFile = path;
        return true;
    }

    static bool isOption(const std::string& arg, const std::string& name) {
        // The compare checks "name=" as a prefix of at most name.size()+1 characters, so
        // "--listen=x" matches "--listen".
        return arg == name || arg.compare(0, name.size() + 1, name + "=") == 0;
    }

    // The value of "--name VALUE" or "--name=VALUE".
    bool takeValue(const std::string& arg, const std::string& name, std::string& value) {
        if (arg != name) {
            // "--config=" yields an empty value here. setBaseDir, setListenAddress and setPortFile
            // refuse it, while --config passes it on to readConfigFile.
            value = arg.substr(name.size() + 1);
            return true;
        }
        // "--base-dir" as the last argument has no value to take and fails here.
        if (next >= args.size()) return fail("option " + name + " needs a value");
        value = args[next++];
        return true;
    }

    bool setBaseDir(const std::string& dir) {
        if (dir.empty()) return fail("--base-dir needs a non-empty directory");
        options.baseDir = dir;
        return true;
    }

    bool setListenAddress(const std::string& address) {
        if (address.empty()) return fail("--listen needs an address (0.0.0.0 for every interface)");
        // This writes the same key as listenAddress=..., so whichever of the two comes later wins.
        options.config["listenAddress"] = address;
        return true;
    }

    bool readSetting(const std::string& arg) {
        std::string::size_type equals = arg.find('=');
        // equals == 0 refuses "=value", which has no key.
        if (equals == std::string::npos || equals == 0)
            return fail("unexpected argument '" + arg +
                        "' (settings are KEY=VALUE; a command goes after --)");
        // Only the first '=' splits, so "source=a=b" sets source to "a=b".
        std::string warning = applySetting(options.config, arg.substr(0, equals),
                                           arg.substr(equals + 1), "command line");
        if (!warning.empty()) warnings.push_back(warning);
        return true;
    }

    // fail always returns false, so handlers can end with "return fail(...)".
    bool fail(const std::string& text) {
        error = text;
        return false;
    }

    const std::vector<std::string>& args;
    DaemonOptions& options;
    std::vector<std::string>& warnings;
    std::string& error;
    // next is the index of the next argument not yet read.
    std::size_t next = 0;
    // actionName stays empty until an action option is seen.
    std::string actionName;
};

}  // namespace

bool parseDaemonOptions(const std::vector<std::string>& args, DaemonOptions& options,
                        std::vector<std::string>& warnings, std::string& error) {
    // Only error is cleared; options and warnings keep whatever they held before the call.
    error.clear();
    ArgumentReader reader(args, options, warnings, error);
    if (!reader.readAll() || !reader.checkAction()) return false;
    // operator[] creates the key when it is absent, so after success listenAddress is always
    // present and non-empty, which lets announce read it with config.at.
    std::string& listen = options.config["listenAddress"];
    if (listen.empty()) listen = kDefaultListenAddress;
    // A log file that stops taking records is said on logmgrd's standard
    // error too, where whoever runs it looks first.
    std::string& alert = options.config["alertStderr"];
    // An explicit alertStderr value, even "false", is kept; only a missing or empty one becomes
    // "true".
    if (alert.empty()) alert = "true";
    return true;
}

// Both callers pass this text as an argument rather than as a format, so its % signs reach the
// output unchanged.
const char* daemonUsage() {
    return "usage: logmgrd [--base-dir DIR] [--listen ADDRESS] [--config FILE] [--port-file PATH]\n"
           "               [KEY=VALUE ...] [-- COMMAND [ARGS...]]\n"
           "       logmgrd --install-service [--base-dir DIR] [--listen ADDRESS] [--config FILE]\n"
           "               [--port-file PATH] [KEY=VALUE ...]\n"
           "       logmgrd --uninstall-service | --register-event-source |\n"
           "               --unregister-event-source | --version | --help\n"
           "\n"
           "Runs the logmgr log service in this process. With a COMMAND, runs it as a\n"
           "child that inherits ZPLOGPORT, and exits with its status once every queued\n"
           "record is written; without one, runs until SIGINT, SIGTERM or SIGHUP.\n"
           "\n"
           "  --base-dir DIR     base directory, created when missing; the log\n"
           "                     directory defaults to DIR/log (default: the current\n"
           "                     directory)\n"
           "  --listen ADDRESS   local IPv4 address to listen on (default 127.0.0.1:\n"
           "                     this machine only; 0.0.0.0 for every interface);\n"
           "                     the same as listenAddress=ADDRESS\n"
           "  --config FILE      read KEY=VALUE lines ('#' starts a comment line)\n"
           "  --port-file PATH   write the port number to PATH while the service runs,\n"
           "                     for clients that do not inherit ZPLOGPORT\n"
           "  KEY=VALUE          one setting; later settings win over earlier ones\n"
           "  --version          print the version and exit\n"
           "\n"
           "Windows service (administrator rights needed):\n"
           "  --install-service  install logmgrd as the service 'logmgrd', started with\n"
           "                     the system, with the settings given; its base directory\n"
           "                     defaults to %ProgramData%\\logmgr, its port file to\n"
           "                     %ProgramData%\\logmgr\\port\n"
           "  --uninstall-service  stop the service (writing what is queued) and remove it\n"
           "  --register-event-source    make the Event Viewer show the entries of the\n"
           "                     source Zephra with their texts and category names\n"
           "  --unregister-event-source  remove that registration\n"
           "  --service          run as the service (the service control manager does this)\n"
           "\n"
           "Keys (default): syslogThreshold (INFO), logfileThreshold (DEBUG),\n"
           "  logDir (DIR/log), logFile (Zephra.log), maxBackupIndex (7),\n"
           "  source (Zephra), enableLogMgrDebug (off; true switches it on),\n"
           "  listenAddress (127.0.0.1), alertStderr (true: log file failures and a\n"
           "  full queue are also said on standard error), maxQueueBytes (256M; 0 for\n"
           "  no bound), queueFullPolicy (wait; or drop), queueFullWaitMs (1000),\n"
           "  crashHandler (true; false installs no crash handler)\n";
}

}  // namespace logmgrd
