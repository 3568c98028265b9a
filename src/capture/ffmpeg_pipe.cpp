#include "capture/ffmpeg_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string findOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "/bin:/usr/bin";
    std::size_t start = 0;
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
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (pid == 0) {
        // The child: the pipe becomes stdin; both ends close on exec. We ignore SIGPIPE in
        // the parent, and an ignored signal would stay ignored across exec.
        ::signal(SIGPIPE, SIG_DFL);
        if (ends[0] == STDIN_FILENO)
            ::fcntl(STDIN_FILENO, F_SETFD, 0);
        else if (::dup2(ends[0], STDIN_FILENO) < 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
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
    if (input >= 0) {
        ::close(input);
        input = -1;
    }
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
