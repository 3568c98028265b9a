#include "capture/output_paths.h"

#include "base/file_bytes.h"
#include "base/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that holds path, for messages: "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::string parent = parentDirectory(path);
    return parent.empty() ? std::string(".") : parent;
}

} // namespace

bool makeParentDirectory(const std::string& path, std::string& error)
{
    const std::string parent = parentDirectory(path);
    if (parent.empty() || isDirectory(parent))
        return true;
    if (::mkdir(parent.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(parent)))
        return true;
    if (errno == ENOENT)
        error = "cannot create directory '" + parent + "': the folder '" + folderOf(parent) + "' does not exist";
    else if (errno == EEXIST)
        error = "cannot create directory '" + parent + "': a file of that name is in the way";
    else
        error = "cannot create directory '" + parent + "': " + std::strerror(errno);
    return false;
}

bool checkOutputWritable(const CaptureOptions& options, const FrameRange& range, std::string& error)
{
    const bool pattern = options.kind == OutputKind::PngFrames && options.pattern.numbered();
    const std::string path = options.kind == OutputKind::PngFrames ? options.pattern.format(range.first) : options.output;
    if (pattern && !makeParentDirectory(path, error))
        return false;
    if (!pattern && !parentDirectory(path).empty() && !isDirectory(parentDirectory(path))) {
        error = "cannot write '" + path + "': " + std::strerror(ENOENT) + " (the folder '" + parentDirectory(path) +
                "' does not exist)";
        return false;
    }
    if (isDirectory(path)) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    const std::string partial = partialName(path);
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
