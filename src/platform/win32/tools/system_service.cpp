// The service control manager's side of logmgrd. Under it, the process's
// main thread sits in StartServiceCtrlDispatcher while the manager runs the
// service's main function on a thread of its own and calls the control
// handler on the dispatcher's. The handler only records a stop request; the
// service's main function does the work, reporting each state change.
#include "platform/tools/system_service.h"

#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

#include "command_line.h"
#include "error_text.h"

namespace logmgr {
namespace platform {
namespace tools {

namespace {

// How long the manager should expect the start to take.
const DWORD kStartWaitHintMs = 10000;
// A stopping service that reports no progress this long is given up.
const DWORD kUninstallStopCapMs = 120000;
const DWORD kStatusPollMs = 100;

std::string failure(const std::string& what, DWORD code) {
    if (code == ERROR_ACCESS_DENIED)
        return what + " needs administrator rights: run it from an elevated prompt (access denied)";
    return what + " failed: " + errorText(code);
}

struct Handle {
    explicit Handle(SC_HANDLE handle) : handle(handle) {}
    ~Handle() {
        if (handle != nullptr) CloseServiceHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SC_HANDLE handle;
};

std::string thisProgram() {
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<char> buffer(size);
        DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length < size) return std::string(buffer.data(), length);
    }
}

// Waits until the service has stopped; false when it stops reporting
// progress (its checkpoint unchanged for longer than its wait hint) or the
// cap passes.
bool waitUntilStopped(SC_HANDLE service) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) return false;
    DWORD started = GetTickCount();
    DWORD progressAt = started;
    DWORD checkpoint = status.dwCheckPoint;
    while (status.dwCurrentState != SERVICE_STOPPED) {
        DWORD now = GetTickCount();
        if (status.dwCheckPoint != checkpoint) {
            checkpoint = status.dwCheckPoint;
            progressAt = now;
        }
        DWORD allowance = status.dwWaitHint > kStatusPollMs * 10 ? status.dwWaitHint : 10000;
        if (now - progressAt > allowance || now - started > kUninstallStopCapMs) return false;
        Sleep(kStatusPollMs);
        if (!QueryServiceStatus(service, &status)) return false;
    }
    return true;
}

// --- running under the manager -------------------------------------------

// The one service this process runs.
struct RunningService {
    std::string name;
    ServiceWork* work = nullptr;
    DWORD waitHintMs = 0;
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    HANDLE stopRequested = nullptr;
    std::mutex statusMutex;
    SERVICE_STATUS status{};
    std::string error;
};

RunningService running;

void reportStatus(DWORD state, DWORD waitHint, DWORD exitCode = NO_ERROR, DWORD specific = 0) {
    std::lock_guard<std::mutex> hold(running.statusMutex);
    SERVICE_STATUS& status = running.status;
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING
            ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN
            : 0;
    status.dwWin32ExitCode = exitCode;
    status.dwServiceSpecificExitCode = specific;
    status.dwWaitHint = waitHint;
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    SetServiceStatus(running.statusHandle, &status);
}

// Stop, shutdown and pre-shutdown all end the service the same way: each
// record queued is written before it reports stopped. (Pre-shutdown comes
// first on systems that send it, and waits for the service as long as its
// configured allowance; shutdown alone gives about 20 seconds.)
DWORD WINAPI onControl(DWORD control, DWORD /*eventType*/, void* /*eventData*/, void* /*context*/) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
        case SERVICE_CONTROL_PRESHUTDOWN: SetEvent(running.stopRequested); return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
        default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// Runs work.stop() while telling the manager, every half wait hint, that
// the stop goes on.
void stopReportingProgress() {
    HANDLE stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    reportStatus(SERVICE_STOP_PENDING, running.waitHintMs);
    std::thread progress([stopped] {
        while (WaitForSingleObject(stopped, running.waitHintMs / 2) == WAIT_TIMEOUT)
            reportStatus(SERVICE_STOP_PENDING, running.waitHintMs);
    });
    running.work->stop();
    SetEvent(stopped);
    progress.join();
    CloseHandle(stopped);
}

void WINAPI serviceMain(DWORD /*argc*/, char** /*argv*/) {
    running.statusHandle = RegisterServiceCtrlHandlerExA(running.name.c_str(), onControl, nullptr);
    if (running.statusHandle == nullptr) {
        running.error = failure("connecting to the service control manager", GetLastError());
        return;
    }
    reportStatus(SERVICE_START_PENDING, kStartWaitHintMs);
    if (!running.work->start(running.error)) {
        reportStatus(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, 1);
        return;
    }
    reportStatus(SERVICE_RUNNING, 0);
    WaitForSingleObject(running.stopRequested, INFINITE);
    stopReportingProgress();
    // The manager may end the process once it hears this: nothing after it.
    reportStatus(SERVICE_STOPPED, 0);
}

}  // namespace

bool eventSourcesAreRegistered() { return true; }

bool installService(const ServiceDefinition& service, std::string& error) {
    Handle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (manager.handle == nullptr) {
        error = failure("installing the service", GetLastError());
        return false;
    }
    std::vector<std::string> words = {thisProgram()};
    words.insert(words.end(), service.arguments.begin(), service.arguments.end());
    std::string command = commandLine(words);
    Handle created(CreateServiceA(manager.handle, service.name.c_str(), service.displayName.c_str(),
                                  SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                  SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr));
    if (created.handle == nullptr) {
        DWORD code = GetLastError();
        error = code == ERROR_SERVICE_EXISTS
                    ? "a service named " + service.name +
                          " is installed already (remove it first with --uninstall-service)"
                    : failure("installing the service", code);
        return false;
    }
    std::vector<char> description(service.description.begin(), service.description.end());
    description.push_back('\0');
    SERVICE_DESCRIPTIONA describe{description.data()};
    SERVICE_PRESHUTDOWN_INFO preshutdown{service.stopAllowanceMs};
    if (!ChangeServiceConfig2A(created.handle, SERVICE_CONFIG_DESCRIPTION, &describe) ||
        !ChangeServiceConfig2A(created.handle, SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown)) {
        error = failure("configuring the service", GetLastError());
        DeleteService(created.handle);
        return false;
    }
    return true;
}

bool uninstallService(const std::string& name, std::string& error) {
    Handle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.handle == nullptr) {
        error = failure("removing the service", GetLastError());
        return false;
    }
    Handle service(
        OpenServiceA(manager.handle, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (service.handle == nullptr) {
        DWORD code = GetLastError();
        error = code == ERROR_SERVICE_DOES_NOT_EXIST ? "no service named " + name + " is installed"
                                                     : failure("removing the service", code);
        return false;
    }
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service.handle, &status) && status.dwCurrentState != SERVICE_STOPPED) {
        if (!ControlService(service.handle, SERVICE_CONTROL_STOP, &status) &&
            GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
            error = failure("stopping the service", GetLastError());
            return false;
        }
        if (!waitUntilStopped(service.handle)) {
            error = "the service did not stop; it is left installed";
            return false;
        }
    }
    if (!DeleteService(service.handle)) {
        error = failure("removing the service", GetLastError());
        return false;
    }
    return true;
}

bool runAsService(const std::string& name, ServiceWork& work, unsigned int waitHintMs,
                  std::string& error) {
    running.name = name;
    running.work = &work;
    running.waitHintMs = waitHintMs;
    running.stopRequested = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::vector<char> serviceName(name.begin(), name.end());
    serviceName.push_back('\0');
    SERVICE_TABLE_ENTRYA table[] = {{serviceName.data(), serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherA(table)) {
        DWORD code = GetLastError();
        error = code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
                    ? "--service is for the service control manager: start the service with "
                      "'net start " +
                          name + "' (install it with --install-service)"
                    : failure("connecting to the service control manager", code);
        return false;
    }
    error = running.error;
    return error.empty();
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
