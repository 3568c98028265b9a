#pragma once
// A child process (ffmpeg) fed through a pipe on its standard input. Started with
// posix_spawnp from an argument vector, never through a shell, so file names pass unchanged.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// The full path of an executable named name in the directories of PATH ("/bin:/usr/bin"
// when PATH is unset); empty when there is none.
std::string findOnPath(const char* name);

class ChildPipe {
public:
    ChildPipe() = default;
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

    // Runs program with arguments (arguments[0] is its name) reading our pipe as its stdin.
    bool start(const std::string& program, const std::vector<std::string>& arguments, std::string& error);
    // Writes all bytes; false once the child has stopped reading (it exited or failed).
    bool write(const void* data, std::size_t size);
    // Closes the pipe and waits for the child. Returns its exit status, or -1 with a
    // description in error when it did not exit normally or with status 0.
    int finish(std::string& error);

private:
    int input = -1;
    pid_t child = -1;
};
