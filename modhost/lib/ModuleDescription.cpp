/*
 * Reads a module's identity and pins from a short-lived instance made with default options,
 * copying what must outlast it.
 */
#include "modhost/lib/ModuleDescription.h"

#include "modhost/lib/Error.h"
#include "modhost/lib/Instance.h"

#include <cstring>

namespace modhost {

ModuleDescription describeModule(const ModuleLibrary& library)
{
    std::unique_ptr<Instance> instance = Instance::create(library, InstanceOptions{});
    host::ModuleProperties    properties;
    // Zeroed so that fields the module leaves unset become empty strings and revision 0.
    std::memset(&properties, 0, sizeof properties);
    if (!instance->describeModule(properties))
        throw Error(ErrorKind::library, library.path() + ": the module does not name itself");
    ModuleDescription description;
    // Copied into strings while the instance is alive, as the module may own the text.
    description.id = properties.id ? properties.id : "";
    description.name = properties.name ? properties.name : "";
    description.about = properties.about ? properties.about : "";
    description.revision = properties.revision;
    description.pins = instance->pins();
    for (PinInfo& pin : description.pins)
        pin.variable = nullptr;  // the temporary instance's, gone with it
    return description;
}

}  // namespace modhost
