#pragma once
// Message boxes for the few things the user must be told, shown as "caption: text" on
// standard error (there is no desktop message box to block on here).

// Style bits of a message box; accepted and passed to the sink, but nothing here shows icons.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONWARNING = 0x30;

// Shows text with caption as its title.
void showMessageBox(const char* caption, const char* text, unsigned style);

// printf-style: formats into at most 999 characters (longer results are cut) and shows the
// result with MB_OK | MB_ICONWARNING.
void showMessage(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where the boxes go: standard error unless a test redirects them (null restores it).
void setMessageSink(void (*sink)(const char* caption, const char* text, unsigned style));
