/*
 * Publishes the service's port number in a file and removes it again. publish first withdraws any
 * earlier file, then writes into a temporary file named with the process ID and renames it over
 * the target. withdraw deletes the file only while its text still equals what was written here.
 * publishedPath and content are the state that links the two calls.
 */
#include "port_file.h"

#include <fstream>
#include <sstream>

#include "file_checks.h"
#include "platform/environment.h"

namespace logmgrd {

namespace {

bool writeWhole(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    file.close();
    // The state is checked after close so that a failed final flush counts as well as a failed
    // open or write.
    return !file.fail();
}

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool PortFile::publish(const std::string& target, int port, std::string& error) {
    withdraw();
    std::string absolute = absolutePath(target);
    if (!makeDirectories(parentOf(absolute), error)) {
        error = "port file " + absolute + ": " + error;
        return false;
    }
    const std::string text = std::to_string(port) + "\n";
    const std::string temporary =
        absolute + ".tmp-" + std::to_string(logmgr::platform::currentProcessId());
    if (!writeWhole(temporary, text)) {
        logmgr::platform::removeFile(temporary);
        error = "cannot write the port file " + absolute;
        return false;
    }
    if (!logmgr::platform::renameFile(temporary, absolute)) {
        logmgr::platform::removeFile(temporary);
        error = "cannot put the port file in place at " + absolute;
        return false;
    }
    publishedPath = absolute;
    content = text;
    return true;
}

void PortFile::withdraw() {
    if (publishedPath.empty()) return;
    // Comparing the whole text leaves alone a file that another service has rewritten with its own
    // port. The path is forgotten either way, so a second withdraw does nothing.
    if (readWhole(publishedPath) == content) logmgr::platform::removeFile(publishedPath);
    publishedPath.clear();
}

}  // namespace logmgrd
