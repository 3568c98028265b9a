/*
 * Settles which codec a video gets and whether the other options agree with it, and maps codecs to
 * and from their command-line names. settleVideo fills in a default codec when none was given,
 * then tests container, lossless, rate factor, preset and frame size in that order, so each test
 * sees what earlier steps settled. The first contradiction ends it with problem set, and by then
 * options may already hold a new codec or lossless flag.
 */
#include "capture/video_settings.h"

#include "capture/capture_options.h"
#include "base/number_text.h"

#include <cstring>

namespace {

constexpr int SITE_AUDIO_KBPS = 320; // --for-video-site's AAC

// x264's and x265's speed presets, fastest first.
const char* const X26X_PRESETS[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// A whole number from 0 to high and nothing else.
bool parseNumber(const std::string& text, std::int64_t high, std::int64_t& value)
{
    // The number must reach the end of the string: "8x" stops at the x and is refused.
    const char* p = text.c_str();
    return readDigits(p, high, value) && *p == '\0';
}

// The highest --crf a codec takes; 0 for one without a rate factor.
int maxCrf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
    case VideoCodec::H265:
        return 51;
    case VideoCodec::Vp9:
    case VideoCodec::Av1:
        return 63;
    case VideoCodec::Ffv1:
        break;
    }
    // Reached for FFV1 alone, whose --crf settleVideo refuses before it asks for this limit.
    return 0;
}

// Whether the codec's encoder takes the preset: x264's and x265's names, VP9's speed 0-8
// (libvpx's -cpu-used), AV1's 0-13 (SVT-AV1's -preset). On false, problem lists the choices.
bool checkPreset(VideoCodec codec, const std::string& preset, std::string& problem)
{
    // Holds the parsed number for the range check only; the preset itself stays text.
    std::int64_t number = 0;
    switch (codec) {
    case VideoCodec::H264:
    case VideoCodec::H265: {
        std::string names;
        for (const char* name : X26X_PRESETS) {
            if (preset == name)
                return true;
            // The list grows while the names are compared, so it is complete exactly when none
            // matched.
            names += names.empty() ? name : std::string(", ") + name;
        }
        problem = "--preset: '" + preset + "' is not a preset of " + codecName(codec) + " (" + names + ")";
        return false;
    }
    case VideoCodec::Vp9:
        if (parseNumber(preset, 8, number))
            return true;
        problem = "--preset: '" + preset + "' is not a vp9 speed (0, slowest, to 8, fastest)";
        return false;
    case VideoCodec::Av1:
        if (parseNumber(preset, 13, number))
            return true;
        problem = "--preset: '" + preset + "' is not an av1 preset (0, slowest, to 13, fastest)";
        return false;
    case VideoCodec::Ffv1:
        break;
    }
    problem = "--preset does not apply to ffv1, which is always lossless and has no presets";
    return false;
}

// The codecs a container holds: .webm only VP9 and AV1, FFV1 only .mkv.
bool containerHolds(const std::string& extension, VideoCodec codec)
{
    // The extension comes without its dot; the messages add it.
    if (extension == "webm")
        return codec == VideoCodec::Vp9 || codec == VideoCodec::Av1;
    return codec != VideoCodec::Ffv1 || extension == "mkv";
}

} // namespace

bool settleVideo(CaptureOptions& options, bool codecGiven, bool siteGiven, std::string& problem)
{
    const std::string& extension = options.videoExtension;
    // By default H.264, VP9 in .webm; without loss FFV1 in .mkv, which is smaller and faster
    // than lossless H.264 for these pictures, and H.264 in .mp4, which cannot hold FFV1.
    if (!codecGiven)
        options.codec = extension == "webm" ? VideoCodec::Vp9
                        : options.lossless && extension == "mkv" ? VideoCodec::Ffv1
                                                                 : VideoCodec::H264;
    // Needed besides the container check, which a .webm passes with its default VP9.
    if (siteGiven && extension == "webm") {
        problem = "--for-video-site makes H.264 with AAC, which a .webm cannot hold; use .mp4 or .mkv";
        return false;
    }
    if (!containerHolds(extension, options.codec)) {
        // Only two cases fail: a codec other than VP9 or AV1 in .webm, or FFV1 outside .mkv.
        problem = std::string("--codec ") + codecName(options.codec) + " does not go in ." + extension + " (" +
                  (extension == "webm" ? "a .webm holds vp9 or av1" : "ffv1 goes in .mkv") + ")";
        return false;
    }
    // FFV1 counts as lossless even without --lossless, so the --crf and even-size tests below
    // treat it so.
    if (options.codec == VideoCodec::Ffv1)
        options.lossless = true;
    // Without --codec only a .webm gets here, by its default VP9, so that message blames the
    // container instead of a codec nobody typed.
    if (options.lossless && options.codec != VideoCodec::H264 && options.codec != VideoCodec::Ffv1) {
        problem = codecGiven ? std::string("--lossless is made with --codec h264 or ffv1, not ") + codecName(options.codec)
                             : "--lossless makes H.264 or FFV1, which a .webm cannot hold; use .mp4 or .mkv";
        return false;
    }
    // A negative crf means none was asked for; 0 is a real value and is checked.
    if (options.crf >= 0) {
        if (options.lossless) {
            problem = options.codec == VideoCodec::Ffv1 ? "--crf does not apply to ffv1, which is always lossless"
                                                         : "--crf and --lossless exclude each other";
            return false;
        }
        // The limit depends on the codec: 60 passes for VP9 (up to 63) but not for H.264 (up to
        // 51).
        if (options.crf > maxCrf(options.codec)) {
            problem = "--crf: " + std::to_string(options.crf) + " is more than " + codecName(options.codec) +
                      " takes (0 to " + std::to_string(maxCrf(options.codec)) + ")";
            return false;
        }
    }
    // An empty preset means none was given and passes with every codec, FFV1 included.
    if (!options.preset.empty() && !checkPreset(options.codec, options.preset, problem))
        return false;
    const int width = options.layout.width;
    const int height = options.layout.height;
    // Only lossy video needs even sides: 641x480 is refused for VP9 but passes for FFV1.
    if (!options.lossless && (width % 2 != 0 || height % 2 != 0)) {
        problem = "--size " + std::to_string(width) + "x" + std::to_string(height) +
                  ": a video's width and height must be even";
        return false;
    }
    // Set last, so a refused command line leaves the audio rate as it was.
    if (siteGiven)
        options.audioKbps = SITE_AUDIO_KBPS;
    return true;
}

// FFV1 leaves the switch for the final return, so every path returns a name.
const char* codecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return "h264";
    case VideoCodec::H265:
        return "h265";
    case VideoCodec::Vp9:
        return "vp9";
    case VideoCodec::Av1:
        return "av1";
    case VideoCodec::Ffv1:
        break;
    }
    return "ffv1";
}

// Compares with codecName's own strings, so the names read and the names printed cannot drift
// apart. The match is exact, case included, and codec is left alone on false.
bool parseCodec(const char* text, VideoCodec& codec)
{
    // A codec added to the enum must be added here too, or its name is not recognised.
    for (const VideoCodec c : {VideoCodec::H264, VideoCodec::H265, VideoCodec::Vp9, VideoCodec::Av1, VideoCodec::Ffv1})
        if (std::strcmp(text, codecName(c)) == 0) {
            codec = c;
            return true;
        }
    return false;
}
