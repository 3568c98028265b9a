// The entry point of the Windows programs: the command line as UTF-8 (the rest of the
// program's paths and texts are UTF-8 too), the standard streams in binary mode (so lines end
// in "\n" and frames pass unchanged) and the console showing UTF-8. A program without a
// standard error (the player started from Explorer: a windows program has no console) shows
// its message boxes as Windows message boxes, and its notices to a debugger. Each program's
// main.cpp is compiled with its main renamed programMain (src/capture/, src/runtime/ CMakeLists).

#include "base/report.h"
#include "base/utf8_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

// windows.h names MessageBoxA/W MessageBox; here it is ReportKind's.
#undef MessageBox

int programMain(int argc, char** argv);

namespace {

bool hasStandardError()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void showOnWindows(const Report& report)
{
    if (report.kind == ReportKind::MessageBox) {
        MessageBoxW(nullptr, widePath(report.text).c_str(), widePath(report.caption).c_str(), report.style);
        return;
    }
    const std::string line = (programName().empty() ? "" : programName() + ": ") + report.text + "\n";
    OutputDebugStringW(widePath(line).c_str());
}

} // namespace

int wmain(int argc, wchar_t** wideArgv)
{
    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k)
        arguments.push_back(utf8Text(wideArgv[k]));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    if (!hasStandardError())
        setReportSink(showOnWindows);
    return programMain(argc, argv.data());
}
