// The player's library as the benches load it, once, from the build's module folder (MODULE_DIR).
#pragma once

#include <benchmark/benchmark.h>

#include "modhost/lib/Error.h"
#include "modhost/lib/ModuleLibrary.h"

#include <cstdio>

namespace benchpins {

// Null, with the reason on standard error and the benchmark skipped, when it does not load.
inline const modhost::ModuleLibrary* tapedeckLibrary(benchmark::State& state)
{
    static modhost::ModuleLibrary library;
    static bool                   loaded = false;
    if (!loaded) {
        try {
            library.load(modhost::moduleLibraryPath("tapedeck", MODULE_DIR));
        } catch (const modhost::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            state.SkipWithError("no tapedeck library");
            return nullptr;
        }
        loaded = true;
    }
    return &library;
}

}  // namespace benchpins
