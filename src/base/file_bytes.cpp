#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

std::string sizeLimitText(std::size_t maxBytes)
{
    if (maxBytes >= (std::size_t{1} << 20) && maxBytes % (std::size_t{1} << 20) == 0)
        return std::to_string(maxBytes >> 20) + " MB";
    return std::to_string(maxBytes) + " bytes";
}

std::string systemError(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

} // namespace

void FreeBytes::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}

FileRead readRegularFile(const char* path, std::size_t maxBytes, const char* kind, FileBytes& bytes,
                         std::string& problem)
{
    bytes = FileBytes{};
    problem.clear();
    if (path == nullptr)
        return FileRead::Missing;
    const int fd = ::openat(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return FileRead::Missing;
        problem = std::string("cannot be opened: ") + std::strerror(errno);
        return FileRead::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        problem = std::string("cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = std::string(fileKind(info.st_mode)) + ", not a regular file";
    else if (info.st_size == 0)
        problem = "an empty file";
    else if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        problem = std::to_string(info.st_size) + " bytes, more than the " + sizeLimitText(maxBytes) + " " + kind +
                  " may have";
    if (problem.empty()) {
        bytes.size = static_cast<std::size_t>(info.st_size);
        bytes.data.reset(static_cast<std::uint8_t*>(std::malloc(bytes.size)));
        if (bytes.data == nullptr)
            problem = "no memory to read it";
    }
    std::size_t got = 0;
    while (problem.empty() && got < bytes.size) {
        const ssize_t n = ::read(fd, bytes.data.get() + got, bytes.size - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0)
            problem = "shorter than its size said while being read";
        else if (errno != EINTR)
            problem = std::string("cannot be read: ") + std::strerror(errno);
    }
    ::close(fd);
    if (!problem.empty()) {
        bytes = FileBytes{};
        return FileRead::Refused;
    }
    return FileRead::Read;
}

std::string partialName(const std::string& path)
{
    return path + ".part";
}

bool commitPartialFile(const std::string& path, std::string& error)
{
    const std::string partial = partialName(path);
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = systemError("cannot rename the finished file to", path);
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}

void discardPartialFile(const std::string& path)
{
    ::unlink(partialName(path).c_str());
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    const std::string partial = partialName(path);
    const int fd = ::openat(AT_FDCWD, partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = systemError("cannot create", partial);
        return false;
    }
    // A short write (a full disk) shows as an error or a count below the size.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    const bool complete = done == size;
    if (!complete)
        error = systemError("cannot write", partial);
    if (::close(fd) != 0 && complete) {
        error = systemError("cannot write", partial);
        ::unlink(partial.c_str());
        return false;
    }
    if (!complete) {
        ::unlink(partial.c_str());
        return false;
    }
    return commitPartialFile(path, error);
}
