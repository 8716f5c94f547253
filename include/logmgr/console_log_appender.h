// Writes log lines to standard output. Exported for hosts; the service itself
// does not use it.
#pragma once

#include <string>

#include "logmgr/export.h"
#include "logmgr/log_appender.h"

class LOGMGR_API CConsoleLogAppender : public CLogAppender {
public:
    CConsoleLogAppender();
    CConsoleLogAppender(std::string source, std::string pattern);
    CConsoleLogAppender(const CConsoleLogAppender& other);
    CConsoleLogAppender& operator=(const CConsoleLogAppender& other);
    virtual ~CConsoleLogAppender();

    // Prints the rendered line and a newline with one insertion, then
    // flushes. Output errors are not detected.
    bool writeLog(nsCLog::eSeverity severity, std::string message) override;
};
