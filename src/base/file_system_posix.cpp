/*
 * Examines and changes files through POSIX calls and the standard library, turning failures into
 * the caller's reason text. OutputFile holds one descriptor, which create stores, write uses and
 * close gives up, so write and close need a create that succeeded. The destructor closes a
 * descriptor still held but reports nothing, so a late write error shows only through close.
 */
#include "base/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

PathKind pathKind(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::File;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool makeDirectories(const std::string& path, std::string& reason)
{
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    // create_directories can report no error for a path that already exists, so what is there is
    // checked as well.
    if (!failure && !std::filesystem::is_directory(path, failure))
        failure = std::make_error_code(std::errc::not_a_directory);
    if (failure) {
        reason = failure.message();
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason)
{
    // rename cannot cross file systems: it then fails with EXDEV and from stays where it was.
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    reason = std::strerror(errno);
    return false;
}

void removeFile(const std::string& path)
{
    ::unlink(path.c_str());
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path without saying so and adds no terminator, so a result that fills
    // the buffer is refused and the string is built from length.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(length));
}

void setEnvironmentDefault(const char* name, const char* value)
{
    ::setenv(name, value, 0);
}

OutputFile::~OutputFile()
{
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

bool OutputFile::create(const std::string& path, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    handle = fd;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string& reason)
{
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(static_cast<int>(handle), bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A count of 0 sets no errno; ENOSPC is put there so that the reason is not one left over
        // from an earlier call.
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0) {
            reason = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::close(std::string& reason)
{
    const int fd = static_cast<int>(handle);
    // Cleared before closing, so that the destructor does not close the same number again, even
    // after a failure.
    handle = -1;
    if (::close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}
