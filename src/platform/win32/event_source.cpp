// The event source's registry key under the Application log. The message
// file is the module holding this code (LogMGR.dll), found by the address
// of a function in it, so a host that loads the DLL from anywhere registers
// the file it actually loaded.
#include "platform/event_source.h"

#include <windows.h>

#include <vector>

namespace logmgr {
namespace platform {

namespace {

// The source name is appended straight after this prefix, so the trailing backslash separates it
// from the log's key.
const char kApplicationLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
// Categories 1 to 5: the severities, FATAL to DEBUG.
const DWORD kCategoryCount = 5;
// Error, warning and information events.
const DWORD kTypesSupported =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// Strips trailing line breaks and full stops so the text can sit inside a sentence; when
// FormatMessage finds no text, length is 0 and the result is "error " plus the decimal code.
std::string systemText(DWORD code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

std::string failure(const char* what, DWORD code) {
    // Access denied becomes advice to elevate rather than the system's text, since the key is
    // written under HKEY_LOCAL_MACHINE.
    if (code == ERROR_ACCESS_DENIED)
        return std::string(what) +
               " needs administrator rights: run it from an elevated prompt (access denied)";
    return std::string(what) + " failed: " + systemText(code);
}

bool thisModulePath(std::string& path, DWORD& code) {
    HMODULE module = nullptr;
    // Finds the module that contains registerEventSource by its address, leaving the reference
    // count unchanged so nothing needs freeing.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&registerEventSource), &module)) {
        code = GetLastError();
        return false;
    }
    // GetModuleFileName returns the buffer size when the path was cut, so only a shorter length
    // means the whole path fit; otherwise the buffer doubles from MAX_PATH and the call repeats.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<char> buffer(size);
        DWORD length = GetModuleFileNameA(module, buffer.data(), size);
        if (length == 0) {
            code = GetLastError();
            return false;
        }
        if (length < size) {
            path.assign(buffer.data(), length);
            return true;
        }
    }
}

// The size counts the terminating null, as registry strings need: a 10-character path is stored as
// 11 bytes.
LONG setText(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

LONG setNumber(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

}  // namespace

bool registerEventSource(const std::string& name, std::string& error) {
    error.clear();
    std::string messageFile;
    DWORD code = 0;
    if (!thisModulePath(messageFile, code)) {
        error = failure("finding the message file", code);
        return false;
    }
    HKEY key = nullptr;
    // Opens the key if it already exists, so registering again overwrites the four values.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kApplicationLogKey + name).c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The values are written in turn and the first failure skips the rest, keeping that code in
    // result; the key is closed either way, and values already written stay.
    if (result == ERROR_SUCCESS) {
        result = setText(key, "EventMessageFile", messageFile);
        if (result == ERROR_SUCCESS) result = setText(key, "CategoryMessageFile", messageFile);
        if (result == ERROR_SUCCESS) result = setNumber(key, "CategoryCount", kCategoryCount);
        if (result == ERROR_SUCCESS) result = setNumber(key, "TypesSupported", kTypesSupported);
        RegCloseKey(key);
    }
    if (result == ERROR_SUCCESS) return true;
    error = failure("registering the event source", static_cast<DWORD>(result));
    return false;
}

bool unregisterEventSource(const std::string& name, std::string& error) {
    error.clear();
    LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kApplicationLogKey + name).c_str());
    // A key that does not exist counts as removed, so unregistering twice succeeds.
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return true;
    error = failure("removing the event source", static_cast<DWORD>(result));
    return false;
}

}  // namespace platform
}  // namespace logmgr
