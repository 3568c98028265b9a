// The entry point of the Windows programs: the command line as UTF-8 (the rest of the
// program's paths and texts are UTF-8 too), the standard streams in binary mode (so lines end
// in "\n" and frames pass unchanged) and the console showing UTF-8. Each program's main.cpp
// is compiled with its main renamed programMain (src/capture/, src/runtime/ CMakeLists).

#include "base/utf8_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

int programMain(int argc, char** argv);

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
    return programMain(argc, argv.data());
}
