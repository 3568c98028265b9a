/*
 * Turns typed digits and times into numbers, checking each character before strtod sees the text.
 * parseTime uses readDigits for the minutes and seconds of a colon form, rewrites them as plain
 * seconds, and sends both forms through one final check; seconds is set only on success.
 */
#include "base/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

bool readDigits(const char*& p, std::int64_t limit, std::int64_t& value, int* count)
{
    value = 0;
    const char* start = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        // With limit 59, "75" gives 7, then 75, and fails with p still on the 5.
        if (value > limit)
            return false;
        ++p;
    }
    if (count != nullptr)
        *count = static_cast<int>(p - start);
    return p > start;
}

bool parseTime(const char* text, double limit, double& seconds)
{
    // The digits before a colon are minutes; they and the two after it become whole seconds.
    std::string decimal = text;
    const std::size_t colon = decimal.find(':');
    if (colon != std::string::npos) {
        const char* p = text;
        std::int64_t minutes = 0;
        std::int64_t secondsPart = 0;
        int digits = 0;
        // The minutes get only a rough cap: with limit 100 it is 1 + 1 = 2, so "2:00" passes here
        // and fails below as 120 > 100.
        if (!readDigits(p, static_cast<std::int64_t>(limit / 60.0) + 1, minutes) || *p != ':')
            return false;
        ++p;
        if (!readDigits(p, 59, secondsPart, &digits) || digits != 2 || (*p != '\0' && *p != '.'))
            return false;
        // "1:30.25" leaves p at ".25" and becomes "90" + ".25".
        decimal = std::to_string(minutes * 60 + secondsPart) + p;
    }
    // Digits with at most one point among them ("90", "90.25", ".5", "5."): no sign, exponent,
    // hex or spaces.
    std::size_t digits = 0;
    std::size_t points = 0;
    for (const char c : decimal) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (c == '.' && points++ == 0)
            continue;
        else
            return false;
    }
    if (digits == 0)
        return false;
    const double value = std::strtod(decimal.c_str(), nullptr);
    if (!std::isfinite(value) || value > limit)
        return false;
    seconds = value;
    return true;
}
