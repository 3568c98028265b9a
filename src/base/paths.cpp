/*
 * Works on the path's text alone, without consulting the disk.
 */
#include "base/paths.h"

#include <filesystem>

std::string parentDirectory(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}
