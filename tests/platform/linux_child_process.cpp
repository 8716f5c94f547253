// The Linux side of the suite's child-process helper.
#include <spawn.h>
#include <sys/wait.h>

#include "child_process.h"

extern char** environ;

namespace platformtest {

bool childSeesVariable(const std::string& name, const std::string& value) {
    // The value travels as an argument, so nothing in it needs quoting.
    const std::string script =
        "test \"${" + name + "+set}\" = set && test \"$" + name + "\" = \"$1\"";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), "sh", value.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platformtest
