/*
 * Cuts the directories off argv0; a path ending in a slash has no last part and gives fallback.
 */
#include "runtime/program_name.h"

#include <filesystem>

std::string programName(const char* argv0, const char* fallback)
{
    if (argv0 == nullptr)
        return fallback;
    const std::string name = std::filesystem::path(argv0).filename().string();
    return name.empty() ? std::string(fallback) : name;
}
