// The exported entry points: start and stop the service, log in-process.
// A host program needs only this header.
//
// What every call here promises:
//  - callable from any thread, also while LogMgrFini runs: a logging call
//    that comes too late for the stopping service is dropped;
//  - never waits for file or event-log I/O while the queue holds less than
//    maxQueueBytes (default 256 MiB) of unwritten records, counted as their
//    texts plus each record's own size: a logging call formats, queues and
//    returns; the service's queue thread does the writing;
//  - at that bound, queueFullPolicy decides: "wait" (the default) holds the
//    call until the queue thread has written enough to make room, at most
//    queueFullWaitMs (default 1000 ms), then drops the record, so a stuck
//    disk cannot hang the host; "drop" drops the record at once. Every call
//    that met the bound, every record dropped and the time waited are
//    counted (LogMgrGetStats: queueFull, queueDropped, queueWaitMillis), and
//    the event log is told once when the bound is first hit and once when
//    the queue has drained to half of it, with the records dropped and the
//    time callers waited in between. A call made on the service's queue
//    thread itself (a crash handler running there) never waits: its record
//    is queued beyond the bound;
//  - maxQueueBytes "0" removes the bound: calls are then never held back nor
//    dropped, and the queue grows without limit while the outputs are slower
//    than the callers;
//  - LogMgrInit and LogMgrFini must not run at the same time (call them
//    from one thread, or serialise them yourself);
//  - what is queued survives the host's end: returning from main, exit(),
//    the end of the host's last thread and, unless "crashHandler" is
//    "false", a crash or a termination signal the host does not handle
//    write every queued record first (see LogMgrInit). Only SIGKILL and a
//    power loss take queued records with them; LogMgrFlush() makes sure
//    before such an end.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "logmgr/export.h"
#include "logmgr/statistics.h"

// Level codes for logMessage and logDebugMessage.
enum {
    ZPLOG_LEVEL_DEBUG = 1000,
    ZPLOG_LEVEL_INFO = 2000,
    ZPLOG_LEVEL_WARN = 3000,
    ZPLOG_LEVEL_ERROR = 4000,
    ZPLOG_LEVEL_FATAL = 5000,
};
// Target codes.
enum {
    ZPLOG_TARGET_SYSLOG = 1,
    ZPLOG_TARGET_FILE = 2,
    ZPLOG_TARGET_BOTH = 3,
};

// Registers the event source "Zephra" with the system's event log, so that
// its viewer shows each entry's text and category name. Windows: writes the
// source's key under the Application log, naming as message file the
// LogMGR.dll that holds this call; needs administrator rights, which an
// installer has (logmgrd --register-event-source calls it). Linux: the
// journal needs no registration, so this does nothing and returns true.
// False with `error` set when it fails.
LOGMGR_API bool LogMgrRegisterEventSource(std::string& error);
// Removes that registration; true also when there was none.
LOGMGR_API bool LogMgrUnregisterEventSource(std::string& error);

// Starts the log service. Keys (a missing or empty value takes the default):
//   "syslogThreshold"   lowest severity for the event log        "INFO"
//   "logfileThreshold"  lowest severity for the log file         "DEBUG"
//   "logDir"            directory of the log files               baseDir + "/log"
//   "logFile"           live log file name                       "Zephra.log"
//   "maxBackupIndex"    numbered backups kept (atoi)             7
//   "source"            source name written into every line      "Zephra"
//   "enableLogMgrDebug" "true"/"TRUE"/"True" turn on the diagnostic log
//   "crashHandler"      "false"/"FALSE"/"False" install no handler     "true"
//   "maxQueueBytes"     bound on unwritten records, in bytes     "256M"
//                       (digits with an optional K, M or G; "0": no bound)
//   "queueFullPolicy"   at the bound: "wait" or "drop"           "wait"
//   "queueFullWaitMs"   longest wait of one call at the bound    "1000"
// A value of the last three that cannot be read takes its default, with a
// warning in the diagnostic log.
// The log directory is created if missing (one level). Returns true when the
// service runs. While a service started here is running, a further call
// starts nothing and returns false.
//
// The ends of the process are watched from here until LogMgrFini:
//  - main returning, exit(), or the end of every host thread: the queued
//    records are written and the service stops, as LogMgrFini would; an
//    output that hangs delays the process's end by 3 seconds at most;
//  - a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT; on Windows an
//    unhandled exception or abort()): the records queued before it are
//    written, then a FATAL record naming the cause (signal or exception
//    code, faulting address, thread id) and one FATAL line per stack frame
//    to the file; then the crash goes on to the handler installed before, or
//    to the default action, exactly as without the library (exit status,
//    core dump, a host's own crash reporter). When the queue thread cannot
//    write within 2 seconds, the FATAL record goes straight to the open
//    file;
//  - SIGTERM, SIGINT and SIGHUP, only where their action is still the
//    default and the calling thread does not block them: the records are
//    written, a FATAL record names the signal and its sender, and the
//    signal ends the process as it would have. A host with its own handling
//    keeps it untouched.
// The handlers are removed at LogMgrFini (each only where it is still in
// place). The calling thread gets an alternate signal stack if it has none,
// so that its stack overflow is reported too.
LOGMGR_API bool LogMgrInit(std::map<std::string, std::string> config, std::string baseDir);

// Stops the service, writing every queued record first. Harmless when no
// service runs. Logging calls made afterwards are dropped until the next
// LogMgrInit.
LOGMGR_API void LogMgrFini();

// Returns true once every record queued before the call has been handed to
// the operating system (written to the file, given to the event log), false
// when `timeoutMillis` milliseconds pass first or no service runs. For a
// host that must be sure before _exit(), execve() or a planned kill. Any
// thread may call it; it never waits longer than asked.
LOGMGR_API bool LogMgrFlush(unsigned int timeoutMillis);

// printf-style logging from the host process. The text is cut to 1023
// characters; line feeds become blanks (for the DEBUG code 1000 only the
// last one). Dropped silently when no service runs. A FATAL record is taken
// by the queue thread at once, without the short wait that gathers
// records, so it reaches the file within microseconds of the call.
LOGMGR_API void logMessage(unsigned int level, unsigned int target, const char* format, ...)
    LOGMGR_PRINTF(3, 4);
// As logMessage, the text composed as "<file> | <line> | <message>" (cut to
// 1023 characters), line feeds kept.
LOGMGR_API void logDebugMessage(const char* file, unsigned int line, unsigned int level,
                                unsigned int target, const char* format, ...) LOGMGR_PRINTF(5, 6);

// Queues one record of a text composed already (no printf formatting), as
// logMessage queues its formatted text but without its 1023-character cut:
// the text ends at `length` bytes or its first zero byte; line feeds become
// blanks (for the DEBUG code 1000 only the last one). Returns false, queuing
// nothing, when no service runs in this process, so that a caller can send
// the text elsewhere (logmgr/spdlog_sink.h sends it over TCP).
LOGMGR_API bool logText(unsigned int level, unsigned int target, const char* text,
                        std::size_t length);

// Binds the logging calls to the running service now (optional).
LOGMGR_API void openLogAPI();
// Does nothing; kept for hosts that call it.
LOGMGR_API void shutdownLogAPI();
// The log-file threshold as text ("DEBUG" .. "FATAL") of the bound service,
// or of the running one when the calls are not bound yet (this call does not
// bind); "UNKNOWN" when no service runs.
LOGMGR_API std::string getCurrentThresholdLevel();
