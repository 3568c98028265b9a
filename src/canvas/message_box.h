#pragma once
// Message boxes for the few things the user must be told: on Windows a real message box,
// elsewhere the caption and the text on standard error. Both return once the user has seen it.

// Style bits, as the Windows message box takes them.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONWARNING = 0x30;

// Shows text with caption as its title.
void showMessageBox(const char* caption, const char* text, unsigned style);

// printf-style: formats into at most 999 characters (longer results are cut) and shows the
// result with MB_OK | MB_ICONWARNING.
void showMessage(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where non-Windows builds write the boxes; standard error unless a test redirects it
// (null restores standard error).
void setMessageSink(void (*sink)(const char* caption, const char* text, unsigned style));
