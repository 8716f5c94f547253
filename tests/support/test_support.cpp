#include "support/test_support.h"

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

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

namespace {

// The string value of "KEY":"..." in one line of journalctl's JSON output,
// with the JSON escapes that journald uses undone.
bool jsonStringField(const std::string& json, const std::string& key, std::string& value) {
    std::string needle = "\"" + key + "\":\"";
    std::string::size_type at = json.find(needle);
    if (at == std::string::npos) return false;
    value.clear();
    for (at += needle.size(); at < json.size() && json[at] != '"'; ++at) {
        char c = json[at];
        if (c != '\\' || at + 1 >= json.size()) {
            value.push_back(c);
            continue;
        }
        char e = json[++at];
        switch (e) {
            case 'n': value.push_back('\n'); break;
            case 't': value.push_back('\t'); break;
            case 'r': value.push_back('\r'); break;
            case 'u': {
                unsigned code = static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16));
                value.push_back(static_cast<char>(code));
                at += 4;
                break;
            }
            default: value.push_back(e);
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> journalMessagesContaining(const std::string& marker) {
    std::string grep = "'" + marker + "'";
    std::string output = runCommand("journalctl -D /run/log/journal -o json --all --no-pager -g " +
                                    grep + " 2>/dev/null");
    std::vector<std::string> messages;
    std::string::size_type start = 0;
    while (start < output.size()) {
        std::string::size_type end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string message;
        if (jsonStringField(output.substr(start, end - start), "MESSAGE", message) &&
            message.find(marker) != std::string::npos)
            messages.push_back(message);
        start = end + 1;
    }
    return messages;
}

}  // namespace testsupport
