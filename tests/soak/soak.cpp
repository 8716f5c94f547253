// Soak run of the log service: many clients connect, send numbered messages
// of random length, end each session by goodbye, plain close or reset, and
// reconnect, until the message budget is spent. Then the service stops and
// the log file (with any backups) is checked: every message of a session that
// ended by goodbye or close must be there exactly once, intact and in its
// connection's order. Messages of a reset session may be missing, but what
// is there must be intact and not repeated.
//
//   logmgr_soak [--clients N] [--messages M] [--seed S] [--max-length L]
//               [--max-session K] [--keep]
//
// A session carries 1 to K (500) messages. A reset comes either at once,
// dropping what the client's kernel still holds (those messages may be
// lost), or once the kernel has sent everything (then they must arrive).
//
// Exit status 0 when nothing was lost, duplicated, mangled or reordered.
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
#include "platform/clock.h"
#include "platform/poller.h"
#include "platform/socket_api.h"

namespace platform = logmgr::platform;

namespace {

struct Options {
    int clients = 100;
    long long messages = 50000;
    std::uint64_t seed = 1;
    int maxLength = 2000;
    int maxSession = 500;
    bool keep = false;
};

const int kAckWaitMillis = 60000;
const char kAck[] = "     5<ACK>";
const char* const kLevels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
const char kFillAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

enum Ending { END_GOODBYE, END_CLOSE, END_RESET_WHEN_SENT, END_RESET };
const char* const kEndingNames[] = {"goodbye", "close", "reset-when-sent", "reset"};
const int kEndingCount = 4;
const int kSentWaitMillis = 10000;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct Message {
    const char* level;
    std::string text;
};

std::string messageId(int client, long long seq) {
    return "c" + std::to_string(client) + "-s" + std::to_string(seq);
}

// The level and text of a message follow from its id and the seed alone, so
// that the checker can tell an intact line from a mangled one.
Message expectedMessage(const Options& options, int client, long long seq) {
    std::uint64_t state = mix(options.seed ^ mix((static_cast<std::uint64_t>(client) << 40) ^
                                                 static_cast<std::uint64_t>(seq)));
    std::string id = messageId(client, seq);
    std::size_t room = static_cast<std::size_t>(options.maxLength) > id.size() + 1
                           ? options.maxLength - id.size() - 1
                           : 0;
    std::size_t fill = room == 0 ? 0 : state % (room + 1);
    Message message{kLevels[(state >> 32) % 4], id};
    message.text.reserve(id.size() + 1 + fill);
    message.text += ' ';
    std::uint64_t bits = mix(state);
    for (std::size_t i = 0; i < fill; ++i) {
        if (i % 10 == 0) bits = mix(bits);
        message.text += kFillAlphabet[(bits >> (6 * (i % 10))) & 63];
    }
    return message;
}

std::string frame(const std::string& body) {
    char field[16];
    std::snprintf(field, sizeof field, "%6d", static_cast<int>(body.size()));
    return field + body;
}

// One connection of one client: which messages it carried and how it ended.
struct Session {
    long long firstSeq = 0;
    long long attempted = 0;  // sequence numbers used, the last perhaps sent in part
    long long sent = 0;       // messages sent whole, from firstSeq on
    Ending ending = END_CLOSE;
    bool broken = false;  // a send or the goodbye failed
};

struct ClientRecord {
    std::vector<Session> sessions;
    long long nextSeq = 0;
    long long connectRetries = 0;
    long long goodbyesUnanswered = 0;
};

class MessageBudget {
public:
    explicit MessageBudget(long long total) : left(total) {}
    // Up to `wanted` messages, 0 once the budget is spent.
    long long take(long long wanted) {
        long long before = left.fetch_sub(wanted);
        if (before <= 0) return 0;
        return std::min(wanted, before);
    }

private:
    std::atomic<long long> left;
};

int connectWithRetries(std::uint32_t loopback, unsigned short port, ClientRecord& record) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = platform::createTcpSocket();
        if (fd >= 0 && platform::connectTo(fd, loopback, port)) return fd;
        if (fd >= 0) platform::closeSocketHandle(fd);
        ++record.connectRetries;
        platform::sleepMillis(10);
    }
    return -1;
}

bool receiveAck(int fd) {
    std::string got;
    long long until = platform::monotonicMillis() + kAckWaitMillis;
    while (got.size() < sizeof kAck - 1) {
        long long left = until - platform::monotonicMillis();
        if (left <= 0) return false;
        std::vector<platform::PollEntry> entries{{fd, true, false, 0}};
        if (platform::pollEntries(entries, static_cast<int>(left)) < 0) return false;
        if (entries[0].ready == 0) continue;
        char buffer[16];
        long n = platform::receiveBytes(fd, buffer, sizeof kAck - 1 - got.size());
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got == kAck;
}

// True once the kernel has sent (and the peer acknowledged) every byte.
bool waitUntilSent(int fd) {
    long long until = platform::monotonicMillis() + kSentWaitMillis;
    for (;;) {
        int unsent = 0;
        if (ioctl(fd, TIOCOUTQ, &unsent) != 0) return false;
        if (unsent == 0) return true;
        if (platform::monotonicMillis() > until) return false;
        platform::sleepMillis(1);
    }
}

// A reset discards whatever the client's kernel has not sent yet.
void resetConnection(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    platform::closeSocketHandle(fd);
}

void endSession(int fd, Session& session, ClientRecord& record) {
    switch (session.ending) {
        case END_GOODBYE: {
            std::string quit = frame("<QUIT>");
            bool quitSent = !session.broken && platform::sendBytes(fd, quit.data(), quit.size()) ==
                                                   static_cast<long>(quit.size());
            if (!quitSent || !receiveAck(fd)) {
                ++record.goodbyesUnanswered;
                session.broken = true;
            }
            platform::closeSocketHandle(fd);
            break;
        }
        case END_CLOSE: platform::closeSocketHandle(fd); break;
        case END_RESET_WHEN_SENT:
            // Not sent in time: counted with the resets that may lose messages.
            if (!waitUntilSent(fd)) session.ending = END_RESET;
            resetConnection(fd);
            break;
        case END_RESET: resetConnection(fd); break;
    }
}

// Sends the session's messages; some frames go out in two pieces so that the
// server meets frames split anywhere.
void sendMessages(int fd, int client, long long count, Session& session, ClientRecord& record,
                  std::mt19937_64& random, const Options& options) {
    for (long long i = 0; i < count; ++i) {
        long long seq = record.nextSeq++;
        ++session.attempted;
        Message message = expectedMessage(options, client, seq);
        std::string bytes = frame(std::string(message.level) + "+ZPLOG_FILE+" + message.text);
        std::size_t split = random() % 8 == 0 ? 1 + random() % (bytes.size() - 1) : bytes.size();
        bool whole = platform::sendBytes(fd, bytes.data(), split) == static_cast<long>(split) &&
                     (split == bytes.size() ||
                      platform::sendBytes(fd, bytes.data() + split, bytes.size() - split) ==
                          static_cast<long>(bytes.size() - split));
        if (!whole) {
            session.broken = true;
            return;
        }
        ++session.sent;
    }
}

void runClient(int client, unsigned short port, MessageBudget& budget, ClientRecord& record,
               const Options& options) {
    std::mt19937_64 random(mix(options.seed * 1000003ULL + static_cast<std::uint64_t>(client)));
    std::uint32_t loopback = 0;
    platform::resolveIPv4("127.0.0.1", loopback);
    for (;;) {
        long long count = budget.take(1 + static_cast<long long>(random() % options.maxSession));
        if (count == 0) return;
        int fd = connectWithRetries(loopback, port, record);
        if (fd < 0) {
            std::fprintf(stderr, "soak: client %d cannot connect\n", client);
            return;
        }
        Session session;
        session.firstSeq = record.nextSeq;
        // Goodbye and close twice as often as each kind of reset.
        static const Ending kEndings[] = {END_GOODBYE, END_GOODBYE,         END_CLOSE,
                                          END_CLOSE,   END_RESET_WHEN_SENT, END_RESET};
        session.ending = kEndings[random() % 6];
        sendMessages(fd, client, count, session, record, random, options);
        endSession(fd, session, record);
        record.sessions.push_back(session);
    }
}

// ---- checking the log file -------------------------------------------------

struct Tally {
    long long mustArrive = 0;  // sent whole, in a session not reset at once
    long long mayBeLost = 0;   // sent in a reset session, or only in part
    long long found = 0;       // distinct messages found
    long long lost = 0;        // must-arrive messages not found
    long long lostAfterReset = 0;
    long long duplicated = 0;  // extra copies of a message
    long long mangled = 0;     // lines that are no message as it was sent
    long long outOfOrder = 0;  // lines before an earlier message of their connection
    long long lines = 0;
};

struct SeenState {
    std::vector<std::vector<unsigned char>> copies;        // per client, per seq
    std::vector<std::vector<long long>> lastSeqOfSession;  // per client, per session
};

const Session* sessionOf(const ClientRecord& record, long long seq, std::size_t& index) {
    auto after =
        std::upper_bound(record.sessions.begin(), record.sessions.end(), seq,
                         [](long long s, const Session& session) { return s < session.firstSeq; });
    if (after == record.sessions.begin()) return nullptr;
    const Session& session = *(after - 1);
    if (seq >= session.firstSeq + session.attempted) return nullptr;
    index = static_cast<std::size_t>(after - 1 - record.sessions.begin());
    return &session;
}

// Splits "date time | source | SEVERITY | text" into severity and text.
bool splitLine(const std::string& line, std::string& severity, std::string& text) {
    std::string::size_type first = line.find(" | ");
    std::string::size_type second =
        first == std::string::npos ? first : line.find(" | ", first + 3);
    std::string::size_type third =
        second == std::string::npos ? second : line.find(" | ", second + 3);
    if (third == std::string::npos) return false;
    severity = line.substr(second + 3, third - second - 3);
    severity.erase(severity.find_last_not_of(' ') + 1);
    text = line.substr(third + 3);
    return true;
}

bool parseId(const std::string& text, int& client, long long& seq) {
    char* end = nullptr;
    if (text.size() < 4 || text[0] != 'c') return false;
    long c = std::strtol(text.c_str() + 1, &end, 10);
    if (end[0] != '-' || end[1] != 's') return false;
    long long s = std::strtoll(end + 2, &end, 10);
    if (*end != ' ' || c < 0 || s < 0) return false;
    client = static_cast<int>(c);
    seq = s;
    return true;
}

void checkLine(const std::string& line, const std::vector<ClientRecord>& records,
               const Options& options, SeenState& seen, Tally& tally) {
    ++tally.lines;
    std::string severity, text;
    int client = -1;
    long long seq = -1;
    std::size_t sessionIndex = 0;
    if (!splitLine(line, severity, text) || !parseId(text, client, seq) ||
        client >= options.clients || !sessionOf(records[client], seq, sessionIndex)) {
        ++tally.mangled;
        return;
    }
    Message expected = expectedMessage(options, client, seq);
    if (text != expected.text || severity != expected.level) {
        ++tally.mangled;
        return;
    }
    unsigned char& copies = seen.copies[client][seq];
    if (copies > 0) ++tally.duplicated;
    if (copies < 255) ++copies;
    long long& last = seen.lastSeqOfSession[client][sessionIndex];
    if (seq < last) ++tally.outOfOrder;
    last = std::max(last, seq);
}

std::vector<std::string> logFilesOldestFirst(const std::string& dir) {
    std::vector<std::string> files;
    for (int index = 64; index >= 1; --index) {
        std::string backup = dir + "/Zephra.log." + std::to_string(index);
        if (std::filesystem::exists(backup)) files.push_back(backup);
    }
    files.push_back(dir + "/Zephra.log");
    return files;
}

void countOutcomes(const std::vector<ClientRecord>& records, const SeenState& seen, Tally& tally) {
    for (std::size_t c = 0; c < records.size(); ++c)
        for (const Session& session : records[c].sessions)
            for (long long seq = session.firstSeq; seq < session.firstSeq + session.attempted;
                 ++seq) {
                bool present = seen.copies[c][seq] > 0;
                bool must = session.ending != END_RESET && seq < session.firstSeq + session.sent;
                if (present) ++tally.found;
                if (must) {
                    ++tally.mustArrive;
                    if (!present) ++tally.lost;
                } else {
                    ++tally.mayBeLost;
                    if (!present && session.ending == END_RESET) ++tally.lostAfterReset;
                }
            }
}

Tally checkLogFiles(const std::string& dir, const std::vector<ClientRecord>& records,
                    const Options& options) {
    SeenState seen;
    for (const ClientRecord& record : records) {
        seen.copies.emplace_back(static_cast<std::size_t>(record.nextSeq), 0);
        seen.lastSeqOfSession.emplace_back(record.sessions.size(), -1);
    }
    Tally tally;
    for (const std::string& path : logFilesOldestFirst(dir)) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) checkLine(line, records, options, seen, tally);
    }
    countOutcomes(records, seen, tally);
    return tally;
}

// ---- the run ---------------------------------------------------------------

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--clients" && hasValue) {
            options.clients = std::atoi(argv[++i]);
        } else if (arg == "--messages" && hasValue) {
            options.messages = std::atoll(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--max-length" && hasValue) {
            options.maxLength = std::atoi(argv[++i]);
        } else if (arg == "--max-session" && hasValue) {
            options.maxSession = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return options.clients > 0 && options.messages > 0 && options.maxSession > 0 &&
           options.maxLength >= 32 && options.maxLength <= 999000;
}

// Each client holds one socket and the service its peer, plus connections
// that wait for their close after a goodbye.
void raiseDescriptorLimit(int clients) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t wanted = static_cast<rlim_t>(clients) * 3 + 256;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < wanted)
        std::fprintf(stderr, "soak: descriptor limit %llu is low for %d clients\n",
                     static_cast<unsigned long long>(limit.rlim_cur), clients);
}

void printSessions(const std::vector<ClientRecord>& records) {
    long long byEnding[kEndingCount] = {0, 0, 0, 0};
    long long broken = 0, retries = 0, unanswered = 0;
    for (const ClientRecord& record : records) {
        for (const Session& session : record.sessions) {
            ++byEnding[session.ending];
            if (session.broken) ++broken;
        }
        retries += record.connectRetries;
        unanswered += record.goodbyesUnanswered;
    }
    std::printf("sessions:");
    for (int e = 0; e < kEndingCount; ++e) std::printf(" %s=%lld", kEndingNames[e], byEnding[e]);
    std::printf(" broken=%lld connect-retries=%lld goodbyes-unanswered=%lld\n", broken, retries,
                unanswered);
}

void printTally(const Tally& t) {
    std::printf("messages: sent=%lld (must arrive) + %lld (reset or partial, may be lost)\n",
                t.mustArrive, t.mayBeLost);
    std::printf(
        "found=%lld lost=%lld duplicated=%lld mangled=%lld out-of-order=%lld "
        "(lost after reset: %lld, lines read: %lld)\n",
        t.found, t.lost, t.duplicated, t.mangled, t.outOfOrder, t.lostAfterReset, t.lines);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: logmgr_soak [--clients N] [--messages M] [--seed S] [--max-length L] "
                     "[--max-session K] [--keep]\n");
        return 2;
    }
    raiseDescriptorLimit(options.clients);
    char pattern[] = "/tmp/logmgr-soak-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("soak: mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::map<std::string, std::string> config = {
        {"logDir", dir}, {"logfileThreshold", "DEBUG"}, {"syslogThreshold", "FATAL"}};
    if (!LogMgrInit(config, dir)) {
        std::fprintf(stderr, "soak: the service did not start\n");
        return 1;
    }
    const char* published = std::getenv("ZPLOGPORT");
    unsigned short port =
        static_cast<unsigned short>(std::atoi(published ? published : "0") & 0xFFFF);
    std::printf("soak: %d clients, %lld messages, seed %llu, up to %d bytes each, log in %s\n",
                options.clients, options.messages, static_cast<unsigned long long>(options.seed),
                options.maxLength, dir.c_str());
    std::fflush(stdout);

    auto started = std::chrono::steady_clock::now();
    MessageBudget budget(options.messages);
    std::vector<ClientRecord> records(static_cast<std::size_t>(options.clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < options.clients; ++c)
        threads.emplace_back(runClient, c, port, std::ref(budget), std::ref(records[c]),
                             std::cref(options));
    for (std::thread& t : threads) t.join();
    double sendSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    LogMgrFini();
    double totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("clients done in %.1f s, service stopped after %.1f s\n", sendSeconds,
                totalSeconds);
    std::printf("service: %s\n", LogMgrFormatStats(LogMgrGetStats()).c_str());

    printSessions(records);
    Tally tally = checkLogFiles(dir, records, options);
    printTally(tally);
    bool clean =
        tally.lost == 0 && tally.duplicated == 0 && tally.mangled == 0 && tally.outOfOrder == 0;
    std::printf("soak: %s\n", clean ? "PASS" : "FAIL");
    if (clean && !options.keep)
        std::filesystem::remove_all(dir);
    else
        std::printf("soak: log kept in %s\n", dir.c_str());
    return clean ? 0 : 1;
}
