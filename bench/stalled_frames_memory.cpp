// The service's peak memory while clients stall inside large frames.
//
//   stalled_frames_memory [CLIENTS]      (1024 by default)
//
// Starts the service in this process, then connects CLIENTS clients, each of
// which sends a frame of 999,999 bytes but its last ten, and stops there.
// Once nothing more goes through for two seconds, prints the process's peak
// resident memory (VmHWM) and what it was before the clients came.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "logmgr/socket_primitives.h"
#include "platform/socket_api.h"

namespace {

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

struct Client {
    int fd;
    std::size_t sent;
};

}  // namespace

int main(int argc, char** argv) {
    const int clients = argc > 1 ? std::atoi(argv[1]) : 1024;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    char dir[] = "/tmp/logmgr-stalled-XXXXXX";
    if (!mkdtemp(dir) || !LogMgrInit({{"logDir", dir}, {"listenAddress", "127.0.0.1"}}, dir)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const unsigned short port = nsSocket::tcpPortOf(std::atoi(std::getenv("ZPLOGPORT")));
    const long before = statusKiB("VmHWM");

    const std::string body = "INFO+ZPLOG_FILE+" + std::string(999999 - 16, 'x');
    const std::string stalled = "999999" + body.substr(0, body.size() - 10);
    std::uint32_t loopback = 0;
    logmgr::platform::resolveIPv4("127.0.0.1", loopback);
    std::vector<Client> open;
    for (int i = 0; i < clients; ++i) {
        int fd = logmgr::platform::createTcpSocket();
        if (fd < 0 || !logmgr::platform::connectTo(fd, loopback, port)) {
            std::fprintf(stderr, "client %d could not connect\n", i);
            return 1;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        open.push_back(Client{fd, 0});
    }
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastProgress < std::chrono::seconds(2)) {
        bool progress = false;
        for (Client& c : open) {
            if (c.sent == stalled.size()) continue;
            ssize_t n =
                ::send(c.fd, stalled.data() + c.sent, stalled.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<std::size_t>(n);
                progress = true;
            }
        }
        if (progress) lastProgress = std::chrono::steady_clock::now();
        ::poll(nullptr, 0, 10);
    }
    std::size_t complete = 0;
    for (const Client& c : open) complete += c.sent == stalled.size();
    std::printf("%d clients, %zu of them sent all but the last 10 bytes of their frame\n", clients,
                complete);
    std::printf("peak resident memory: %.1f MiB (%.1f MiB before the clients)\n",
                statusKiB("VmHWM") / 1024.0, before / 1024.0);
    for (const Client& c : open) ::close(c.fd);
    LogMgrFini();
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
