/*
 * Helps tests drive logmgrd as a real process. The constructor starts it and polls its standard
 * error until the banner names a log file or the process exits. It then takes the port from the
 * same text. textAfter pulls banner fields; runLogmgrd runs logmgrd to its end; messagesOf,
 * logPath and finalisedCleanly read the files it leaves under the base directory.
 */
#include "service_daemon.h"

#include <cstdlib>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace toolstest {

std::string textAfter(const std::string& text, const std::string& label, const char* ending) {
    std::string::size_type at = text.find(label);
    if (at == std::string::npos) return std::string();
    at += label.size();
    // Example: in "ZPLOGPORT=99900 x" with label "ZPLOGPORT=" and ending " \n", the search starts
    // after '=' and stops at the space, giving "99900".
    std::string::size_type end = text.find_first_of(ending, at);
    if (end == std::string::npos) return std::string();  // not complete yet
    return text.substr(at, end - at);
}

ServiceDaemon::ServiceDaemon(const std::string& baseDir, const std::vector<std::string>& settings,
                             const std::vector<std::string>& launcher) {
    // The launcher's words come first, so logmgrd's own command line becomes its arguments.
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {logmgrdPath(), "--base-dir", baseDir});
    argv.insert(argv.end(), settings.begin(), settings.end());
    process.reset(new ToolProcess(argv, baseDir));
    std::string portText;
    int status;
    testsupport::waitFor([&] {
        std::string text = process->err();
        portText = textAfter(text, "ZPLOGPORT=", " \n");
        logFile = textAfter(text, "logmgrd: log file ", "\n");
        // A zero wait only checks for exit, so an early failure ends the poll without waiting for
        // a banner.
        return !logFile.empty() || process->waitExit(status, std::chrono::milliseconds(0));
    });
    // Without a log-file line, port stays 0 and ready() is false; atoi of empty text is also 0.
    if (!logFile.empty()) port = std::atoi(portText.c_str());
}

ToolResult runLogmgrd(const std::string& baseDir, const std::vector<std::string>& args,
                      const Environment& environment) {
    std::vector<std::string> argv = {logmgrdPath(), "--base-dir", baseDir};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, baseDir, environment);
}

std::string bannerPort(const std::string& banner) { return textAfter(banner, "ZPLOGPORT=", " "); }

std::vector<std::string> messagesOf(const std::string& logFile) {
    std::vector<std::string> messages;
    for (const std::string& line : testsupport::readLines(logFile))
        messages.push_back(testsupport::messageOf(line));
    return messages;
}

std::string logPath(const std::string& baseDir, const std::string& name) {
    return logmgr::platform::joinPath(logmgr::platform::joinPath(baseDir, "log"), name);
}

bool finalisedCleanly(const std::string& baseDir) {
    std::vector<std::string> lines = testsupport::readLines(logPath(baseDir, "ZPLogMgrDebug.log"));
    // The last line must match exactly; a missing or empty file gives false.
    return !lines.empty() && lines.back() == "LogMgr:DEBUG Exit: ~LogMgr()";
}

}  // namespace toolstest
