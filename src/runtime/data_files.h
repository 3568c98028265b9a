#pragma once
// Where the native programs find media/ and demo.mp3: the working directory first, so a user
// may drop in their own, then the installed data directory <prefix>/share/vook-demo, found
// from the executable's own path, so an installed demo runs from anywhere and a moved prefix
// still works.

#include <string>

// The installed data directory of an executable at the absolute path `executable`:
// /usr/bin/vook-demo gives /usr/share/vook-demo. Empty for a path that is not absolute.
std::string dataDirectoryFor(const std::string& executable);

// The installed data directory of the running program, empty when unknown: on POSIX
// dataDirectoryFor its executable (data_files_posix.cpp), on Windows the folder that holds the
// .exe, where the release zip puts media/ and demo.mp3 (data_files_win32.cpp).
std::string installedDataDirectory();

// "media" when the working directory's media/ holds a picture of the image table, else
// installed + "/media" when that does; empty when neither. A media/ without any of the
// table's files (such as the /media of a system's root) does not count.
std::string findMediaDirectory(const std::string& installed);

// "demo.mp3" when the working directory has that file, else installed + "/demo.mp3" when
// that exists; empty when neither.
std::string findMusicFile(const std::string& installed);

// The paths the programs load from.
struct DataPaths {
    std::string media = "media";   // the picture directory
    std::string music = "demo.mp3"; // the music file
};

// Both paths, found as above. When neither place has one, says where it looked (a notice on
// the report channel) and keeps the working directory's name, so the program goes on exactly
// as without the file. Without withMusic the music is not looked for.
DataPaths locateDataFiles(bool withMusic = true);
