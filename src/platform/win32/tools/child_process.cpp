#include "platform/tools/child_process.h"

#include <windows.h>

#include "command_line.h"
#include "error_text.h"

namespace logmgr {
namespace platform {
namespace tools {

namespace {

HANDLE processHandle(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

// The child writes where logmgrd writes: its standard handles, made
// inheritable (a redirected one, such as a pipe, need not be).
HANDLE inheritedStandardHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (process != -1) CloseHandle(processHandle(process));
}

// Without an application name, CreateProcess takes the program from the
// command line and searches for it as a shell does (PATH included). The
// child inherits the environment, ZPLOGPORT with it, and the console, so
// console events reach it as they reach logmgrd.
bool ChildProcess::start(const std::vector<std::string>& command, std::string& error) {
    std::string line = commandLine(command);
    std::vector<char> writableLine(line.begin(), line.end());
    writableLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritedStandardHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritedStandardHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritedStandardHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, writableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        DWORD code = GetLastError();
        programMissing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        error = "cannot run '" + command[0] + "': " + errorText(code);
        return false;
    }
    CloseHandle(info.hThread);
    process = reinterpret_cast<std::intptr_t>(info.hProcess);
    return true;
}

bool ChildProcess::reap(int& status) {
    if (process == -1) return false;
    HANDLE handle = processHandle(process);
    if (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 1;
    GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    process = -1;
    // Windows exit codes are 32 bits wide; returned from main, the same
    // value becomes logmgrd's own exit code.
    status = static_cast<int>(code);
    return true;
}

// Every stop request on Windows is a console event, which the system
// delivered to the child as well (it shares logmgrd's console).
void ChildProcess::forwardStop(const Request&) {}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
