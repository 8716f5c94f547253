// The links a manager hands down to the components it runs: its diagnostic
// log and running flag (log/service_link.h) and its queue manager field
// (queue/queue_link.h). One pair per manager, shared by all its components.
#pragma once

#include "log/service_link.h"
#include "queue/queue_link.h"

class LogMgr;

namespace logmgr {
namespace manager {

struct ComponentLinks {
    log::ServiceLink service;
    queue::QueueLink queue;
};

// The manager's links, made at the first call. Every caller for one manager
// gets the same pair.
ComponentLinks linksOf(LogMgr& manager);

// The links of the manager currentLogMgr designates; empty ones when there is
// none.
ComponentLinks linksOfCurrent();

// Cuts the manager's links: every holder reads no manager from now on.
// Called by the manager's destructor, once no component of its own will log.
void retire(LogMgr* manager);

}  // namespace manager
}  // namespace logmgr
