#pragma once
// The one channel through which the program tells its user something: the message boxes the
// demo shows ("FSOUND Error": "foo") and one-line notices about a file or device it goes on
// without. The program decides where they go: standard error by default, or a sink it sets
// (a test's collector, say). Nothing here ends the program; only main decides to exit.

#include <functional>
#include <string>

// Style bits of a message box; passed to the sink, but nothing here shows icons.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONWARNING = 0x30;

enum class ReportKind {
    MessageBox, // a titled message: caption and text, style holds its MB_ bits
    Notice,     // one line: something missing or refused, or why the program stops
};

struct Report {
    ReportKind kind;
    std::string caption; // empty for a notice
    std::string text;
    unsigned style;
};

using ReportSink = std::function<void(const Report&)>;

// Where reports go from now on; an empty sink restores standard error, where a box reads
// "caption: text" and a notice "program: text".
void setReportSink(ReportSink sink);

// The name notices carry on standard error: the last component of argv0 (so an installed
// program says vook-demo); empty until set, and then notices carry no name.
void setProgramName(const char* argv0);
const std::string& programName();

// Shows text with caption as its title.
void showMessageBox(const char* caption, const char* text, unsigned style);
// printf-style: formats into at most 999 characters (longer results are cut) and shows the
// result with MB_OK | MB_ICONWARNING.
void showMessage(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One line for the user ("media/x.png: an empty file; image slot 5 stays empty").
void reportNotice(const std::string& text);
