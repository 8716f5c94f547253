/*
 * Finds the port of a running logging service. A non-empty ZPLOGPORT wins and must parse.
 * Otherwise the port file is read, named by a non-empty ZPLOGPORT_FILE or by the platform's
 * default, then parsed and passed to isPortOpen. Each failure fills `error` with a sentence for
 * the user and returns false, leaving `port` unchanged.
 */
#include "logmgr/service_port.h"

#include <cstdlib>
#include <fstream>

#include "logmgr/socket_primitives.h"
#include "platform/service_paths.h"

namespace nsSocket {

namespace {

// A port file holds a decimal number and a line end; anything longer is
// not one.
const std::size_t kMaxPortFileSize = 64;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number from 1 whose low 16 bits are not 0, with blanks around.
bool parsePortNumber(const std::string& text, int& port) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    // Nine digits at most, so the value, at most 999999999, fits an int.
    if (begin == end || end - begin > 9) return false;
    long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value < 1 || tcpPortOf(static_cast<int>(value)) == 0) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

std::string portFilePath() {
    const char* named = std::getenv("ZPLOGPORT_FILE");
    if (named != nullptr && *named != '\0') return named;
    return logmgr::platform::servicePortFile();
}

bool readPortFile(const std::string& path, int& port, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "service not running: there is no port file " + path +
                " (a running service writes its port there)";
        return false;
    }
    // One byte beyond the cap is read so that a longer file shows as 65 bytes and is rejected,
    // rather than parsed from its first 64.
    std::string text(kMaxPortFileSize + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    int number = 0;
    if (text.size() > kMaxPortFileSize || !parsePortNumber(text, number)) {
        error = "the port file " + path + " holds no port number";
        return false;
    }
    // A number that parses can still fail here; the error then names both the ZPLOGPORT value and
    // its TCP port.
    if (isPortOpen(number)) {
        error = "service not running: the port file " + path +
                " names ZPLOGPORT=" + std::to_string(number) + " (TCP port " +
                std::to_string(tcpPortOf(number)) +
                "), where nothing listens; it was left behind by a service that ended";
        return false;
    }
    port = number;
    return true;
}

bool findServicePort(int& port, std::string& error) {
    const char* published = std::getenv("ZPLOGPORT");
    if (published != nullptr && *published != '\0') {
        if (parsePortNumber(published, port)) return true;
        error = std::string("ZPLOGPORT='") + published + "' is not a port number";
        return false;
    }
    return readPortFile(portFilePath(), port, error);
}

}  // namespace nsSocket
