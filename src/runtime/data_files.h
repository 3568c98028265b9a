#pragma once
// Where the native programs find media/ and demo.mp3, in this order: the working directory, so
// a user may drop in their own; the program's own directory (the build tree's run/, where the
// build makes them); the installed data directory <prefix>/share/vook-demo, found from the
// executable's own path, so an installed demo runs from anywhere and a moved prefix still works.

#include <string>
#include <vector>

// The installed data directory of an executable at the absolute path `executable`:
// /usr/bin/vook-demo gives /usr/share/vook-demo. Empty for a path that is not absolute.
std::string dataDirectoryFor(const std::string& executable);

// Where the program's data is installed, for an executable at the absolute path `executable`:
// on POSIX dataDirectoryFor it (data_files_posix.cpp), on Windows the folder that holds the
// .exe, where the release zip puts media/ and demo.mp3 (data_files_win32.cpp).
std::string installedDataDirectoryFor(const std::string& executable);

// The installed data directory of the running program; empty when unknown.
std::string installedDataDirectory();

// The places looked in, in order: "" for the working directory, then the directory of
// `executable` and its installed data directory (those that are known and differ from the
// working directory and from each other).
std::vector<std::string> dataPlaces(const std::string& executable);

// "media" when the working directory's media/ holds a picture of the image table, else the
// first place's media/ that does; empty when none. A media/ without any of the table's files
// (such as the /media of a system's root) does not count.
std::string findMediaDirectory(const std::vector<std::string>& places);

// "demo.mp3" when the working directory has that file, else the first place's that has it;
// empty when none.
std::string findMusicFile(const std::vector<std::string>& places);

// The places as a message says them: "the working directory (/home/ana), beside the program
// (/opt/vook/bin) nor in /opt/vook/share/vook-demo" (with "or" in place of "nor" when asked).
std::string describePlaces(const std::vector<std::string>& places, const char* lastJoin = "nor");

// The paths the programs load from, and whether they were found.
struct DataPaths {
    std::string media = "media";    // the picture directory
    std::string music = "demo.mp3"; // the music file
    bool mediaFound = false;
    bool musicFound = false;        // false also when the music was not looked for
    std::vector<std::string> places; // where they were looked for
};

// Both paths, looked for in the places of the running program; a path not found keeps the
// working directory's name, so the program goes on exactly as without the file. Without
// withMusic the music is not looked for. Says nothing.
DataPaths findDataFiles(bool withMusic = true);

// For each file looked for and not found, a notice saying where it looked and that the program
// goes on without it.
void reportMissingData(const DataPaths& paths, bool withMusic = true);

// findDataFiles and reportMissingData in one.
DataPaths locateDataFiles(bool withMusic = true);
