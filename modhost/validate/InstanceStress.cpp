// Instances that live side by side must not share state: pairs of twins fed alike are processed
// interleaved with all the others, and closed one by one while the others keep playing (the last
// one to go frees what the library shares).
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"

#include <algorithm>

namespace modhost::validate {

namespace {

// A random order of 0 to n - 1.
std::vector<size_t> shuffled(size_t n, InputValues& random)
{
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    for (size_t i = n; i > 1; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(random.below(static_cast<int32_t>(i)))]);
    return order;
}

// `count` subjects made one after the other and not opened, each handed to `made` as soon as it
// exists.
template <typename Made>
void makeSubjects(CheckContext& context, int32_t count, Faults& faults, const Made& made)
{
    for (int32_t i = 0; i < count; ++i)
        if (auto subject =
                Subject::create(context.validation.library(), InstanceOptions{}, "pair " + std::to_string(i), faults))
            made(std::move(subject));
}

void manyAtOnce(CheckContext& context)
{
    Validation&       validation = context.validation;
    const int32_t     pairs = validation.scaled(50);
    const std::string name =
        "instances: " + std::to_string(2 * pairs) + " opened at once, processed interleaved, closed in random order";
    Faults          faults;
    InputValues     random(validation.seedFor(name));
    InstanceOptions options;
    options.blockSize = 256;

    std::vector<std::unique_ptr<Subject>> subjects;
    std::vector<RandomFeed>               feeds;
    for (int32_t i = 0; i < pairs; ++i) {
        auto subject = openSubject(context, options, "pair " + std::to_string(i), faults);
        if (!subject)
            break;
        subjects.push_back(std::move(subject));
        feeds.emplace_back(validation.seedFor(name + std::to_string(i)), ValueRange::finite);
    }
    auto processOne = [&](size_t i, int32_t count) { feeds[i].block(*subjects[i], 0, 1 + random.below(count)); };
    for (int32_t round = 0; round < validation.scaled(8); ++round)
        for (const size_t i : shuffled(subjects.size(), random))
            processOne(i, options.blockSize);
    // Close one at a time; everything still open plays a block after every close.
    for (const size_t closing : shuffled(subjects.size(), random)) {
        subjects[closing]->close();
        for (size_t i = 0; i < subjects.size(); ++i)
            if (subjects[i]->alive())
                processOne(i, 64);
    }
    validation.report(name, faults);
}

void madeAndClosedWithoutOpen(CheckContext& context)
{
    Validation&       validation = context.validation;
    const int32_t     pairs = validation.scaled(50);
    const std::string name = "instances: " + std::to_string(2 * pairs) + " made and closed without open";
    Faults            faults;
    InputValues       random(validation.seedFor(name));
    std::vector<std::unique_ptr<Subject>> subjects;
    makeSubjects(context, pairs, faults,
                 [&subjects](std::unique_ptr<Subject> subject) { subjects.push_back(std::move(subject)); });
    for (const size_t i : shuffled(subjects.size(), random))
        subjects[i]->close();
    validation.report(name, faults);
}

void openedAndClosedAtOnce(CheckContext& context)
{
    Validation&       validation = context.validation;
    const int32_t     pairs = validation.scaled(50);
    const std::string name = "instances: " + std::to_string(2 * pairs) + " opened and closed at once";
    Faults            faults;
    makeSubjects(context, pairs, faults, [](std::unique_ptr<Subject> subject) {
        subject->open();
        subject->close();
    });
    validation.report(name, faults);
}

}  // namespace

void checkInstanceStress(CheckContext& context)
{
    manyAtOnce(context);
    madeAndClosedWithoutOpen(context);
    openedAndClosedAtOnce(context);
}

}  // namespace modhost::validate
