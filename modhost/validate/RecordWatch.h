// What a host may rely on in a module's record for as long as the instance lives: a snapshot taken
// when the instance is made, compared word by word after every call. Only the factory-export
// generation's process word may change (the module announces each change); it never becomes null.
#pragma once

#include "modhost/lib/ModuleLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace modhost::validate {

class RecordWatch {
public:
    RecordWatch(Generation generation, const void* record);

    // Empty while the record holds what it held when made, else what changed.
    std::string fault() const;

private:
    Generation           generation;
    const void*          record;
    std::vector<uint8_t> made;  // the record's bytes when the instance was made
};

}  // namespace modhost::validate
