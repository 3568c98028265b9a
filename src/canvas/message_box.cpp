/*
 * Turns a formatted message into finished text and passes it to one replaceable sink, a
 * process-wide pointer that starts as the standard-error writer.
 */
#include "canvas/message_box.h"

#include <cstdarg>
#include <cstdio>

namespace {

void writeToStandardError(const char* caption, const char* text, unsigned)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

void (*messageSink)(const char*, const char*, unsigned) = writeToStandardError;

} // namespace

// Nothing locks the pointer, so set the sink before other threads show messages.
void setMessageSink(void (*sink)(const char*, const char*, unsigned))
{
    messageSink = sink != nullptr ? sink : writeToStandardError;
}

void showMessageBox(const char* caption, const char* text, unsigned style)
{
    messageSink(caption, text, style);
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
