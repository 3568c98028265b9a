#include "runtime/frame_log.h"

#include "base/report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

FrameLog::FrameLog()
{
    const char* path = std::getenv("DEMO_FRAME_LOG");
    if (path == nullptr || path[0] == '\0')
        return;
    file = std::fopen(path, "w");
    if (file == nullptr)
        reportNotice(std::string("DEMO_FRAME_LOG: ") + path + ": " + std::strerror(errno) + "; no frame log");
}

FrameLog::~FrameLog()
{
    if (file != nullptr)
        std::fclose(file);
}

void FrameLog::blackFrame()
{
    line("black", "0", "-");
}

void FrameLog::start(std::uint32_t ticks)
{
    line("start", std::to_string(ticks).c_str(), "-");
}

void FrameLog::frame(std::uint32_t ticks, float t)
{
    if (file == nullptr)
        return;
    char time[32];
    std::snprintf(time, sizeof time, "%.9g", static_cast<double>(t));
    line("frame", std::to_string(ticks).c_str(), time);
}

void FrameLog::quit(std::uint32_t ticks, double latencyMs)
{
    line("quit", std::to_string(ticks).c_str(), "-");
    if (file == nullptr)
        return;
    char latency[32];
    std::snprintf(latency, sizeof latency, "%.3f", latencyMs);
    line("latency", latency, "-");
}

void FrameLog::line(const char* kind, const char* first, const char* second)
{
    if (file == nullptr)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(file, "%s %s %s %lld\n", kind, first, second,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}
