// What makes a module's request of the host well-formed.
#pragma once

#include "modhost/lib/Instance.h"
#include "modhost/lib/PinInfo.h"

#include <string>
#include <vector>

namespace modhost::validate {

// Empty when `request` is well-formed for a module with `pins`; otherwise what is wrong with it.
// Well-formed: a known opcode; a pin index, where the opcode takes one, naming a described pin;
// for a status report (setPinStatus) an output pin and a status 0, 1 or 2; for a text request
// (getPinText) a text pin, a buffer and a positive size.
std::string requestFault(const HostRequest& request, const std::vector<PinInfo>& pins);

}  // namespace modhost::validate
