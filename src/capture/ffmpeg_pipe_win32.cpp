/*
 * Runs a child process on Windows with its standard input fed from a pipe, inside a job object
 * shared by all children. start creates the child suspended, puts it in the job and only then lets
 * it run; write feeds the pipe; finish closes the pipe, waits and turns the exit code into a
 * result. kill and killRunningChild end the child early and leave a mark in childKilled, which
 * finish reads to tell a deliberate stop from a failure. The two atomic flags are shared by the
 * whole process, not kept per ChildPipe, so the code expects one running child at a time.
 */
#include "capture/ffmpeg_pipe.h"

#include "base/command_line.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "base/utf8_win32.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>

namespace {

// Every child goes into this one job, created once and never closed: the system ends the
// job's processes when our last handle to it goes, that is when we end, however we end.
HANDLE childJob()
{
    // Initialised on the first call only. A null result is kept too, so after one failure every
    // later start fails as well.
    static const HANDLE job = [] {
        const HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return made;
    }();
    return job;
}

// Set while a child runs, for killRunningChild; the job handle itself is never closed, so a
// handler may end the job at any moment.
std::atomic<bool> childRunning{false};
// Set before a deliberate kill and cleared by finish, so that the exit code 1 given to the killed
// process is not reported as the encoder's own failure.
std::atomic<bool> childKilled{false};

// Our environment block plus the NAME=VALUE entries whose name is not set yet.
std::wstring environmentBlock(const std::vector<std::string>& environment)
{
    // The block is a run of null-terminated strings closed by one more null, for example
    // A=1\0B=2\0\0. The copy below therefore takes length + 1 characters, terminator included.
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    if (current != nullptr) {
        const wchar_t* entry = current;
        while (*entry != L'\0') {
            const std::size_t length = std::wcslen(entry);
            block.append(entry, length + 1);
            entry += length + 1;
        }
        FreeEnvironmentStringsW(current);
    }
    for (const std::string& entry : environment)
        if (std::getenv(entry.substr(0, entry.find('=')).c_str()) == nullptr) {
            block += widePath(entry);
            block += L'\0';
        }
    block += L'\0';
    return block;
}

// A handle of ours that the child inherits as one of its standard streams; null when there is
// none (the child then has no such stream).
HANDLE inheritable(HANDLE handle)
{
    // The duplicate is inheritable while our own handle keeps its settings. The caller closes the
    // copy once the child has been created.
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

bool isExecutable(const std::string& path)
{
    return pathKind(path) == PathKind::File;
}

} // namespace

std::string findOnPath(const char* name)
{
    const std::string file = std::string(name) + ".exe";
    const std::string beside = parentDirectory(executablePath());
    if (!beside.empty() && isExecutable(beside + "\\" + file))
        return beside + "\\" + file;
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "";
    std::size_t start = 0;
    // Unlike a POSIX search, empty entries are skipped and do not stand for the current directory;
    // an empty PATH gives no candidates at all.
    while (start < directories.size()) {
        std::size_t end = directories.find(';', start);
        if (end == std::string::npos)
            end = directories.size();
        std::string directory = directories.substr(start, end - start);
        // An entry may be quoted ("C:\Program Files\ffmpeg\bin").
        if (directory.size() >= 2 && directory.front() == '"' && directory.back() == '"')
            directory = directory.substr(1, directory.size() - 2);
        if (!directory.empty()) {
            const char last = directory.back();
            // A separator is added only where the entry lacks one: "C:\" and "C:\bin" give
            // "C:\x.exe" and "C:\bin\x.exe" for the name x.
            const std::string candidate = directory + (last == '\\' || last == '/' ? "" : "\\") + file;
            if (isExecutable(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

ChildPipe::~ChildPipe()
{
    // Kills instead of finishing: a pipe dropped without finish means that its output is not
    // wanted, so there is no wait for the encoder to complete it.
    if (child != -1)
        kill();
}

bool ChildPipe::start(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, std::string& error)
{
    const HANDLE job = childJob();
    if (job == nullptr) {
        error = "cannot create a job object for the encoder: " + windowsError(GetLastError());
        return false;
    }
    std::vector<std::wstring> wideArguments;
    for (const std::string& argument : arguments)
        wideArguments.push_back(widePath(argument));
    std::wstring commandLine = quotedCommandLine(wideArguments);
    std::wstring block = environmentBlock(environment);

    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    // This makes both ends inheritable. The writing end has to lose the flag again below, or the
    // child would hold a writer to its own stdin and never reach end of file.
    attributes.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &attributes, 1 << 20)) {
        error = "cannot create a pipe: " + windowsError(GetLastError());
        return false;
    }
    // Only the child's end is inherited.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    const HANDLE output = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    const HANDLE errors = inheritable(GetStdHandle(STD_ERROR_HANDLE));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so it never runs outside it.
    const BOOL started = CreateProcessW(widePath(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr,
                                        &startup, &process);
    // Read at once, because the CloseHandle calls that follow may overwrite the last error.
    const DWORD startFailure = GetLastError();
    // With our copy of the reading end gone, the child holds the only one given out here, so a
    // write fails once the child has exited instead of blocking on a full pipe.
    CloseHandle(readEnd);
    if (output != nullptr)
        CloseHandle(output);
    if (errors != nullptr)
        CloseHandle(errors);
    if (!started) {
        CloseHandle(writeEnd);
        error = "cannot start " + path + ": " + windowsError(startFailure);
        return false;
    }
    // On failure the child is still suspended and has run none of its code; it is ended and its
    // handles are closed, and input and child stay unset.
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        const DWORD failure = GetLastError();
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(writeEnd);
        error = "cannot start " + path + ": no job object for it (" + windowsError(failure) + ")";
        return false;
    }
    // The mark is cleared before childRunning is set: the other way round, a killRunningChild
    // arriving between the two would have its mark wiped. Both come before ResumeThread, so the
    // child can be killed from its first instruction on.
    childKilled = false;
    childRunning = true;
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    child = reinterpret_cast<std::intptr_t>(process.hProcess);
    input = reinterpret_cast<std::intptr_t>(writeEnd);
    return true;
}

bool ChildPipe::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in 32 bits, so larger buffers go in pieces of at most 1 GiB; 2.5 GiB
        // takes at least three rounds.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        // Zero bytes written counts as failure too, since the loop would otherwise never advance.
        if (!WriteFile(reinterpret_cast<HANDLE>(input), bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

int ChildPipe::finish(std::string& error)
{
    // The child sees end of file only when this handle closes, so it must happen before the
    // endless wait below.
    if (input != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(input));
        input = -1;
    }
    if (child == -1)
        return -1;
    const HANDLE process = reinterpret_cast<HANDLE>(child);
    WaitForSingleObject(process, INFINITE);
    // Cleared only after the wait, so that killRunningChild can still cut a long wait short.
    childRunning = false;
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process, &code) != 0;
    CloseHandle(process);
    child = -1;
    if (!known) {
        error = "lost track of the encoder: " + windowsError(GetLastError());
        return -1;
    }
    // exchange reads the mark and resets it in one step, leaving nothing behind for the next
    // child.
    if (childKilled.exchange(false)) {
        error = "the encoder was stopped";
        return -1;
    }
    if (code != 0)
        error = "the encoder failed with exit status " + std::to_string(code);
    return code == 0 ? 0 : -1;
}

void ChildPipe::kill()
{
    if (child != -1) {
        // Marked before the process ends, so the finish below reports a stop. That text is
        // discarded here, but the mark is used up.
        childKilled = true;
        TerminateProcess(reinterpret_cast<HANDLE>(child), 1);
    }
    std::string ignored;
    finish(ignored);
}

void killRunningChild()
{
    if (childRunning) {
        childKilled = true;
        // Ends every process in the job, including those that the encoder itself put there by
        // starting them.
        TerminateJobObject(childJob(), 1);
    }
}
