// The port file: the running service's port number, for clients that did
// not inherit ZPLOGPORT (nsSocket::findServicePort, zplog, the Python
// client read it).
#pragma once

#include <string>

namespace logmgrd {

class PortFile {
public:
    PortFile() = default;
    // Withdraws a published number.
    ~PortFile() { withdraw(); }
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;

    // Writes the number and a line end to `path`, creating missing
    // directories: into a temporary file beside it, which is then renamed
    // over it, so that a reader sees a whole number or none. False with
    // `error` set.
    bool publish(const std::string& path, int port, std::string& error);

    // Removes the file if it still holds the number published here (another
    // service may have taken the path since). Call it before the service
    // stops listening.
    void withdraw();

    // The file's absolute path while a number is published; else empty.
    const std::string& path() const { return publishedPath; }

private:
    std::string publishedPath;
    std::string content;
};

}  // namespace logmgrd
