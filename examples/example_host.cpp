// An example host: starts the log service, logs in-process, runs a client
// process that logs over TCP, stops the service and prints the log file.
//
//   example_host [LOG_DIR] [CLIENT_PROGRAM]
#include <logmgr/api.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

int main(int argc, char** argv) {
    std::string logDir = argc > 1 ? argv[1] : "example-log";
    std::string client = argc > 2 ? argv[2] : "";

    std::map<std::string, std::string> config = {
        {"logDir", logDir}, {"source", "ExampleHost"}, {"enableLogMgrDebug", "true"}};
    if (!LogMgrInit(config, ".")) {
        std::cerr << "example_host: the log service did not start (see " << logDir
                  << "/ZPLogMgrDebug.log)\n";
        return 1;
    }
    std::cout << "example_host: log service listening, ZPLOGPORT=" << std::getenv("ZPLOGPORT")
              << "\n";

    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "host started, threshold %s",
               getCurrentThresholdLevel().c_str());
    logMessage(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_BOTH, "a warning for the file and the journal");
    logDebugMessage(__FILE__, __LINE__, ZPLOG_LEVEL_DEBUG, ZPLOG_TARGET_FILE, "debug detail %d",
                    42);

    if (!client.empty()) {
        // The child inherits ZPLOGPORT from this process's environment.
        int status = std::system(client.c_str());
        if (status != 0) std::cerr << "example_host: client exited with " << status << "\n";
    }

    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "host stopping");
    LogMgrFini();

    std::string path = logDir + "/Zephra.log";
    std::cout << "--- " << path << "\n" << std::ifstream(path).rdbuf();
    return 0;
}
