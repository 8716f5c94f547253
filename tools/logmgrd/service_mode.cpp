/*
 * Hosts the log service under the system service manager. runAsService hands a LogService to the
 * platform's runAsService, which drives its start and stop. start creates the base directory,
 * starts the library, publishes the port file and reports the start to the event log; each failure
 * is both written there and returned in error. stop withdraws the port file, finishes the library
 * and reports the final counters. The event appender is built in the constructor, so a failure
 * before the library runs can still be reported.
 */
#include "service_mode.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_checks.h"
#include "logmgr/api.h"
#include "logmgr/event_log_appender.h"
#include "logmgr/socket_primitives.h"
#include "platform/service_paths.h"
#include "platform/tools/broken_pipe.h"
#include "platform/tools/system_service.h"
#include "port_file.h"
#include "service_start.h"
#include "system_registration.h"

namespace logmgrd {

namespace {

// While it writes what is queued, the stopping service asks the manager for
// this much more time, again and again.
const unsigned int kStopWaitHintMs = 5000;

// The service's own events go where its records' events go: the source
// "Zephra", its lines laid out as the queue manager lays out records.
const char kEventSourceName[] = "Zephra";
const char kEventPattern[] = "%d %t | %s | %e | %m";

class LogService final : public logmgr::platform::tools::ServiceWork {
public:
    // options is held by reference, so the DaemonOptions must outlive the service. The appender's
    // source name comes from the config's source key.
    explicit LogService(const DaemonOptions& options)
        : options(options), events(sourceName(options.config), kEventSourceName, kEventPattern) {}

    bool start(std::string& error) override {
        // An empty baseDir falls back to the platform's service base directory, and the result is
        // made absolute before it is created and passed on.
        std::string baseDir = absolutePath(
            options.baseDir.empty() ? logmgr::platform::serviceBaseDirectory() : options.baseDir);
        if (!makeDirectories(baseDir, error)) return failed("base directory: " + error, error);
        error = startLogService(options.config, baseDir);
        if (!error.empty()) return failed(error, error);
        std::string portFilePath =
            options.portFile.empty() ? logmgr::platform::servicePortFile() : options.portFile;
        // The library already runs at this point, so a failed publish stops it with LogMgrFini
        // before the failure is reported.
        if (!portFile.publish(portFilePath, publishedPort(), error)) {
            LogMgrFini();
            return failed(error, error);
        }
        reportStarted(effectiveLogFilePath(options.config, baseDir));
        return true;
    }

    void stop() override {
        // The port file goes first, keeping PortFile's rule that it is withdrawn before the
        // service stops listening. The counters are read after LogMgrFini, so they cover the
        // records written while it finished.
        portFile.withdraw();
        LogMgrFini();
        std::string counters = LogMgrFormatStats(LogMgrGetStats());
        events.writeServiceEvent(nsCLog::SEVERITY_INFO, CEventLogAppender::EVENT_ID_SERVICE_STOPPED,
                                 {counters},
                                 "The logmgr log service stopped after writing every queued "
                                 "record. Statistics: " +
                                     counters);
    }

private:
    static std::string sourceName(const ConfigMap& config) {
        auto source = config.find("source");
        // A missing or empty source value falls back to the same name as kEventSourceName.
        return source != config.end() && !source->second.empty() ? source->second : "Zephra";
    }

    bool failed(const std::string& reason, std::string& error) {
        error = reason;
        events.writeServiceEvent(nsCLog::SEVERITY_ERROR, CEventLogAppender::EVENT_ID_SERVICE_FAILED,
                                 {reason}, "The logmgr log service did not start: " + reason);
        return false;
    }

    void reportStarted(const std::string& logFile) {
        int port = publishedPort();
        // The inserts are passed as separate strings and also spliced into the message, in a fixed
        // order: port, TCP port, listen scope, log file, port file. at() relies on listenAddress
        // being present, which parseDaemonOptions' default provides.
        std::vector<std::string> inserts = {std::to_string(port),
                                            std::to_string(nsSocket::tcpPortOf(port)),
                                            listenScope(options.config.at("listenAddress")),
                                            absolutePath(logFile), portFile.path()};
        events.writeServiceEvent(
            nsCLog::SEVERITY_INFO, CEventLogAppender::EVENT_ID_SERVICE_STARTED, inserts,
            "The logmgr log service started: ZPLOGPORT=" + inserts[0] + " (TCP port " + inserts[1] +
                "), listening on " + inserts[2] + ", log file " + inserts[3] + ", port file " +
                inserts[4] + ".");
    }

    const DaemonOptions& options;
    CEventLogAppender events;
    PortFile portFile;
};

}  // namespace

int runAsService(const DaemonOptions& options) {
    logmgr::platform::tools::ignoreBrokenPipe();
    LogService service(options);
    std::string error;
    // A false return means the service could not be run or ended in failure; the text goes to
    // standard error, since this mode has no console of its own to talk to.
    if (logmgr::platform::tools::runAsService(kServiceName, service, kStopWaitHintMs, error))
        return EXIT_SUCCESS;
    std::fprintf(stderr, "logmgrd: %s\n", error.c_str());
    return EXIT_FAILURE;
}

}  // namespace logmgrd
