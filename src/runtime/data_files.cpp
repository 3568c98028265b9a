/*
 * Turns the running executable's path into an ordered list of directories and takes the first that
 * holds each kind of data. Pictures and music are searched for separately, so they may come from
 * different places. A place is a plain string, empty for the working directory, and inPlace joins
 * a name onto it. DataPaths carries the results along with the list searched, so the notices are
 * worded from that list without another search.
 */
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
    // Whatever exists and is not a directory counts, so a file of an odd kind still wins its place
    // and is left for the loader to judge.
    const PathKind kind = pathKind(path);
    return kind != PathKind::Missing && kind != PathKind::Directory;
}

// True when directory holds at least one file of the image table.
bool holdsPictures(const std::string& directory)
{
    // One picture is enough: the whole media/ is then taken from this place, and pictures it lacks
    // are not sought in later ones.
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

// name inside place ("" is the working directory, where the name stays relative).
std::string inPlace(const std::string& place, const char* name)
{
    return place.empty() ? std::string(name) : place + "/" + name;
}

} // namespace

std::string dataDirectoryFor(const std::string& executable)
{
    // Only a leading slash counts as absolute here, so a drive path such as C:/demo/x.exe also
    // gives an empty result.
    if (executable.empty() || executable[0] != '/')
        return std::string();
    // The executable's directory is <prefix>/bin (or games): its parent is the prefix.
    return (std::filesystem::path(parentDirectory(parentDirectory(executable))) / DATA_SUBDIRECTORY).string();
}

std::string installedDataDirectory()
{
    const std::string executable = executablePath();
    return executable.empty() ? std::string() : installedDataDirectoryFor(executable);
}

std::vector<std::string> dataPlaces(const std::string& executable)
{
    std::vector<std::string> places{std::string()};
    const std::string working = workingDirectory();
    // Absolute as POSIX ("/...") and Windows ("C:/...", "C:\\...") write it.
    const bool absolute = !executable.empty() && (executable[0] == '/' || (executable.size() > 2 && executable[1] == ':'));
    // A path that is not absolute leaves both strings empty, and the loop below skips empty ones.
    const std::string beside = absolute ? parentDirectory(executable) : "";
    const std::string installed = absolute ? installedDataDirectoryFor(executable) : "";
    // On POSIX /opt/vook/bin/vook-demo adds /opt/vook/bin, then /opt/vook/share/vook-demo. On
    // Windows both are the program's folder, so the second is dropped as a duplicate. The
    // comparison is by text alone.
    for (const std::string& place : {beside, installed}) {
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
    // The wording goes by position: an empty entry is the working directory, the last entry gets a
    // bare "in", and one between them is called the program's directory. The order dataPlaces
    // builds must therefore stay.
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Three places read "A, B nor C", two read "A nor B".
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
    // withMusic must be the value given to findDataFiles: musicFound is also false when the music
    // was never looked for, which would bring a false notice here.
    if (withMusic && !paths.musicFound)
        reportNotice("found no demo.mp3 in " + where + "; going on without music");
}

DataPaths locateDataFiles(bool withMusic)
{
    const DataPaths paths = findDataFiles(withMusic);
    reportMissingData(paths, withMusic);
    return paths;
}
