// Reading the service's configuration map.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "api/queue_bound_settings.h"

namespace logmgr {
namespace api {

struct Configuration {
    std::string syslogThreshold;
    std::string logfileThreshold;
    std::string logDir;
    std::string logFile;
    int maxBackupIndex;
    std::string source;
    bool enableLogMgrDebug;
    // Failures of the log file are also told on standard error.
    bool alertStderr;
    // Local IPv4 address the server listens on; empty for every interface.
    std::string listenAddress;
    // Crashes and unhandled termination signals are caught, so that what is
    // queued is written and the cause logged.
    bool crashHandler;
    // The in-process queue's bound and what a call does at it.
    QueueBoundSettings queueBound;
    // One sentence for each value that could not be read and took its
    // default instead.
    std::vector<std::string> problems;
};

// The thirteen keys with their defaults; a missing or empty value takes the
// default, other keys are ignored.
Configuration readConfiguration(const std::map<std::string, std::string>& config,
                                const std::string& baseDir);

// The number at the start of the text, as atoi reads it (leading white
// space, optional sign, digits); 0 without one. Clamped to int.
int leadingInteger(const std::string& text);

// "true"/"TRUE"/"True" and "false"/"FALSE"/"False": the words a switch
// takes.
bool isTrueWord(const std::string& word);
bool isFalseWord(const std::string& word);

// True for an empty value (every interface) and for a dotted-quad IPv4
// address such as 127.0.0.1.
bool isValidListenAddress(const std::string& text);

}  // namespace api
}  // namespace logmgr
