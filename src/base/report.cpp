/*
 * Gathers messages into Report values and hands each to send, which gives it to the sink or,
 * without one, prints it. The sink, the program name and the lock taken to change them sit in one
 * Channel. The sink runs with that lock held, and std::mutex is not recursive, so a sink must not
 * report or call the setters itself.
 */
#include "base/report.h"

#include "base/paths.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

struct Channel {
    std::mutex lock; // reports may come from more than one thread
    ReportSink sink;
    std::string program;
};

Channel& channel()
{
    // Built on first use, so a report made while other static objects are being set up still finds
    // it.
    static Channel instance;
    return instance;
}

void writeToStandardError(const Report& report, const std::string& program)
{
    if (report.kind == ReportKind::MessageBox)
        std::fprintf(stderr, "%s: %s\n", report.caption.c_str(), report.text.c_str());
    else if (program.empty())
        std::fprintf(stderr, "%s\n", report.text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", program.c_str(), report.text.c_str());
    std::fflush(stderr);
}

void send(const Report& report)
{
    Channel& c = channel();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.sink)
        c.sink(report);
    else
        writeToStandardError(report, c.program);
}

} // namespace

void setReportSink(ReportSink sink)
{
    Channel& c = channel();
    std::lock_guard<std::mutex> guard(c.lock);
    c.sink = std::move(sink);
}

void setProgramName(const char* argv0)
{
    const std::string name = fileName(argv0 != nullptr ? argv0 : "");
    Channel& c = channel();
    std::lock_guard<std::mutex> guard(c.lock);
    c.program = name;
}

const std::string& programName()
{
    return channel().program;
}

void showMessageBox(const char* caption, const char* text, unsigned style)
{
    // A std::string cannot be made from a null pointer, so null becomes empty text.
    send(Report{ReportKind::MessageBox, caption != nullptr ? caption : "", text != nullptr ? text : "", style});
}

void showMessage(const char* caption, const char* format, ...)
{
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    showMessageBox(caption, text, MB_OK | MB_ICONWARNING);
}

void reportNotice(const std::string& text)
{
    send(Report{ReportKind::Notice, std::string(), text, 0});
}
