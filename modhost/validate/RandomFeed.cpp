#include "modhost/validate/RandomFeed.h"

#include "modhost/lib/SplitList.h"

namespace modhost::validate {

int32_t choiceCount(const std::string& list)
{
    return list.empty() ? 0 : static_cast<int32_t>(splitList(list).size());
}

void RandomFeed::block(Subject& subject, int32_t offset, int32_t count)
{
    inputs(subject, offset, count);
    subject.process(offset, count);
}

void RandomFeed::inputs(Subject& subject, int32_t offset, int32_t count)
{
    for (const int32_t pin : subject.signalInputs()) {
        const bool perSample = values.chance(50);
        float      value = values.value(range);
        for (int32_t i = offset; i < offset + count; ++i) {
            if (perSample)
                value = values.value(range);
            subject.setSample(pin, i, value);
        }
        if (values.chance(30))
            announce(subject, pin, count);
    }
    for (const int32_t pin : subject.choiceInputs())
        if (values.chance(10))
            subject.setEnum(pin, values.choiceIndex(choiceCount(subject.pins()[static_cast<size_t>(pin)].extraText)),
                            values.status());
}

void RandomFeed::announce(Subject& subject, int32_t pin, int32_t count)
{
    // Events take effect at their sample, where the module queues them: the first and last of the
    // block, one past its end (the next block's first), or anywhere between. A module that
    // applies events at once takes them now.
    const uint32_t start = subject.sampleClock();
    const uint32_t span = static_cast<uint32_t>(count > 0 ? count : 1);
    const uint32_t times[] = {start, start + span - 1, start + span,
                              start + static_cast<uint32_t>(values.below(static_cast<int32_t>(span)))};
    subject.announceAt(pin, values.status(), static_cast<int32_t>(values.below(1 << 30)), times[values.below(4)]);
}

}  // namespace modhost::validate
