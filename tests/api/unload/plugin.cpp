// A plugin that uses the library, for the unload probe: loading it loads the
// library, unloading it unloads the library too.
#include <map>
#include <string>

#include "logmgr/api.h"
#include "logmgr/console_log_appender.h"

extern "C" {

__attribute__((visibility("default"))) bool pluginStart(const char* dir) {
    return LogMgrInit({{"logDir", dir}}, dir);
}

// Logs and renders a line on the calling thread: the library keys state to
// it for both.
__attribute__((visibility("default"))) void pluginLogHere() {
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "from a thread that outlives the library");
    CConsoleLogAppender appender;
    std::string line;
    appender.formatMessage(nsCLog::SEVERITY_INFO, "rendered here", line);
}

__attribute__((visibility("default"))) void pluginStop() { LogMgrFini(); }
}
