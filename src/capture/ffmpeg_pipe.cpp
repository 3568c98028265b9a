/*
 * Starts a child program with posix_spawnp, feeds its standard input through a pipe and reports
 * how it ended. A successful start leaves the pipe's writing end in input and the pid in child;
 * write sends bytes into that end, and finish closes it and reaps the child. The order is start,
 * write as often as needed, finish; the destructor does the last step when the caller has not.
 * findOnPath stands apart and uses none of this state.
 */
#include "capture/ffmpeg_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string findOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    // The test is <= so that a trailing colon still yields its empty last entry: for "/bin:" (size
    // 5) start becomes 5 and the loop runs once more, with ".".
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        // An empty entry means the current directory.
        const std::string directory = end > start ? directories.substr(start, end - start) : ".";
        const std::string candidate = directory + "/" + name;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

ChildPipe::~ChildPipe()
{
    std::string ignored;
    if (child > 0)
        finish(ignored);
}

bool ChildPipe::start(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    int ends[2];
    // Close-on-exec matters for the writing end above all: a child holding a copy of it would
    // never see end of file on its own stdin.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child gets the pipe's reading end as stdin (both ends close on exec anyway) and
    // SIGPIPE back at its default: we ignore it, and an ignored signal stays ignored across exec.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failure = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (failure != 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(failure);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[0]);
    input = ends[1];
    child = pid;
    return true;
}

bool ChildPipe::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take fewer bytes than asked, hence the loop over the rest.
        const ssize_t written = ::write(input, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int ChildPipe::finish(std::string& error)
{
    // Closing comes before waiting: a child that reads until end of file would otherwise never
    // exit, and waitpid would block for good.
    if (input >= 0) {
        ::close(input);
        input = -1;
    }
    // Never started or already finished: -1, with error left untouched.
    if (child <= 0)
        return -1;
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    child = -1;
    if (waited < 0) {
        error = std::string("lost track of the encoder: ") + std::strerror(errno);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        error = std::string("the encoder was killed by signal ") + std::to_string(WTERMSIG(status));
        return -1;
    }
    const int code = WEXITSTATUS(status);
    if (code == 127)
        error = "the encoder could not be started (exit status 127)";
    else if (code != 0)
        error = "the encoder failed with exit status " + std::to_string(code);
    return code == 0 ? 0 : -1;
}
