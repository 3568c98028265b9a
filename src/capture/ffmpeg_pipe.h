#pragma once
// A child process (ffmpeg) fed through a pipe on its standard input. Started from an
// argument vector, never through a shell, so file names pass unchanged. The child dies with
// us and can be killed at once, also from a signal handler. POSIX (ffmpeg_pipe_posix.cpp):
// fork and exec, PR_SET_PDEATHSIG. Windows (ffmpeg_pipe_win32.cpp): CreateProcess with a
// command line quoted for the C runtime's parsing, in a job object that ends with us.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The full path of an executable named name in the directories of PATH ("/bin:/usr/bin"
// when PATH is unset; on Windows name.exe, beside our own program first, then in PATH);
// empty when there is none.
std::string findOnPath(const char* name);

class ChildPipe {
public:
    ChildPipe() = default;
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

    // Runs the executable at path with arguments (arguments[0] is its name) reading our pipe
    // as its stdin, with our environment plus the NAME=VALUE entries of environment that it
    // does not set already. False, with the reason in error, when it cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::string& error);
    // Writes all bytes; false once the child has stopped reading (it exited or failed).
    bool write(const void* data, std::size_t size);
    // Closes the pipe and waits for the child. Returns its exit status, or -1 with a
    // description in error when it did not exit normally or with status 0.
    int finish(std::string& error);
    // Kills the child at once (SIGKILL) and waits for it: for output that is thrown away.
    void kill();

private:
    std::intptr_t input = -1; // the pipe's end we write (a descriptor, or a HANDLE)
    std::intptr_t child = -1; // the child (its pid, or its process HANDLE)
};

// Kills the child of the ChildPipe that is running, if any (SIGKILL). Async-signal-safe: the
// interrupt handler calls it so that no wait for the encoder outlasts a Ctrl-C.
void killRunningChild();
