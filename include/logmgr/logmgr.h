// Umbrella header: the whole exported interface of logmgr. A host that
// starts the service and logs in-process needs only <logmgr/api.h>; a
// process that logs to a running service over TCP needs only
// <logmgr/socket.h>.
#pragma once

#include "logmgr/export.h"

// Host API: start and stop the service, log in-process, read the counters.
#include "logmgr/api.h"
#include "logmgr/statistics.h"

// Client: a connection to the service's TCP port and the wire frame.
#include "logmgr/abstract_socket.h"
#include "logmgr/service_port.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"

// Exported machinery: the service's own parts, for hosts that build or
// drive them directly.
#include "logmgr/client_socket.h"
#include "logmgr/console_log_appender.h"
#include "logmgr/event_log_appender.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_appender.h"
#include "logmgr/log_mgr.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/queue_bound.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/record_queue.h"
#include "logmgr/server_socket.h"
#include "logmgr/vocabulary.h"
