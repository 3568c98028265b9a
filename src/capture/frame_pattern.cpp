/*
 * Splits a printf-like file name pattern into literal text before the frame number, one integer
 * conversion and literal text after it, then builds names from these parts. The conversion reaches
 * snprintf as a format string, so parse rebuilds it piece by piece from checked parts, and format
 * relies on that. A pattern without a conversion is accepted, and format then returns the same
 * name for every frame.
 */
#include "capture/frame_pattern.h"

#include "base/number_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::int64_t MAX_FIELD_WIDTH = 64; // width and precision of the conversion
} // namespace

bool FramePattern::parse(const std::string& text, std::string& problem)
{
    prefix.clear();
    conversion.clear();
    suffix.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& literal = conversion.empty() ? prefix : suffix;
        if (text[i] != '%') {
            literal += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        if (!conversion.empty()) {
            problem = "more than one conversion; the pattern needs exactly one, for the frame number";
            return false;
        }
        const char* start = text.c_str() + i;
        const char* p = start + 1;
        std::string directive = "%";
        // strchr also finds the terminating null, hence the separate test for the end of the text.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            directive += *p++;
        std::int64_t value = 0;
        const char* digits = p;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            if (!readDigits(p, MAX_FIELD_WIDTH, value)) {
                problem = "field width too large in the conversion";
                return false;
            }
            directive.append(digits, p);
        }
        if (*p == '.') {
            // Starts at the dot, so "%.d" keeps its dot even without digits.
            digits = p++;
            if (std::isdigit(static_cast<unsigned char>(*p)) && !readDigits(p, MAX_FIELD_WIDTH, value)) {
                problem = "precision too large in the conversion";
                return false;
            }
            directive.append(digits, p);
        }
        if (*p == '\0' || std::strchr("diuoxX", *p) == nullptr) {
            const std::size_t shown = *p == '\0' ? static_cast<std::size_t>(p - start)
                                                 : static_cast<std::size_t>(p - start) + 1;
            problem = "'" + text.substr(i, shown) +
                      "' is not an integer conversion; use one of %d %i %u %o %x %X (e.g. %05d), "
                      "and %% for a literal percent sign";
            return false;
        }
        // format passes a long long, so the length modifier must match: "%05d" becomes "%05lld".
        directive += "ll";
        directive += *p;
        conversion = directive;
        // Left on the conversion letter; the loop's ++i moves past it.
        i = static_cast<std::size_t>(p - text.c_str());
    }
    return true;
}

std::string FramePattern::format(std::int64_t k) const
{
    if (conversion.empty())
        return prefix;
    // Width and precision are at most 64 each, so even a 64-digit number with a sign or "0x" fits
    // into these 160 characters.
    char number[2 * MAX_FIELD_WIDTH + 32];
    std::snprintf(number, sizeof number, conversion.c_str(), static_cast<long long>(k));
    return prefix + number + suffix;
}
