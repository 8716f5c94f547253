// The service's queue manager as the server and its connections reach it:
// the manager's own pointer to it, read at each use, so that they follow the
// manager as it builds and frees its queue manager. Cut with the service
// link (log/service_link.h).
#pragma once

#include <atomic>
#include <memory>

class QueueMgr;

namespace logmgr {
namespace queue {

// The manager's side of the links: made and cut by the manager, read by the
// holders through a QueueLink.
class QueueTie {
public:
    // `queue` is the manager's pointer, which must outlive the tie or be cut
    // from it first.
    explicit QueueTie(QueueMgr* const& queue) : queue(&queue) {}
    QueueTie(const QueueTie&) = delete;
    QueueTie& operator=(const QueueTie&) = delete;

    // From now on every holder finds no queue manager.
    void cut() { queue.store(nullptr); }

    // The manager's queue manager, null when it has none (any more).
    QueueMgr* queueMgr() const {
        QueueMgr* const* pointer = queue.load();
        return pointer ? *pointer : nullptr;
    }

private:
    std::atomic<QueueMgr* const*> queue;
};

// Empty when the component was built while no service existed.
using QueueLink = std::shared_ptr<const QueueTie>;

// The linked queue manager, or null.
inline QueueMgr* linkedQueue(const QueueLink& link) { return link ? link->queueMgr() : nullptr; }

}  // namespace queue
}  // namespace logmgr
