// Windows side of ToolProcess: CreateProcessA with a quoted command line
// and the standard handles opened on files, a bounded wait on the process
// handle, TerminateProcess to end it.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tool_process.h"

namespace toolstest {

namespace {

// What TerminateProcess leaves as the exit code, as a shell reports a
// process that was killed.
constexpr UINT kKilledStatus = 137;

HANDLE handleOf(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

// The word quoted so that the C runtime's command-line parser gives it back
// unchanged: backslashes are doubled only before a quote or the closing quote.
std::string quoted(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        text.push_back(c);
        backslashes = 0;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

// The words quoted and joined, as the writable string CreateProcessA takes.
std::vector<char> commandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : argv) line += (line.empty() ? "" : " ") + quoted(word);
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    return text;
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// This process's environment with the changes, as the block CreateProcessA
// takes: "NAME=value\0" entries and one more '\0'. Names are compared without
// regard to case, as Windows does ("Path" and "PATH" are one variable).
std::vector<char> environmentBlock(const Environment& changes) {
    std::vector<char> block;
    auto add = [&block](const std::string& entry) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back('\0');
    };
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; entry && *entry; entry += std::strlen(entry) + 1) {
        std::string variable(entry);
        // Entries such as "=C:=C:\dir" start with '='; their name includes it.
        std::string name = variable.substr(0, variable.find('=', 1));
        bool dropped = std::any_of(changes.set.begin(), changes.set.end(),
                                   [&](const auto& set) { return sameName(set.first, name); }) ||
                       std::any_of(changes.unset.begin(), changes.unset.end(),
                                   [&](const std::string& unset) { return sameName(unset, name); });
        if (!dropped) add(variable);
    }
    if (strings) FreeEnvironmentStringsA(strings);
    for (const auto& entry : changes.set) add(entry.first + "=" + entry.second);
    block.push_back('\0');
    return block;
}

// A handle the child inherits, shared in every way so that the test reads
// the output while the child writes and can remove it afterwards.
HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The tools are built beside the test program (every program goes to the
// build's bin directory, next to LogMGR.dll).
std::string toolsDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/"));
}

std::string logmgrdPath() { return toolsDirectory() + "\\logmgrd.exe"; }
std::string zplogPath() { return toolsDirectory() + "\\zplog.exe"; }

Environment withToolsOnPath() {
    Environment environment;
    const char* path = std::getenv("PATH");
    environment.set["PATH"] = toolsDirectory() + (path ? ";" + std::string(path) : std::string());
    return environment;
}

std::vector<std::string> commandThatSucceeds() { return {"cmd", "/d", "/c", "exit", "0"}; }

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                         const Environment& environment, const std::string& stdinFile) {
    setOutputPaths(outputDir);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput =
        inheritableFile(stdinFile.empty() ? "NUL" : stdinFile, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    std::vector<char> line = commandLine(argv);
    std::vector<char> block = environmentBlock(environment);
    PROCESS_INFORMATION info = {};
    bool opened = startup.hStdInput != INVALID_HANDLE_VALUE &&
                  startup.hStdOutput != INVALID_HANDLE_VALUE &&
                  startup.hStdError != INVALID_HANDLE_VALUE;
    // The child shares this process's console, if any. A console of its own
    // (CREATE_NO_WINDOW) comes with a host process that holds the inherited
    // handles for a while after the child ends, so the output files could
    // not be removed yet.
    if (opened && CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, block.data(),
                                 nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process = reinterpret_cast<std::intptr_t>(info.hProcess);
    }
    for (HANDLE file : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

ToolProcess::~ToolProcess() {
    kill();
    if (process != kNone) CloseHandle(handleOf(process));
}

void ToolProcess::kill() {
    if (process == kNone || ended) return;
    TerminateProcess(handleOf(process), kKilledStatus);
    int status;
    waitExit(status);
}

bool ToolProcess::waitExit(int& status, std::chrono::milliseconds deadline) {
    if (process == kNone) return false;
    if (!ended) {
        if (WaitForSingleObject(handleOf(process), static_cast<DWORD>(deadline.count())) !=
            WAIT_OBJECT_0)
            return false;
        DWORD code = 1;
        GetExitCodeProcess(handleOf(process), &code);
        ended = true;
        exitStatus = static_cast<int>(code);
    }
    status = exitStatus;
    return true;
}

}  // namespace toolstest
