#include "platform/FileSystem.h"

#include "platform/WindowsError.h"

#include <windows.h>

#include <cstring>

namespace platform {

namespace {

// Lets other programs read, write, rename or delete a file while it is open here. The sharing must
// also cover the access others already hold, or the open fails with a sharing violation.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

const FileFault notRegular{FileFault::Kind::notRegular, "is not a regular file (a device, a pipe or a socket)"};

const FileFault folderFault{FileFault::Kind::folder, "is a folder"};

FileFault errorFault(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
        return {FileFault::Kind::missing, "does not exist"};
    // What wine answers for a name of a named pipe or a device of its host system.
    if (error == ERROR_INVALID_PARAMETER)
        return notRegular;
    return {FileFault::Kind::unreadable, "cannot be read: " + windowsErrorText(error)};
}

FileFault attributeFault(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return folderFault;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {FileFault::Kind::link, "is a symbolic link"};
    return {};
}

// Only files on a disk are regular files; devices (NUL, CON, a serial port) and pipes are not.
// Opening a pipe or a device this way does not wait.
HANDLE openRegular(const std::string& path, DWORD access, FileFault& fault)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fault = errorFault(GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        fault = folderFault;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileA(path.c_str(), access, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fault = errorFault(GetLastError());
        return file;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        fault = notRegular;
        return INVALID_HANDLE_VALUE;
    }
    fault = {};
    return file;
}

}  // namespace

FileFault regularFileFault(const std::string& path)
{
    FileFault fault;
    HANDLE    file = openRegular(path, GENERIC_READ, fault);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return fault;
}

FileFault readRegularFile(const std::string& path, size_t limit, std::string& contents)
{
    FileFault fault;
    HANDLE    file = openRegular(path, GENERIC_READ, fault);
    if (file == INVALID_HANDLE_VALUE)
        return fault;
    contents.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            fault = errorFault(GetLastError());
            break;
        }
        if (got == 0)
            break;
        if (contents.size() + got > limit) {
            fault = {FileFault::Kind::tooLarge, "is larger than " + std::to_string(limit) + " bytes"};
            break;
        }
        contents.append(buffer, got);
    }
    CloseHandle(file);
    return fault;
}

FileFault replaceFault(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Under a missing folder the target is absent too; the folder is the caller's to name.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileFault() : errorFault(error);
    }
    const FileFault fault = attributeFault(attributes);
    if (fault)
        return fault;
    FileFault openFault;
    HANDLE    file = openRegular(path, 0, openFault);
    if (file == INVALID_HANDLE_VALUE)
        return openFault;
    CloseHandle(file);
    return {};
}

bool fileIdentity(const std::string& path, FileIdentity& identity)
{
    // Folders open only with backup semantics; no access is asked, so nothing waits or is locked.
    HANDLE file = CreateFileA(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool                 known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return false;
    identity.volume = information.dwVolumeSerialNumber;
    // Joins the two 32-bit halves: high 1 and low 2 give 0x100000002. The cast must come before
    // the shift, since shifting a 32-bit value by 32 is undefined.
    identity.index = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

bool standardOutputIdentity(FileIdentity& identity)
{
    // By its id record: wine answers GetFileInformationByHandle on a standard handle it got from
    // its host system with a failure, and this record with no volume (see FileIdentity).
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    FILE_ID_INFO id;
    if (output == INVALID_HANDLE_VALUE || !output || GetFileType(output) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(output, FileIdInfo, &id, sizeof id))
        return false;
    uint64_t index;
    static_assert(sizeof id.FileId.Identifier >= sizeof index);
    std::memcpy(&index, id.FileId.Identifier, sizeof index);
    identity.volume = id.VolumeSerialNumber;
    identity.index = index;
    return true;
}

std::string createUniqueFile(const std::string& stem, const std::string& suffix, std::string& error)
{
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + suffix;
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = code == ERROR_PATH_NOT_FOUND ? "no such folder" : windowsErrorText(code);
            return {};
        }
    }
    error = "every temporary name is taken";
    return {};
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error)
{
    // Another program putting its own file in the same place at the same moment holds the target
    // for an instant, and the move is refused meanwhile: it is tried again for up to a second.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt == 50) {
            error = windowsErrorText(code);
            return false;
        }
        Sleep(20);
    }
}

bool removeFile(const std::string& path)
{
    return DeleteFileA(path.c_str()) != 0;
}

}  // namespace platform
