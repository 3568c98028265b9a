/*
 * Loads one regular file whole into memory, or says why it cannot. The file is opened, its kind
 * and size are checked on that same descriptor, and a buffer of that size is filled. From the
 * checks on, problem doubles as the state: while it is empty the next step runs, and the first
 * failure skips the rest down to the shared close.
 */
#include "base/file_bytes.h"

#include "base/file_bytes_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

} // namespace

FileRead readRegularFile(const char* path, std::size_t maxBytes, const char* kind, FileBytes& bytes,
                         std::string& problem)
{
    bytes = FileBytes{};
    problem.clear();
    if (path == nullptr)
        return FileRead::Missing;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; O_NOCTTY keeps a terminal
    // from becoming the process's controlling one.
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
    else
        problem = fileSizeProblem(static_cast<std::uint64_t>(info.st_size), maxBytes, kind);
    if (problem.empty()) {
        bytes.size = static_cast<std::size_t>(info.st_size);
        bytes.data.reset(static_cast<std::uint8_t*>(std::malloc(bytes.size)));
        if (bytes.data == nullptr)
            problem = "no memory to read it";
    }
    std::size_t got = 0;
    // A read may come back short, so got marks where the next one goes on. EINTR sets no problem
    // and is tried again; bytes added to the file since fstat are not read.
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
