/*
 * These helpers back the zplog tests: an environment with no known port, a free service port, and
 * polling the service's log file for lines with a marker. The fixture's zplog method puts "-p" and
 * the running service's port in front of the arguments. It feeds standard input from a numbered
 * file in the fixture's temporary directory.
 */
#include "zplog_to_service.h"

#include "logmgr/log_mgr.h"
#include "logmgr/socket_primitives.h"

namespace toolstest {

Environment withoutPort() {
    Environment environment;
    environment.unset.push_back("ZPLOGPORT");
    // Not the system's port file, which a service on this machine may have
    // written.
    environment.set["ZPLOGPORT_FILE"] = "no-such-directory/port";
    return environment;
}

// The scan runs from LAST_PORT downward and returns the first port for which isPortOpen is true,
// or 0 when none is.
int unusedServicePort() {
    for (int port = LogMgr::LAST_PORT; port >= LogMgr::FIRST_PORT; --port)
        if (nsSocket::isPortOpen(port)) return port;
    return 0;
}

std::vector<std::string> messagesWith(const std::string& logFile, const std::string& marker,
                                      std::size_t count) {
    std::vector<std::string> found;
    // Each poll rereads the whole file and clears the previous result, so no line is counted
    // twice.
    testsupport::waitFor([&] {
        found.clear();
        for (const std::string& line : testsupport::readLines(logFile))
            if (line.find(marker) != std::string::npos)
                found.push_back(testsupport::messageOf(line));
        return found.size() >= count;
    });
    return found;
}

std::vector<std::string> severitiesWith(const std::string& logFile, const std::string& marker) {
    std::vector<std::string> severities;
    for (const std::string& line : testsupport::readLines(logFile)) {
        if (line.find(marker) == std::string::npos) continue;
        // The severity is the third " | "-separated field. The inner find locates the first
        // separator and the outer find the second, then seven characters after it are taken. A
        // line with fewer separators yields an empty string.
        std::string::size_type at = line.find(" | ", line.find(" | ") + 3);
        severities.push_back(at == std::string::npos ? std::string() : line.substr(at + 3, 7));
    }
    return severities;
}

ToolResult ZplogToService::zplog(std::vector<std::string> args, const std::string& stdinContent) {
    args.insert(args.begin(), {zplogPath(), "-p", std::to_string(service.port)});
    std::string input;
    if (!stdinContent.empty()) {
        // ++inputs gives each call its own file (stdin-1, stdin-2 and so on), so one test can run
        // zplog several times.
        input = dir.file("stdin-" + std::to_string(++inputs));
        testsupport::writeFile(input, stdinContent);
    }
    // With empty stdinContent, input stays empty and runTool gets an empty path for standard
    // input.
    return runTool(args, dir.path(), withoutPort(), input);
}

}  // namespace toolstest
