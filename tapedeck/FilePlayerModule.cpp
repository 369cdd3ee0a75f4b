#include "tapedeck/FilePlayerModule.h"

namespace tapedeck {

FilePlayerModule::FilePlayerModule(host::HostCallback callback, int32_t hostValue)
    : FileModuleBase(callback, hostValue)
{
}

FilePlayerModule::~FilePlayerModule() = default;

}  // namespace tapedeck
