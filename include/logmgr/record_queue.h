// The queue manager's pending records, in the order they were appended.
//
// Each record is kept whole in the queue's own memory: a small header, then
// its text, one record after the other in chunks of CHUNK_BYTES. An append
// only writes, into memory that no other thread reads at the time, so a
// producer holding the queue's lock neither waits for another core's cache
// nor allocates while the queue has kept chunks. A text longer than
// MAX_INLINE_TEXT stays in the std::string it came in, which the record
// takes over without copying. Chunks outlive clear() and release() (up to
// MAX_KEPT_CHUNKS of them), and move with swap(): the queue thread's batch,
// once written and cleared, becomes the producers' queue at the next turn,
// so a steady stream appends into memory allocated turns ago.
//
// What it promises:
//  - threads: none of its own: one thread at a time (the queue manager
//    appends and swaps under its queueMutex);
//  - ownership: the queue owns its records and their memory; swap() and
//    splice() move them whole;
//  - errors: an append that can have no memory says so (null or false) and
//    appends nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>

#include "logmgr/export.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/vocabulary.h"

class LOGMGR_API RecordQueue {
    struct Chunk;

public:
    // Bytes of one chunk, its header included.
    static constexpr std::size_t CHUNK_BYTES = 64 * 1024;
    // Chunks kept for reuse between turns (about 1 MiB).
    static constexpr std::size_t MAX_KEPT_CHUNKS = 16;
    // Longest text copied into a chunk; a longer one keeps its own memory.
    static constexpr std::size_t MAX_INLINE_TEXT = 4096;

    // One queued record: what routing needs, and its text.
    class Record {
    public:
        nsCLog::eTarget target;
        nsCLog::eSeverity severity;
        // As in InternalLogObj.
        std::uint32_t codeLine;
        std::uint16_t codeFileLength;
        bool hasCodeLocation;
        bool remote;

        const char* text() const { return large ? largeText()->data() : inlineText(); }
        std::size_t size() const { return length; }
        std::string message() const { return std::string(text(), length); }
        // A copy as the record type the rest of the service uses.
        InternalLogObj toObject() const;
        operator InternalLogObj() const { return toObject(); }

    private:
        friend class RecordQueue;
        Record() = default;
        const char* inlineText() const { return reinterpret_cast<const char*>(this + 1); }
        char* inlineText() { return reinterpret_cast<char*>(this + 1); }
        const std::string* largeText() const {
            return reinterpret_cast<const std::string*>(this + 1);
        }
        std::string* largeText() { return reinterpret_cast<std::string*>(this + 1); }

        std::uint32_t length;
        bool large;
    };

    // Walks the records in the order they were appended, chunk by chunk.
    template <bool Const>
    class Iterator {
        using ChunkPtr = std::conditional_t<Const, const Chunk*, Chunk*>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Record*, Record*>;
        using reference = std::conditional_t<Const, const Record&, Record&>;

        Iterator() : chunk(nullptr), offset(0), at(0) {}
        // A position to read from is a position to look at.
        template <bool OtherConst, class = std::enable_if_t<Const && !OtherConst>>
        Iterator(const Iterator<OtherConst>& other)
            : chunk(other.chunk), offset(other.offset), at(other.at) {}
        reference operator*() const { return *RecordQueue::recordAt(chunk, offset); }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            offset += RecordQueue::footprintInChunk(**this);
            at += 1;
            settle();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        // Positions count from the first record ever appended since the
        // last clear(), also after release() dropped the ones before.
        std::size_t index() const { return at; }
        // False past the last record. Unlike a comparison with end(), it
        // reads only the chunks from here on.
        bool pointsToRecord() const { return chunk != nullptr; }
        bool operator==(const Iterator& other) const { return at == other.at; }
        bool operator!=(const Iterator& other) const { return at != other.at; }

    private:
        friend class RecordQueue;
        template <bool>
        friend class Iterator;
        Iterator(ChunkPtr chunk, std::size_t offset, std::size_t at)
            : chunk(chunk), offset(offset), at(at) {
            settle();
        }
        // Steps over the end of a chunk (and over chunks left empty).
        void settle() { RecordQueue::settle(chunk, offset); }

        ChunkPtr chunk;
        std::size_t offset;
        std::size_t at;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    RecordQueue();
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    bool empty() const { return held == 0; }
    // Records held (those release() dropped not counted).
    std::size_t size() const { return held; }

    // Appends a record of that text (copied) with its other fields zero.
    // Null when no memory could be had (nothing is appended then).
    Record* appendText(nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
                       std::size_t length) {
        const std::size_t bytes = sizeof(Record) + ((length + 7) & ~std::size_t(7));
        if (length > MAX_INLINE_TEXT || !last || last->capacity - last->used < bytes)
            return appendTextElsewhere(target, severity, text, length);
        Record* record = new (last->data() + last->used) Record;
        last->used += bytes;
        ++last->records;
        fill(record, target, severity, text, length);
        return record;
    }
    // Appends the record; a long text is taken over, a short one copied.
    // False when no memory could be had.
    bool push_back(InternalLogObj&& record);
    // Gives `other` some of the memory kept here.
    void lendKept(RecordQueue& other);
    // Moves every record of `other` behind those held here, in constant time:
    // its chunks are linked in, not copied. `other` is left empty; the
    // memory it kept for more records is kept here (lendKept() gives some
    // back).
    void splice(RecordQueue& other);

    // The last record; the queue must not be empty.
    Record& back() { return *lastRecord; }

    // Bytes a record of that text takes from memory, as counted against the
    // queue's bound.
    static std::size_t footprint(std::size_t textLength) {
        return sizeof(Record) + (textLength > MAX_INLINE_TEXT ? sizeof(std::string) + textLength
                                                              : (textLength + 7) & ~std::size_t(7));
    }
    static std::size_t footprint(const Record& record) { return footprint(record.size()); }

    // Drops every record before `first` whose chunk holds nothing from
    // `first` on, and keeps (or frees) their memory; iterators to later
    // records stay valid. For the queue thread, a slice at a time.
    void release(const_iterator first);
    // Drops every record and keeps up to MAX_KEPT_CHUNKS chunks.
    void clear();
    // Exchanges contents and kept memory; constant time.
    void swap(RecordQueue& other) noexcept;

    iterator begin() { return iterator(first, 0, dropped); }
    iterator end() { return iterator(nullptr, 0, dropped + held); }
    const_iterator begin() const { return const_iterator(first, 0, dropped); }
    const_iterator end() const { return const_iterator(nullptr, 0, dropped + held); }

private:
    struct Chunk {
        Chunk* next;
        std::size_t used;      // bytes of records from data()
        std::size_t capacity;  // bytes available from data()
        std::size_t records;
        bool hasLarge;  // holds a record with a text of its own
        char* data() { return reinterpret_cast<char*>(this + 1); }
        const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    };
    // Records follow chunk headers and each other at multiples of 8 bytes:
    // a record's header and a large text's std::string must be aligned there.
    static_assert(sizeof(Chunk) % alignof(std::string) == 0 && alignof(Chunk) <= 8,
                  "a chunk's records start aligned");
    static_assert(sizeof(Record) % 8 == 0 && alignof(Record) <= 8 && alignof(std::string) <= 8,
                  "records and large texts stay aligned");

    static Record* recordAt(Chunk* chunk, std::size_t offset) {
        return reinterpret_cast<Record*>(chunk->data() + offset);
    }
    static const Record* recordAt(const Chunk* chunk, std::size_t offset) {
        return reinterpret_cast<const Record*>(chunk->data() + offset);
    }
    // A record's header and its text (or the string holding it), rounded
    // up so that the next header is aligned.
    static std::size_t footprintInChunk(const Record& record) {
        return sizeof(Record) + (record.large ? sizeof(std::string)
                                              : (std::size_t(record.length) + 7) & ~std::size_t(7));
    }
    template <class ChunkPtr>
    static void settle(ChunkPtr& chunk, std::size_t& offset) {
        while (chunk && offset >= chunk->used) {
            chunk = chunk->next;
            offset = 0;
        }
    }

    // appendText() for a text that does not fit the last chunk's room.
    Record* appendTextElsewhere(nsCLog::eTarget target, nsCLog::eSeverity severity,
                                const char* text, std::size_t length);
    void fill(Record* record, nsCLog::eTarget target, nsCLog::eSeverity severity, const char* text,
              std::size_t length) {
        record->target = target;
        record->severity = severity;
        record->codeLine = 0;
        record->codeFileLength = 0;
        record->hasCodeLocation = false;
        record->remote = false;
        record->length = static_cast<std::uint32_t>(length);
        record->large = false;
        std::memcpy(record->inlineText(), text, length);
        lastRecord = record;
        ++held;
        // The next appends land here: asking for the lines before they are
        // written lets the core take them over while the producer formats
        // its next record, not when it stores into them.
        __builtin_prefetch(last->data() + last->used, 1);
    }
    // Room for `bytes` at the end of the last chunk, taking a kept or new
    // chunk when it has none; null when no memory could be had.
    char* reserve(std::size_t bytes);
    Chunk* takeChunk();
    // Destroys the large texts of a chunk's records and keeps or frees it.
    void retire(Chunk* chunk);
    // Keeps an empty chunk for reuse, up to MAX_KEPT_CHUNKS, else frees it.
    void keepOrFree(Chunk* chunk);
    void freeChunks(Chunk* list);

    Chunk* first;
    Chunk* last;
    Record* lastRecord;
    std::size_t held;
    std::size_t dropped;
    // Empty chunks kept for reuse.
    Chunk* kept;
    std::size_t keptCount;
};
