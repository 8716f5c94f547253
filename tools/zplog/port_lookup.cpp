/*
 * Picks where the port comes from and maps each failure onto zplog's exit status: a bad or missing
 * source is bad usage, while a port file that readPortFile rejects exits with 1.
 */
#include "port_lookup.h"

#include <fstream>

#include "logmgr/service_port.h"

namespace zplog {

namespace {

const int kBadUsage = 2;
const int kUnreachable = 1;

}  // namespace

int lookUpPort(const ClientOptions& options, const char* environmentValue, int& port,
               std::string& error) {
    bool published = environmentValue != nullptr && *environmentValue != '\0';
    // Once -p or a non-empty ZPLOGPORT exists, the port file is never consulted, even if that
    // value is invalid.
    if (!options.portText.empty() || published)
        return resolvePort(options.portText, environmentValue, port, error) ? 0 : kBadUsage;
    std::string path = options.portFile.empty() ? nsSocket::portFilePath() : options.portFile;
    if (!std::ifstream(path)) {
        error =
            "no port known: pass -p PORT or set ZPLOGPORT (logmgrd prints it and passes it "
            "to the command it runs), or name the port file of a running service with "
            "--port-file (there is none at " +
            path + ")";
        return kBadUsage;
    }
    return nsSocket::readPortFile(path, port, error) ? 0 : kUnreachable;
}

}  // namespace zplog
