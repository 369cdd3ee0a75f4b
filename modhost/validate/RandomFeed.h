// Random inputs for one block of a Subject, as a host with a busy patch would send them: pin values
// constant over the block or changing every sample, random statuses, choice indices also outside
// their lists, and status events at random times within the block and at its edges.
#pragma once

#include "modhost/validate/InputValues.h"
#include "modhost/validate/Subject.h"

namespace modhost::validate {

class RandomFeed {
public:
    RandomFeed(uint64_t seed, ValueRange range) : values(seed), range(range) {}

    // Fills samples offset to offset + count - 1 of every signal input and sends the block's
    // events, then processes the block.
    void block(Subject& subject, int32_t offset, int32_t count);
    // The pins' values and events only.
    void inputs(Subject& subject, int32_t offset, int32_t count);

    InputValues& random() { return values; }

private:
    void announce(Subject& subject, int32_t pin, int32_t count);

    InputValues values;
    ValueRange  range;
};

// The number of entries of a comma-separated choice list.
int32_t choiceCount(const std::string& list);

}  // namespace modhost::validate
