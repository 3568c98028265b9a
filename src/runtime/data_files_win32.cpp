/*
 * Uses the folder that holds the executable itself.
 */
#include "runtime/data_files.h"

#include "base/paths.h"

std::string installedDataDirectoryFor(const std::string& executable)
{
    return parentDirectory(executable);
}
