// What a producer pays to hand a record to the queue manager, and how fast
// the queue thread writes records to the log file.
//
//   BM_Push            push() of a prepared record that the queue thread
//                      drains and drops (below the file threshold)
//   BM_PushText        pushText() of a prepared text: the hand-over of an
//                      in-process call (record dropped as above)
//   BM_InFlightMark    an in-process call's mark that it is in flight, which
//                      a stopping manager waits for (ManagerUse)
//   BM_LogCall         an in-process logging call's whole work: the in-flight
//                      mark, format into a 1024-byte buffer, replace line
//                      feeds, queue the text (pushText; record dropped as
//                      above)
//   BM_PushAll         pushAll() of 64 prepared records at once (records
//                      dropped as above); per record
//   BM_PushGathered    what the server does with one read of a connection
//                      that brought 64 frames: borrow memory from the queue,
//                      copy each frame's text into it, link the records into
//                      the queue (dropped as above); per record
//   BM_PushWhileWriting  push() while the queue thread writes every record
//                      to the file
//   BM_FileEndToEnd    records pushed until the queue thread has written
//                      them all to the file; items/s is the write rate
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "log/bounded_format.h"
#include "log/line_feed_rule.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "manager/in_process_binding.h"

namespace {

const char kMessage[] = "order 48213 shipped to warehouse NORTH-7 in 12.84 ms (batch 3/9)";

std::string makeTempDir() {
    char templ[] = "/tmp/logmgr-bench-XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    return templ;
}

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A queue manager and its thread, run the way the log manager runs them,
// with the diagnostic log off. Nothing reaches the event log; the file takes
// INFO and above, so DEBUG records are drained and dropped.
class Service {
public:
    Service()
        : dir(makeTempDir()),
          mgr(LogMgr::DiagnosticsOnly{}, false, dir),
          queue(static_cast<nsCLog::eSeverity>(1000), nsCLog::SEVERITY_INFO, dir, "bench.log", 0,
                "Bench") {
        std::string line;
        queue.fileAppender.formatMessage(nsCLog::SEVERITY_INFO, kMessage, line);
        lineBytes = static_cast<long long>(line.size()) + 1;
        writtenBytes = fileSize(logPath());
        mgr.running = true;
        worker = std::thread([this] { queue.runQueueMgr(); });
        while (!queue.queueMgrRunning()) std::this_thread::yield();
    }

    ~Service() {
        mgr.running = false;
        queue.flush();
        worker.join();
        queue.shutdown();
        ::unlink(logPath().c_str());
        ::rmdir(dir.c_str());
    }

    std::string logPath() const { return dir + "/bench.log"; }

    // Notes that so many more records will reach the file.
    void expectWritten(long long records) { writtenBytes += records * lineBytes; }

    // Until the queue is empty and the file holds every expected line.
    void waitIdle() {
        for (;;) {
            pthread_mutex_lock(&queue.queueMutex);
            bool empty = queue.logQueue.empty();
            pthread_mutex_unlock(&queue.queueMutex);
            if (empty && fileSize(logPath()) >= writtenBytes.load()) return;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    std::string dir;
    LogMgr mgr;
    QueueMgr queue;
    std::thread worker;
    long long lineBytes = 0;
    std::atomic<long long> writtenBytes{0};
};

Service* service = nullptr;

// The work of an in-process logging call once it is bound to a running
// manager, with the library's own steps.
void logCallWork(QueueMgr& queue, unsigned int level, unsigned int target, const char* format,
                 ...) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    char text[logmgr::log::kMaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    const std::size_t length = logmgr::log::formatBoundedInto(text, format, args);
    va_end(args);
    logmgr::log::keepOnOneLine(level == 1000, text, length);
    queue.pushText(nsCLog::getTargetIntAsEnum(target), nsCLog::getLevelIntAsEnum(level), text,
                   length);
}

void BM_Push(benchmark::State& state) {
    const InternalLogObj record(nsCLog::TARGET_FILE, nsCLog::SEVERITY_DEBUG, kMessage);
    for (auto _ : state) service->queue.push(record);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) service->waitIdle();
}
BENCHMARK(BM_Push)->Threads(1)->Threads(2)->UseRealTime();

void BM_PushText(benchmark::State& state) {
    const std::size_t length = sizeof kMessage - 1;
    for (auto _ : state)
        service->queue.pushText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_DEBUG, kMessage, length);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) service->waitIdle();
}
BENCHMARK(BM_PushText)->Threads(1)->Threads(2)->UseRealTime();

void BM_PushAll(benchmark::State& state) {
    const InternalLogObj record(nsCLog::TARGET_FILE, nsCLog::SEVERITY_DEBUG, kMessage);
    const std::size_t perRead = 64;
    std::vector<InternalLogObj> records;
    for (auto _ : state) {
        state.PauseTiming();
        records.assign(perRead, record);
        state.ResumeTiming();
        service->queue.pushAll(records);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(perRead));
    service->waitIdle();
}
BENCHMARK(BM_PushAll)->UseRealTime();

void BM_PushGathered(benchmark::State& state) {
    const std::size_t perRead = 64;
    const std::size_t length = sizeof kMessage - 1;
    RecordQueue gathered;
    for (auto _ : state) {
        service->queue.lendMemory(gathered);
        for (std::size_t i = 0; i < perRead; ++i)
            gathered.appendText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_DEBUG, kMessage, length)
                ->remote = true;
        service->queue.pushAll(gathered);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(perRead));
    service->waitIdle();
}
BENCHMARK(BM_PushGathered)->UseRealTime();

void BM_InFlightMark(benchmark::State& state) {
    for (auto _ : state) {
        logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
        benchmark::DoNotOptimize(use.manager());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InFlightMark)->Threads(1)->Threads(2)->UseRealTime();

void BM_LogCall(benchmark::State& state) {
    int order = 48213;
    for (auto _ : state)
        logCallWork(service->queue, 1000, 2,
                    "order %d shipped to warehouse %s in %.2f ms (batch %d/%d)", order++, "NORTH-7",
                    12.84, 3, 9);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) service->waitIdle();
}
BENCHMARK(BM_LogCall)->Threads(1)->Threads(2)->UseRealTime();

void BM_PushWhileWriting(benchmark::State& state) {
    const InternalLogObj record(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, kMessage);
    // Before the loop: every thread has counted its share before any waits.
    service->expectWritten(static_cast<long long>(state.max_iterations));
    for (auto _ : state) service->queue.push(record);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) service->waitIdle();
}
// A fixed count: the writer is slower than the producers, and the backlog
// must stay bounded.
BENCHMARK(BM_PushWhileWriting)->Threads(1)->Threads(2)->Iterations(200000)->UseRealTime();

void BM_FileEndToEnd(benchmark::State& state) {
    const long long batch = state.range(0);
    const InternalLogObj record(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, kMessage);
    for (auto _ : state) {
        for (long long i = 0; i < batch; ++i) service->queue.push(record);
        service->expectWritten(batch);
        service->waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_FileEndToEnd)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Service running;
    service = &running;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service = nullptr;
    return 0;
}
