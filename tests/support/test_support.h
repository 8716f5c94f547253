// Helpers shared by the test programs: temporary directories, file reading,
// and bounded waits on conditions.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory in the system's directory for temporary files, removed
// with its content on destruction. Its path uses '/' as the separator, which
// every supported system accepts.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    // The path of a file in it, joined as the library joins paths.
    std::string file(const std::string& name) const;

private:
    std::string dir;
};

// Whole file content, byte for byte; empty when the file cannot be read.
std::string readBytes(const std::string& path);
// Whole file content with this system's line end ("\r\n" on Windows) read
// as "\n", as a text-mode reader sees it.
std::string readFile(const std::string& path);
// Lines without their line ends.
std::vector<std::string> readLines(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// Whether files in the temporary directory keep a creation time the library
// sets.
// Wine keeps none (it reports the last write time instead); the library
// then keeps the time in memory.
bool creationTimesKept();

// The process environment, for this process and the children it starts.
void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);
int processId();
// Local time is UTC in this process from now on.
void useUtcTime();

// Polls the condition until it holds or the deadline passes; returns whether
// it held. Never a fixed sleep: it returns as soon as the condition is true.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The part of a log line after the layout's prefix "date time | source | sev | ".
std::string messageOf(const std::string& line);

// The message part of every line of a log file, in file order.
std::vector<std::string> messagesIn(const std::string& path);

// Number of lines of the file that contain the text.
int countLinesContaining(const std::string& path, const std::string& text);

}  // namespace testsupport
