// Stopping logmgrd with signals, which only Linux has.
#include <gtest/gtest.h>

#include "service_daemon.h"

namespace toolstest {

void ServiceDaemon::signal(int number) { process->sendSignal(number); }

int ServiceDaemon::stop(int signal) {
    int status = -1;
    process->sendSignal(signal);
    process->waitExit(status);
    return status;
}

void finishService(ServiceDaemon& service) { EXPECT_EQ(service.stop(), 0) << service.banner(); }

}  // namespace toolstest
