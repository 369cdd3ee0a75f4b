// The factory-export generation: made by makeModule, named by getModuleProperties, events applied
// at once through the record's event entry, and a process routine the module may swap.
#pragma once

#include "modhost/lib/ModuleBinding.h"

namespace modhost {

class FactoryExportBinding : public ModuleBinding {
public:
    explicit FactoryExportBinding(const ModuleLibrary& library);

    bool make(host::HostCallback callback) override;
    bool describeModule(host::ModuleProperties& properties) override;
    void sendEvent(host::ModuleEvent& event) override;
    void tellChoice(const PinInfo& pin, int16_t index, int32_t status, uint32_t time) override;
    void process(int32_t offset, int32_t count) override;
    void runBlock(const std::vector<PinChange>& changes, int32_t count, const Tell& tell, const Run& run) override;

private:
    int32_t callDispatcher(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) override;
    host::factory::ModuleRecord* typed() const { return static_cast<host::factory::ModuleRecord*>(moduleRecord); }

    const ModuleLibrary& library;
};

}  // namespace modhost
