#include "capture/ffmpeg_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pid of the running child, for killRunningChild; 0 when there is none. It is cleared
// before the child is reaped, so a signal never kills a pid that was handed on.
volatile std::sig_atomic_t runningChild = 0;

// Waits until the child has exited, without reaping it (its pid stays ours meanwhile).
void awaitExit(pid_t child)
{
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

// The child's side between fork and exec: only async-signal-safe calls. Reports a failure
// to exec through report (the errno), then exits.
[[noreturn]] void becomeChild(int stdinPipe, int report, pid_t parent, const char* path, char* const* argv,
                              char* const* envp)
{
    // Die with the parent; if it is gone already, do not start at all.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    // Signals as a fresh program has them: none blocked, SIGPIPE (which we ignore) at its default.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, nullptr);
    if (::dup2(stdinPipe, STDIN_FILENO) >= 0)
        ::execve(path, argv, envp);
    const int failure = errno;
    ssize_t ignored = ::write(report, &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
}

} // namespace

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
    if (child > 0)
        kill();
}

bool ChildPipe::start(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, std::string& error)
{
    // Everything the child needs is made before fork: it may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> added;
    for (const std::string& entry : environment)
        if (std::getenv(entry.substr(0, entry.find('=')).c_str()) == nullptr)
            added.push_back(entry);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    for (std::string& entry : added)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int ends[2];
    int report[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeChild(ends[0], report[1], parent, path.c_str(), argv.data(), envp.data());
    ::close(ends[0]);
    ::close(report[1]);
    if (pid < 0) {
        error = "cannot start " + path + ": " + std::strerror(errno);
        ::close(ends[1]);
        ::close(report[0]);
        return false;
    }
    runningChild = pid;
    child = pid;
    input = ends[1];

    // The report pipe closes on exec; a number in it is exec's failure.
    int failure = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        std::string ignored;
        finish(ignored);
        error = "cannot start " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool ChildPipe::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(input), bytes, size);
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
        ::close(static_cast<int>(input));
        input = -1;
    }
    if (child <= 0)
        return -1;
    awaitExit(static_cast<pid_t>(child));
    runningChild = 0;
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(static_cast<pid_t>(child), &status, 0);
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

void ChildPipe::kill()
{
    if (child > 0)
        ::kill(static_cast<pid_t>(child), SIGKILL);
    std::string ignored;
    finish(ignored);
}

void killRunningChild()
{
    const pid_t pid = runningChild;
    if (pid > 0)
        ::kill(pid, SIGKILL);
}
