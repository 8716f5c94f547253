// The frame reader without a socket: every stream is fed whole and then one
// byte at a time, so that each frame is split at every possible place, and
// must give the same records, rejections and outcome both ways.
#include "net/frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/statistics.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr_log.h"
#include "net_test_support.h"

using logmgr::net::FrameReader;
using nettest::frame;

namespace {

// Keeps only each record's message, in arrival order, so cases compare plain strings.
class TextSink final : public logmgr::net::RecordSink {
public:
    void take(InternalLogObj&& record) override { texts.push_back(record.getMessage()); }
    std::vector<std::string> texts;
};

// What one feeding leaves: messages, the framesRejected counter, the last outcome and the bytes
// still in the buffer.
struct Fed {
    std::vector<std::string> texts;
    std::uint64_t rejected;
    FrameReader::Outcome outcome;
    std::string left;
};

// Feeds `stream` in pieces of `piece` bytes until the reader stops reading.
Fed feed(const std::string& stream, std::size_t piece) {
    // Resetting makes framesRejected count only this feed; a fresh sink and reader per call keep
    // the whole and byte-by-byte runs apart.
    logmgr::stats::reset();
    TextSink sink;
    LogMgrLog silent(false, std::string());
    FrameReader reader(sink, silent);
    std::string received;
    FrameReader::Outcome outcome = FrameReader::NEED_MORE;
    // Feeding stops at the first outcome other than NEED_MORE, so bytes after a QUIT or an END
    // never reach the reader.
    for (std::size_t at = 0; at < stream.size() && outcome == FrameReader::NEED_MORE; at += piece) {
        received += stream.substr(at, piece);
        // The same buffer is handed over each time; what the reader leaves in it is returned as
        // `left`, e.g. "    40INFO" for a frame still short of its 40 bytes.
        outcome = reader.handleFrames(received);
    }
    return Fed{sink.texts, logmgr::stats::counters().framesRejected.load(), outcome, received};
}

// The body "INFO+ZPLOG_FILE+a" is 17 bytes, so info("a") is "    17INFO+ZPLOG_FILE+a".
std::string info(const std::string& text) { return frame("INFO+ZPLOG_FILE+" + text); }

}  // namespace

TEST(FrameReader, GivesTheSameRecordsHoweverTheStreamIsSplit) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> texts;
        std::uint64_t rejected;
        FrameReader::Outcome outcome;
        std::string left;
    } cases[] = {
        {"records in order, tail kept",
         info("a") + info("b") + "    40INFO",
         {"a", "b"},
         0,
         FrameReader::NEED_MORE,
         "    40INFO"},
        {"bodies without separators are counted",
         frame("none") + frame("INFO+one") + info("ok"),
         {"ok"},
         2,
         FrameReader::NEED_MORE,
         ""},
        {"quit drops what follows",
         info("a") + frame("x<QUIT>") + info("b"),
         {"a"},
         0,
         FrameReader::QUIT,
         ""},
        {"a zero byte hides a quit behind it",
         info(std::string("cut\0<QUIT>", 10)) + info("b"),
         {"cut", "b"},
         0,
         FrameReader::NEED_MORE,
         ""},
        {"minus zero is an empty frame",
         info("a") + "    -0" + info("b"),
         {"a"},
         0,
         FrameReader::END,
         ""},
        {"a broken length field is counted and ends",
         info("a") + "  -5  " + info("b"),
         {"a"},
         1,
         FrameReader::END,
         ""},
    };
    for (const Case& c : cases) {
        // A piece as large as the stream feeds it in one call; a piece of 1 splits every frame at
        // every byte.
        for (std::size_t piece : {c.stream.size(), std::size_t{1}}) {
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", byte by byte" : ", whole"));
            Fed fed = feed(c.stream, piece);
            EXPECT_EQ(fed.texts, c.texts);
            EXPECT_EQ(fed.rejected, c.rejected);
            EXPECT_EQ(fed.outcome, c.outcome);
            EXPECT_EQ(fed.left, c.left);
        }
    }
}
