#pragma once
// The few calls on files, folders and the process that differ between platforms, with paths
// in UTF-8 everywhere (file_system_posix.cpp, file_system_win32.cpp). Reasons are short
// texts such as "No such file or directory", for the caller's own message.

#include <cstddef>
#include <cstdint>
#include <string>

enum class PathKind {
    Missing,   // nothing there (or it cannot be examined)
    File,      // a regular file
    Directory, // a folder
    Other,     // a device, pipe, socket...
};

// What is at path, following links.
PathKind pathKind(const std::string& path);

// True when something is at path, a dangling link included.
bool pathExists(const std::string& path);

// Creates path and its missing parents; false with the reason when that fails or a part of
// it is not a folder.
bool makeDirectories(const std::string& path, std::string& reason);

// Moves the file from onto to, replacing what to holds; false with the reason.
bool replaceFile(const std::string& from, const std::string& to, std::string& reason);

// Removes the file at path, if there is one.
void removeFile(const std::string& path);

// The working directory; empty when unknown.
std::string currentDirectory();

// The absolute path of the running program's executable; empty when unknown.
std::string executablePath();

// Sets the environment variable name to value unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);

// A file written from the start: created, or emptied when it exists.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::string& path, std::string& reason);
    // Writes all bytes; a full disk is a failure, not a short count.
    bool write(const void* data, std::size_t size, std::string& reason);
    // Closes the file; false when what was written could not be stored.
    bool close(std::string& reason);

private:
    std::intptr_t handle = -1;
};
