/*
 * Readies and probes output paths on disk before frames are rendered. checkOutputWritable makes
 * the parent directories first, so that its probe file has somewhere to go. firstExistingOutput
 * changes nothing and stops at the first name already taken, in frame order.
 */
#include "capture/output_paths.h"

#include "base/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

bool makeParentDirectories(const std::string& path, std::string& error)
{
    const std::string parent = parentDirectory(path);
    if (parent.empty())
        return true;
    std::error_code failure;
    std::filesystem::create_directories(parent, failure);
    // A parent that exists but is no directory becomes an error here, even if the call above
    // reported none.
    if (!failure && !std::filesystem::is_directory(parent, failure))
        failure = std::make_error_code(std::errc::not_a_directory);
    if (failure) {
        error = "cannot create directory '" + parent + "': " + failure.message();
        return false;
    }
    return true;
}

bool checkOutputWritable(const std::string& path, std::string& error)
{
    if (!makeParentDirectories(path, error))
        return false;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    // Probing under the ".part" name keeps O_TRUNC off an existing file: for out.mp4, only
    // out.mp4.part is created and removed.
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(partial.c_str());
    return true;
}

std::string firstExistingOutput(const CaptureOptions& options, const FrameRange& range)
{
    // lstat does not follow links, so even a dangling symlink counts as existing.
    struct stat info;
    if (options.kind == OutputKind::Video)
        return ::lstat(options.output.c_str(), &info) == 0 ? options.output : std::string();
    if (options.kind != OutputKind::PngFrames)
        return std::string();
    // One look per frame name: far less than rendering the frame costs.
    for (std::int64_t k = range.first; k < range.end; ++k) {
        const std::string path = options.pattern.format(k);
        if (::lstat(path.c_str(), &info) == 0)
            return path;
    }
    return std::string();
}
