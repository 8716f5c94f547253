/*
 * Turns a failed or risky start into one sentence that names the obstacle. problemBeforeStart runs
 * before LogMgrInit and covers the address syntax and the log directory. explainStartFailure runs
 * after LogMgrInit fails and tries, in order, address syntax, bindability, directory, candidate
 * ports and an existing log file, ending with a pointer to the diagnostic log. logFileProblem
 * checks the live log file after a successful start. All paths come from effectiveLogDir and
 * effectiveLogFilePath, resolved from the config and the base directory.
 */
#include "startup_diagnosis.h"

#include <cstdint>

#include "file_checks.h"
#include "logmgr/log_mgr.h"
#include "logmgr/socket_primitives.h"
#include "platform/file_system.h"
#include "platform/socket_api.h"

namespace logmgrd {

namespace {

std::string directoryProblem(const std::string& dir) {
    // This branch is reached only when the directory does not exist, so the message separates a
    // missing parent from a failed creation inside an existing one.
    if (!logmgr::platform::fileExists(dir)) {
        std::string parent = parentOf(dir);
        if (!isDirectory(parent))
            return "cannot create the log directory " + dir + ": its parent " + parent +
                   " does not exist (only the last level is created)";
        return "cannot create the log directory " + dir + " in " + parent;
    }
    if (!isDirectory(dir)) return "the log directory " + dir + " is not a directory";
    if (!isWritableDirectory(dir)) return "cannot write into the log directory " + dir;
    return std::string();
}

// Scans FIRST_PORT through LAST_PORT inclusive and stops at the first port for which
// nsSocket::isPortOpen holds.
bool anyCandidatePortFree() {
    for (int port = LogMgr::FIRST_PORT; port <= LogMgr::LAST_PORT; ++port)
        if (nsSocket::isPortOpen(port)) return true;
    return false;
}

std::string portRange() {
    return std::to_string(LogMgr::FIRST_PORT) + "-" + std::to_string(LogMgr::LAST_PORT) + " (TCP " +
           std::to_string(nsSocket::tcpPortOf(LogMgr::FIRST_PORT)) + "-" +
           std::to_string(nsSocket::tcpPortOf(LogMgr::LAST_PORT)) + ")";
}

std::string listenAddressProblem(const ConfigMap& config) {
    auto found = config.find("listenAddress");
    // An absent or empty listenAddress is not reported here.
    if (found == config.end() || found->second.empty()) return std::string();
    std::uint32_t address = 0;
    if (logmgr::platform::parseIPv4Address(found->second, address)) return std::string();
    return "listen address '" + found->second +
           "' is not an IPv4 address (such as 127.0.0.1, or 0.0.0.0 for every interface)";
}

// An address no listener can bind, in the system's words: no port would
// change that.
std::string listenBindProblem(const ConfigMap& config) {
    auto found = config.find("listenAddress");
    std::uint32_t address = 0;
    // An unparsable address is left to listenAddressProblem. Address 0, every interface, is not
    // tested.
    if (found == config.end() || !logmgr::platform::parseIPv4Address(found->second, address) ||
        address == 0)
        return std::string();
    if (logmgr::platform::canBindAddress(address)) return std::string();
    // lastError is read straight after the failed canBindAddress, before another call can replace
    // it.
    const int error = logmgr::platform::lastError();
    std::string problem =
        "cannot listen on " + found->second + ": " + logmgr::platform::socketErrorText(error);
    if (logmgr::platform::isAddressNotLocal(error))
        problem += " (" + found->second + " is not an address of this machine)";
    return problem;
}

}  // namespace

std::string problemBeforeStart(const ConfigMap& config, const std::string& baseDir) {
    std::string problem = listenAddressProblem(config);
    if (!problem.empty()) return problem;
    std::string dir = effectiveLogDir(config, baseDir);
    // An existing path passes here even if it is not a directory, and a created last level passes
    // quietly. Only a failed creation goes on to directoryProblem.
    if (logmgr::platform::fileExists(dir) || logmgr::platform::makeDirectory(dir))
        return std::string();
    return directoryProblem(dir);
}

std::string explainStartFailure(const ConfigMap& config, const std::string& baseDir) {
    std::string dir = effectiveLogDir(config, baseDir);
    std::string problem = listenAddressProblem(config);
    if (problem.empty()) problem = listenBindProblem(config);
    if (problem.empty()) problem = directoryProblem(dir);
    // The port scan runs only when the address and the directory raised nothing, so a bad address
    // is never misreported as port exhaustion.
    if (problem.empty() && !anyCandidatePortFree())
        problem = "no free port: every candidate port " + portRange() + " is in use";
    // A missing file is no obstacle: the service creates it once it runs.
    if (problem.empty() && logmgr::platform::fileExists(effectiveLogFilePath(config, baseDir)))
        problem = logFileProblem(config, baseDir);
    // When no check finds a cause, the message points to ZPLogMgrDebug.log in the log directory.
    // It either says to read it or says to enable it, depending on diagnosticLogEnabled.
    if (problem.empty()) {
        const std::string diagnosticLog = joinPath(dir, "ZPLogMgrDebug.log");
        problem = diagnosticLogEnabled(config)
                      ? "start-up failed; the diagnostic log " + diagnosticLog + " says why"
                      : "start-up failed; run again with enableLogMgrDebug=true and read " +
                            diagnosticLog;
    }
    return problem;
}

std::string logFileProblem(const ConfigMap& config, const std::string& baseDir) {
    std::string path = effectiveLogFilePath(config, baseDir);
    // The checks go from the good case to the specific faults: writable means no problem, then a
    // directory at the path, then a missing file, then any other unwritable file.
    if (isWritableFile(path)) return std::string();
    if (isDirectory(path)) return "the log file " + path + " is a directory";
    if (!logmgr::platform::fileExists(path))
        return "the log file " + path + " could not be created";
    return "the log file " + path + " is not a writable file";
}

}  // namespace logmgrd
