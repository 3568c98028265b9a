/*
 * Makes a file under a partial name and gives it its real one only when complete.
 * writeFileAtomically runs the whole sequence of create, write, close and commit; code that fills
 * the partial file itself ends with commitPartialFile or discardPartialFile. The size check and
 * the deleter serve reading.
 */
#include "base/file_bytes.h"

#include "base/file_bytes_checks.h"

#include "base/file_system.h"

#include <cstdlib>

namespace {

std::string sizeLimitText(std::size_t maxBytes)
{
    // Whole megabytes only: 67108864 gives "64 MB", while 1572864 (one and a half) stays "1572864
    // bytes", so the limit is never rounded.
    if (maxBytes >= (std::size_t{1} << 20) && maxBytes % (std::size_t{1} << 20) == 0)
        return std::to_string(maxBytes >> 20) + " MB";
    return std::to_string(maxBytes) + " bytes";
}

// "WHAT 'PATH': REASON", as the platform's calls give their reasons.
std::string fileError(const char* what, const std::string& path, const std::string& reason)
{
    return std::string(what) + " '" + path + "': " + reason;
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

std::string partialName(const std::string& path)
{
    return path + ".part";
}

bool commitPartialFile(const std::string& path, std::string& error)
{
    const std::string partial = partialName(path);
    std::string reason;
    if (!replaceFile(partial, path, reason)) {
        error = fileError("cannot rename the finished file to", path, reason);
        removeFile(partial);
        return false;
    }
    return true;
}

void discardPartialFile(const std::string& path)
{
    removeFile(partialName(path));
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    const std::string partial = partialName(path);
    OutputFile file;
    std::string reason;
    if (!file.create(partial, reason)) {
        error = fileError("cannot create", partial, reason);
        return false;
    }
    // A short write (a full disk) is a failure; so is a close that cannot store what was written.
    if (!file.write(data, size, reason)) {
        // error is filled before the clean-up, and close gets a string of its own, so the reason
        // reported is the write's.
        error = fileError("cannot write", partial, reason);
        std::string ignored;
        file.close(ignored);
        removeFile(partial);
        return false;
    }
    if (!file.close(reason)) {
        error = fileError("cannot write", partial, reason);
        removeFile(partial);
        return false;
    }
    // Up to here path itself has not been touched, so a failure above leaves whatever it held.
    return commitPartialFile(path, error);
}
