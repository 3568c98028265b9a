#include "runtime/data_files.h"

#include "base/file_system.h"

std::string installedDataDirectory()
{
    const std::string executable = executablePath();
    return executable.empty() ? std::string() : dataDirectoryFor(executable);
}
