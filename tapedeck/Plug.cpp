/*
 * Ties a host pin to the memory that holds its value and passes status events to the owning
 * module; bind must run before applyStatus, which calls through the owner.
 */
#include "tapedeck/Plug.h"

#include "tapedeck/FileModuleBase.h"

namespace tapedeck {

void Plug::bind(FileModuleBase* owner_, int32_t index_, int32_t datatype_, void* variable_) noexcept
{
    owner = owner_;
    index = index_;
    datatype = datatype_;
    status = host::pinStatusStatic;
    variable = variable_;
    storage.address = 0;
    if (variable)
        return;

    switch (datatype) {
    case host::datatypeEnum:
        storage.half = 0;
        break;
    case host::datatypeBoolean:
        storage.byte = 0;
        break;
    case host::datatypeSignal:
        // The unsigned cast makes widening fill with zeros: 0x80000000 is not sign-extended.
        storage.address = static_cast<uint32_t>(owner->hostRequest(host::HostOpcode::getPinValue, index, 0, nullptr));
        break;
    case host::datatypeWord:
    case host::datatypeWord8:
        storage.word = 0;
        break;
    default:
        return;  // no storage of its own: the variable stays null
    }
    // Points into this object, so a copied Plug would still refer to the original's storage.
    variable = &storage;
}

void Plug::applyStatus(int32_t status_) noexcept
{
    status = status_;
    owner->onPlugStateChange(this);
    // Any other status stays until the next event or bind.
    if (status_ == host::pinStatusChanged)
        status = host::pinStatusStatic;
}

}  // namespace tapedeck
