/*
 * Turns zplog's argument list into ClientOptions and a port text into a number. ArgumentReader
 * walks the arguments with one cursor: readOption recognises an option, matches or
 * isPortFileOption records whether its value is glued on or follows, takeValue fetches it, and a
 * setter checks and stores it. The first failure writes `error` and stops parsing. Port text is
 * validated later by resolvePort, not while parsing.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

#include "keywords.h"
#include "logmgr/socket_primitives.h"

namespace zplog {

namespace {

// Holds references to the caller's arguments, options and error, so it must not outlive them;
// parseClientOptions uses it only within one expression.
class ArgumentReader {
public:
    ArgumentReader(const std::vector<std::string>& args, ClientOptions& options, std::string& error)
        : args(args), options(options), error(error) {}

    // Example: {"-l", "warn", "hello", "-x"} reads -l with value warn (next becomes 2), stops at
    // hello, and keeps hello and -x as words. A lone "-" also ends options and becomes a word.
    bool readAll() {
        while (next < args.size()) {
            const std::string& arg = args[next];
            if (arg == "--") {
                ++next;
                break;
            }
            if (arg.size() < 2 || arg[0] != '-') break;
            ++next;
            if (!readOption(arg)) return false;
        }
        options.words.assign(args.begin() + next, args.end());
        return true;
    }

private:
    bool readOption(const std::string& arg) {
        if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
            return true;
        }
        if (arg == "--version") {
            options.showVersion = true;
            return true;
        }
        // The port-file check comes first, and each check overwrites name, separate and attached,
        // which takeValue reads right after.
        std::string value;
        if (isPortFileOption(arg)) return takeValue(value) && setPortFile(value);
        if (matches(arg, "-p", "--port")) return takeValue(value) && setPort(value);
        if (matches(arg, "-H", "--host")) return takeValue(value) && setHost(value);
        if (matches(arg, "-l", "--level")) return takeValue(value) && setLevel(value);
        if (matches(arg, "-t", "--target")) return takeValue(value) && setTarget(value);
        return fail("unknown option '" + arg + "'");
    }

    // "-p VALUE", "-pVALUE", "--port VALUE" and "--port=VALUE" all name it.
    bool matches(const std::string& arg, const std::string& shortName,
                 const std::string& longName) {
        // Example: "-p8080" is not separate and yields attached "8080"; "--port=8080" yields the
        // same. A bare "-p" or "--port" leaves the value to the next argument.
        name = arg;
        separate = arg == shortName || arg == longName;
        if (separate) return true;
        if (arg.compare(0, shortName.size(), shortName) == 0) {
            attached = arg.substr(shortName.size());
            return true;
        }
        if (arg.compare(0, longName.size() + 1, longName + "=") == 0) {
            attached = arg.substr(longName.size() + 1);
            return true;
        }
        return false;
    }

    bool takeValue(std::string& value) {
        if (!separate) {
            value = attached;
            return true;
        }
        // A separate option given as the last argument has no value, which is a usage error rather
        // than an empty value.
        if (next >= args.size()) return fail("option " + name + " needs a value");
        value = args[next++];
        return true;
    }

    // "--port-file PATH" and "--port-file=PATH".
    bool isPortFileOption(const std::string& arg) {
        const std::string longName = "--port-file";
        name = arg;
        separate = arg == longName;
        if (arg.compare(0, longName.size() + 1, longName + "=") == 0)
            attached = arg.substr(longName.size() + 1);
        else if (!separate)
            return false;
        return true;
    }

    bool setPortFile(const std::string& value) {
        if (value.empty()) return fail("option --port-file needs a file name");
        options.portFile = value;
        return true;
    }

    bool setPort(const std::string& value) {
        options.portText = value;
        return true;
    }

    bool setHost(const std::string& value) {
        if (value.empty()) return fail("option -H needs a host name or address");
        options.host = value;
        return true;
    }

    bool setLevel(const std::string& value) {
        // levelKeywordFor turns the user's word into the protocol keyword stored in options.level;
        // a word it rejects is a usage error.
        if (levelKeywordFor(value, options.level)) return true;
        return fail("unknown level '" + value + "' (use debug, info, warn, error or fatal)");
    }

    bool setTarget(const std::string& value) {
        if (targetKeywordFor(value, options.target)) return true;
        return fail("unknown target '" + value + "' (use file or syslog)");
    }

    bool fail(const std::string& text) {
        error = text;
        return false;
    }

    const std::vector<std::string>& args;
    ClientOptions& options;
    std::string& error;
    // Index of the next unread argument; when readAll ends it points at the first message word.
    std::size_t next = 0;
    std::string name;
    // True when the value is the following argument, false when it is glued to the option as
    // attached.
    bool separate = false;
    std::string attached;
};

// Only plain decimal digits pass, so signs, blanks and an empty string fail before strtol.
// Example: "0080" gives 80; "-5" fails the digit check. Values beyond int and those tcpPortOf maps
// to 0 are refused.
bool parsePortNumber(const std::string& text, int& port) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || value < 1 || value > 2147483647L ||
        nsSocket::tcpPortOf(static_cast<int>(value)) == 0)
        return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

bool parseClientOptions(const std::vector<std::string>& args, ClientOptions& options,
                        std::string& error) {
    error.clear();
    return ArgumentReader(args, options, error).readAll();
}

// -p wins over the environment; an empty environment string counts as unset. origin names the
// source of the text, so ZPLOGPORT="abc" reports "ZPLOGPORT value 'abc' is not a port number".
bool resolvePort(const std::string& portText, const char* environmentValue, int& port,
                 std::string& error) {
    std::string text = portText;
    std::string origin = "-p";
    if (text.empty() && environmentValue && *environmentValue) {
        text = environmentValue;
        origin = "ZPLOGPORT";
    }
    if (text.empty()) {
        error =
            "no port known: pass -p PORT or set ZPLOGPORT (logmgrd prints it and passes it to "
            "the command it runs)";
        return false;
    }
    if (parsePortNumber(text, port)) return true;
    error = origin + " value '" + text + "' is not a port number";
    return false;
}

// A string literal, valid for the program's whole run.
const char* clientUsage() {
    return "usage: zplog [-p PORT] [--port-file PATH] [-H HOST] [-l LEVEL] [-t file|syslog]\n"
           "             [MESSAGE...]\n"
           "       zplog --version | --help\n"
           "\n"
           "Sends log messages to a running logmgr service. With MESSAGE, its words\n"
           "joined by blanks are one message; without, every line of standard input\n"
           "is one message.\n"
           "\n"
           "  -p, --port PORT     service port as published in ZPLOGPORT (default: $ZPLOGPORT)\n"
           "  --port-file PATH    without -p and ZPLOGPORT: read the port from the port\n"
           "                      file of a running service (default: $ZPLOGPORT_FILE, else\n"
           "                      the system service's: /run/logmgr/port on Linux,\n"
           "                      %ProgramData%\\logmgr\\port on Windows)\n"
           "  -H, --host HOST     service host (default: 127.0.0.1)\n"
           "  -l, --level LEVEL   debug, info, warn, error or fatal (default: info)\n"
           "  -t, --target WHERE  file or syslog (the system journal) (default: file)\n"
           "      --version       print the version and exit\n"
           "\n"
           "Exit status: 0 when every message was taken by the service, 1 when a\n"
           "message was refused or the service could not be reached, 2 on bad usage.\n";
}

}  // namespace zplog
