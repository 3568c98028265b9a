#include "runtime/data_files.h"

#include "base/file_system.h"
#include "base/paths.h"
#include "base/report.h"
#include "data/media_files.h"

#include <filesystem>

namespace {

// The installed data directory, relative to the prefix: <prefix>/share/vook-demo.
const char* const DATA_SUBDIRECTORY = "share/vook-demo";

bool isFile(const std::string& path)
{
    const PathKind kind = pathKind(path);
    return kind != PathKind::Missing && kind != PathKind::Directory;
}

// True when directory holds at least one file of the image table.
bool holdsPictures(const std::string& directory)
{
    for (const MediaFile& file : MEDIA_FILES)
        if (isFile(directory + "/" + file.name))
            return true;
    return false;
}

std::string workingDirectory()
{
    const std::string directory = currentDirectory();
    return !directory.empty() ? directory : std::string("unknown");
}

void reportMissing(const char* what, const std::string& installed, const char* without)
{
    const std::string elsewhere = installed.empty() ? "the program's data directory, which is unknown" : installed;
    reportNotice(std::string("found no ") + what + " in the working directory (" + workingDirectory() + ") nor in " +
                 elsewhere + "; going on without " + without);
}

} // namespace

std::string dataDirectoryFor(const std::string& executable)
{
    if (executable.empty() || executable[0] != '/')
        return std::string();
    // The executable's directory is <prefix>/bin (or games): its parent is the prefix.
    return (std::filesystem::path(parentDirectory(parentDirectory(executable))) / DATA_SUBDIRECTORY).string();
}

std::string findMediaDirectory(const std::string& installed)
{
    if (holdsPictures("media"))
        return "media";
    if (!installed.empty() && holdsPictures(installed + "/media"))
        return installed + "/media";
    return std::string();
}

std::string findMusicFile(const std::string& installed)
{
    if (isFile("demo.mp3"))
        return "demo.mp3";
    if (!installed.empty() && isFile(installed + "/demo.mp3"))
        return installed + "/demo.mp3";
    return std::string();
}

DataPaths locateDataFiles(bool withMusic)
{
    const std::string installed = installedDataDirectory();
    DataPaths paths;
    const std::string media = findMediaDirectory(installed);
    if (!media.empty())
        paths.media = media;
    else
        reportMissing("media/ with the demo's pictures", installed, "pictures");
    if (withMusic) {
        const std::string music = findMusicFile(installed);
        if (!music.empty())
            paths.music = music;
        else
            reportMissing("demo.mp3", installed, "music");
    }
    return paths;
}
