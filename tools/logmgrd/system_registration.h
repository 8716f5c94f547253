// What logmgrd registers with the system: the event source, whose texts the
// Event Viewer shows, and logmgrd itself as a Windows service. Each prints
// what it did (or why not) and returns logmgrd's exit status.
#pragma once

#include "options.h"

namespace logmgrd {

// The service's name in the service manager, and the name it shows.
extern const char kServiceName[];
extern const char kServiceDisplayName[];

// --register-event-source and --unregister-event-source.
int registerEventSource();
int unregisterEventSource();

// --install-service: the service runs "logmgrd --service" with the
// settings given (paths made absolute, since a service starts elsewhere);
// the event source is registered too, so that its entries read properly.
int installAsService(const DaemonOptions& options);

// --uninstall-service: stops the service (it writes every queued record)
// and removes it. The event source stays registered: the entries already
// in the log still need their texts.
int uninstallAsService();

}  // namespace logmgrd
