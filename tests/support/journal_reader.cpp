/*
 * Reads journal entries by running journalctl in export format through popen, with the directory
 * and FIELD=VALUE filter single-quoted for the shell, and parses the output into one field map per
 * entry. waitForEntries repeats readEntries until enough entries match or testsupport::waitFor
 * gives up. journalRunning probes the daemon by connecting to its datagram socket.
 */
#include "support/journal_reader.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "support/test_support.h"

namespace journaltest {

const char kJournalSocket[] = "/run/systemd/journal/socket";
const char kJournalDirectory[] = "/run/log/journal";

namespace {

// journalctl's export format: "NAME=value\n" for text fields; "NAME\n", a
// 64-bit little-endian length, the bytes and "\n" for binary-safe ones; an
// empty line ends each entry.
std::vector<Entry> parseExport(const std::string& data) {
    std::vector<Entry> entries;
    Entry entry;
    size_t at = 0;
    while (at < data.size()) {
        size_t end = data.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = data.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            // Repeated blank lines would otherwise add empty entries.
            if (!entry.empty()) entries.push_back(entry);
            entry.clear();
            continue;
        }
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            entry[line.substr(0, equals)] = line.substr(equals + 1);
            continue;
        }
        // A line without '=' is taken as a binary field's name; output cut short ends parsing, and
        // the partial entry is still kept below.
        if (at + 8 > data.size()) break;
        std::uint64_t length = 0;
        // Little-endian: the byte at at+7 is the most significant, so bytes 05 00 00 00 00 00 00
        // 00 give 5.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(data[at + i]);
        at += 8;
        if (at + length > data.size()) break;
        entry[line] = data.substr(at, length);
        // The extra 1 skips the newline that follows the binary value.
        at += length + 1;
    }
    if (!entry.empty()) entries.push_back(entry);
    return entries;
}

// Single-quoted for the shell.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Each quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

bool journalRunning() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kJournalSocket, sizeof address.sun_path - 1);
    // Connecting a datagram socket succeeds only when something is bound to the socket path.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::vector<Entry> readEntries(const std::string& field, const std::string& value,
                               const std::string& directory) {
    std::string command = "journalctl -D " + quoted(directory) + " -o export --no-pager " +
                          quoted(field + "=" + value) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string data;
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) data.append(buffer, n);
    ::pclose(pipe);
    return parseExport(data);
}

std::vector<Entry> waitForEntries(const std::string& field, const std::string& value, size_t count,
                                  const std::string& directory) {
    std::vector<Entry> entries;
    // waitFor's result is ignored: on timeout the last read is returned, possibly with fewer than
    // `count` entries.
    testsupport::waitFor([&] {
        entries = readEntries(field, value, directory);
        return entries.size() >= count;
    });
    return entries;
}

std::string uniqueIdentifier(const std::string& tag) {
    // The counter keeps identifiers from one process distinct even if the random number repeats.
    static std::atomic<int> counter{0};
    std::random_device random;
    return "logmgr-" + tag + "-" + std::to_string(testsupport::processId()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random());
}

}  // namespace journaltest

namespace testsupport {

std::vector<std::string> journalMessagesContaining(const std::string& marker) {
    std::vector<std::string> messages;
    for (const journaltest::Entry& entry :
         journaltest::readEntries("SYSLOG_IDENTIFIER", "Zephra")) {
        auto message = entry.find("MESSAGE");
        if (message != entry.end() && message->second.find(marker) != std::string::npos)
            messages.push_back(message->second);
    }
    return messages;
}

}  // namespace testsupport
