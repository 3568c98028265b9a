#include "base/paths.h"

// Both separators count; a drive's root keeps its separator ("C:\x.png" gives "C:\") and a
// drive-relative name its drive ("C:x.png" gives "C:"). Works on the UTF-8 bytes: no byte of
// a multi-byte character is a slash, a backslash or a colon.
std::string parentDirectory(const std::string& path)
{
    const std::size_t prefix = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash < prefix)
        return path.substr(0, prefix);
    // Runs of separators before the name belong to neither part; a root keeps one.
    std::size_t end = slash;
    while (end > prefix && (path[end - 1] == '/' || path[end - 1] == '\\'))
        --end;
    if (end == prefix)
        return path.substr(0, prefix + 1);
    return path.substr(0, end);
}

std::string fileName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
