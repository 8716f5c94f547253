// A small host: renders a few lines with the console appender.
#include <logmgr/logmgr.h>

int main() {
    CConsoleLogAppender console("example", "%d %t | %s | %e | %m");
    console.writeLog(nsCLog::SEVERITY_INFO, "logmgr example host started");
    console.writeLog(nsCLog::getLevelStringAsEnum("warning"), "a warning, by keyword");
    console.writeLog(nsCLog::getLevelIntAsEnum(ZPLOG_LEVEL_ERROR), "an error, by level code");
    return 0;
}
