// The Windows side of the suite's child-process helper: cmd compares the
// variable it inherited with the value.
#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace platformtest {

bool childSeesVariable(const std::string& name, const std::string& value) {
    std::string command =
        "cmd.exe /d /c if \"%" + name + "%\"==\"" + value + "\" (exit 0) else (exit 1)";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return false;
    DWORD status = 1;
    bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended && status == 0;
}

}  // namespace platformtest
