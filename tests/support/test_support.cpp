#include "support/test_support.h"

#include "support/journal_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

TempDir::TempDir() {
    char templ[] = "/tmp/logmgr-test-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
    dir = templ;
}

TempDir::~TempDir() {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string messageOf(const std::string& line) {
    // Date, time, source and severity are each followed by " | ", and the
    // severity name is always seven characters.
    std::string::size_type at = line.find(" | ");
    if (at == std::string::npos) return line;
    at = line.find(" | ", at + 3);
    if (at == std::string::npos) return line;
    at += 3 + 7 + 3;
    return at <= line.size() ? line.substr(at) : std::string();
}

int countLinesContaining(const std::string& path, const std::string& text) {
    int count = 0;
    for (const std::string& line : readLines(path))
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace testsupport

namespace testsupport {

std::vector<std::string> journalMessagesContaining(const std::string& marker) {
    std::vector<std::string> messages;
    for (const journaltest::Entry& entry : journaltest::readEntries("SYSLOG_IDENTIFIER", "Zephra")) {
        auto message = entry.find("MESSAGE");
        if (message != entry.end() && message->second.find(marker) != std::string::npos)
            messages.push_back(message->second);
    }
    return messages;
}

}  // namespace testsupport
