// The event queue against the order its definition gives: a new event goes in front of the first
// queued event it is before, or at the end. Times come mostly in order, as hosts send them, and
// also anywhere on the clock, across its wrap and half the clock apart, where "before" on the
// wrapping clock orders no longer form one line.
#include "bandstack/EventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using bandstack::EventQueue;
using bandstack::QueuedEvent;

struct Queued {
    uint32_t time;
    int32_t  tag;
};

void insertByWalkFromTheHead(std::vector<Queued>& queue, Queued event)
{
    auto at = queue.begin();
    while (at != queue.end() && !bandstack::isBefore(event.time, at->time))
        ++at;
    queue.insert(at, event);
}

std::vector<Queued> contents(const EventQueue& queue)
{
    std::vector<Queued> found;
    for (const QueuedEvent* e = queue.front(); e != nullptr; e = e->next)
        found.push_back({e->time, e->value1});
    return found;
}

bool same(const std::vector<Queued>& a, const std::vector<Queued>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].tag != b[i].tag)
            return false;
    return true;
}

TEST(EventQueue, KeepsTheOrderOfTheWalkFromTheHeadForEveryArrival)
{
    struct Scenario {
        const char* name;
        uint32_t (*time)(std::mt19937& random, uint32_t clock);
    };
    const Scenario scenarios[] = {
        {"mostly in order", [](std::mt19937& r, uint32_t clock) -> uint32_t { return clock + r() % 24 - 4; }},
        {"in order, many equal", [](std::mt19937& r, uint32_t clock) -> uint32_t { return clock + r() % 2; }},
        {"across the wrap", [](std::mt19937& r, uint32_t) -> uint32_t { return 0xFFFFFF00u + r() % 0x200; }},
        {"half the clock apart",
         [](std::mt19937& r, uint32_t clock) -> uint32_t { return clock + uint32_t(r() % 2) * 0x80000000u + r() % 8; }},
        {"near half the clock ahead",
         [](std::mt19937& r, uint32_t clock) -> uint32_t { return clock + 0x7FFFFFF0u + r() % 32; }},
        {"anywhere", [](std::mt19937& r, uint32_t) -> uint32_t { return uint32_t(r()); }},
    };
    for (const Scenario& s : scenarios) {
        std::mt19937        random(1234);
        EventQueue          queue;
        std::vector<Queued> expected;
        uint32_t            clock = 0xFFFFF000u;
        for (int32_t step = 0; step < 20000; ++step) {
            // Bursts of arrivals, then the queue runs down, at times to empty.
            if (random() % 8 < (step / 500 % 2 == 0 ? 6u : 2u)) {
                const Queued e{s.time(random, clock), step};
                queue.insert(new QueuedEvent{e.time, 2, e.tag, 0, 0, nullptr, nullptr});
                insertByWalkFromTheHead(expected, e);
                clock += random() % 3;
            } else if (QueuedEvent* front = queue.popFront()) {
                EventQueue::release(front);
                expected.erase(expected.begin());
            }
            ASSERT_TRUE(same(contents(queue), expected)) << s.name << ", step " << step;
        }
    }
}

}  // namespace
