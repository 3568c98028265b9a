/*
 * Uses the share directory under the executable's prefix.
 */
#include "runtime/data_files.h"

std::string installedDataDirectoryFor(const std::string& executable)
{
    return dataDirectoryFor(executable);
}
