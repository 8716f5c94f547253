// Feeds arbitrary byte streams, cut into arbitrary chunks, to a client
// connection's frame reader and checks what it makes of them against a small
// reference parser written from the wire grammar:
//   frame  = a six-byte length field (read as atoi would: blanks, a sign,
//            digits) and that many body bytes; the body ends at a zero byte;
//   body   = "<QUIT>" anywhere (goodbye), or level "+" target "+" text.
// Every complete frame before a goodbye or a broken frame must become exactly
// one record (or one rejection), in order; nothing after it may.
//
// Input layout: byte 0 holds in its low three bits how many chunk-size bytes
// follow (each gives a chunk of 1 to 256 bytes, used in turn), and in bit 3
// whether a diagnostic log is attached; the rest is the received stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "log/statistics.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"
#include "net/frame_reader.h"

using logmgr::net::FrameReader;

namespace {

const std::size_t kFieldWidth = 6;
const long kLargestBody = 999999;
const std::uint8_t kChunkCountMask = 0x07;
const std::uint8_t kDiagnosticsBit = 0x08;

struct Record {
    int severity;
    int target;
    std::string text;
    bool operator==(const Record& other) const {
        return severity == other.severity && target == other.target && text == other.text;
    }
};

struct Result {
    std::vector<Record> records;
    std::uint64_t rejected = 0;
    FrameReader::Outcome outcome = FrameReader::NEED_MORE;
};

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "frame_reader_fuzz: %s\n", what);
    std::abort();
}

// ---- reference parser --------------------------------------------------

int severityOf(const std::string& level) {
    static const std::map<std::string, int> kLevels = {
        {"DEBUG", 100},       {"debug", 100},      {"ZPLOG_DEBUG", 100}, {"INFO", 200},
        {"info", 200},        {"ZPLOG_INFO", 200}, {"WARN", 300},        {"warn", 300},
        {"warning", 300},     {"ZPLOG_WARN", 300}, {"ERROR", 400},       {"error", 400},
        {"ZPLOG_ERROR", 400}, {"FATAL", 500},      {"fatal", 500},       {"ZPLOG_FATAL", 500}};
    auto found = kLevels.find(level);
    return found != kLevels.end() ? found->second : nsCLog::kUnknownLevelFallback;
}

int targetOf(const std::string& target) {
    if (target == "ZPLOG_SYSLOG") return 800;
    if (target == "ZPLOG_FILE") return 900;
    return nsCLog::kUnknownTargetFallback;
}

// Line feeds become blanks; a DEBUG text keeps all but its last one.
std::string oneLine(int severity, std::string text) {
    std::size_t keep = 0;
    if (severity == 100) {
        std::size_t feeds = 0;
        for (char c : text) feeds += c == '\n';
        keep = feeds > 0 ? feeds - 1 : 0;
    }
    for (char& c : text) {
        if (c != '\n') continue;
        if (keep > 0)
            --keep;
        else
            c = ' ';
    }
    return text;
}

// The length field as the C library reads a number; -1 when it frames no body.
long lengthOf(const std::uint8_t* field) {
    char text[kFieldWidth + 1] = {};
    std::memcpy(text, field, kFieldWidth);
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    bool anyDigit = false;
    for (const char* p = text; p < end; ++p) anyDigit = anyDigit || (*p >= '0' && *p <= '9');
    if (!anyDigit || value < 0 || value > kLargestBody) return -1;
    return value;
}

void parseBody(const std::string& body, Result& expected) {
    std::size_t first = body.find('+');
    std::size_t second = first == std::string::npos ? first : body.find('+', first + 1);
    if (second == std::string::npos) {
        ++expected.rejected;
        return;
    }
    int severity = severityOf(body.substr(0, first));
    int target = targetOf(body.substr(first + 1, second - first - 1));
    expected.records.push_back({severity, target, oneLine(severity, body.substr(second + 1))});
}

Result referenceParse(const std::uint8_t* data, std::size_t size) {
    Result expected;
    std::size_t at = 0;
    while (size - at >= kFieldWidth) {
        long length = lengthOf(data + at);
        if (length < 0) {
            ++expected.rejected;
            expected.outcome = FrameReader::END;
            return expected;
        }
        if (length == 0) {
            expected.outcome = FrameReader::END;
            return expected;
        }
        if (size - at - kFieldWidth < static_cast<std::size_t>(length)) return expected;
        const char* body = reinterpret_cast<const char*>(data + at + kFieldWidth);
        std::string text(body, strnlen(body, static_cast<std::size_t>(length)));
        at += kFieldWidth + static_cast<std::size_t>(length);
        if (text.find("<QUIT>") != std::string::npos) {
            expected.outcome = FrameReader::QUIT;
            return expected;
        }
        parseBody(text, expected);
    }
    return expected;
}

// ---- the reader under test ---------------------------------------------

class CollectingSink final : public logmgr::net::RecordSink {
public:
    void take(InternalLogObj&& record) override {
        records.push_back({record.getSeverity(), record.getTarget(), record.getMessage()});
    }
    std::vector<Record> records;
};

// A diagnostic log that formats every line in full and then drops it: its
// file cannot be opened under /dev/null. Writing the lines out would only
// slow the runs down.
LogMgrLog& formattingOnlyLog() {
    static LogMgrLog log(true, "/dev/null");
    return log;
}

LogMgrLog& silentLog() {
    static LogMgrLog log(false, std::string());
    return log;
}

// What is left after a call is at most one incomplete frame.
void checkLeftover(const std::string& left, FrameReader::Outcome outcome) {
    if (outcome != FrameReader::NEED_MORE) {
        if (!left.empty()) mismatch("bytes kept after a goodbye or a broken frame");
        return;
    }
    if (left.size() < kFieldWidth) return;
    long length = lengthOf(reinterpret_cast<const std::uint8_t*>(left.data()));
    if (length <= 0 || left.size() >= kFieldWidth + static_cast<std::size_t>(length))
        mismatch("a complete or broken frame was left unhandled");
}

Result runReader(const std::uint8_t* sizes, std::size_t sizeCount, const std::uint8_t* data,
                 std::size_t size, LogMgrLog& log) {
    logmgr::stats::reset();
    CollectingSink sink;
    FrameReader reader(sink, log);
    Result actual;
    std::string received;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < size && actual.outcome == FrameReader::NEED_MORE; ++turn) {
        std::size_t chunk = sizeCount ? sizes[turn % sizeCount] + 1u : size;
        if (chunk > size - at) chunk = size - at;
        received.append(reinterpret_cast<const char*>(data + at), chunk);
        at += chunk;
        actual.outcome = reader.handleFrames(received);
        checkLeftover(received, actual.outcome);
    }
    actual.records = sink.records;
    actual.rejected = logmgr::stats::counters().framesRejected.load();
    return actual;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t sizeCount = data[0] & kChunkCountMask;
    bool withDiagnostics = (data[0] & kDiagnosticsBit) != 0;
    if (size < 1 + sizeCount) return 0;
    const std::uint8_t* sizes = data + 1;
    const std::uint8_t* stream = data + 1 + sizeCount;
    std::size_t streamSize = size - 1 - sizeCount;

    LogMgrLog& log = withDiagnostics ? formattingOnlyLog() : silentLog();

    Result expected = referenceParse(stream, streamSize);
    Result actual = runReader(sizes, sizeCount, stream, streamSize, log);
    if (actual.outcome != expected.outcome) mismatch("outcome differs");
    if (actual.rejected != expected.rejected) mismatch("rejected frame count differs");
    if (actual.records.size() != expected.records.size()) mismatch("record count differs");
    for (std::size_t i = 0; i < expected.records.size(); ++i)
        if (!(actual.records[i] == expected.records[i])) mismatch("record differs");
    return 0;
}
