#pragma once
// Whole files in and out.
// Reading an outside file (a picture, the music) so that it can neither stall nor swamp the
// program: the file is opened without blocking (and never as a controlling terminal), and read
// only when it is a regular file of 1 to maxBytes bytes. A named pipe, a device or a directory
// is refused at once, a file over the limit before anything is allocated.
// Writing a file so that it is complete or absent, never half there: it is made under its
// partial name, path + ".part", and renamed to path once written and closed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Frees what malloc gave.
struct FreeBytes {
    void operator()(std::uint8_t* bytes) const;
};

// A file's bytes, owned. They come from malloc, which says no when memory runs out, where
// new (even new (std::nothrow)) ends a WebAssembly program built without exceptions.
struct FileBytes {
    std::unique_ptr<std::uint8_t[], FreeBytes> data;
    std::size_t size = 0;
};

enum class FileRead {
    Read,    // bytes holds the whole file
    Missing, // there is no such file; nothing to report
    Refused, // problem says why, in a few words ("a named pipe, not a regular file")
};

// Reads path whole into bytes. `kind` names the file in the size refusal ("a picture file" in
// "... more than the 64 MB a picture file may have"). bytes is empty unless the result is Read.
FileRead readRegularFile(const char* path, std::size_t maxBytes, const char* kind, FileBytes& bytes,
                         std::string& problem);

// The name a file is made under until it is complete: path + ".part".
std::string partialName(const std::string& path);

// Renames path's partial file to path; on failure removes the partial file, and error names
// path and says why.
bool commitPartialFile(const std::string& path, std::string& error);

// Removes path's partial file, if there is one.
void discardPartialFile(const std::string& path);

// Writes size bytes under path's partial name and commits them. On failure nothing is left
// under either name and error names the file and says why ("cannot create 'x.part': ...").
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error);
