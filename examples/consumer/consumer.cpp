// A minimal program built against the installed logmgr package.
#include <logmgr/logmgr.h>

#include <cstdio>

int main() {
    std::string line;
    CConsoleLogAppender console("consumer", "%s | %e | %m");
    // The pattern gives source, level and text; the check below expects the level padded to seven
    // characters, so "WARN" plus three blanks before " | ".
    console.formatMessage(nsCLog::getLevelIntAsEnum(ZPLOG_LEVEL_WARN), "hello", line);
    std::printf("%s\n", line.c_str());
    // Checks the formatting and the threshold-name lookup together, through the installed headers
    // alone.
    bool ok = line == "consumer | WARN    | hello" &&
              nsCLog::getThresholdEnumAsString(nsCLog::SEVERITY_FATAL) == "FATAL";
    std::printf("consumer: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
