#include "base/command_line.h"
#include "base/file_bytes.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "base/report.h"
#include "base/stderr_capture.h"

#include "report_collector.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ParentDirectory, OfPaths)
{
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"media/velmora.png", "media"}, {"/usr/bin/vook-demo", "/usr/bin"}, {"/vook-demo", "/"},
        {"demo.mp3", ""},               {"out/frames/", "out/frames"},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parentDirectory(c.path), c.parent) << c.path;
}

TEST(FileName, OfPaths)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/bin/vook-capture", "vook-capture"}, {"vook-demo", "vook-demo"}, {"out/", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileName(c.path), c.name) << c.path;
}

// The platform's file calls as the capture uses them: kinds of path, a write replacing a file
// that exists (as --force does), folders made through a file refused, a dangling link seen.
TEST(FileSystem, KindsReplacingAndFolders)
{
    const fs::path directory = fs::temp_directory_path() / ("file_system_test_" + std::to_string(::getpid()));
    fs::remove_all(directory);
    const std::string target = (directory / "frame.png").string();
    const std::string partial = target + ".part";
    std::string reason;
    ASSERT_TRUE(makeDirectories(directory.string(), reason)) << reason;
    EXPECT_EQ(pathKind(directory.string()), PathKind::Directory);
    EXPECT_EQ(pathKind(target), PathKind::Missing);
    EXPECT_FALSE(pathExists(target));

    for (const std::string text : {"old", "new frame"}) {
        OutputFile file;
        ASSERT_TRUE(file.create(partial, reason)) << reason;
        ASSERT_TRUE(file.write(text.data(), text.size(), reason)) << reason;
        ASSERT_TRUE(file.close(reason)) << reason;
        ASSERT_TRUE(replaceFile(partial, target, reason)) << reason;
        EXPECT_FALSE(pathExists(partial));
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
    EXPECT_EQ(pathKind(target), PathKind::File);
    EXPECT_EQ(pathKind("/dev/null"), PathKind::Other);

    EXPECT_FALSE(makeDirectories((fs::path(target) / "below").string(), reason));
    EXPECT_FALSE(reason.empty());
    OutputFile nowhere;
    EXPECT_FALSE(nowhere.create((directory / "none" / "x").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(replaceFile(partial, target, reason));

    fs::create_symlink(directory / "gone", directory / "dangling");
    EXPECT_TRUE(pathExists((directory / "dangling").string()));
    EXPECT_EQ(pathKind((directory / "dangling").string()), PathKind::Missing);
    removeFile(target);
    EXPECT_FALSE(pathExists(target));
    EXPECT_FALSE(executablePath().empty());
    EXPECT_EQ(currentDirectory(), fs::current_path().string());
    fs::remove_all(directory);
}

// The reader's outcomes that its users (pictures, music) do not show apart: a missing file is
// not a refusal, the limit is inclusive and named with the caller's kind of file.
TEST(ReadRegularFile, MissingReadAndTheLimit)
{
    const fs::path directory = fs::temp_directory_path() / ("base_test_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const std::string file = (directory / "five").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(file) << "12345";

    FileBytes bytes;
    std::string problem;
    EXPECT_EQ(readRegularFile((directory / "none").c_str(), 5, "a file", bytes, problem), FileRead::Missing);
    EXPECT_EQ(problem, "");

    ASSERT_EQ(readRegularFile(file.c_str(), 5, "a file", bytes, problem), FileRead::Read) << problem;
    ASSERT_EQ(bytes.size, 5u);
    EXPECT_EQ(std::string(bytes.data.get(), bytes.data.get() + bytes.size), "12345");

    // bytes still holds the five bytes of the read above, so the null and zero checks below prove
    // that a refusal clears an earlier result.
    EXPECT_EQ(readRegularFile(file.c_str(), 4, "a test file", bytes, problem), FileRead::Refused);
    EXPECT_EQ(problem, "5 bytes, more than the 4 bytes a test file may have");
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.size, 0u);

    EXPECT_EQ(readRegularFile(directory.c_str(), 5, "a file", bytes, problem), FileRead::Refused);
    EXPECT_EQ(problem, "a directory, not a regular file");
    fs::remove_all(directory);
}

// A whole file is there complete or not at all: it replaces an older one only once written,
// and a failure leaves nothing under either name.
TEST(WriteFileAtomically, CompleteOrAbsent)
{
    char pattern[] = "/tmp/base_write_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string path = (dir / "out.bin").string();
    const auto contents = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string error;
    std::ofstream(path) << "old";
    ASSERT_TRUE(writeFileAtomically(path, "new bytes", 9, error)) << error;
    EXPECT_EQ(contents(path), "new bytes");
    EXPECT_FALSE(fs::exists(partialName(path)));
    EXPECT_EQ(partialName(path), path + ".part");

    // The folder is missing: nothing is made, and the message names the partial file.
    const std::string nowhere = (dir / "no" / "out.bin").string();
    EXPECT_FALSE(writeFileAtomically(nowhere, "x", 1, error));
    EXPECT_EQ(error, "cannot create '" + nowhere + ".part': No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "no"));

    // The finished name is taken by a folder: the rename fails and the partial file goes.
    const std::string blocked = (dir / "taken").string();
    fs::create_directory(blocked);
    EXPECT_FALSE(writeFileAtomically(blocked, "x", 1, error));
    EXPECT_NE(error.find("cannot rename the finished file to '" + blocked + "'"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(partialName(blocked)));

    // A file another program wrote under the partial name: committed, or discarded.
    std::ofstream(partialName(path)) << "from ffmpeg";
    ASSERT_TRUE(commitPartialFile(path, error)) << error;
    EXPECT_EQ(contents(path), "from ffmpeg");
    std::ofstream(partialName(path)) << "unfinished";
    discardPartialFile(path);
    EXPECT_FALSE(fs::exists(partialName(path)));
    EXPECT_EQ(contents(path), "from ffmpeg");
    fs::remove_all(dir);
}

TEST(ReportChannel, StandardErrorNamesTheProgramOnNoticesAndTheCaptionOnBoxes)
{
    setProgramName("/usr/bin/vook-demo");
    EXPECT_EQ(programName(), "vook-demo");
    testing::internal::CaptureStderr();
    reportNotice("media/blue.png: an empty file; image slot 35 stays empty");
    showMessageBox("FSOUND Error", "bar", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vook-demo: media/blue.png: an empty file; image slot 35 stays empty\nFSOUND Error: bar\n");
    // Dropping the name also drops the "vook-demo: " prefix, which the bare "back\n" at the end
    // relies on.
    setProgramName("");

    std::vector<std::string> collected;
    {
        // The inner scope ends the collector's life before the last notice; its lines are copied
        // out first.
        ReportCollector collector;
        testing::internal::CaptureStderr();
        reportNotice("kept");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a sink takes the place of standard error";
        collected = collector.lines();
    }
    EXPECT_EQ(collected, std::vector<std::string>{"kept"});
    testing::internal::CaptureStderr();
    reportNotice("back");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n") << "an empty sink restores standard error";
}

// The arguments as the C runtime's parser splits a command line (the rules since 2008: 2n
// backslashes before a quote give n and the quote opens or closes, 2n+1 give n and a literal
// quote; other backslashes are literal; outside quotes spaces and tabs separate).
std::vector<std::wstring> splitCommandLine(const std::wstring& line)
{
    std::vector<std::wstring> arguments;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        if (i == line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"'; // "" inside quotes: a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                if (i < line.size() && backslashes == 0)
                    argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// Each argument comes back whole from the line, spaces, quotes and backslashes and all, and
// a plain argument passes unquoted.
TEST(QuotedCommandLine, TheCRuntimeReadsTheArgumentsBack)
{
    const struct {
        std::vector<std::wstring> arguments;
        std::wstring line;
    } cases[] = {
        {{L"ffmpeg", L"-i", L"pipe:0", L"out.mp4"}, L"ffmpeg -i pipe:0 out.mp4"},
        {{L"C:\\Program Files\\ffmpeg.exe", L"-y"}, L"\"C:\\Program Files\\ffmpeg.exe\" -y"},
        {{L"tab\there", L"line\nend", L"v\vt"}, L"\"tab\there\" \"line\nend\" \"v\vt\""},
        {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
        {{L"a\\\"b"}, L"\"a\\\\\\\"b\""},
        {{L"C:\\frames\\"}, L"C:\\frames\\"},
        {{L"C:\\my frames\\"}, L"\"C:\\my frames\\\\\""},
        {{L"two\\\\ here"}, L"\"two\\\\ here\""},
        {{L"ffmpeg", L"", L"-y"}, L"ffmpeg \"\" -y"},
        {{L""}, L"\"\""},
        {{}, L""},
        {{L"file:\u00dcnpacked\\f\u00fcr \"\u00e9t\u00e9\"\\\\"}, L"\"file:\u00dcnpacked\\f\u00fcr \\\"\u00e9t\u00e9\\\"\\\\\\\\\""},
    };
    for (const auto& c : cases) {
        const std::wstring line = quotedCommandLine(c.arguments);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(splitCommandLine(line), c.arguments) << std::string(line.begin(), line.end());
    }
}

// What a call writes to standard error, through stdio's buffer or straight to the descriptor
// (as C libraries do), stays off the real standard error, which is back in place afterwards
// whatever the call returned; the last non-empty line of it is kept, and nothing written
// leaves the caller's text as it was.
TEST(StderrCapture, KeepsTheLastLineAndRestoresStandardError)
{
    const struct {
        const char* name;
        const char* buffered;   // written with fputs, through the stderr stream
        const char* descriptor; // written with write(2)
        bool result;
        const char* lastLine;
    } cases[] = {
        {"one line, success", "ALSA lib confmisc.c: cannot find card '0'\n", "", true,
         "ALSA lib confmisc.c: cannot find card '0'"},
        {"several lines, failure", "first\n", "second\n\n  \nthird\n\n", false, "third"},
        {"the stream's line comes first", "from stdio\n", "from the descriptor\n", false, "from the descriptor"},
        {"no line end", "", "XDG_RUNTIME_DIR is invalid", false, "XDG_RUNTIME_DIR is invalid"},
        {"carriage returns", "", "dsound: no device\r\n\r\n", false, "dsound: no device"},
        {"nothing written, failure", "", "", false, "as before"},
        {"only blank lines", "\n\r\n", "\n", true, "as before"},
    };
    for (const auto& c : cases) {
        std::string lastLine = "as before";
        testing::internal::CaptureStderr();
        const bool result = runCapturingStderr(
            [&c] {
                std::fputs(c.buffered, stderr);
                const std::size_t size = std::strlen(c.descriptor);
                return (size == 0 || ::write(STDERR_FILENO, c.descriptor, size) == static_cast<ssize_t>(size)) &&
                       c.result;
            },
            lastLine);
        std::fputs("after\n", stderr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n") << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(lastLine, c.lastLine) << c.name;
    }
    // A line longer than the reader's 511 bytes: its last piece counts.
    std::string lastLine;
    const std::string longLine = std::string(511, 'a') + "tail";
    EXPECT_TRUE(runCapturingStderr([&longLine] { return std::fprintf(stderr, "%s\n", longLine.c_str()) > 0; }, lastLine));
    EXPECT_EQ(lastLine, "tail");
}

// With no standard error to send aside the call still runs, once, and its result comes back.
TEST(StderrCapture, RunsTheCallWhenStandardErrorIsClosed)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ::close(STDERR_FILENO);
    int calls = 0;
    std::string lastLine = "as before";
    const bool result = runCapturingStderr([&calls] { return ++calls == 1; }, lastLine);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_TRUE(result);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastLine, "as before");
}

} // namespace
