/*
 * Tests one request of a module against that module's pin list and returns the text of the first
 * rule it breaks, or an empty string. Unknown opcodes are turned away first, opcodes that name no
 * pin are accepted without a look at their index, and only then is the index checked and used to
 * reach the pin for the rules on status reports and text requests.
 */
#include "modhost/validate/RequestRules.h"

#include "host/HostCallback.h"
#include "host/PinDescription.h"

namespace modhost::validate {

namespace {

// An opcode listed here counts as known too and has its index checked against the pin list; an
// opcode left out of both lists is reported as unknown.
bool takesPinIndex(host::HostOpcode opcode)
{
    switch (opcode) {
    case host::HostOpcode::setPinStatus:
    case host::HostOpcode::queryPin:
    case host::HostOpcode::setTextPinValue:
    case host::HostOpcode::pinRequest:
    case host::HostOpcode::getPinValue:
    case host::HostOpcode::getPinClock:
    case host::HostOpcode::getPinText:
        return true;
    default:
        return false;
    }
}

bool known(host::HostOpcode opcode)
{
    switch (opcode) {
    case host::HostOpcode::getSampleClock:
    case host::HostOpcode::sleep:
    case host::HostOpcode::getPinCount:
    case host::HostOpcode::processRoutineChanged:
        return true;
    default:
        return takesPinIndex(opcode);
    }
}

}  // namespace

std::string requestFault(const HostRequest& request, const std::vector<PinInfo>& pins)
{
    const auto        opcode = static_cast<host::HostOpcode>(request.opcode);
    const std::string what = "request opcode " + std::to_string(request.opcode);
    if (!known(opcode))
        return "unknown " + what;
    if (!takesPinIndex(opcode))
        return "";
    // Must come before the lookup below: with 4 pins, 0 to 3 pass, while -1 and 4 end here.
    if (request.index < 0 || static_cast<size_t>(request.index) >= pins.size())
        return what + " for pin " + std::to_string(request.index) + ", which does not exist";
    const PinInfo& pin = pins[static_cast<size_t>(request.index)];
    if (opcode == host::HostOpcode::setPinStatus) {
        if (pin.direction != host::pinOutput)
            return "status report for input pin " + std::to_string(request.index);
        if (request.value < host::pinStatusStatic || request.value > host::pinStatusRunning)
            return "status " + std::to_string(request.value) + " reported for pin " + std::to_string(request.index);
    }
    if (opcode == host::HostOpcode::getPinText) {
        if (pin.datatype != host::datatypeText)
            return "text requested of pin " + std::to_string(request.index) + ", which is no text pin";
        // A size of 0 is refused as well, even with a buffer given.
        if (request.ptr == 0 || request.value <= 0)
            return "text requested into a buffer of " + std::to_string(request.value) + " bytes at " +
                   std::to_string(request.ptr);
    }
    return "";
}

}  // namespace modhost::validate
