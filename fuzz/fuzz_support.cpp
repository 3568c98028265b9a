#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A memory-backed file above the standard descriptors: libFuzzer may have closed standard
// error, and the program's messages must not land in the input.
int openInputFile()
{
    const int first = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (first < 0 || first > 2)
        return first;
    const int moved = ::fcntl(first, F_DUPFD_CLOEXEC, 3);
    ::close(first);
    return moved;
}

} // namespace

const char* inputAsFile(const std::uint8_t* data, std::size_t size)
{
    static const int fd = openInputFile();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        std::perror("fuzz input file");
        std::abort();
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) {
            std::perror("fuzz input file");
            std::abort();
        }
        written += static_cast<std::size_t>(n);
    }
    return path.c_str();
}
