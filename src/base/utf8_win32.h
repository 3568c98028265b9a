/*
 * Converts text in two passes, the first measuring and the second filling a string of that size; a
 * failed measurement gives an empty string.
 */
#pragma once
// UTF-8 (the program's text) to and from UTF-16 (Windows' wide calls). Windows code only.

#include <string>
#include <windows.h>

inline std::wstring widePath(const std::string& text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

inline std::string utf8Text(const wchar_t* wide, int length = -1)
{
    if (wide == nullptr || length == 0)
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), bytes, nullptr, nullptr);
    // A length of -1 converts the terminator too: L"ab" gives 3 bytes, and the last one is
    // dropped.
    if (length < 0 && !text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// What GetLastError's code says, in the system's words, on one line.
inline std::string windowsError(DWORD code)
{
    wchar_t* message = nullptr;
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are
    // passed. The system allocates the buffer and stores its address in message, hence the cast;
    // LocalFree releases it.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = length > 0 ? utf8Text(message, static_cast<int>(length)) : std::string();
    LocalFree(message);
    // An ending such as a full stop and line break goes, so that the text fits inside a longer
    // message.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}
