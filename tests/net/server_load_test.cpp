// Many clients at once, each with the real client class: every record
// arrives intact and in its client's order, and every goodbye completes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/socket.h"
#include "net_test_support.h"

namespace {

const int kClients = 200;
const int kMessagesPerClient = 300;

std::string text(int client, int sequence) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "client %03d message %05d +payload+", client, sequence);
    return buffer;
}

}  // namespace

TEST(LogServerLoad, TwoHundredClientsAtOnceKeepEveryRecordInClientOrder) {
    // Diagnostics off: tens of thousands of flushed lines would only slow
    // the run down.
    nettest::ServerHarness harness(false);
    std::atomic<int> goodbyesCompleted{0};
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            nsSocket::Socket client("127.0.0.1", harness.port);
            for (int m = 0; m < kMessagesPerClient; ++m)
                if (!client.write("ZPLOG_INFO+ZPLOG_FILE+" + text(c, m))) ++failedWrites;
            client.gracefulClose();
            if (!client.isOpen()) ++goodbyesCompleted;
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(goodbyesCompleted.load(), kClients);

    // Every client had its "<ACK>", which the server sends only after the
    // client's earlier frames: all records are in the queue by now.
    std::vector<InternalLogObj> records = harness.records();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kClients * kMessagesPerClient));
    std::vector<int> next(kClients, 0);
    for (const InternalLogObj& record : records) {
        int c = -1, m = -1;
        ASSERT_EQ(std::sscanf(record.getMessage().c_str(), "client %d message %d", &c, &m), 2)
            << record.getMessage();
        ASSERT_TRUE(c >= 0 && c < kClients) << record.getMessage();
        ASSERT_EQ(m, next[c]) << "client " << c << " out of order";
        ASSERT_EQ(record.getMessage(), text(c, m));
        ASSERT_EQ(record.getSeverity(), nsCLog::SEVERITY_INFO);
        ASSERT_EQ(record.getTarget(), nsCLog::TARGET_FILE);
        ++next[c];
    }
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(next[c], kMessagesPerClient) << "client " << c;
}
