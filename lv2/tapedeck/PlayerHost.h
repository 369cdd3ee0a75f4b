// One file-player instance driven the way a host drives it: made through the library's export,
// its sixteen pins wired to this host's buffers, every request it makes answered, changes told
// through its record's event entry at their own samples, and each block handed to its current
// process routine in pieces between those changes. An instance that asked to sleep is not called:
// its outputs hold their last sample until a change comes or an input moves, and then the inputs
// that change from sample to sample are told again. It stands beside modhost's Instance, which
// reports faults by throwing and allocates as it runs, because an LV2 host runs a plug-in on its
// audio thread, where neither may happen: this host's storage is reserved when it opens.
//
// Not thread-safe: one thread at a time, as the module itself requires.
#pragma once

#include "host/FactoryExportAbi.h"
#include "tapedeck/FilePlayerModule.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2 {

class PlayerHost {
public:
    // The player's pins, numbered as it describes them.
    using Pin = tapedeck::FilePlayerModule::Pin;
    static constexpr int32_t pinCount = Pin::pinCount;
    static constexpr int32_t inputCount = 12;   // pins 0 to 11
    static constexpr int32_t neverTold = -1;    // the status of an input the module was never told of
    static constexpr size_t  maxChanges = 256;  // changes one block can carry

    // Makes and opens an instance for blocks of up to `capacity` samples at `sampleRate`. Null when
    // the module makes no instance or describes other pins.
    static std::unique_ptr<PlayerHost> open(double sampleRate, int32_t capacity);
    ~PlayerHost();  // closes the instance
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    int32_t capacity() const { return blockCapacity; }
    // The buffer of a signal pin, `capacity` floats: inputs are filled by the caller before run,
    // outputs read after it.
    float* buffer(Pin pin) { return buffers[pin].data(); }
    // A signal input's default value, a choice's default index and its number of choices, from
    // the pin's description.
    float   defaultValue(Pin pin) const { return defaults[pin]; }
    int16_t defaultChoice(Pin pin) const { return static_cast<int16_t>(defaults[pin]); }
    int16_t choiceCount(Pin pin) const { return choiceCounts[pin]; }

    // What the module was last told of an input: its status (neverTold before the first time) and,
    // for a choice, its index.
    int32_t toldStatus(Pin pin) const { return statuses[pin]; }
    int16_t toldChoice(Pin pin) const { return choices[pin]; }

    // Changes for the next run, at a sample of its block, in the order of their samples: an
    // input's status, or a choice's new index (told with status 1). A block takes maxChanges;
    // further ones are not kept.
    void tellAt(int32_t offset, Pin pin, int32_t status);
    void chooseAt(int32_t offset, Pin pin, int16_t choice);

    // Processes `count` samples (at most `capacity`) of the input buffers, telling each change
    // before the sample it belongs to. Clears the changes.
    void run(int32_t count);

    // Names the file to play and tells the module at once; the module loads it before it returns.
    void setFileName(const std::string& name);
    // False when the module's buffer for the name was too small: it was handed the name cut and
    // unterminated, which it refuses.
    bool fileNameFitted() const { return nameFitted; }
    // True once the module asked to sleep, until a change or a moved input wakes it.
    bool sleeping() const { return asleep; }

    // The host's answer to one request; public for the callback trampoline only.
    int32_t answer(int32_t opcode, int32_t index, int32_t value, void* ptr);

private:
    struct Change {
        int32_t offset;
        Pin     pin;
        int32_t status;
        bool    isChoice;
        int16_t choice;
    };

    PlayerHost(double sampleRate, int32_t capacity);
    bool describePins();
    void add(const Change& change);
    bool inputsMoved(int32_t count) const;
    void tell(const Change& change);
    void process(int32_t offset, int32_t count);
    void holdOutputs(int32_t from, int32_t end);

    double                                   rate;
    int32_t                                  blockCapacity;
    host::factory::ModuleRecord*             record = nullptr;
    std::array<void*, pinCount>              variables{};
    std::array<float, pinCount>              defaults{};
    std::array<int16_t, pinCount>            choiceCounts{};
    std::array<std::vector<float>, pinCount> buffers;
    std::array<float, pinCount>              lastSamples{};  // per signal pin, the last sample of the last run
    std::array<int32_t, pinCount>            statuses{};
    std::array<int16_t, pinCount>            choices{};
    std::vector<Change>                      changes;  // this block's, in sample order
    std::vector<Change>                      woken;    // the same, after a wake's changes
    std::string                              fileName;
    bool                                     nameFitted = true;
    uint32_t                                 clock = 0;
    bool                                     asleep = false;
};

}  // namespace lv2
