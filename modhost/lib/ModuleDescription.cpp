#include "modhost/lib/ModuleDescription.h"

#include "modhost/lib/Instance.h"

#include <cstring>

namespace modhost {

bool describeModule(const ModuleLibrary& library, ModuleDescription& description, std::string& error)
{
    std::unique_ptr<Instance> instance = Instance::create(library, InstanceOptions{}, error);
    if (!instance)
        return false;

    host::ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    const bool named = library.generation() == Generation::factoryExport
                           ? library.getModuleProperties(0, &properties) != 0
                           : instance->dispatch(9, 0, 0, &properties) != 0;
    if (!named) {
        error = library.path() + ": the module does not name itself";
        return false;
    }
    description.id = properties.id ? properties.id : "";
    description.name = properties.name ? properties.name : "";
    description.about = properties.about ? properties.about : "";
    description.revision = properties.revision;
    description.pins = instance->pins();
    for (PinInfo& pin : description.pins)
        pin.variable = nullptr;  // the temporary instance's, gone with it
    return true;
}

}  // namespace modhost
