/*
 * Runs the check groups in a fixed order over one shared corpus, with the leak comparison last,
 * and gives them a common way to get an opened instance.
 */
#include "modhost/validate/Checks.h"

#include "host/HostCallback.h"

namespace modhost::validate {

std::unique_ptr<Subject> openSubject(CheckContext& context, const InstanceOptions& options, const std::string& label,
                                     Faults& faults)
{
    std::unique_ptr<Subject> subject = Subject::create(context.validation.library(), options, label, faults);
    if (!subject)
        return nullptr;
    subject->open();
    const int32_t filePin = subject->waveFilePin();
    // Pin 0 is a valid file pin; a negative number means there is none. The file is set after
    // open, as a change to an opened module.
    if (filePin >= 0)
        subject->setText(filePin, context.corpus.playable(), host::pinStatusChanged);
    return subject;
}

void runAllChecks(Validation& validation)
{
    // Counted before the corpus exists, so handles left open by it or by a check show in
    // checkLeaks.
    const ResourceCounts before = countResources();
    {
        WaveCorpus   corpus(validation.options().filesFolder, validation.options().seed);
        CheckContext context{validation, corpus};
        if (!corpus.ready())
            validation.note("no scratch folder could be made: the file checks play no files");
        checkInstanceStress(context);
        checkRatesAndBlocks(context);
        checkRandomPinValues(context);
        checkFileChanges(context);
        checkHostFaults(context);
        checkLeaks(context, before);
    }
    validation.printSummary();
}

}  // namespace modhost::validate
