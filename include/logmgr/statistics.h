// Counters of the log service, in the manner of rsyslog's impstats: for each
// output how many records it wrote ("processed") and how many it could not
// ("failed"), plus the records, connections and frames the service turned
// away, and the in-process calls that met the queue's bound. Every record
// that does not reach an output its target and threshold name is counted
// somewhere here.
#pragma once

#include <string>

#include "logmgr/export.h"

struct LogMgrOutputStats {
    unsigned long long processed;  // records written
    unsigned long long failed;     // records the output could not take
};

struct LogMgrStats {
    // Records queued, from in-process calls and from clients' frames.
    unsigned long long submitted;
    // Records dropped before any output: an unknown target code, or a queue
    // that no longer takes records.
    unsigned long long discarded;
    LogMgrOutputStats file;
    LogMgrOutputStats eventLog;
    unsigned long long connectionsAccepted;
    // Connections closed without being served (no memory, no descriptor
    // options); their records never reach the service.
    unsigned long long connectionsRefused;
    // Frames turned away: an invalid length field, or a body without the
    // "level+target+" separators.
    unsigned long long framesRejected;
    // The most records that were ever waiting in the queue at once.
    unsigned long long maxQueueSize;
    // In-process calls that found the queue at its bound (maxQueueBytes),
    // the records of theirs that were dropped, and the milliseconds such
    // calls waited for room in all.
    unsigned long long queueFull;
    unsigned long long queueDropped;
    unsigned long long queueWaitMillis;
};

// The counters of the running service, or of the last one to run, counted
// from its LogMgrInit; all zero before the first. Callable from any thread.
LOGMGR_API LogMgrStats LogMgrGetStats();

// The counters as one line of "name=value" pairs, e.g.
// "submitted=10 discarded=0 file.processed=10 file.failed=0 ...".
LOGMGR_API std::string LogMgrFormatStats(const LogMgrStats& stats);
