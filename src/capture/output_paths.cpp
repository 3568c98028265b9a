/*
 * Checks where a capture will write before anything is rendered, and makes a missing parent
 * folder. checkOutputWritable tries one path, the video or the first frame of the range, while
 * firstExistingOutput looks at each frame name for a file already there. The checks that can fail
 * return false and leave the reason in error.
 */
#include "capture/output_paths.h"

#include "base/file_bytes.h"
#include "base/file_system.h"
#include "base/paths.h"

namespace {

bool isDirectory(const std::string& path)
{
    return pathKind(path) == PathKind::Directory;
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
    // The parent is known not to be a directory here, so whatever exists under that name blocks
    // creating it.
    if (pathExists(parent)) {
        error = "cannot create directory '" + parent + "': a file of that name is in the way";
        return false;
    }
    // One level only: the folder that is to hold it must be there.
    const std::string above = parentDirectory(parent);
    if (!above.empty() && !isDirectory(above)) {
        error = "cannot create directory '" + parent + "': the folder '" + folderOf(parent) + "' does not exist";
        return false;
    }
    std::string reason;
    if (!makeDirectories(parent, reason)) {
        error = "cannot create directory '" + parent + "': " + reason;
        return false;
    }
    return true;
}

bool checkOutputWritable(const CaptureOptions& options, const FrameRange& range, std::string& error)
{
    // Only numbered frames get their folder made; a video or a fixed PNG name needs a folder that
    // already exists.
    const bool pattern = options.kind == OutputKind::PngFrames && options.pattern.numbered();
    const std::string path = options.kind == OutputKind::PngFrames ? options.pattern.format(range.first) : options.output;
    if (pattern && !makeParentDirectory(path, error))
        return false;
    if (!pattern && !parentDirectory(path).empty() && !isDirectory(parentDirectory(path))) {
        error = "cannot write '" + path + "': No such file or directory (the folder '" + parentDirectory(path) +
                "' does not exist)";
        return false;
    }
    if (isDirectory(path)) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    // Creating the partial file proves the folder takes new files, without touching a finished
    // file already at path.
    const std::string partial = partialName(path);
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
        // The end is exclusive: a range from 10 to 13 looks at frames 10, 11 and 12 and returns
        // the first name taken.
        const std::string path = options.pattern.format(k);
        if (pathExists(path))
            return path;
    }
    return std::string();
}
