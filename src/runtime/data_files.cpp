#include "runtime/data_files.h"

#include "base/paths.h"
#include "base/report.h"
#include "data/media_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {

// The installed data directory, relative to the prefix: <prefix>/share/vook-demo.
const char* const DATA_SUBDIRECTORY = "share/vook-demo";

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

// name inside place ("" is the working directory, where the name stays relative).
std::string inPlace(const std::string& place, const char* name)
{
    return place.empty() ? std::string(name) : place + "/" + name;
}

} // namespace

std::string dataDirectoryFor(const std::string& executable)
{
    if (executable.empty() || executable[0] != '/')
        return std::string();
    // The executable's directory is <prefix>/bin (or games): its parent is the prefix.
    return (std::filesystem::path(parentDirectory(parentDirectory(executable))) / DATA_SUBDIRECTORY).string();
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string installedDataDirectory()
{
    return dataDirectoryFor(executablePath());
}

std::vector<std::string> dataPlaces(const std::string& executable)
{
    std::vector<std::string> places{std::string()};
    const std::string working = workingDirectory();
    const std::string beside = !executable.empty() && executable[0] == '/' ? parentDirectory(executable) : "";
    for (const std::string& place : {beside, dataDirectoryFor(executable)}) {
        bool known = !place.empty() && place != working;
        for (const std::string& earlier : places)
            known = known && earlier != place;
        if (known)
            places.push_back(place);
    }
    return places;
}

std::string findMediaDirectory(const std::vector<std::string>& places)
{
    for (const std::string& place : places)
        if (holdsPictures(inPlace(place, "media")))
            return inPlace(place, "media");
    return std::string();
}

std::string findMusicFile(const std::vector<std::string>& places)
{
    for (const std::string& place : places)
        if (isFile(inPlace(place, "demo.mp3")))
            return inPlace(place, "demo.mp3");
    return std::string();
}

std::string describePlaces(const std::vector<std::string>& places, const char* lastJoin)
{
    std::string text;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0)
            text += i + 1 == places.size() ? std::string(" ") + lastJoin + " " : std::string(", ");
        if (places[i].empty())
            text += "the working directory (" + workingDirectory() + ")";
        else if (i + 1 < places.size())
            text += "beside the program (" + places[i] + ")";
        else
            text += "in " + places[i];
    }
    if (places.size() == 1)
        text += std::string(" ") + lastJoin + " in the program's data directory, which is unknown";
    return text;
}

DataPaths findDataFiles(bool withMusic)
{
    DataPaths paths;
    paths.places = dataPlaces(executablePath());
    const std::string media = findMediaDirectory(paths.places);
    paths.mediaFound = !media.empty();
    if (paths.mediaFound)
        paths.media = media;
    if (withMusic) {
        const std::string music = findMusicFile(paths.places);
        paths.musicFound = !music.empty();
        if (paths.musicFound)
            paths.music = music;
    }
    return paths;
}

void reportMissingData(const DataPaths& paths, bool withMusic)
{
    const std::string where = describePlaces(paths.places);
    if (!paths.mediaFound)
        reportNotice("found no media/ with the demo's pictures in " + where + "; going on without pictures");
    if (withMusic && !paths.musicFound)
        reportNotice("found no demo.mp3 in " + where + "; going on without music");
}

DataPaths locateDataFiles(bool withMusic)
{
    const DataPaths paths = findDataFiles(withMusic);
    reportMissingData(paths, withMusic);
    return paths;
}
