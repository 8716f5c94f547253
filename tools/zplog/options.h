// The command line of zplog:
//   zplog [-p PORT] [--port-file PATH] [-H HOST] [-l LEVEL] [-t file|syslog] [MESSAGE...]
#pragma once

#include <string>
#include <vector>

namespace zplog {

struct ClientOptions {
    std::string host = "127.0.0.1";
    std::string portText;              // empty: take ZPLOGPORT
    std::string portFile;              // empty: $ZPLOGPORT_FILE or the system's
    std::string level = "ZPLOG_INFO";  // protocol keywords
    std::string target = "ZPLOG_FILE";
    std::vector<std::string> words;  // empty: read standard input
    bool showHelp = false;
    bool showVersion = false;
};

// Options end at "--" or at the first word that is not an option. Returns
// false with `error` set on bad usage.
bool parseClientOptions(const std::vector<std::string>& args, ClientOptions& options,
                        std::string& error);

// The port number from -p or, failing that, the ZPLOGPORT value given.
// Accepts a decimal number from 1 whose low 16 bits are not 0 (the TCP port
// is the low 16 bits, so 99900 reaches 34364). Returns false with `error`.
bool resolvePort(const std::string& portText, const char* environmentValue, int& port,
                 std::string& error);

const char* clientUsage();

}  // namespace zplog
