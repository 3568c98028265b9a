/*
 * Quotes the arguments one at a time into a single string, holding back each run of backslashes
 * until the character after it shows how many to write.
 */
#include "base/command_line.h"

namespace {

void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\"b the run is 1, so 1 * 2 + 1 = 3 backslashes go before the quote.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::wstring quotedCommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        // An empty argument still adds two quotes, so line is empty only before the first.
        if (!line.empty())
            line += L' ';
        appendQuoted(line, argument);
    }
    return line;
}
