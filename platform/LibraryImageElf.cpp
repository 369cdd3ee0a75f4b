// ELF libraries: the identification, the machine, the type and the program headers, checked
// against the file's size.
#include "platform/LibraryImage.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using Header = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char ownClass = ELFCLASS64;
constexpr const char*   ownWidth = "64-bit";
#else
using Header = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char ownClass = ELFCLASS32;
constexpr const char*   ownWidth = "32-bit";
#endif

#if defined(__x86_64__)
constexpr uint16_t ownMachine = EM_X86_64;
#elif defined(__i386__)
constexpr uint16_t ownMachine = EM_386;
#elif defined(__aarch64__)
constexpr uint16_t ownMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr uint16_t ownMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t ownMachine = EM_RISCV;
#else
#error "the ELF machine of this build is not known"
#endif

// Names both the file's machine and this program's in the message; a number not listed, such as 8,
// becomes "machine 8".
std::string machineName(uint16_t machine)
{
    switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_386: return "32-bit x86";
    case EM_AARCH64: return "64-bit ARM";
    case EM_ARM: return "32-bit ARM";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "64-bit PowerPC";
    case EM_S390: return "IBM Z";
    default: return "machine " + std::to_string(machine);
    }
}

}  // namespace

// The checks run from the outside in, since each makes the next readable: the class settles which
// header layout applies, the byte order how its numbers are read, and the header where the program
// headers lie. The first fault found is the answer.
std::string libraryImageFault(const std::string& path)
{
    // Opened at the end, so that the first position asked for is the file's size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return "cannot be read";
    const uint64_t size = static_cast<uint64_t>(file.tellg());
    file.seekg(0);
    unsigned char ident[EI_NIDENT] = {};
    file.read(reinterpret_cast<char*>(ident), sizeof ident);
    // A file shorter than the identification, even an empty one, fails the read and is answered
    // here too.
    if (!file || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return "is not a library (no ELF header)";
    if (ident[EI_CLASS] != ownClass)
        return std::string("is a ") + (ident[EI_CLASS] == ELFCLASS32 ? "32-bit" : "64-bit") + " library; this program is " +
               ownWidth;
    // Has to come before the header's wider fields are used, as they are taken in this machine's
    // own byte order.
    if (ident[EI_DATA] != ELFDATA2LSB)
        return "is a library for a big-endian machine";
    Header header{};
    file.seekg(0);
    // A 64-bit header takes 64 bytes, so a file of 40 bytes that passed so far is told as holding
    // 40 of 64.
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return cutShortWords(size, sizeof header);
    if (header.e_machine != ownMachine)
        return "is a library for " + machineName(header.e_machine) + ", not for this " + machineName(ownMachine) +
               " program";
    // Position-independent programs carry ET_DYN as well; the interpreter test below tells them
    // apart.
    if (header.e_type != ET_DYN)
        return "is not a library (an ELF file of type " + std::to_string(header.e_type) + ")";
    // The table is read straight into an array of ProgramHeader, which works only if the file's
    // entries have that very size.
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0)
        return "is not a library (no program headers)";
    // For example, 7 entries of 56 bytes starting at offset 64 end at 456. Checking this first
    // means the vector is filled only from a table that lies within the file.
    const uint64_t tableEnd = header.e_phoff + uint64_t{header.e_phnum} * sizeof(ProgramHeader);
    if (tableEnd > size)
        return cutShortWords(size, tableEnd);
    std::vector<ProgramHeader> segments(header.e_phnum);
    file.seekg(static_cast<std::streamoff>(header.e_phoff));
    file.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(segments.size() * sizeof(ProgramHeader)));
    if (!file)
        return "cannot be read";
    uint64_t described = 0;
    for (const ProgramHeader& segment : segments) {
        // A program has an interpreter; a library is loaded into one.
        if (segment.p_type == PT_INTERP)
            return "is a program, not a library";
        // The furthest end counts, whatever the order of the segments: offset 8192 with 1280 bytes
        // needs a file of 9472. p_filesz is used rather than the size in memory, because
        // zero-filled data takes no room in the file.
        if (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC)
            described = std::max<uint64_t>(described, uint64_t{segment.p_offset} + segment.p_filesz);
    }
    // Bytes beyond the last segment are no fault; only a file that ends too early is.
    if (described > size)
        return cutShortWords(size, described);
    return "";
}

}  // namespace platform
