// Windows gives a test no way to ask logmgrd to stop (see finishService).
#include "service_daemon.h"

namespace toolstest {

void finishService(ServiceDaemon& service) { service.kill(); }

}  // namespace toolstest
