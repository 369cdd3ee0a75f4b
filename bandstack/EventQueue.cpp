#include "bandstack/EventQueue.h"

namespace bandstack {

EventQueue::~EventQueue()
{
    while (QueuedEvent* event = popFront())
        release(event);
}

void EventQueue::insert(QueuedEvent* event)
{
    QueuedEvent** link = &head;
    while (*link != nullptr && !isBefore(event->time, (*link)->time))
        link = &(*link)->next;
    event->next = *link;
    *link = event;
}

QueuedEvent* EventQueue::popFront()
{
    QueuedEvent* event = head;
    if (event != nullptr) {
        head = event->next;
        event->next = nullptr;
    }
    return event;
}

void EventQueue::release(QueuedEvent* event)
{
    delete event->deferredCall;
    delete event;
}

}  // namespace bandstack
