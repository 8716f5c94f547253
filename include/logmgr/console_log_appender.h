// Writes log lines to standard output. Exported for hosts; the service itself
// does not use it.
//
// What it promises:
//  - threads: writeLog() may run on several threads at once (each line is
//    one insertion into std::cout), the rest as CLogAppender;
//  - ownership: standard output is shared with the host;
//  - errors: output errors are not detected; writeLog() returns true.
#pragma once

#include <string>

#include "logmgr/export.h"
#include "logmgr/log_appender.h"

class LOGMGR_API CConsoleLogAppender : public CLogAppender {
public:
    // As the CLogAppender constructors; copies write to the same output.
    CConsoleLogAppender();
    CConsoleLogAppender(std::string source, std::string pattern);
    CConsoleLogAppender(const CConsoleLogAppender& other);
    CConsoleLogAppender& operator=(const CConsoleLogAppender& other);
    virtual ~CConsoleLogAppender();

    // Prints the rendered line and a newline with one insertion, then
    // flushes. Output errors are not detected.
    bool writeLog(nsCLog::eSeverity severity, std::string message) override;
};
