/*
 * Creates uniquely named temporary directories that are removed on destruction, reads files with
 * the platform line end mapped to '\n', cuts log lines down to their message, and polls
 * conditions. readLines, messagesIn and countLinesContaining all go through readFile, so line ends
 * are mapped in one place. Failures are swallowed as empty reads or ignored removals, except when
 * no directory can be created.
 */
#include "support/test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace testsupport {

namespace fs = std::filesystem;

// A name no other test process picks: this process's id, a counter and a
// random part, in the system's directory for temporary files.
TempDir::TempDir() {
    // The counter is static and atomic, so two TempDirs in one process differ even if the random
    // part repeats.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // Up to 100 names are tried; create_directory returns false for a name that exists, and the
    // next attempt takes a new counter value.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            base / ("logmgr-test-" + std::to_string(logmgr::platform::currentProcessId()) + "-" +
                    std::to_string(counter++) + "-" + std::to_string(random() % 1000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            dir = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

std::string TempDir::file(const std::string& name) const {
    return logmgr::platform::joinPath(dir, name);
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, error);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string readFile(const std::string& path) {
    std::string content = readBytes(path);
    const std::string lineEnd = logmgr::platform::kLineEnd;
    if (lineEnd == "\n") return content;
    std::string text;
    text.reserve(content.size());
    for (std::size_t at = 0; at < content.size();) {
        // Only the whole line-end sequence is replaced: with "\r\n", the text "a\r\nb\rc" becomes
        // "a\nb\rc", and a lone '\r' stays.
        if (content.compare(at, lineEnd.size(), lineEnd) == 0) {
            text += '\n';
            at += lineEnd.size();
        } else {
            text += content[at++];
        }
    }
    return text;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool creationTimesKept() {
    // The probe runs only once per process, as the static's initializer, and its TempDir is
    // removed when the lambda returns.
    static const bool kept = [] {
        TempDir here;
        const std::string probe = here.file("creation-time-probe");
        writeFile(probe, "");
        return logmgr::platform::writeCreationTime(probe, 1000000000);
    }();
    return kept;
}

void setEnvironment(const std::string& name, const std::string& value) {
    logmgr::platform::setEnvironmentVariable(name, value);
}

void unsetEnvironment(const std::string& name) { logmgr::platform::unsetEnvironmentVariable(name); }

int processId() { return logmgr::platform::currentProcessId(); }

void useUtcTime() { logmgr::platform::setLocalTimeZone("UTC0"); }

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        // After the deadline the condition is checked once more, so one that became true during
        // the last sleep still counts.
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
    // This skips the second separator, the seven-character severity and the separator after it: in
    // "d t | src | WARNING | hi" the second " | " is at 9, so the message starts at 9+13=22.
    at += 3 + 7 + 3;
    // A line that ends before the message would start gives an empty string instead of an
    // out-of-range substr.
    return at <= line.size() ? line.substr(at) : std::string();
}

std::vector<std::string> messagesIn(const std::string& path) {
    std::vector<std::string> messages;
    for (const std::string& line : readLines(path)) messages.push_back(messageOf(line));
    return messages;
}

int countLinesContaining(const std::string& path, const std::string& text) {
    int count = 0;
    for (const std::string& line : readLines(path))
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}  // namespace testsupport
