/*
 * Loads a whole regular file through a Windows handle. The checks go from the handle's type to its
 * attributes and size, each only while problem is empty. Once open, the handle is closed at one
 * place for success and refusal alike, and a refusal leaves bytes empty.
 */
#include "base/file_bytes.h"

#include "base/file_bytes_checks.h"
#include "base/utf8_win32.h"

#include <cstdlib>

FileRead readRegularFile(const char* path, std::size_t maxBytes, const char* kind, FileBytes& bytes,
                         std::string& problem)
{
    bytes = FileBytes{};
    problem.clear();
    if (path == nullptr)
        return FileRead::Missing;
    // Opening never waits: a busy pipe fails at once, and a folder opens only to be named
    // (FILE_FLAG_BACKUP_SEMANTICS).
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, since a later system call may overwrite it.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return FileRead::Missing;
        problem = "cannot be opened: " + windowsError(code);
        return FileRead::Refused;
    }
    // The type comes first because GetFileInformationByHandle is meant for files on disk. A folder
    // also counts as FILE_TYPE_DISK, so only its attribute bit tells it apart.
    const DWORD type = GetFileType(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_PIPE)
        problem = "a named pipe, not a regular file";
    else if (type != FILE_TYPE_DISK)
        problem = "a device, not a regular file";
    else if (!GetFileInformationByHandle(file, &info))
        problem = "cannot be examined: " + windowsError(GetLastError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        problem = "a directory, not a regular file";
    std::uint64_t size = 0;
    if (problem.empty()) {
        // The size comes in two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301
        // bytes.
        size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        problem = fileSizeProblem(size, maxBytes, kind);
    }
    if (problem.empty()) {
        bytes.size = static_cast<std::size_t>(size);
        bytes.data.reset(static_cast<std::uint8_t*>(std::malloc(bytes.size)));
        if (bytes.data == nullptr)
            problem = "no memory to read it";
    }
    std::size_t got = 0;
    while (problem.empty() && got < bytes.size) {
        const std::size_t left = bytes.size - got;
        // ReadFile counts in a 32-bit DWORD, so one read asks for at most 0x40000000 bytes (1
        // GiB); a file of 2.5 GiB takes at least three.
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(file, bytes.data.get() + got, chunk, &n, nullptr))
            problem = "cannot be read: " + windowsError(GetLastError());
        else if (n == 0)
            problem = "shorter than its size said while being read";
        else
            got += n;
    }
    CloseHandle(file);
    if (!problem.empty()) {
        bytes = FileBytes{};
        return FileRead::Refused;
    }
    return FileRead::Read;
}
