// The calling convention and linkage of everything that crosses the host boundary.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define MODULE_CDECL __cdecl
#else
#define MODULE_CDECL
#endif

// The records of the host boundary are sequences of 32-bit words on the host's platform; their
// layouts are asserted only where addresses are 32 bits wide.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define HOST_ABI_32BIT 1
#else
#define HOST_ABI_32BIT 0
#endif

// An export of a module library. On Windows the library's .def file names its exports; elsewhere
// the symbol must also be visible, and the version script generated from the .def file keeps
// everything else local.
#if defined(_WIN32)
#define MODULE_EXPORT extern "C"
#else
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
