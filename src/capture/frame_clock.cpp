/*
 * Reads frame rates as reduced fractions and maps between frame numbers and demo times.
 * captureRange only estimates its bounds in double precision; firstFrameWhere then corrects them
 * by testing frameTime itself, so the range agrees exactly with the rounded times that frames
 * carry.
 */
#include "capture/frame_clock.h"

#include "base/number_text.h"

#include <cmath>
#include <numeric>

namespace {

constexpr std::int64_t MAX_RATE_TERM = 1000000;

// The smallest k >= 0 whose frame time passes the test; frame times never decrease with k.
template <typename Test>
std::int64_t firstFrameWhere(const FrameRate& rate, double estimate, Test passes)
{
    // The estimate may be off either way through rounding: the first loop steps back while the
    // frame before also passes, the second forward until one does.
    std::int64_t k = estimate > 0.0 ? static_cast<std::int64_t>(estimate) : 0;
    while (k > 0 && passes(frameTime(k - 1, rate)))
        --k;
    while (!passes(frameTime(k, rate)))
        ++k;
    return k;
}

} // namespace

bool parseFrameRate(const char* text, FrameRate& rate)
{
    const char* p = text;
    std::int64_t num = 0;
    std::int64_t den = 1;
    int digits = 0;
    if (!readDigits(p, 1000000000000, num, &digits))
        return false;
    if (*p == '/') {
        ++p;
        if (!readDigits(p, MAX_RATE_TERM, den, &digits))
            return false;
    } else if (*p == '.') {
        ++p;
        std::int64_t fraction = 0;
        if (!readDigits(p, 999999, fraction, &digits) || digits > 6)
            return false;
        // Scaling by the digit count keeps leading zeros: "29.05" has fraction 5 and 2 digits, so
        // 2905/100, reduced to 581/20.
        for (int i = 0; i < digits; ++i) {
            num *= 10;
            den *= 10;
        }
        num += fraction;
    }
    if (*p != '\0' || num == 0 || den == 0)
        return false;
    const std::int64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    if (num > MAX_RATE_TERM || den > MAX_RATE_TERM)
        return false;
    rate.num = num;
    rate.den = den;
    return true;
}

float frameTime(std::int64_t k, const FrameRate& rate)
{
    return static_cast<float>(static_cast<double>(k * rate.den) / static_cast<double>(rate.num));
}

FrameRange captureRange(const FrameRate& rate, double from, double to)
{
    const float first = static_cast<float>(from);
    const float last = static_cast<float>(to);
    const double perSecond = static_cast<double>(rate.num) / static_cast<double>(rate.den);
    FrameRange range;
    // end is the first frame past the bound: at 60 fps with to = 1, frame 60 is exactly at 1.0 and
    // stays in, so end is 61.
    range.end = firstFrameWhere(rate, std::floor(to * perSecond), [last](float t) { return t > last; });
    range.first = firstFrameWhere(rate, std::floor(from * perSecond), [first](float t) { return t >= first; });
    if (range.first > range.end)
        range.first = range.end;
    return range;
}
