// What every back-end's file operations must do. Written against the neutral
// platform interface only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace {

namespace platform = logmgr::platform;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The names are sorted because the tests compare against a fixed order. A failed listing is
// recorded as a non-fatal failure, and whatever names were gathered are still returned.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    EXPECT_TRUE(platform::listDirectory(directory, names));
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh temporary directory; path() names an entry inside it.
class FileSystemContract : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return platform::joinPath(dir.path(), name); }
    TempDir dir;
};

TEST_F(FileSystemContract, DirectoriesAndTheirListing) {
    // joinPath puts exactly one separator between the directory and the name.
    EXPECT_EQ(path("a"), dir.path() + platform::kPathSeparator + "a");
    EXPECT_TRUE(platform::makeDirectory(path("sub")));
    // makeDirectory fails on a name that already exists and does not create missing parents.
    EXPECT_FALSE(platform::makeDirectory(path("sub")));
    EXPECT_FALSE(platform::makeDirectory(platform::joinPath(path("missing"), "deeper")));
    ASSERT_TRUE(platform::createEmptyFile(path("file")));
    // fileExists is true for directories as well as files.
    EXPECT_TRUE(platform::fileExists(path("sub")));
    EXPECT_TRUE(platform::fileExists(path("file")));
    EXPECT_FALSE(platform::fileExists(path("missing")));
    // Only two names are expected, so the listing must leave out "." and "..".
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"file", "sub"}));
    std::vector<std::string> names;
    EXPECT_FALSE(platform::listDirectory(path("missing"), names));
}

// A copy either fully replaces the target or leaves it as it was. With a missing source it returns
// false and an existing target keeps "old target".
TEST_F(FileSystemContract, CopyReplacesTheTargetOrLeavesItAlone) {
    struct Case {
        const char* name;
        bool sourceExists;
        bool targetExists;
        bool copied;
        const char* targetAfter;  // null: no target
    } cases[] = {
        {"new target", true, false, true, "source"},
        {"target replaced", true, true, true, "source"},
        {"missing source, no target", false, false, false, nullptr},
        {"missing source, target kept", false, true, false, "old target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory per case, so the entry count below starts from empty.
        TempDir here;
        const std::string source = platform::joinPath(here.path(), "source");
        const std::string target = platform::joinPath(here.path(), "target");
        if (c.sourceExists) writeFile(source, "source");
        if (c.targetExists) writeFile(target, "old target");
        EXPECT_EQ(platform::copyFile(source, target), c.copied);
        EXPECT_EQ(platform::fileExists(target), c.targetAfter != nullptr);
        if (c.targetAfter) {
            EXPECT_EQ(readFile(target), c.targetAfter);
        }
        if (c.sourceExists) {
            EXPECT_EQ(readFile(source), "source");
        }
        // Nothing half-copied is left under any other name.
        size_t expected = (c.sourceExists ? 1 : 0) + (c.targetAfter ? 1 : 0);
        EXPECT_EQ(entriesOf(here.path()).size(), expected);
    }
}

TEST_F(FileSystemContract, RenameRemoveAndCreateEmpty) {
    writeFile(path("from"), "content");
    writeFile(path("to"), "replaced");
    // renameFile replaces an existing target: "to" held "replaced" and now holds "content".
    EXPECT_TRUE(platform::renameFile(path("from"), path("to")));
    EXPECT_FALSE(platform::fileExists(path("from")));
    EXPECT_EQ(readFile(path("to")), "content");
    // "from" is gone after the first rename, so renaming it again fails.
    EXPECT_FALSE(platform::renameFile(path("from"), path("other")));

    // Without replacing: a name that is taken stops it, and both stay.
    writeFile(path("from"), "moved");
    EXPECT_FALSE(platform::renameNoReplace(path("from"), path("to")));
    EXPECT_EQ(readFile(path("from")), "moved");
    EXPECT_EQ(readFile(path("to")), "content");
    EXPECT_TRUE(platform::renameNoReplace(path("from"), path("free")));
    EXPECT_EQ(readFile(path("free")), "moved");

    // createEmptyFile on an existing file empties it rather than failing.
    EXPECT_TRUE(platform::createEmptyFile(path("to")));
    EXPECT_EQ(readFile(path("to")), "");

    EXPECT_TRUE(platform::removeFile(path("to")));
    EXPECT_FALSE(platform::fileExists(path("to")));
    // Removing a name that is already gone fails.
    EXPECT_FALSE(platform::removeFile(path("to")));
}

TEST_F(FileSystemContract, AppendFileWritesAtTheEndAndShrinks) {
    platform::AppendFile file;
    EXPECT_FALSE(file.isOpen());
    ASSERT_TRUE(file.open(path("live")));
    // append returns the count of bytes written.
    EXPECT_EQ(file.append("hello world", 11), 11u);
    // shrink removes that many bytes from the end: 11 bytes minus 6 leaves "hello", 5 bytes.
    EXPECT_TRUE(file.shrink(6));
    EXPECT_EQ(readFile(path("live")), "hello");
    // Removing 6 from a 5-byte file fails and changes nothing.
    EXPECT_FALSE(file.shrink(6));  // more than the file holds
    EXPECT_EQ(readFile(path("live")), "hello");
    // Someone else empties the file: the next write lands at the new end.
    writeFile(path("live"), "");
    // The write lands at offset 0, not at the old end 5, so each append goes to the file's current
    // end.
    EXPECT_EQ(file.append("again", 5), 5u);
    EXPECT_EQ(readFile(path("live")), "again");
    EXPECT_TRUE(file.truncate());
    EXPECT_EQ(readFile(path("live")), "");
    EXPECT_EQ(file.append("anew", 4), 4u);
    EXPECT_EQ(readFile(path("live")), "anew");
    file.close();
    EXPECT_FALSE(file.isOpen());
    // After close, append writes 0 bytes and shrink and truncate fail.
    EXPECT_EQ(file.append("x", 1), 0u);
    EXPECT_FALSE(file.shrink(1));
    EXPECT_FALSE(file.truncate());
}

// isAt tells whether the path still names the open file itself, not just some file of that name.
// It is false after a rename, a removal, or a new file created under the old name.
TEST_F(FileSystemContract, AppendFileKnowsWhetherItsPathStillNamesIt) {
    struct Case {
        const char* name;
        // The cases are lambdas with no captures, so they convert to this plain function pointer.
        void (*change)(const std::string& live, const std::string& elsewhere);
        bool stillThere;
    } cases[] = {
        {"untouched", [](const std::string&, const std::string&) {}, true},
        {"renamed away",
         [](const std::string& live, const std::string& elsewhere) {
             // An ASSERT inside the lambda ends only the lambda; the test is still marked failed
             // and the loop goes on.
             ASSERT_TRUE(platform::renameFile(live, elsewhere));
         },
         false},
        {"removed",
         [](const std::string& live, const std::string&) {
             ASSERT_TRUE(platform::removeFile(live));
         },
         false},
        {"replaced by a new file",
         [](const std::string& live, const std::string& elsewhere) {
             ASSERT_TRUE(platform::renameFile(live, elsewhere));
             ASSERT_TRUE(platform::createEmptyFile(live));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const std::string live = platform::joinPath(here.path(), "live");
        platform::AppendFile file;
        ASSERT_TRUE(file.open(live));
        c.change(live, platform::joinPath(here.path(), "elsewhere"));
        // Wine keeps a removed file under its name until the last handle on
        // it is closed; no system call can then tell it from one not removed.
        if (std::string(c.name) == "removed" && platform::fileExists(live)) continue;
        EXPECT_EQ(file.isAt(live), c.stillThere);
    }
}

TEST_F(FileSystemContract, CreationTimeRecordedOrTakenFromTheFileSystem) {
    const long long before = platform::calendarSeconds();
    ASSERT_TRUE(platform::createEmptyFile(path("file")));
    const long long after = platform::calendarSeconds();
    long long seconds = 0;
    // Nothing recorded yet: what the file system knows, which is about now
    // (file system clocks may run a tick behind the calendar).
    ASSERT_TRUE(platform::readCreationTime(path("file"), seconds));
    // before and after bracket the creation, with one second of slack on each side.
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, after + 1);

    const long long recorded = 1700000000;
    // Recording a time may be unsupported, so the read-back is checked only when the write
    // succeeds. The recorded value must then win over the file system's own time.
    if (platform::writeCreationTime(path("file"), recorded)) {
        ASSERT_TRUE(platform::readCreationTime(path("file"), seconds));
        EXPECT_EQ(seconds, recorded);
    }
    // A missing file fails both the read and the write.
    EXPECT_FALSE(platform::readCreationTime(path("missing"), seconds));
    EXPECT_FALSE(platform::writeCreationTime(path("missing"), recorded));
}

}  // namespace
