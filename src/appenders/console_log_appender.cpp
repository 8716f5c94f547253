/*
 * Writes each formatted line of a CLogAppender to standard output; a message that formatMessage
 * declines is reported as not written, and nothing is printed for it.
 */
#include "logmgr/console_log_appender.h"

#include <iostream>
#include <utility>

CConsoleLogAppender::CConsoleLogAppender() = default;

CConsoleLogAppender::CConsoleLogAppender(std::string source, std::string pattern)
    : CLogAppender(std::move(source), std::move(pattern)) {}

CConsoleLogAppender::CConsoleLogAppender(const CConsoleLogAppender& other) = default;
CConsoleLogAppender& CConsoleLogAppender::operator=(const CConsoleLogAppender& other) = default;
CConsoleLogAppender::~CConsoleLogAppender() = default;

bool CConsoleLogAppender::writeLog(nsCLog::eSeverity severity, std::string message) {
    std::string line;
    if (!formatMessage(severity, std::move(message), line)) return false;
    // One insertion for the line and its end, so lines from several threads
    // do not tear.
    line.push_back('\n');
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Flushed after every line, so each line shows up at once even when standard output is a pipe
    // or a file.
    std::cout.flush();
    return true;
}
