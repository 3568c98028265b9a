#pragma once
// The names of PNG frames: a file name with the frame number put in by a printf conversion.

#include <cstdint>
#include <string>

// A file name with at most one printf integer conversion (d, i, u, o, x or X, with optional
// flags, width and precision; no length modifier, no '*'); "%%" is a literal '%'. A name
// without a conversion names a single frame.
class FramePattern {
public:
    // False, with the reason in problem, when text has more than one conversion or a bad one.
    bool parse(const std::string& text, std::string& problem);
    // The file name of frame k.
    std::string format(std::int64_t k) const;
    // False for a fixed name, which only one frame may take.
    bool numbered() const { return !conversion.empty(); }

private:
    std::string prefix;     // literal text before the conversion, "%%" already undone
    std::string conversion; // the conversion rewritten for a long long, e.g. "%05lld"
    std::string suffix;     // literal text after it
};
