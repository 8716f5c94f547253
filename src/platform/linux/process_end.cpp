// Linux: atexit, which also runs when the library is unloaded with dlclose,
// and the thread list of /proc/self/task.
#include "platform/process_end.h"

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace logmgr {
namespace platform {

namespace {

// The state letter of a thread of this process: 'Z' once it has ended (the
// main thread stays listed until the process ends).
char threadState(const char* tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", tid);
    std::FILE* file = std::fopen(path, "r");
    if (!file) return 'X';
    char line[512];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The name in parentheses may hold blanks: the state follows the last ')'.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    return (end && end[1] == ' ') ? end[2] : 'X';
}

bool listed(unsigned long long tid, const unsigned long long* ids, int count) {
    for (int i = 0; i < count; ++i)
        if (ids[i] == tid) return true;
    return false;
}

}  // namespace

bool callAtProcessEnd(ProcessEndHook hook) {
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) return true;
    return std::atexit(hook) == 0;
}

void callAtUnloadOnExit(ProcessEndHook) {}

bool threadEnded(unsigned long long id) {
    char name[32];
    std::snprintf(name, sizeof name, "%llu", id);
    const char state = threadState(name);
    return state == 'Z' || state == 'X';
}

bool onlyTheseThreadsLive(const unsigned long long* ids, int count) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool othersEnded = true;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        if (listed(std::strtoull(entry->d_name, nullptr, 10), ids, count)) continue;
        const char state = threadState(entry->d_name);
        if (state != 'Z' && state != 'X') {
            othersEnded = false;
            break;
        }
    }
    closedir(tasks);
    return othersEnded;
}

}  // namespace platform
}  // namespace logmgr
