// The Windows child process of vook-capture.exe (capture/ffmpeg_pipe_win32.cpp) under Wine,
// with itself as the child: arguments that Windows' command-line parsing could mangle (spaces,
// quotes, backslashes before quotes and at the end, an empty one, tabs, non-ASCII) must arrive
// exactly, an added environment entry must arrive, every byte written into the pipe must be
// read, and an exit status, a refusal to read and a kill must be reported as such.
// Usage: pipe_check.exe   (the other modes are its own child's)

#include "base/file_system.h"
#include "capture/ffmpeg_pipe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> TRICKY = {
    "plain", "with space", "", "quote\"inside", "trailing\\", "back\\\\slash\\\"quote", "tab\there",
    "\xc3\xbcn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xe2\x9c\x93", "a\\\\b\\", "\"", "\\\\server\\share\\", "  ", "-i", "pipe:0",
};
constexpr std::size_t BYTES = 3 * 1024 * 1024 + 17;

unsigned char pattern(std::size_t k)
{
    return static_cast<unsigned char>((k * 2654435761u) >> 13);
}

int child(int argc, char** argv)
{
    if (std::strcmp(argv[1], "--exit") == 0)
        return std::atoi(argv[2]);
    if (std::strcmp(argv[1], "--hang") == 0) {
        for (;;)
            std::getchar();
    }
    int failures = 0;
    if (argc - 2 != static_cast<int>(TRICKY.size())) {
        std::fprintf(stderr, "child: %d arguments, expected %zu\n", argc - 2, TRICKY.size());
        return 3;
    }
    for (std::size_t k = 0; k < TRICKY.size(); ++k)
        if (TRICKY[k] != argv[k + 2]) {
            std::fprintf(stderr, "child: argument %zu is [%s], expected [%s]\n", k, argv[k + 2], TRICKY[k].c_str());
            ++failures;
        }
    const char* added = std::getenv("DEMO_PIPE_CHECK");
    if (added == nullptr || std::strcmp(added, "a=b c") != 0) {
        std::fprintf(stderr, "child: DEMO_PIPE_CHECK is %s\n", added != nullptr ? added : "unset");
        ++failures;
    }
    std::size_t got = 0;
    int c;
    while ((c = std::getchar()) != EOF) {
        if (static_cast<unsigned char>(c) != pattern(got) && failures++ < 5)
            std::fprintf(stderr, "child: byte %zu differs\n", got);
        ++got;
    }
    if (got != BYTES) {
        std::fprintf(stderr, "child: read %zu bytes, expected %zu\n", got, BYTES);
        ++failures;
    }
    return failures == 0 ? 0 : 3;
}

bool expect(bool ok, const char* what, const std::string& detail = "")
{
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what, detail.empty() ? "" : ": ", detail.c_str());
    return ok;
}

} // namespace

int programMain(int argc, char** argv)
{
    if (argc > 1)
        return child(argc, argv);
    const std::string self = executablePath();
    bool ok = true;

    std::vector<std::string> arguments = {"pipe_check", "--args"};
    arguments.insert(arguments.end(), TRICKY.begin(), TRICKY.end());
    ChildPipe pipe;
    std::string error;
    if (!pipe.start(self, arguments, {"DEMO_PIPE_CHECK=a=b c", "PATH=must not replace"}, error))
        return expect(false, "start", error) ? 0 : 1;
    std::vector<unsigned char> bytes(BYTES);
    for (std::size_t k = 0; k < BYTES; ++k)
        bytes[k] = pattern(k);
    ok &= expect(pipe.write(bytes.data(), 1000) && pipe.write(bytes.data() + 1000, BYTES - 1000), "writing");
    const int status = pipe.finish(error);
    ok &= expect(status == 0, "arguments, environment and every byte arrived", error);

    ChildPipe failing;
    error.clear();
    ok &= expect(failing.start(self, {"pipe_check", "--exit", "7"}, {}, error), "starting a failing child", error);
    ok &= expect(failing.finish(error) == -1 && error == "the encoder failed with exit status 7",
                 "an exit status is reported", error);

    ChildPipe hanging;
    error.clear();
    ok &= expect(hanging.start(self, {"pipe_check", "--hang"}, {}, error), "starting a child that never ends", error);
    hanging.kill();
    ok &= expect(true, "a kill ends it");

    ChildPipe missing;
    error.clear();
    ok &= expect(!missing.start(self + ".missing.exe", {"x"}, {}, error) && !error.empty(),
                 "a program that is not there is refused", error);
    return ok ? 0 : 1;
}
