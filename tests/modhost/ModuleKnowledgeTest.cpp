// What modhost knows of the project's two modules beside what they describe, held to the modules
// as built: a pin renamed or an id changed in a module would otherwise leave the pin roles, the
// patch warnings and the response marks silently empty.
#include "host/PinDescription.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/modules/EqualizerBands.h"
#include "modhost/modules/ModuleIds.h"
#include "modhost/modules/PinRoles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace modhost {
namespace {

ModuleDescription describe(const std::string& name)
{
    ModuleLibrary library;
    library.load(ModuleSearchPath({MODULE_DIR}).resolve(name));
    return describeModule(library);
}

TEST(ModuleKnowledge, EveryPinHasItsRoleUnderTheModulesOwnIdAndName)
{
    for (const auto& [library, id] : {std::pair{"tapedeck", playerId}, std::pair{"bandstack", equalizerId}}) {
        const ModuleDescription module = describe(library);
        EXPECT_EQ(module.id, id) << library;
        for (const PinInfo& pin : module.pins)
            EXPECT_NE(findPinRole(module.id.c_str(), pin.index, pin.name.c_str()), nullptr)
                << library << " pin " << pin.index << " " << pin.name;
        size_t roles = 0;
        for (const ModulePinRoles& known : modulePinRoles)
            if (std::strcmp(known.moduleId, id) == 0)
                roles += static_cast<size_t>(known.end - known.begin);
        EXPECT_EQ(roles, module.pins.size()) << library;
    }
}

TEST(ModuleKnowledge, EveryBandNamesSignalInputsOfTheEqualizer)
{
    const ModuleDescription equalizer = describe("bandstack");
    const auto              isSignalInput = [&](const char* name) {
        for (const PinInfo& pin : equalizer.pins)
            if (pin.name == name)
                return pin.direction == host::pinInput && pin.datatype == host::datatypeSignal;
        return false;
    };
    for (const EqualizerBand& band : equalizerBands)
        for (const char* pin : {band.cutPin, band.shapePin, band.gainPin})
            EXPECT_TRUE(isSignalInput(pin)) << band.label << ": " << pin;
}

}  // namespace
}  // namespace modhost
