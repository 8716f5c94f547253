// The longest pause in writing while a large live file rolls over.
//
//   rollover_gap [SIZE_MIB [DIRECTORY]]     (2048 MiB in /tmp by default)
//
// Fills a live file with SIZE_MIB of log lines, dates its recorded creation
// time back 25 hours, then writes lines through the rolling file appender
// one after the other, as the queue thread does: the first of them rolls
// the file over. Prints the longest time between two written lines (the one
// the rollover falls into) and the median, then removes its files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logmgr/file_log_appender.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kLine[] =
    "Mar 07 2026 02:50:45 | Zephra | INFO    | order 48213 shipped to warehouse NORTH-7 in "
    "12.84 ms (batch 3/9)\n";

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool fillWithLines(const std::string& path, long long bytes) {
    std::string block;
    while (block.size() < 4 * 1024 * 1024) block += kLine;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    for (long long written = 0; written < bytes; written += static_cast<long long>(block.size()))
        if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) {
            std::fclose(file);
            return false;
        }
    return std::fclose(file) == 0;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 2048;
    std::string base = argc > 2 ? argv[2] : "/tmp";
    std::string dir = base + "/logmgr-rollover-XXXXXX";
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string live = dir + "/Zephra.log";
    std::printf("filling %s with %lld MiB of log lines...\n", live.c_str(), mib);
    if (!fillWithLines(live, mib * 1024 * 1024)) {
        std::perror("fill");
        return 1;
    }
    const long long now = logmgr::platform::calendarSeconds();
    if (!logmgr::platform::writeCreationTime(live, now - 25 * 3600)) {
        std::fprintf(stderr, "cannot record the creation time (no user xattrs here?)\n");
        return 1;
    }
    const long long before = fileSize(live);

    {
        FileLogAppender appender("Zephra", dir, "Zephra.log", 7, "%d %t | %s | %e | %m");
        const int kLines = 2000;
        std::vector<Clock::time_point> written;
        written.reserve(kLines + 1);
        written.push_back(Clock::now());
        for (int i = 0; i < kLines; ++i) {
            if (!appender.writeLog(nsCLog::SEVERITY_INFO, "line " + std::to_string(i))) {
                std::fprintf(stderr, "line %d was not written\n", i);
                return 1;
            }
            written.push_back(Clock::now());
        }
        std::vector<Clock::duration> gaps;
        for (std::size_t i = 1; i < written.size(); ++i)
            gaps.push_back(written[i] - written[i - 1]);
        const Clock::duration longest = *std::max_element(gaps.begin(), gaps.end());
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        std::printf(
            "live file before: %.1f MiB; after the rollover: .1 %.1f MiB, live %lld bytes\n",
            before / 1048576.0, fileSize(live + ".1") / 1048576.0, fileSize(live));
        std::printf("longest gap between two written lines: %.3f ms (median %.4f ms, %d lines)\n",
                    millis(longest), millis(gaps[gaps.size() / 2]), kLines);
    }
    for (const char* name : {"Zephra.log", "Zephra.log.1", "ZPLogMgrDebug.log"})
        logmgr::platform::removeFile(dir + "/" + name);
    ::rmdir(dir.c_str());
    return 0;
}
