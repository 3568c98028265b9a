#include "runtime/data_files.h"

#include "base/file_system.h"
#include "base/paths.h"

std::string installedDataDirectory()
{
    return parentDirectory(executablePath());
}
