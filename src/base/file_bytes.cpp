#include "base/file_bytes.h"

#include "base/file_bytes_checks.h"

#include <cstdlib>

namespace {

std::string sizeLimitText(std::size_t maxBytes)
{
    if (maxBytes >= (std::size_t{1} << 20) && maxBytes % (std::size_t{1} << 20) == 0)
        return std::to_string(maxBytes >> 20) + " MB";
    return std::to_string(maxBytes) + " bytes";
}

} // namespace

void FreeBytes::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}

std::string fileSizeProblem(std::uint64_t size, std::size_t maxBytes, const char* kind)
{
    if (size == 0)
        return "an empty file";
    if (size > maxBytes)
        return std::to_string(size) + " bytes, more than the " + sizeLimitText(maxBytes) + " " + kind + " may have";
    return std::string();
}
