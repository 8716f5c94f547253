// An example client process: logs a few messages to the service named by
// ZPLOGPORT, then says goodbye.
#include <logmgr/socket.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main() {
    const char* port = std::getenv("ZPLOGPORT");
    if (!port) {
        std::cerr << "example_client: ZPLOGPORT is not set\n";
        return 2;
    }
    nsSocket::Socket socket("127.0.0.1", std::atoi(port));
    if (!socket.isOpen()) {
        std::cerr << "example_client: cannot connect to port " << port << "\n";
        return 1;
    }
    socket.write("ZPLOG_INFO+ZPLOG_FILE+hello from a client process");
    socket.write("ZPLOG_ERROR+ZPLOG_SYSLOG+an error for the journal");
    socket.write("ZPLOG_DEBUG+ZPLOG_FILE+text with + signs + kept");
    socket.gracefulClose();
    return 0;
}
