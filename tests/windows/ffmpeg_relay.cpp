// A stand-in ffmpeg.exe for the tests under Wine, where no Windows ffmpeg exists: a real
// Windows process (vook-capture.exe starts it, puts it in its job, writes the frames into its
// standard input and waits for its exit status), which passes every byte of that standard
// input on to the machine's native ffmpeg and ends with its status.
//
// Wine starts a native program from CreateProcess, but with neither a handle to wait on nor
// our standard input, so: the native ffmpeg reads the frames from a loopback TCP connection
// it listens on (tcp://127.0.0.1:PORT?listen in place of pipe:0, on a free port), and runs
// under a fixed sh script that records its status in a file, which this program waits for.
// The script also ends ffmpeg once this process is gone (killed with vook-capture's job), as
// a Windows ffmpeg in the job would end. Every argument passes as an argument, never as shell
// text; "file:" arguments become the native paths they name. The native ffmpeg is
// DEMO_NATIVE_FFMPEG, /usr/bin/ffmpeg by default.

#include "base/command_line.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using UnixName = char*(CDECL*)(const wchar_t*);

std::string unixPath(UnixName toUnix, const std::wstring& windowsPath)
{
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(windowsPath.c_str(), 32768, full, nullptr);
    if (length == 0 || length >= 32768)
        return std::string();
    char* name = toUnix(full);
    if (name == nullptr)
        return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return out;
}

// $0: the status file, $1: the heartbeat file, $2: ffmpeg, the rest its arguments. The
// watcher ends ffmpeg once the relay's heartbeat has stood still for a second (a native
// process cannot see a Windows one, and Wine forks native programs off from init).
const char* const SCRIPT =
    "status=$0; beat=$1; ffmpeg=$2; shift 2; "
    "\"$ffmpeg\" \"$@\" & child=$!; "
    "( last=; still=0; while [ $still -lt 4 ]; do sleep 0.25; now=$(cat \"$beat\" 2>/dev/null); "
    "if [ \"$now\" = \"$last\" ]; then still=$((still + 1)); else still=0; last=$now; fi; done; "
    "kill -9 \"$child\" 2>/dev/null ) & watcher=$!; "
    "wait \"$child\"; code=$?; kill \"$watcher\" 2>/dev/null; "
    "echo \"$code\" > \"$status.tmp\" && mv \"$status.tmp\" \"$status\"";

// Replaces the heartbeat file with a new count every 50 ms while this process lives (written
// aside and renamed, so a reader never sees it empty).
DWORD WINAPI beatHeart(void* path)
{
    const std::wstring beat = static_cast<const wchar_t*>(path);
    const std::wstring next = beat + L".next";
    for (unsigned count = 0;; ++count) {
        const HANDLE file =
            CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const std::string text = std::to_string(count) + "\n";
            DWORD written = 0;
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(file);
            MoveFileExW(next.c_str(), beat.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
        Sleep(50);
    }
}

// A loopback port that is free now: bound with port 0, read back, released.
int freePort()
{
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    closesocket(probe);
    return port;
}

// Connects to ffmpeg once it listens, for up to 20 s.
SOCKET connectTo(int port)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return s;
        closesocket(s);
        Sleep(20);
    }
    return INVALID_SOCKET;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const auto toUnix =
        reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) {
        std::fputs("ffmpeg relay: runs only under Wine\n", stderr);
        return 127;
    }
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring status = std::wstring(temp) + L"ffmpeg-relay-" + std::to_wstring(GetCurrentProcessId()) + L".status";
    DeleteFileW(status.c_str());
    static std::wstring beat;
    beat = status + L".beat";
    CloseHandle(CreateThread(nullptr, 0, beatHeart, beat.data(), 0, nullptr));
    Sleep(60); // the first beat is written before the watcher first looks
    const std::string statusUnix = unixPath(toUnix, status);
    const char* native = std::getenv("DEMO_NATIVE_FFMPEG");

    WSADATA winsock;
    WSAStartup(MAKEWORD(2, 2), &winsock);
    const int port = freePort();
    if (port == 0) {
        std::fputs("ffmpeg relay: no free loopback port\n", stderr);
        return 127;
    }
    std::vector<std::wstring> arguments = {L"/bin/sh", L"-c", wide(SCRIPT), wide(statusUnix), wide(unixPath(toUnix, beat)),
                                           wide(native != nullptr ? native : "/usr/bin/ffmpeg")};
    for (int k = 1; k < argc; ++k) {
        std::wstring argument = argv[k];
        if (argument.rfind(L"file:", 0) == 0)
            argument = L"file:" + wide(unixPath(toUnix, argument.substr(5)));
        else if (argument == L"pipe:0" || argument == L"-")
            argument = L"tcp://127.0.0.1:" + std::to_wstring(port) + L"?listen=1";
        arguments.push_back(argument);
    }
    std::wstring line = quotedCommandLine(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "ffmpeg relay: cannot start /bin/sh (%lu)\n", GetLastError());
        return 127;
    }
    // The native side has our standard input now; ours would only keep the pipe open.
    const SOCKET connection = connectTo(port);
    if (connection == INVALID_SOCKET) {
        std::fputs("ffmpeg relay: the native ffmpeg did not listen\n", stderr);
        return 127;
    }
    // Every byte of our standard input, then the end of the stream.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    static char buffer[1 << 16];
    DWORD got = 0;
    bool sending = true;
    while (sending && ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        for (DWORD sent = 0; sent < got;) {
            const int n = send(connection, buffer + sent, static_cast<int>(got - sent), 0);
            if (n <= 0) {
                sending = false; // ffmpeg stopped reading: its status says why
                break;
            }
            sent += static_cast<DWORD>(n);
        }
    shutdown(connection, SD_SEND);
    CloseHandle(input); // a writer still writing learns at once that nobody reads
    for (;;) {
        std::FILE* file = _wfopen(status.c_str(), L"r");
        if (file != nullptr) {
            int code = 127;
            const int read = std::fscanf(file, "%d", &code);
            std::fclose(file);
            DeleteFileW(status.c_str());
            return read == 1 ? code : 127; // the heartbeat file goes with the prefix
        }
        Sleep(20);
    }
}
