#pragma once
// Real-to-integer conversion that is defined for every input.

#include <cmath>
#include <cstdint>
#include <limits>

// trunc(v) as a signed 32-bit integer: rounds toward zero, exactly like a plain conversion
// wherever that is defined; values beyond the int32 range saturate and NaN gives 0.
inline std::int32_t truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}
