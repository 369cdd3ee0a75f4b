// The time-ordered events of an entry-point instance, waiting for the block that reaches them.
#pragma once

#include <cstdint>

namespace bandstack {

class EntryModuleBase;

// A member operation of the module, called once when its event comes due. Owned by its event.
struct DeferredCall {
    using Operation = void (EntryModuleBase::*)();

    EntryModuleBase* target;
    Operation        operation;
};

// One queued event: the host's five words, copied, and the link.
struct QueuedEvent {
    uint32_t  time;  // sample clock at which the event takes effect
    int32_t   kind;  // host::EventKind; other kinds are dequeued without effect
    int32_t   value1;
    int32_t   value2;
    uintptr_t extra;  // kind 0: the pin index; kind 3: the deferred call, or 0 once it ran
    // The call this module scheduled itself. Set only by scheduleCall: the `extra` of a kind-3
    // event from the host is the host's business and is never called or freed here.
    DeferredCall* deferredCall;
    QueuedEvent*  next;
};

// Times are compared as distances on the wrapping 32-bit clock: `a` comes before `b` when the
// signed difference a - b is negative, so the order holds across a wrap of the clock for events
// less than 2^31 samples apart.
inline bool isBefore(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) < 0;
}

// Owns its events and their deferred calls; whatever is still queued goes with the queue.
//
// Events arrive mostly in time order, so an event that is before no queued one goes straight to
// the tail, where the walk from the head would have taken it. On the wrapping clock "not before
// the tail" means "before none" only while the queued times run forward from the head by less
// than 2^31 in all; in a queue spread wider (late events far behind the clock beside others)
// every event walks from the head.
class EventQueue {
public:
    EventQueue() = default;
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Links `event` behind every queued event of the same or an earlier time.
    void         insert(QueuedEvent* event);
    QueuedEvent* front() const { return head; }
    // Unlinks the first event and hands it to the caller, or null when the queue is empty.
    QueuedEvent* popFront();
    bool         empty() const { return head == nullptr; }

    // Frees an event together with the deferred call it still owns.
    static void release(QueuedEvent* event);

private:
    QueuedEvent* head = nullptr;
    QueuedEvent* tail = nullptr;
    // The queued times, read from the head, run forward by less than 2^31 in all. Once false it
    // stays false until the queue is empty.
    bool withinHalfClock = true;
};

}  // namespace bandstack
