// The crash and termination handlers come with the service and go with it,
// and never take what a host set up for itself: a handler the host installs
// while the service runs survives LogMgrFini, a termination signal the host
// blocks is left to it, and crashHandler=false installs nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/service_fixture.h"

using testsupport::ServiceTest;

namespace {

using Handler = void (*)(int, siginfo_t*, void*);

// The handler function of the signal's action; null for an action given
// without SA_SIGINFO (SIG_DFL, SIG_IGN, a plain handler).
Handler handlerOf(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction : nullptr;
}

bool isDefault(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

void hostHandler(int, siginfo_t*, void*) {}

void install(int signal, Handler handler) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Puts the signal's action back as it was when the test began.
class KeptAction {
public:
    explicit KeptAction(int signal) : signal(signal) { sigaction(signal, nullptr, &saved); }
    ~KeptAction() { sigaction(signal, &saved, nullptr); }

private:
    int signal;
    struct sigaction saved {};
};

}  // namespace

TEST_F(ServiceTest, HandlersComeWithTheServiceAndGoWithIt) {
    KeptAction keptTerm(SIGTERM), keptSegv(SIGSEGV);
    signal(SIGTERM, SIG_DFL);
    const Handler segvBefore = handlerOf(SIGSEGV);
    ASSERT_TRUE(start());
    EXPECT_FALSE(isDefault(SIGTERM)) << "a default SIGTERM is caught while it runs";
    EXPECT_NE(handlerOf(SIGSEGV), segvBefore);
    LogMgrFini();
    EXPECT_TRUE(isDefault(SIGTERM));
    EXPECT_EQ(handlerOf(SIGSEGV), segvBefore);
}

TEST_F(ServiceTest, HostsOwnHandlingIsLeftAlone) {
    KeptAction keptTerm(SIGTERM), keptSegv(SIGSEGV), keptHup(SIGHUP);
    signal(SIGTERM, SIG_DFL);
    install(SIGHUP, hostHandler);
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &before);
    ASSERT_TRUE(start());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_TRUE(isDefault(SIGTERM)) << "a blocked SIGTERM is the host's to take";
    EXPECT_EQ(handlerOf(SIGHUP), hostHandler) << "the host's own handler stays";
    // Installed by the host while the service runs: kept at LogMgrFini.
    install(SIGSEGV, hostHandler);
    LogMgrFini();
    EXPECT_EQ(handlerOf(SIGSEGV), hostHandler);
}

TEST_F(ServiceTest, CrashHandlerFalseInstallsNothing) {
    KeptAction keptTerm(SIGTERM), keptSegv(SIGSEGV);
    signal(SIGTERM, SIG_DFL);
    const Handler segvBefore = handlerOf(SIGSEGV);
    ASSERT_TRUE(start({{"crashHandler", "false"}}));
    EXPECT_TRUE(isDefault(SIGTERM));
    EXPECT_EQ(handlerOf(SIGSEGV), segvBefore);
}
