// PE libraries: the DOS and PE signatures, the machine, the DLL flag and the section table,
// checked against the file's size.
#include "platform/LibraryImage.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace platform {

namespace {

#if defined(_WIN64)
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_I386;
#endif

std::string machineName(WORD machine)
{
    // A machine with no name here is given as its decimal number: 0x0200 reads "machine 512".
    switch (machine) {
    case IMAGE_FILE_MACHINE_I386: return "32-bit x86";
    case IMAGE_FILE_MACHINE_AMD64: return "x86-64";
    case 0xAA64: return "64-bit ARM";
    case IMAGE_FILE_MACHINE_ARMNT: return "32-bit ARM";
    default: return "machine " + std::to_string(machine);
    }
}

}  // namespace

// Answers words to put after the path, as load does, or an empty string when every check passes.
// The checks run from the front of the file, because each one relies on fields read before it.
std::string libraryImageFault(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return "cannot be read";
    // The file was opened at its end, so tellg gives its size; the reads then start from 0.
    const uint64_t size = static_cast<uint64_t>(file.tellg());
    file.seekg(0);
    IMAGE_DOS_HEADER dos{};
    if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
        return "is not a library (no DOS header)";
    // Widened as unsigned, so a stored -1 becomes 4294967295 and not a negative seek; in a smaller
    // file that ends in the cut-short answer.
    const uint64_t ntStart = static_cast<uint32_t>(dos.e_lfanew);
    DWORD            signature = 0;
    IMAGE_FILE_HEADER coff{};
    file.seekg(static_cast<std::streamoff>(ntStart));
    // With the offset at 128, the signature (4 bytes) and the header (20) end at 152. A file of
    // 140 bytes is cut short; one of 152 or more with another signature has no PE header.
    if (!file.read(reinterpret_cast<char*>(&signature), sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
        !file.read(reinterpret_cast<char*>(&coff), sizeof coff))
        return ntStart + sizeof signature + sizeof coff > size ? cutShortWords(size, ntStart + sizeof signature + sizeof coff)
                                                               : "is not a library (no PE header)";
    if (coff.Machine != ownMachine)
        return "is a library for " + machineName(coff.Machine) + ", not for this " + machineName(ownMachine) +
               " program";
    if (!(coff.Characteristics & IMAGE_FILE_DLL))
        return "is a program, not a library";
    const uint64_t sectionsStart = ntStart + sizeof signature + sizeof coff + coff.SizeOfOptionalHeader;
    // For example, offset 128, an optional header of 240 bytes and 5 sections of 40 bytes put the
    // table at 392 to 592.
    const uint64_t tableEnd = sectionsStart + uint64_t{coff.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (tableEnd > size)
        return cutShortWords(size, tableEnd);
    std::vector<IMAGE_SECTION_HEADER> sections(coff.NumberOfSections);
    file.seekg(static_cast<std::streamoff>(sectionsStart));
    file.read(reinterpret_cast<char*>(sections.data()),
              static_cast<std::streamsize>(sections.size() * sizeof(IMAGE_SECTION_HEADER)));
    if (!file)
        return "cannot be read";
    // Starting at the table's end covers a library without sections. The sums are made in 64 bits:
    // in 32, 0xFFFFFE00 + 0x400 would wrap to 0x200 and seem to fit.
    uint64_t described = tableEnd;
    for (const IMAGE_SECTION_HEADER& section : sections)
        described = std::max<uint64_t>(described, uint64_t{section.PointerToRawData} + section.SizeOfRawData);
    if (described > size)
        return cutShortWords(size, described);
    return "";
}

}  // namespace platform
