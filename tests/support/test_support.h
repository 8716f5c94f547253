// Helpers shared by the test programs: temporary directories, file reading,
// and bounded waits on conditions.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under /tmp, removed with its content on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// Whole file content; empty when the file cannot be read.
std::string readFile(const std::string& path);
// Lines without their newline characters.
std::vector<std::string> readLines(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// Polls the condition until it holds or the deadline passes; returns whether
// it held. Never a fixed sleep: it returns as soon as the condition is true.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The part of a log line after the layout's prefix "date time | source | sev | ".
std::string messageOf(const std::string& line);

// Number of lines of the file that contain the text.
int countLinesContaining(const std::string& path, const std::string& text);

}  // namespace testsupport

namespace testsupport {

// MESSAGE fields of the service's journal entries (identifier "Zephra")
// that contain the marker, oldest first.
std::vector<std::string> journalMessagesContaining(const std::string& marker);

}  // namespace testsupport
