// The appender base: layout pattern, source name, and the rendering of one
// log line.
//
// What it promises:
//  - threads: rendering (formatMessage, appendLine) may run on several
//    threads at once; changing the pattern, the source or the clock may
//    not run while lines are rendered;
//  - ownership: an appender holds copies of its pattern and source, and
//    owns whatever medium its subclass writes to;
//  - errors: rendering cannot fail; writeLog() returns false when the
//    medium did not take the line.
#pragma once

#include <string>

#include "logmgr/export.h"
#include "logmgr/vocabulary.h"

class LOGMGR_API CLogAppender {
public:
    // Seconds since the epoch. Appenders read time through one of these so
    // that tests can drive the calendar.
    using ClockFn = long long (*)();

    // Pattern "%d %t| %s | %e | %m", source "Zephra".
    CLogAppender();
    // Note the order: source first, then pattern.
    CLogAppender(std::string source, std::string pattern);
    // Copies the pattern, the source and the clock.
    CLogAppender(const CLogAppender& other);
    CLogAppender& operator=(const CLogAppender& other);
    virtual ~CLogAppender();

    // Renders the line and hands it to the medium; false when the medium
    // failed.
    virtual bool writeLog(nsCLog::eSeverity severity, std::string message) = 0;

    // Renders one line into `line` (previous content discarded): the pattern
    // with "%d" (e.g. "Mar 07 2026"), "%t" ("hh:mm:ss" local time), "%e"
    // (seven-character severity name, "UNKNOWN" outside 100..500), "%s" (the
    // source) and "%m" (the message) replaced in that order, each at most
    // once, at its first occurrence. Reads the clock on every call. Always
    // returns true. Safe to call from several threads at once.
    bool formatMessage(nsCLog::eSeverity severity, std::string message, std::string& line);
    // The same line for the given time (seconds since the epoch), appended
    // to `out` (nothing else of `out` changes).
    void appendLine(nsCLog::eSeverity severity, const std::string& message, std::string& out,
                    long long seconds);
    // The line for the given time without its message: every line of that
    // severity and second is `head`, the message and `tail`. False when the
    // pattern shows no message (the line is then `head` alone).
    bool renderAroundMessage(nsCLog::eSeverity severity, long long seconds, std::string& head,
                             std::string& tail);

    // The source name; setSource() replaces it and returns true.
    std::string getSource();
    bool setSource(std::string& newSource);

    // Replaces the clock (nullptr restores the system clock).
    void setClock(ClockFn clockFn);
    // The current time by this appender's clock.
    long long now() const { return clock(); }

    // The layout (see formatMessage) and the source name it puts at "%s".
    std::string pattern;
    std::string source;

protected:
    // The clock now() reads; never null.
    ClockFn clock;
};
