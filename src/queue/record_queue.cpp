/*
 * Stores log records in a singly linked list of fixed-size chunks. reserve() places each record at
 * the tail chunk's used offset. A short message is stored inline after the Record header; a long
 * one is kept as a std::string built in place there. A finished chunk goes through retire(), which
 * destroys those strings, and then onto the kept list of spare chunks that takeChunk() reuses
 * before it allocates. held counts the records still queued and dropped counts those that
 * release() discarded; splice() and lendKept() move chunks between two queues.
 */
#include "logmgr/record_queue.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Keeps each record's size a multiple of 8, so the next record's offset stays one too: 13 gives
// 16, 16 stays 16.
std::size_t roundUp8(std::size_t bytes) { return (bytes + 7) & ~std::size_t(7); }

}  // namespace

InternalLogObj RecordQueue::Record::toObject() const {
    InternalLogObj object(target, severity, message());
    object.codeLine = codeLine;
    object.codeFileLength = codeFileLength;
    object.hasCodeLocation = hasCodeLocation;
    object.remote = remote;
    return object;
}

RecordQueue::RecordQueue()
    : first(nullptr),
      last(nullptr),
      lastRecord(nullptr),
      held(0),
      dropped(0),
      kept(nullptr),
      keptCount(0) {}

// clear() must come first: it retires every chunk, destroying large strings and pushing chunks
// onto kept, which freeChunks then deallocates.
RecordQueue::~RecordQueue() {
    clear();
    freeChunks(kept);
}

RecordQueue::Record* RecordQueue::appendTextElsewhere(nsCLog::eTarget target,
                                                      nsCLog::eSeverity severity, const char* text,
                                                      std::size_t length) {
    // Text over MAX_INLINE_TEXT is copied into a std::string and stored by push_back's large path,
    // whose new record is lastRecord when it succeeds.
    if (length > MAX_INLINE_TEXT) {
        InternalLogObj record(target, severity, std::string(text, length));
        return push_back(std::move(record)) ? lastRecord : nullptr;
    }
    // Inline layout is the Record header followed by the padded text, so a 13-byte message takes
    // sizeof(Record) + 16.
    char* at = reserve(sizeof(Record) + roundUp8(length));
    if (!at) return nullptr;
    Record* record = new (at) Record;
    fill(record, target, severity, text, length);
    return record;
}

bool RecordQueue::push_back(InternalLogObj&& object) {
    // A large record keeps only a std::string object in the chunk, so its footprint stays the same
    // whatever the text length.
    const bool large = object.message.size() > MAX_INLINE_TEXT;
    Record* record;
    if (large) {
        char* at = reserve(sizeof(Record) + sizeof(std::string));
        if (!at) return false;
        record = new (at) Record;
        new (record->largeText()) std::string(std::move(object.message));
        record->length = static_cast<std::uint32_t>(record->largeText()->size());
        record->large = true;
        // reserve() may have started a new chunk, so last is the chunk that holds this record; the
        // flag lets retire() skip the string scan for chunks without large records.
        last->hasLarge = true;
        lastRecord = record;
        ++held;
    } else {
        record = appendText(object.target, object.severity, object.message.data(),
                            object.message.size());
        if (!record) return false;
    }
    record->target = object.target;
    record->severity = object.severity;
    record->codeLine = object.codeLine;
    record->codeFileLength = object.codeFileLength;
    record->hasCodeLocation = object.hasCodeLocation;
    record->remote = object.remote;
    return true;
}

void RecordQueue::lendKept(RecordQueue& other) {
    // As much as one read of a busy connection fills.
    const std::size_t lent = 4;
    for (std::size_t n = 0; n < lent && kept; ++n) {
        Chunk* chunk = kept;
        kept = chunk->next;
        --keptCount;
        chunk->next = other.kept;
        other.kept = chunk;
        ++other.keptCount;
    }
}

void RecordQueue::splice(RecordQueue& other) {
    // With no held records, other's chunks are retired rather than appended, so this queue never
    // gains empty chunks.
    if (other.held > 0) {
        if (last)
            last->next = other.first;
        else
            first = other.first;
        last = other.last;
        lastRecord = other.lastRecord;
        held += other.held;
    } else {
        other.clear();
    }
    // other is left empty on both branches, because its chunks now belong to this queue or to a
    // kept list; its dropped count is zeroed and not added here.
    other.first = other.last = nullptr;
    other.lastRecord = nullptr;
    other.held = 0;
    other.dropped = 0;
    // What `other` kept for more records is kept here, where the queue
    // thread's written chunks come back to.
    while (Chunk* chunk = other.kept) {
        other.kept = chunk->next;
        --other.keptCount;
        keepOrFree(chunk);
    }
}

char* RecordQueue::reserve(std::size_t bytes) {
    // A new chunk starts when there is no tail or the tail's free space is too small; the old
    // tail's leftover bytes stay unused.
    if (!last || last->capacity - last->used < bytes) {
        Chunk* chunk = takeChunk();
        // A request larger than an empty chunk can never fit, so the fresh chunk goes back through
        // retire() and the append fails.
        if (!chunk || chunk->capacity < bytes) {
            if (chunk) retire(chunk);
            return nullptr;
        }
        if (last)
            last->next = chunk;
        else
            first = chunk;
        last = chunk;
    }
    char* at = last->data() + last->used;
    last->used += bytes;
    ++last->records;
    return at;
}

RecordQueue::Chunk* RecordQueue::takeChunk() {
    Chunk* chunk = kept;
    if (chunk) {
        kept = chunk->next;
        --keptCount;
    } else {
        // A failed allocation returns null instead of throwing, and reserve() turns that into a
        // failed append.
        void* memory = ::operator new(CHUNK_BYTES, std::nothrow);
        if (!memory) return nullptr;
        chunk = static_cast<Chunk*>(memory);
        // The Chunk header sits at the start of the allocation, so capacity is what remains after
        // it; a reused chunk keeps the value set here.
        chunk->capacity = CHUNK_BYTES - sizeof(Chunk);
    }
    chunk->next = nullptr;
    chunk->used = 0;
    chunk->records = 0;
    chunk->hasLarge = false;
    return chunk;
}

void RecordQueue::retire(Chunk* chunk) {
    if (chunk->hasLarge) {
        // The chunk keeps no index of its records, so they are walked from offset 0 by each one's
        // footprint, and only large records have a string to destroy.
        for (std::size_t offset = 0; offset < chunk->used;) {
            Record* record = recordAt(chunk, offset);
            offset += footprintInChunk(*record);
            if (record->large) record->largeText()->~basic_string();
        }
    }
    keepOrFree(chunk);
}

void RecordQueue::keepOrFree(Chunk* chunk) {
    if (keptCount < MAX_KEPT_CHUNKS) {
        chunk->next = kept;
        kept = chunk;
        ++keptCount;
    } else {
        ::operator delete(chunk);
    }
}

// Deallocates with no destructor scan, which suits the kept list, whose chunks already passed
// through retire().
void RecordQueue::freeChunks(Chunk* list) {
    while (list) {
        Chunk* next = list->next;
        ::operator delete(list);
        list = next;
    }
}

void RecordQueue::release(const_iterator from) {
    // Only whole chunks before from's chunk are released, so records in that chunk stay, even
    // those before from. If from.chunk is not in the list, every chunk goes.
    while (first && first != from.chunk) {
        Chunk* chunk = first;
        first = chunk->next;
        // For example, releasing chunks of 40 and 25 records takes held from 100 to 35 and adds 65
        // to dropped.
        held -= chunk->records;
        dropped += chunk->records;
        retire(chunk);
    }
    if (!first) {
        last = nullptr;
        lastRecord = nullptr;
    }
}

// Unlike release(), this also resets dropped, and it leaves the kept list in place for reuse.
void RecordQueue::clear() {
    while (first) {
        Chunk* chunk = first;
        first = chunk->next;
        retire(chunk);
    }
    last = nullptr;
    lastRecord = nullptr;
    held = 0;
    dropped = 0;
}

void RecordQueue::swap(RecordQueue& other) noexcept {
    std::swap(first, other.first);
    std::swap(last, other.last);
    std::swap(lastRecord, other.lastRecord);
    std::swap(held, other.held);
    std::swap(dropped, other.dropped);
    std::swap(kept, other.kept);
    std::swap(keptCount, other.keptCount);
}
