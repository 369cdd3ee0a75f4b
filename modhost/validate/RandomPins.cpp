// Random pin values per block and per sample (0, +-1e30, subnormals, and in the second
// check NaN and the infinities), random statuses, choice indices also outside their lists, and
// events at random times within and at the edges of blocks.
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"

namespace modhost::validate {

namespace {

void randomValues(CheckContext& context, ValueRange range, const std::string& name)
{
    Validation&     validation = context.validation;
    Faults          faults;
    InstanceOptions options;
    options.blockSize = 512;
    for (int32_t run = 0; run < validation.scaled(5); ++run) {
        const std::string label = "run " + std::to_string(run);
        auto              subject = openSubject(context, options, label, faults);
        if (!subject)
            break;
        RandomFeed feed(validation.seedFor(name + label), range);
        for (int32_t block = 0; block < 100; ++block) {
            const int32_t count =
                feed.random().chance(50) ? options.blockSize : 1 + feed.random().below(options.blockSize);
            feed.block(*subject, 0, count);
        }
        subject->close();
    }
    validation.report(name, faults);
}

}  // namespace

void checkRandomPinValues(CheckContext& context)
{
    randomValues(context, ValueRange::finite,
                 "random pin values (0, +-1e30, subnormals) per block and per sample, statuses, "
                 "choices in and out of range, event times");
    randomValues(context, ValueRange::any,
                 "random pin values with NaN and infinities, statuses, choices in and out of range, event times");
}

}  // namespace modhost::validate
