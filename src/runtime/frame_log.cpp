/*
 * Appends one text line per player event to a file opened once, in the constructor; while that
 * file is null, each event does nothing. Events reach the file through line, which adds the time
 * stamp, and those with a demo time go through timed first.
 */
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
    // Mode "w" empties a log left by an earlier run.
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
    timed("frame", std::to_string(ticks).c_str(), t);
}

void FrameLog::pause(std::uint32_t ticks, float t)
{
    timed("pause", std::to_string(ticks).c_str(), t);
    flush();
}

void FrameLog::resume(std::uint32_t ticks, float t)
{
    timed("resume", std::to_string(ticks).c_str(), t);
    flush();
}

void FrameLog::seek(const Bitmap& canvas, float t)
{
    // Leaves early so that the canvas is not hashed when there is no log.
    if (file == nullptr)
        return;
    std::uint64_t hash = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(canvas.pixels);
    // Four bytes per pixel, with rows taken as lying without gaps.
    const std::size_t size = static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 4;
    for (std::size_t i = 0; bytes != nullptr && i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    timed("seek", text, t);
    flush();
}

void FrameLog::flush()
{
    if (file != nullptr)
        std::fflush(file);
}

void FrameLog::timed(const char* kind, const char* first, float t)
{
    if (file == nullptr)
        return;
    char time[32];
    // Nine significant digits are enough to read back the exact float: 0.1f is written as
    // 0.100000001.
    std::snprintf(time, sizeof time, "%.9g", static_cast<double>(t));
    line(kind, first, time);
}

void FrameLog::quit(std::uint32_t ticks, double latencyMs)
{
    // Writes two lines, each with its own stamp; without a flush, they may reach the file only
    // when the destructor closes it.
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
    // The stamp is taken here, so for a seek it comes after the hashing. 12 s and 345 ns are
    // written as 12000000345.
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(file, "%s %s %s %lld\n", kind, first, second,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}
