// The queue manager's pending records, in the order they were appended.
//
// Records go into one array whose memory outlives clear(), so a steady stream
// appends into memory allocated turns ago, one record after the other. When
// the array is full an append goes to an overflow list instead of growing
// it: an append never moves earlier records, so a producer holding the
// queue's lock never waits for a reallocation. clear(), which the queue
// thread calls after writing and without the lock, grows the array to what
// the turn held, so the next turns of that size fit.
//
// What it promises:
//  - threads: none of its own: one thread at a time (the queue manager
//    appends and swaps under its queueMutex);
//  - ownership: the queue owns its records; swap() exchanges them whole;
//  - errors: none; appending may only fail to allocate, as any container.
#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <type_traits>
#include <vector>

#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"

class LOGMGR_API RecordQueue {
public:
    // Records the array keeps room for at most between turns (about 768
    // KiB of records).
    static constexpr std::size_t MAX_KEPT_RECORDS = 16384;

    // Walks the records in order: the array's, then the overflow's.
    template <bool Const>
    class Iterator {
        using Queue = std::conditional_t<Const, const RecordQueue, RecordQueue>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = InternalLogObj;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const InternalLogObj*, InternalLogObj*>;
        using reference = std::conditional_t<Const, const InternalLogObj&, InternalLogObj&>;

        Iterator(Queue* queue, std::size_t index) : queue(queue), index(index) {}
        reference operator*() const {
            const std::size_t inArray = queue->records.size();
            return index < inArray ? queue->records[index] : queue->overflow[index - inArray];
        }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            ++index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index;
            return before;
        }
        bool operator==(const Iterator& other) const { return index == other.index; }
        bool operator!=(const Iterator& other) const { return index != other.index; }

    private:
        Queue* queue;
        std::size_t index;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    bool empty() const { return records.empty() && overflow.empty(); }
    std::size_t size() const { return records.size() + overflow.size(); }

    void push_back(InternalLogObj&& record) {
        if (records.size() < records.capacity())
            records.push_back(std::move(record));
        else
            overflow.push_back(std::move(record));
    }
    // The last record; the queue must not be empty.
    InternalLogObj& back() { return overflow.empty() ? records.back() : overflow.back(); }

    // Destroys every record. Keeps the array's memory, grown to hold what
    // the queue held (up to MAX_KEPT_RECORDS).
    void clear();
    // Exchanges contents and kept memory; constant time.
    void swap(RecordQueue& other) noexcept;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // Filled first, up to its capacity; overflow holds the rest (and is
    // empty while the array has room).
    std::vector<InternalLogObj> records;
    std::deque<InternalLogObj> overflow;
};
