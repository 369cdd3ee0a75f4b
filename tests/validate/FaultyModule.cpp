// A module of the entry-point generation that halves its input, built once clean and once per
// fault the validator must find: FAULTY_MODULE_FAULT names the fault.
#include "bandstack/Entry.h"
#include "bandstack/EntryModuleBase.h"

#include <new>

#define FAULT_NONE 0
#define FAULT_GUARD 1         // writes one sample past its block
#define FAULT_NAN 2           // squares large inputs into infinity
#define FAULT_SHARED_STATE 3  // instances share a counter, so twins differ
#define FAULT_LEAK 4          // keeps a block of memory per opened instance
#define FAULT_BAD_REQUEST 5   // reports status 3, for a pin that does not exist

namespace {

using bandstack::EntryModuleBase;

constexpr int32_t pinIn = 0;
constexpr int32_t pinOut = 1;

// Kept while the library is loaded, so the heap count grows with every open; freed when the
// library unloads, so that leak checkers at exit stay quiet.
struct Kept {
    Kept* next;
    char  bytes[1024];
};
Kept* kept = nullptr;

struct FreeKeptAtUnload {
    ~FreeKeptAtUnload()
    {
        while (Kept* block = kept) {
            kept = block->next;
            delete block;
        }
    }
} freeKeptAtUnload;

int32_t sharedCounter = 0;

class FaultyModule : public EntryModuleBase {
public:
    explicit FaultyModule(host::HostCallback callback) : EntryModuleBase(callback)
    {
        setProcessRoutine(&FaultyModule::render);
    }

    void open() noexcept override
    {
        EntryModuleBase::open();
        if (FAULTY_MODULE_FAULT == FAULT_LEAK)
            if (Kept* block = new (std::nothrow) Kept{kept, {}})
                kept = block;
    }

    int32_t onPlugStateChange(bandstack::Plug*) noexcept override
    {
        const bool bad = FAULTY_MODULE_FAULT == FAULT_BAD_REQUEST;
        return hostRequest(host::HostOpcode::setPinStatus, bad ? 7 : pinOut, bad ? 3 : 2,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(getSampleClock())));
    }

    bool getPinProperties(int32_t index, host::PinDescription* description) noexcept override
    {
        if (static_cast<uint32_t>(index) > 1)
            return false;
        description->variable = index == pinIn ? static_cast<void*>(&input) : static_cast<void*>(&output);
        description->direction = index == pinIn ? host::pinInput : host::pinOutput;
        description->datatype = host::datatypeSignal;
        description->name = index == pinIn ? "In" : "Out";
        return true;
    }

    bool getModuleInfo(host::ModuleProperties* properties) noexcept override
    {
        properties->id = "faulty";
        properties->name = "faulty";
        properties->about = "faulty";
        return true;
    }

    void render(int32_t offset, int32_t count)
    {
        for (int32_t i = offset; i < offset + count; ++i) {
            float y = input[i] * 0.5f;
            if (FAULTY_MODULE_FAULT == FAULT_NAN && (y > 1e20f || y < -1e20f))
                y = y * y;
            if (FAULTY_MODULE_FAULT == FAULT_SHARED_STATE)
                y += static_cast<float>(++sharedCounter % 1000) * 0.001f;
            output[i] = y;
        }
        if (FAULTY_MODULE_FAULT == FAULT_GUARD && count > 0)
            output[offset + count] = 0.0f;
    }

private:
    float* input = nullptr;
    float* output = nullptr;
};

}  // namespace

namespace bandstack {

EntryModuleBase* createModule(host::HostCallback callback)
{
    return new (std::nothrow) FaultyModule(callback);
}

}  // namespace bandstack
