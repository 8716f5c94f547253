#include "service_daemon.h"

#include <cstdlib>

#include "support/test_support.h"

namespace toolstest {

std::string textAfter(const std::string& text, const std::string& label, const char* ending) {
    std::string::size_type at = text.find(label);
    if (at == std::string::npos) return std::string();
    at += label.size();
    std::string::size_type end = text.find_first_of(ending, at);
    if (end == std::string::npos) return std::string();  // not complete yet
    return text.substr(at, end - at);
}

ServiceDaemon::ServiceDaemon(const std::string& baseDir, const std::vector<std::string>& settings) {
    std::vector<std::string> argv = {logmgrdPath(), "--base-dir", baseDir};
    argv.insert(argv.end(), settings.begin(), settings.end());
    process.reset(new ToolProcess(argv, baseDir));
    std::string portText;
    int status;
    testsupport::waitFor([&] {
        std::string text = process->err();
        portText = textAfter(text, "ZPLOGPORT=", " \n");
        logFile = textAfter(text, "logmgrd: log file ", "\n");
        return !logFile.empty() || process->waitExit(status, std::chrono::milliseconds(0));
    });
    if (!logFile.empty()) port = std::atoi(portText.c_str());
}

int ServiceDaemon::stop(int signal) {
    int status = -1;
    process->sendSignal(signal);
    process->waitExit(status);
    return status;
}

Environment withToolsOnPath() {
    Environment environment;
    const char* path = std::getenv("PATH");
    environment.set["PATH"] = std::string(LOGMGR_BINARY_DIR "/tools:") + (path ? path : "/usr/bin:/bin");
    return environment;
}

}  // namespace toolstest
