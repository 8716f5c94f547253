// The queue manager's pending records, in the order they were appended.
//
// Records are stored in fixed-size chunks whose memory outlives clear(): a
// steady stream appends into memory allocated turns ago, and a growing
// backlog only adds a chunk, so an append never moves earlier records (a
// producer holding the queue's lock never waits for a reallocation).
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"

class LOGMGR_API RecordQueue {
    using Chunk = std::vector<InternalLogObj>;

public:
    // Records per chunk, and how many empty chunks clear() keeps for reuse
    // (about 330 KiB of records, a few turns' worth of a steady stream).
    static constexpr std::size_t CHUNK_RECORDS = 256;
    static constexpr std::size_t KEPT_CHUNKS = 32;

    template <bool Const>
    class Iterator {
        using Chunks = std::conditional_t<Const, const std::vector<Chunk>, std::vector<Chunk>>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = InternalLogObj;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const InternalLogObj*, InternalLogObj*>;
        using reference = std::conditional_t<Const, const InternalLogObj&, InternalLogObj&>;

        Iterator(Chunks* chunks, std::size_t chunk, std::size_t index)
            : chunks(chunks), chunk(chunk), index(index) {}
        reference operator*() const { return (*chunks)[chunk][index]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            if (++index == (*chunks)[chunk].size()) {
                ++chunk;
                index = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const {
            return chunk == other.chunk && index == other.index;
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        Chunks* chunks;
        std::size_t chunk;
        std::size_t index;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    RecordQueue();

    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }

    void push_back(InternalLogObj&& record) {
        if (usedChunks == 0 || chunks[usedChunks - 1].size() == CHUNK_RECORDS) openChunk();
        chunks[usedChunks - 1].push_back(std::move(record));
        ++count;
    }
    // The last record; the queue must not be empty.
    InternalLogObj& back() { return chunks[usedChunks - 1].back(); }

    // Destroys every record; keeps up to KEPT_CHUNKS chunks' memory.
    void clear();
    // Exchanges contents and kept memory; constant time.
    void swap(RecordQueue& other) noexcept;

    iterator begin() { return iterator(&chunks, 0, 0); }
    iterator end() { return iterator(&chunks, usedChunks, 0); }
    const_iterator begin() const { return const_iterator(&chunks, 0, 0); }
    const_iterator end() const { return const_iterator(&chunks, usedChunks, 0); }

private:
    // Makes room for the next record in a kept chunk, or a new one.
    void openChunk();

    // The first usedChunks hold the records, every one full but the last;
    // the rest are empty, their memory kept.
    std::vector<Chunk> chunks;
    std::size_t usedChunks;
    std::size_t count;
};
