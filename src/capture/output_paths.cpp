#include "capture/output_paths.h"

#include "base/file_system.h"
#include "base/paths.h"

bool makeParentDirectories(const std::string& path, std::string& error)
{
    const std::string parent = parentDirectory(path);
    if (parent.empty())
        return true;
    std::string reason;
    if (!makeDirectories(parent, reason)) {
        error = "cannot create directory '" + parent + "': " + reason;
        return false;
    }
    return true;
}

bool checkOutputWritable(const std::string& path, std::string& error)
{
    if (!makeParentDirectories(path, error))
        return false;
    if (pathKind(path) == PathKind::Directory) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    const std::string partial = path + ".part";
    std::string reason;
    OutputFile file;
    if (!file.create(partial, reason)) {
        error = "cannot write '" + path + "': " + reason;
        return false;
    }
    file.close(reason);
    removeFile(partial);
    return true;
}

std::string firstExistingOutput(const CaptureOptions& options, const FrameRange& range)
{
    if (options.kind == OutputKind::Video)
        return pathExists(options.output) ? options.output : std::string();
    if (options.kind != OutputKind::PngFrames)
        return std::string();
    // One look per frame name: far less than rendering the frame costs.
    for (std::int64_t k = range.first; k < range.end; ++k) {
        const std::string path = options.pattern.format(k);
        if (pathExists(path))
            return path;
    }
    return std::string();
}
