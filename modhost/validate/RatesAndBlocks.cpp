// Every sample rate a host runs at, with every block size from a single sample to 4096, first in
// whole blocks and then in blocks that change size and place from call to call, never beyond the
// block size the host announced.
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"

namespace modhost::validate {

void checkRatesAndBlocks(CheckContext& context)
{
    Validation&       validation = context.validation;
    constexpr float   rates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    constexpr int32_t blockSizes[] = {1, 2, 7, 64, 256, 1024, 4096};
    const int32_t     samples = validation.scaled(8192);  // per block size, in whole blocks and again in changing ones

    for (const float rate : rates) {
        const std::string name = "sample rate " + std::to_string(static_cast<int32_t>(rate)) +
                                 " Hz: blocks of 1, 2, 7, 64, 256, 1024 and 4096 samples, and changing sizes";
        Faults faults;
        for (const int32_t blockSize : blockSizes) {
            InstanceOptions options;
            options.sampleRate = rate;
            options.blockSize = blockSize;
            const std::string label = "block size " + std::to_string(blockSize);
            auto              subject = openSubject(context, options, label, faults);
            if (!subject)
                continue;
            RandomFeed    feed(validation.seedFor(name + label), ValueRange::finite);
            const int32_t wholeBlocks = std::max(3, samples / blockSize);
            for (int32_t i = 0; i < wholeBlocks; ++i)
                feed.block(*subject, 0, blockSize);
            for (int32_t done = 0; done < samples || done < 3 * blockSize;) {
                const int32_t count = 1 + feed.random().below(blockSize);
                const int32_t offset = feed.random().chance(50) ? 0 : feed.random().below(blockSize - count + 1);
                feed.block(*subject, offset, count);
                done += count;
            }
            subject->close();
        }
        validation.report(name, faults);
    }
}

}  // namespace modhost::validate
