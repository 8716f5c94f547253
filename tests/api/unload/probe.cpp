// The unload probe: loads the library through a plugin, has a thread log and
// render a line, stops the service, unloads the plugin and the library, and
// only then lets the thread end.
//
//   unload_probe PLUGIN LIBRARY_SONAME LOG_DIRECTORY
//
// Exits 0 when the library was unloaded and the thread ended cleanly, 2 when
// the library stayed loaded, 1 on a setup failure. A thread-exit destructor
// left in the unloaded library crashes it instead.
#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto start = reinterpret_cast<bool (*)(const char*)>(dlsym(plugin, "pluginStart"));
    auto logHere = reinterpret_cast<void (*)()>(dlsym(plugin, "pluginLogHere"));
    auto stop = reinterpret_cast<void (*)()>(dlsym(plugin, "pluginStop"));
    if (!start || !logHere || !stop || !start(argv[3])) return 1;

    std::mutex mutex;
    std::condition_variable changed;
    bool logged = false;
    bool mayEnd = false;
    std::thread outliving([&] {
        logHere();
        std::unique_lock<std::mutex> lock(mutex);
        logged = true;
        changed.notify_all();
        changed.wait(lock, [&] { return mayEnd; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return logged; });
    }
    stop();
    dlclose(plugin);
    const bool unloaded = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD) == nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        mayEnd = true;
        changed.notify_all();
    }
    outliving.join();
    std::printf("%s\n", unloaded ? "unloaded, the thread ended" : "the library stayed loaded");
    std::fflush(stdout);
    // Leaves without exit-time checks: the unloaded library's never-freed
    // slots are not a leak of this process's own.
    _exit(unloaded ? 0 : 2);
}
