// Umbrella header: the whole exported interface of logmgr.
#pragma once

#include "logmgr/abstract_socket.h"
#include "logmgr/api.h"
#include "logmgr/client_socket.h"
#include "logmgr/console_log_appender.h"
#include "logmgr/event_log_appender.h"
#include "logmgr/export.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_appender.h"
#include "logmgr/log_mgr.h"
#include "logmgr/log_mgr_log.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/server_socket.h"
#include "logmgr/socket.h"
#include "logmgr/socket_primitives.h"
#include "logmgr/vocabulary.h"
