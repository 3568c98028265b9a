/*
 * Splits a path at its last slash; "a/b/" gives the folder "a/b" and an empty name.
 */
#include "base/paths.h"

#include <filesystem>

std::string parentDirectory(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

std::string fileName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
