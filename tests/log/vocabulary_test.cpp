/*
 * Checks the nsCLog functions that turn numeric codes and keywords into severity and target enums,
 * turn severities back into names, and the fallbacks used for anything unrecognised. Each test
 * walks a table of inputs against expected results. Unknown level codes pass through unchanged,
 * while unknown target codes and words give kUnknownTargetFallback and unknown level words give
 * kUnknownLevelFallback. The last test checks that InternalLogObj, a record of target, severity
 * and message, is copied into independent objects.
 */
#include "logmgr/vocabulary.h"

#include <gtest/gtest.h>

#include "logmgr/internal_log_obj.h"

using namespace nsCLog;

TEST(Vocabulary, LevelCodes) {
    struct Case {
        unsigned int code;
        int expected;
    } cases[] = {
        {1000, 100},
        {2000, 200},
        {3000, 300},
        {4000, 400},
        {5000, 500},
        // Any other code is the severity itself.
        {100, 100},
        {0, 0},
        {250, 250},
        {6000, 6000},
    };
    // The thousands codes map to severities 100 to 500; every other code shown, including 0, 250
    // and 6000, comes back as is.
    for (const Case& c : cases) EXPECT_EQ(getLevelIntAsEnum(c.code), c.expected) << c.code;
}

TEST(Vocabulary, TargetCodes) {
    struct Case {
        unsigned int code;
        eTarget expected;
    } cases[] = {
        {1, TARGET_SYSLOG},
        {2, TARGET_FILE},
        {3, TARGET_BOTH},
        {800, TARGET_SYSLOG},
        {900, TARGET_FILE},
        {1000, TARGET_BOTH},
        // Unknown codes still land in the file.
        {0, kUnknownTargetFallback},
        {4, kUnknownTargetFallback},
        {999, kUnknownTargetFallback},
    };
    // Targets have two code sets, 1 to 3 and 800, 900, 1000; other values such as 0, 4 or 999 give
    // the fallback.
    for (const Case& c : cases) EXPECT_EQ(getTargetIntAsEnum(c.code), c.expected) << c.code;
    // Pinning the fallback to TARGET_FILE fixes where the unknown codes in the table above
    // actually go.
    EXPECT_EQ(kUnknownTargetFallback, TARGET_FILE);
}

TEST(Vocabulary, LevelKeywordsAreExactAndCaseSensitive) {
    struct Case {
        const char* word;
        eSeverity expected;
    } cases[] = {
        {"DEBUG", SEVERITY_DEBUG},       {"debug", SEVERITY_DEBUG}, {"ZPLOG_DEBUG", SEVERITY_DEBUG},
        {"INFO", SEVERITY_INFO},         {"info", SEVERITY_INFO},   {"ZPLOG_INFO", SEVERITY_INFO},
        {"WARN", SEVERITY_WARN},         {"warn", SEVERITY_WARN},   {"warning", SEVERITY_WARN},
        {"ZPLOG_WARN", SEVERITY_WARN},   {"ERROR", SEVERITY_ERROR}, {"error", SEVERITY_ERROR},
        {"ZPLOG_ERROR", SEVERITY_ERROR}, {"FATAL", SEVERITY_FATAL}, {"fatal", SEVERITY_FATAL},
        {"ZPLOG_FATAL", SEVERITY_FATAL},
    };
    for (const Case& c : cases) {
        // Each accepted word must both map to its level and be reported as a keyword, so the two
        // functions agree.
        EXPECT_EQ(getLevelStringAsEnum(c.word), c.expected) << c.word;
        EXPECT_TRUE(isLevelKeyword(c.word)) << c.word;
    }
    // Mixed case, a surrounding space, WARNING in capitals, the empty string and a lowercase
    // zplog_ prefix are all rejected by both functions.
    const char* unknown[] = {"Warning", "Warn",    "Debug", " INFO",
                             "INFO ",   "WARNING", "",      "zplog_info"};
    for (const char* word : unknown) {
        EXPECT_EQ(getLevelStringAsEnum(word), kUnknownLevelFallback) << word;
        EXPECT_FALSE(isLevelKeyword(word)) << word;
    }
    EXPECT_EQ(kUnknownLevelFallback, SEVERITY_INFO);
}

TEST(Vocabulary, TargetKeywords) {
    EXPECT_EQ(getTargetStringAsEnum("ZPLOG_SYSLOG"), TARGET_SYSLOG);
    EXPECT_EQ(getTargetStringAsEnum("ZPLOG_FILE"), TARGET_FILE);
    // Only the two exact ZPLOG_ words shown above map; ZPLOG_BOTH, lowercase, bare FILE and a
    // leading space give the fallback and are not keywords.
    for (const char* word : {"zplog_file", "ZPLOG_BOTH", "", "FILE", " ZPLOG_FILE"}) {
        EXPECT_EQ(getTargetStringAsEnum(word), kUnknownTargetFallback) << word;
        EXPECT_FALSE(isTargetKeyword(word)) << word;
    }
}

TEST(Vocabulary, ThresholdNames) {
    EXPECT_EQ(getThresholdEnumAsString(SEVERITY_DEBUG), "DEBUG");
    EXPECT_EQ(getThresholdEnumAsString(SEVERITY_INFO), "INFO");
    EXPECT_EQ(getThresholdEnumAsString(SEVERITY_WARN), "WARN");
    EXPECT_EQ(getThresholdEnumAsString(SEVERITY_ERROR), "ERROR");
    EXPECT_EQ(getThresholdEnumAsString(SEVERITY_FATAL), "FATAL");
    // A value that is not one of the five severities, such as 250 or 0, is named in lowercase as
    // unknown.
    EXPECT_EQ(getThresholdEnumAsString(static_cast<eSeverity>(250)), "unknown");
    EXPECT_EQ(getThresholdEnumAsString(static_cast<eSeverity>(0)), "unknown");
}

TEST(InternalLogObjTest, ValuesAndIndependentCopies) {
    InternalLogObj record(TARGET_FILE, SEVERITY_ERROR, "abc");
    // The getters return raw integers: 900 for TARGET_FILE and 400 for SEVERITY_ERROR.
    EXPECT_EQ(record.getTarget(), 900);
    EXPECT_EQ(record.getSeverity(), 400);
    EXPECT_EQ(record.getMessage(), "abc");

    InternalLogObj copy(record);
    InternalLogObj assigned;
    assigned = record;
    // Overwriting the original afterwards shows that the copy and the assigned object keep their
    // own values rather than sharing them.
    record = InternalLogObj(TARGET_SYSLOG, SEVERITY_DEBUG, "changed");
    for (const InternalLogObj* r : {&copy, &assigned}) {
        EXPECT_EQ(r->getTarget(), TARGET_FILE);
        EXPECT_EQ(r->getSeverity(), SEVERITY_ERROR);
        EXPECT_EQ(r->getMessage(), "abc");
    }
    InternalLogObj empty;
    // A default-constructed record has an empty message.
    EXPECT_EQ(empty.getMessage(), "");
}
