// The exported registration of the service's event source.
#include "logmgr/api.h"
#include "platform/event_source.h"

namespace {

// The source every event of a running service is reported under (the
// queue manager's event-log appender).
const char kEventSourceName[] = "Zephra";

}  // namespace

bool LogMgrRegisterEventSource(std::string& error) {
    return logmgr::platform::registerEventSource(kEventSourceName, error);
}

bool LogMgrUnregisterEventSource(std::string& error) {
    return logmgr::platform::unregisterEventSource(kEventSourceName, error);
}
