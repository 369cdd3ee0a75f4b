#include "bandstack/EventQueue.h"

namespace bandstack {
namespace {

constexpr uint32_t halfClock = 0x80000000u;

}  // namespace

EventQueue::~EventQueue()
{
    while (QueuedEvent* event = popFront())
        release(event);
}

void EventQueue::insert(QueuedEvent* event)
{
    event->next = nullptr;
    if (head == nullptr) {
        head = tail = event;
        withinHalfClock = true;
        return;
    }
    // From the head's time, every queued time lies in [0, span]; an event at `ahead` in
    // [span, 2^31) is then not before any of them.
    const uint32_t span = tail->time - head->time;
    const uint32_t ahead = event->time - head->time;
    if (withinHalfClock && ahead >= span && ahead < halfClock) {
        tail->next = event;
        tail = event;
        return;
    }
    QueuedEvent** link = &head;
    while (*link != nullptr && !isBefore(event->time, (*link)->time))
        link = &(*link)->next;
    event->next = *link;
    *link = event;
    if (event->next == nullptr)
        tail = event;
    // An event inside the span keeps it; one before the head widens it to the tail.
    withinHalfClock = withinHalfClock && tail->time - head->time < halfClock;
}

QueuedEvent* EventQueue::popFront()
{
    QueuedEvent* event = head;
    if (event != nullptr) {
        head = event->next;
        event->next = nullptr;
        if (head == nullptr) {
            tail = nullptr;
            withinHalfClock = true;
        }
    }
    return event;
}

void EventQueue::release(QueuedEvent* event)
{
    delete event->deferredCall;
    delete event;
}

}  // namespace bandstack
