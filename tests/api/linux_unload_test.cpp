// A host that unloads the library (dlclose) while one of its threads that
// logged still runs: when that thread ends, nothing of the unloaded library
// may run. The probe runs as a child, since the failure is a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/test_support.h"

TEST(LibraryUnload, ThreadThatLoggedEndsAfterTheLibraryIsUnloaded) {
    testsupport::TempDir dir;
    const std::string output = dir.file("probe.out");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execl(LOGMGR_UNLOAD_PROBE, LOGMGR_UNLOAD_PROBE, LOGMGR_UNLOAD_PLUGIN, LOGMGR_LIBRARY_SONAME,
              dir.path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ended = testsupport::waitFor(
        [&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(60));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the probe did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)))
        << "\n"
        << testsupport::readFile(output);
    EXPECT_EQ(testsupport::readFile(output), "unloaded, the thread ended\n");
    EXPECT_EQ(testsupport::messagesIn(dir.file("Zephra.log")),
              std::vector<std::string>{"from a thread that outlives the library"});
}
