/*
 * Works on files and the process through wide Windows calls: paths go in through widePath and come
 * back through utf8Text. OutputFile keeps its HANDLE as an integer, with -1 for none, which is
 * also the value of INVALID_HANDLE_VALUE. A create must succeed before write or close is called.
 */
#include "base/file_system.h"

#include "base/utf8_win32.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

PathKind pathKind(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    // The folder bit is tested first; whatever has neither this bit nor the device bit counts as a
    // file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Directory;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? PathKind::Other : PathKind::File;
}

bool pathExists(const std::string& path)
{
    return GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makeDirectories(const std::string& path, std::string& reason)
{
    // Built from wide text because a narrow string would be read in the system's code page, not as
    // UTF-8.
    const std::filesystem::path folder(widePath(path));
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (!failure && !std::filesystem::is_directory(folder, failure))
        failure = std::make_error_code(std::errc::not_a_directory);
    if (failure) {
        reason = failure.message();
        return false;
    }
    return true;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails, and from stays in place.
bool replaceFile(const std::string& from, const std::string& to, std::string& reason)
{
    // rename() refuses an existing target on Windows; this replaces it in one step.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    reason = windowsError(GetLastError());
    return false;
}

void removeFile(const std::string& path)
{
    DeleteFileW(widePath(path).c_str());
}

std::string currentDirectory()
{
    // Asked without a buffer, the call returns the length with its terminator; given a large
    // enough one, the length without it: for "C:\a" first 5, then 4. If got is length or more, the
    // directory has become a longer one in between, and the answer is empty.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return std::string();
    std::wstring buffer(length, L'\0');
    const DWORD got = GetCurrentDirectoryW(length, buffer.data());
    return got > 0 && got < length ? utf8Text(buffer.data(), static_cast<int>(got)) : std::string();
}

std::string executablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0)
            return std::string();
        // A result that fills the buffer was cut, so the buffer doubles from 260 (MAX_PATH) and
        // the search ends at 33280, the first such size past 32768.
        if (got < buffer.size())
            return utf8Text(buffer.data(), static_cast<int>(got));
        if (buffer.size() >= 32768)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

void setEnvironmentDefault(const char* name, const char* value)
{
    if (std::getenv(name) == nullptr)
        _putenv_s(name, value);
}

OutputFile::~OutputFile()
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool OutputFile::create(const std::string& path, std::string& reason)
{
    // Share mode 0 keeps others from opening the file until it is closed.
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = windowsError(GetLastError());
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string& reason)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, chunk, &written, nullptr)) {
            reason = windowsError(GetLastError());
            return false;
        }
        // The call itself succeeded, so GetLastError has no fitting code; the one for a full disk
        // is supplied.
        if (written == 0) {
            reason = windowsError(ERROR_DISK_FULL);
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool OutputFile::close(std::string& reason)
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    handle = -1;
    if (!CloseHandle(file)) {
        reason = windowsError(GetLastError());
        return false;
    }
    return true;
}
