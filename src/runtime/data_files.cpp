#include "runtime/data_files.h"

#include "data/media_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace {

// The installed data directory, relative to the prefix: <prefix>/share/vook-demo.
const char* const DATA_SUBDIRECTORY = "/share/vook-demo";

// Everything before the last '/' (empty for "/name" and for a name without any '/').
std::string parentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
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
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("unknown");
}

void reportMissing(const char* program, const char* what, const std::string& installed, const char* without)
{
    const std::string elsewhere = installed.empty() ? "the program's data directory, which is unknown" : installed;
    std::fprintf(stderr, "%s: found no %s in the working directory (%s) nor in %s; going on without %s\n", program,
                 what, workingDirectory().c_str(), elsewhere.c_str(), without);
}

} // namespace

std::string dataDirectoryFor(const std::string& executable)
{
    if (executable.empty() || executable[0] != '/')
        return std::string();
    // The executable's directory is <prefix>/bin (or games): its parent is the prefix.
    return parentOf(parentOf(executable)) + DATA_SUBDIRECTORY;
}

std::string installedDataDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::string();
    return dataDirectoryFor(std::string(buffer, static_cast<std::size_t>(length)));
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

DataPaths locateDataFiles(const char* program, bool withMusic)
{
    const std::string installed = installedDataDirectory();
    DataPaths paths;
    const std::string media = findMediaDirectory(installed);
    if (!media.empty())
        paths.media = media;
    else
        reportMissing(program, "media/ with the demo's pictures", installed, "pictures");
    if (withMusic) {
        const std::string music = findMusicFile(installed);
        if (!music.empty())
            paths.music = music;
        else
            reportMissing(program, "demo.mp3", installed, "music");
    }
    return paths;
}
