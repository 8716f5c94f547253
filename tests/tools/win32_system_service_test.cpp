// logmgrd and what Windows keeps for it: the event source registration the
// Event Viewer reads its texts through, and logmgrd as a service of the
// service control manager (wine has one: these cases talk to it as the
// Services console and sc.exe do).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "logmgr/event_log_appender.h"
#include "logmgr/service_port.h"
#include "logmgr/socket.h"
#include "service_daemon.h"
#include "support/test_support.h"
#include "tool_process.h"
#include "zplog_to_service.h"

// After the library's headers: it defines SEVERITY_ERROR as a macro.
#include <windows.h>

using namespace toolstest;
using testsupport::TempDir;
using testsupport::waitFor;

namespace {

const char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Zephra";
const char kServiceName[] = "logmgrd";

bool sameText(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
           CSTR_EQUAL;
}

bool eventSourceRegistered() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A value of the event source's key, with its registry type.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::string text;
    DWORD number = 0;
};

RegistryValue eventSourceValue(const char* name) {
    RegistryValue value;
    char buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kEventSourceKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                     &value.type, buffer, &size) != ERROR_SUCCESS)
        return value;
    if (value.type == REG_DWORD)
        std::memcpy(&value.number, buffer, sizeof value.number);
    else
        value.text.assign(buffer);
    return value;
}

// The message file's text for the id with the insertion strings filled in,
// as the Event Viewer shows an entry's description or category.
std::string formatted(HMODULE module, DWORD id, const std::vector<std::string>& inserts) {
    std::vector<DWORD_PTR> arguments;
    for (const std::string& insert : inserts)
        arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    char buffer[2048];
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id,
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer, sizeof buffer,
                       arguments.empty() ? nullptr : reinterpret_cast<va_list*>(arguments.data()));
    return length == 0 ? "<no text: error " + std::to_string(GetLastError()) + ">"
                       : std::string(buffer, length);
}

ToolResult runLogmgrdAlone(const std::vector<std::string>& args, const std::string& outputDir) {
    std::vector<std::string> argv = {logmgrdPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, outputDir);
}

// The service control manager's view of the logmgrd service.
class ServiceControl {
public:
    ServiceControl() : manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {}
    ~ServiceControl() {
        closeService();
        if (manager) CloseServiceHandle(manager);
    }

    // Asked anew: a handle held since before a removal stays valid.
    bool installed() {
        closeService();
        return open();
    }

    // Removes a service left behind by an earlier run, stopped first.
    void removeLeftover(const std::string& outputDir) {
        if (open()) runLogmgrdAlone({"--uninstall-service"}, outputDir);
        closeService();
    }

    bool start() { return open() && StartServiceA(service, 0, nullptr); }
    bool stop() {
        SERVICE_STATUS status;
        return open() && ControlService(service, SERVICE_CONTROL_STOP, &status);
    }

    SERVICE_STATUS status() {
        SERVICE_STATUS status{};
        if (!open() || !QueryServiceStatus(service, &status)) status.dwCurrentState = 0;
        return status;
    }

    // Waits (bounded) until the service is in the state.
    bool reaches(DWORD state) {
        return waitFor([&] { return status().dwCurrentState == state; }, std::chrono::seconds(60));
    }

    QUERY_SERVICE_CONFIGA* config() {
        DWORD needed = 0;
        configBuffer.assign(8192, 0);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(configBuffer.data());
        if (!open() ||
            !QueryServiceConfigA(service, config, static_cast<DWORD>(configBuffer.size()), &needed))
            return nullptr;
        return config;
    }

    DWORD preshutdownTimeout() {
        SERVICE_PRESHUTDOWN_INFO info{};
        DWORD needed = 0;
        if (!open() || !QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO,
                                             reinterpret_cast<BYTE*>(&info), sizeof info, &needed))
            return 0;
        return info.dwPreshutdownTimeout;
    }

private:
    bool open() {
        if (!service && manager) service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
        return service != nullptr;
    }
    void closeService() {
        if (service) CloseServiceHandle(service);
        service = nullptr;
    }

    SC_HANDLE manager;
    SC_HANDLE service = nullptr;
    std::vector<char> configBuffer;
};

// A service installed by a case is removed again, also when it fails.
class WindowsService : public ::testing::Test {
protected:
    void SetUp() override {
        control.removeLeftover(dir.path());
        ASSERT_FALSE(control.installed()) << "a service named logmgrd cannot be removed";
    }
    void TearDown() override { control.removeLeftover(dir.path()); }

    ToolResult install(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"--install-service"};
        args.insert(args.end(), settings.begin(), settings.end());
        return runLogmgrdAlone(args, dir.path());
    }

    TempDir dir;
    ServiceControl control;
};

std::vector<std::string> numberedLines(const std::string& word, int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(word + " " + std::to_string(i));
    return lines;
}

}  // namespace

// logmgrd registers LogMGR.dll, the DLL beside it, as the source's message
// file; read from there, event id 4096 shows the record's line itself, the
// categories are the severities, and the service's own events read as
// sentences. Unregistering removes the key.
TEST(EventSourceRegistration, ViewerFindsTheTextsInTheDll) {
    TempDir dir;
    ToolResult registered = runLogmgrdAlone({"--register-event-source"}, dir.path());
    ASSERT_EQ(registered.status, 0) << registered.err;

    const std::string dll = toolsDirectory() + "\\LogMGR.dll";
    for (const char* name : {"EventMessageFile", "CategoryMessageFile"}) {
        RegistryValue value = eventSourceValue(name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_EXPAND_SZ)) << name;
        EXPECT_TRUE(sameText(value.text, dll)) << name << ": " << value.text;
    }
    RegistryValue categories = eventSourceValue("CategoryCount");
    RegistryValue types = eventSourceValue("TypesSupported");
    EXPECT_EQ(categories.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(categories.number, 5u);
    EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(types.number, 7u);

    HMODULE messages = LoadLibraryExA(eventSourceValue("EventMessageFile").text.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(messages, nullptr) << GetLastError();
    struct Case {
        DWORD id;
        std::vector<std::string> inserts;
        std::string text;
    };
    const std::string line =
        "Dec 12 2026 15:18:16 | TourHost | ERROR   | to the file and the journal";
    const std::vector<Case> cases = {
        {CEventLogAppender::EVENT_ID, {line}, line},
        {1, {}, "FATAL"},
        {2, {}, "ERROR"},
        {3, {}, "WARN"},
        {4, {}, "INFO"},
        {5, {}, "DEBUG"},
        {CEventLogAppender::EVENT_ID_FILE_FAILING,
         {"D:\\logs\\Zephra.log"},
         "Log file D:\\logs\\Zephra.log cannot be written; records are being lost."},
        {CEventLogAppender::EVENT_ID_FILE_RECOVERED,
         {"D:\\logs\\Zephra.log", "1993"},
         "Log file D:\\logs\\Zephra.log is written again; records lost meanwhile: 1993."},
        {CEventLogAppender::EVENT_ID_SERVICE_STARTED,
         {"99900", "34364", "127.0.0.1 (this machine only)",
          "C:\\ProgramData\\logmgr\\log\\Zephra.log", "C:\\ProgramData\\logmgr\\port"},
         "The logmgr log service started: ZPLOGPORT=99900 (TCP port 34364), listening on "
         "127.0.0.1 (this machine only), log file C:\\ProgramData\\logmgr\\log\\Zephra.log, port "
         "file C:\\ProgramData\\logmgr\\port."},
        {CEventLogAppender::EVENT_ID_SERVICE_STOPPED,
         {"submitted=3 discarded=0"},
         "The logmgr log service stopped after writing every queued record. Statistics: "
         "submitted=3 discarded=0"},
        {CEventLogAppender::EVENT_ID_SERVICE_FAILED,
         {"no free port"},
         "The logmgr log service did not start: no free port"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatted(messages, c.id, c.inserts), c.text) << c.id;
    FreeLibrary(messages);

    ToolResult unregistered = runLogmgrdAlone({"--unregister-event-source"}, dir.path());
    EXPECT_EQ(unregistered.status, 0) << unregistered.err;
    EXPECT_FALSE(eventSourceRegistered());
}

// Installed, the service starts with the system and runs "logmgrd --service"
// with the settings. Started, it reports running, takes stop, shutdown and
// pre-shutdown, and publishes its port in the port file, where zplog and
// the C++ helper find it; stopped, it has written every record, reports
// stopped without error and takes the file away. Uninstalling a running
// service stops it the same way first.
TEST_F(WindowsService, InstallStartLogStopAndUninstall) {
    const std::string portFile = dir.file("port");
    ToolResult installed =
        install({"--base-dir", dir.path(), "--port-file", portFile, "enableLogMgrDebug=true"});
    ASSERT_EQ(installed.status, 0) << installed.err;
    EXPECT_TRUE(eventSourceRegistered());
    QUERY_SERVICE_CONFIGA* config = control.config();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_STREQ(config->lpDisplayName, "logmgr log service");
    const std::string command = config->lpBinaryPathName;
    EXPECT_NE(command.find("logmgrd.exe --service --base-dir " + dir.path() + " --port-file " +
                           portFile + " enableLogMgrDebug=true"),
              std::string::npos)
        << command;
    EXPECT_EQ(control.preshutdownTimeout(), 60000u);
    ToolResult again = install({});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("installed already"), std::string::npos) << again.err;

    ASSERT_TRUE(control.start()) << GetLastError();
    ASSERT_TRUE(control.reaches(SERVICE_RUNNING));
    const DWORD controls =
        SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN;
    EXPECT_EQ(control.status().dwControlsAccepted & controls, controls);
    ASSERT_TRUE(testsupport::fileExists(portFile));

    testsupport::setEnvironment("ZPLOGPORT_FILE", portFile);
    testsupport::unsetEnvironment("ZPLOGPORT");
    int port = 0;
    std::string error;
    EXPECT_TRUE(nsSocket::findServicePort(port, error)) << error;
    testsupport::unsetEnvironment("ZPLOGPORT_FILE");
    {
        nsSocket::Socket socket("127.0.0.1", port);
        EXPECT_TRUE(socket.write("INFO+ZPLOG_FILE+from the C++ helper's port"));
    }
    std::string lines;
    for (const std::string& line : numberedLines("record", 1000)) lines += line + "\n";
    testsupport::writeFile(dir.file("input"), lines);
    Environment environment = withoutPort();
    environment.set["ZPLOGPORT_FILE"] = portFile;
    ToolResult sent = runTool({zplogPath()}, dir.path(), environment, dir.file("input"));
    EXPECT_EQ(sent.status, 0) << sent.err;

    ASSERT_TRUE(control.stop()) << GetLastError();
    ASSERT_TRUE(control.reaches(SERVICE_STOPPED));
    EXPECT_EQ(control.status().dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
    std::vector<std::string> expected = {"from the C++ helper's port"};
    for (const std::string& line : numberedLines("record", 1000)) expected.push_back(line);
    EXPECT_EQ(messagesOf(logPath(dir.path(), "Zephra.log")), expected);
    EXPECT_TRUE(finalisedCleanly(dir.path()));
    EXPECT_FALSE(testsupport::fileExists(portFile));

    ASSERT_TRUE(control.start()) << GetLastError();
    ASSERT_TRUE(control.reaches(SERVICE_RUNNING));
    ToolResult last = runTool({zplogPath(), "before the uninstall"}, dir.path(), environment);
    EXPECT_EQ(last.status, 0) << last.err;
    ToolResult removed = runLogmgrdAlone({"--uninstall-service"}, dir.path());
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(control.installed());
    EXPECT_EQ(messagesOf(logPath(dir.path(), "Zephra.log")).back(), "before the uninstall");
    EXPECT_FALSE(testsupport::fileExists(portFile));
}

// A service that cannot start (its base directory is a file) reports
// stopped with a service-specific error code, which the manager shows.
TEST_F(WindowsService, FailedStartIsReportedToTheManager) {
    testsupport::writeFile(dir.file("not-a-directory"), "x");
    ToolResult installed = install({"--base-dir", dir.file("not-a-directory")});
    ASSERT_EQ(installed.status, 0) << installed.err;
    ASSERT_TRUE(control.start()) << GetLastError();
    ASSERT_TRUE(control.reaches(SERVICE_STOPPED));
    SERVICE_STATUS status = control.status();
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(status.dwServiceSpecificExitCode, 1u);
}

// Without the manager, and with nothing to remove, logmgrd says why.
TEST(WindowsServiceUsage, MisplacedRequestsAreExplained) {
    TempDir dir;
    ServiceControl control;
    if (control.installed()) GTEST_SKIP() << "a service named logmgrd is installed here";
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"--service"}, "--service is for the service control manager"},
        {{"--uninstall-service"}, "no service named logmgrd is installed"},
    };
    for (const Case& c : cases) {
        ToolResult result = runLogmgrdAlone(c.args, dir.path());
        EXPECT_EQ(result.status, 1) << c.expected;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
}
