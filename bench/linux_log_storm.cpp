// A host in an error loop: one thread calls logMessage as fast as it can,
// with records of about 100 bytes, for a set time. Prints the calls, the
// resident memory and the queue's counters every second, then stops the
// service and checks the log file: every call's record is there, in order,
// or counted as dropped.
//
//   log_storm [--seconds S] [--dir DIR] [KEY=VALUE ...]
//
// The KEY=VALUE words go to LogMgrInit (e.g. maxQueueBytes=0 for no bound).
// DIR (default: a new directory under /tmp) holds the log directory "log";
// put it on a file system of your choice to storm a slow or frozen one.
// Exit status 0 when the file and the counters account for every call.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "logmgr/api.h"

namespace {

using Clock = std::chrono::steady_clock;

// A /proc/self/status figure in MB ("VmRSS", "VmHWM").
long statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size()) / 1024;
    return -1;
}

void report(const char* when, double seconds, unsigned long long calls) {
    const LogMgrStats s = LogMgrGetStats();
    std::printf(
        "%s t=%.1fs calls=%llu written=%llu rss=%ldMB peak=%ldMB full=%llu "
        "dropped=%llu waitms=%llu\n",
        when, seconds, calls, s.file.processed, statusMegabytes("VmRSS"), statusMegabytes("VmHWM"),
        s.queueFull, s.queueDropped, s.queueWaitMillis);
    std::fflush(stdout);
}

// Reads the log file once: the records' numbers must rise strictly and
// stay below the calls made, and those missing must be exactly the dropped
// ones. Returns the number of records found, or -1.
long long checkFile(const std::string& path, unsigned long long calls, unsigned long long dropped) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return -1;
    char line[2048];
    long long found = 0;
    long long last = -1;
    bool rising = true;
    while (std::fgets(line, sizeof line, file)) {
        const char* at = std::strstr(line, "| storm ");
        if (!at) continue;
        const long long number = std::atoll(at + 8);
        if (number <= last) rising = false;
        last = number;
        ++found;
    }
    std::fclose(file);
    const bool whole = rising && last < static_cast<long long>(calls) &&
                       calls - static_cast<unsigned long long>(found) == dropped;
    return whole ? found : -1;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    std::string dir;
    std::map<std::string, std::string> config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg.find('=') != std::string::npos) {
            config[arg.substr(0, arg.find('='))] = arg.substr(arg.find('=') + 1);
        } else {
            std::fprintf(stderr, "usage: log_storm [--seconds S] [--dir DIR] [KEY=VALUE ...]\n");
            return 2;
        }
    }
    if (dir.empty()) {
        char pattern[] = "/tmp/log_storm.XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    config["logDir"] = dir + "/log";
    config["syslogThreshold"] = "FATAL";
    config["alertStderr"] = "true";
    if (!LogMgrInit(config, dir)) {
        std::fprintf(stderr, "log_storm: LogMgrInit failed\n");
        return 1;
    }
    std::printf("log_storm: %.0f s into %s/log\n", seconds, dir.c_str());
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point nextReport = start + std::chrono::seconds(1);
    unsigned long long calls = 0;
    const char* padding = "an error loop logs the same complaint again and again ..........";
    for (;;) {
        for (int i = 0; i < 256; ++i) {
            logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "storm %012llu %s", calls, padding);
            ++calls;
        }
        const Clock::time_point now = Clock::now();
        if (now >= nextReport) {
            report("storm", std::chrono::duration<double>(now - start).count(), calls);
            nextReport = now + std::chrono::seconds(1);
        }
        if (now >= end) break;
    }
    const double stormSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    LogMgrFini();
    const double finiSeconds =
        std::chrono::duration<double>(Clock::now() - start).count() - stormSeconds;
    report("fini", stormSeconds, calls);
    const LogMgrStats s = LogMgrGetStats();
    std::printf(
        "log_storm: %.1f M calls in %.1f s (%.2f M/s), LogMgrFini %.1f s, peak RSS %ld MB\n",
        calls / 1e6, stormSeconds, calls / 1e6 / stormSeconds, finiSeconds,
        statusMegabytes("VmHWM"));
    std::printf("log_storm: %s\n", LogMgrFormatStats(s).c_str());
    const long long found = checkFile(dir + "/log/Zephra.log", calls, s.queueDropped);
    const bool counted = s.submitted + s.queueDropped == calls && s.file.processed == s.submitted;
    std::printf("log_storm: %lld records in the file, %llu dropped, %llu calls: %s\n", found,
                s.queueDropped, calls,
                found >= 0 && counted ? "every call accounted for" : "NOT ACCOUNTED FOR");
    return found >= 0 && counted ? 0 : 1;
}
