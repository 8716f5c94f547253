// The rolling file on Windows while another program holds one of its files
// open, as log viewers do: "tail -f" style readers share deletion,
// PowerShell's Get-Content -Wait does not. Whatever is held, every line ends
// up in exactly one file, in order, and no backup is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The vocabulary comes before windows.h, whose macros (SEVERITY_ERROR,
// ERROR) would clash with it.
// clang-format off
#include "rolling_file_fixture.h"

#include <windows.h>
// clang-format on

namespace {

// A reader holding a file open, with or without sharing deletion.
class Reader {
public:
    Reader(const std::string& path, bool sharesDeletion) {
        const DWORD share =
            FILE_SHARE_READ | FILE_SHARE_WRITE | (sharesDeletion ? FILE_SHARE_DELETE : 0);
        handle = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Reader() { close(); }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    void close() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};

}  // namespace

// Two rollovers: one while the reader holds its file, one after it has let
// go. Wine cannot show what real Windows does to a held live file that is
// deleted with delete sharing ("delete pending": its name stays taken); the
// appender never deletes the live file, it renames it, which both allow.
TEST_F(RollingFileTest, RolloverWhileAReaderHoldsAFile) {
    struct Case {
        const char* reader;
        int held;  // 0: the live file, N: backup N
        bool sharesDeletion;
        std::vector<std::string> files;  // live, then backups 1 to 3
    } cases[] = {
        // The live file renamed under the reader; a new one takes its name.
        {"tail -f style, on the live file",
         0,
         true,
         {"day 3", "day 2 held,day 2 more", "day 1", "backup 1"}},
        // No rename possible: copied to ".1", then emptied in place.
        {"Get-Content -Wait style, on the live file",
         0,
         false,
         {"day 3", "day 2 held,day 2 more", "day 1", "backup 1"}},
        // Backup 2 cannot move: nothing moves, the live file takes the lines
        // until the next rollover, after the reader has let go.
        {"Get-Content -Wait style, on backup 2",
         2,
         false,
         {"day 3", "day 1,day 2 held,day 2 more", "backup 1", "backup 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        TempDir here;
        const std::string path = here.file("app.log");
        for (int n = 1; n <= 2; ++n)
            testsupport::writeFile(path + "." + std::to_string(n),
                                   "backup " + std::to_string(n) + "\n");
        FileLogAppender::startTime = 0;
        testNow = kMarch2026;
        FileLogAppender appender("Billing", here.path(), "app.log", 3, kQueuePattern, testClock);
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "day 1"));

        Reader reader(c.held == 0 ? path : path + "." + std::to_string(c.held), c.sharesDeletion);
        ASSERT_TRUE(reader.isOpen());
        testNow = kMarch2026 + kDay + 1;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "day 2 held"));
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "day 2 more"));
        reader.close();
        testNow = kMarch2026 + 2 * kDay + 2;
        ASSERT_TRUE(appender.writeLog(SEVERITY_INFO, "day 3"));

        std::vector<std::string> files = {describe(path)};
        for (int n = 1; n <= 3; ++n) files.push_back(describe(path + "." + std::to_string(n)));
        EXPECT_EQ(files, c.files);
    }
}
