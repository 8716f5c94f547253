#include "logmgr/record_queue.h"

#include <utility>

RecordQueue::RecordQueue() : chunks(), usedChunks(0), count(0) { chunks.reserve(4096); }

void RecordQueue::clear() {
    for (std::size_t i = 0; i < usedChunks; ++i) chunks[i].clear();
    // A burst's chunks beyond what a steady stream needs are given back.
    if (chunks.size() > KEPT_CHUNKS) chunks.resize(KEPT_CHUNKS);
    usedChunks = 0;
    count = 0;
}

void RecordQueue::swap(RecordQueue& other) noexcept {
    chunks.swap(other.chunks);
    std::swap(usedChunks, other.usedChunks);
    std::swap(count, other.count);
}

void RecordQueue::openChunk() {
    if (usedChunks == chunks.size()) {
        chunks.emplace_back();
        chunks.back().reserve(CHUNK_RECORDS);
    }
    ++usedChunks;
}
