#pragma once

namespace tapedeck {

// The module type's identity as getModuleProperties hands it to the host.
extern const char moduleId[];
extern const char moduleName[];
extern const char aboutText[];

}  // namespace tapedeck
