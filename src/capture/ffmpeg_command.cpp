#include "capture/ffmpeg_command.h"

#include "base/file_bytes.h"
#include "canvas/canvas_size.h"

#include <cstdio>

namespace {

// Encoder defaults, for pictures of crisp blocks at a high quality and a good speed.
constexpr int H264_CRF = 12;
constexpr int H265_CRF = 14;
constexpr int VP9_CRF = 24;
constexpr int AV1_CRF = 24;
constexpr int AAC_KBPS = 192;
constexpr int OPUS_KBPS = 160;

std::string fixed(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

std::string number(int value)
{
    return std::to_string(value);
}

void append(std::vector<std::string>& a, std::initializer_list<std::string> more)
{
    a.insert(a.end(), more);
}

// The samples an audio encoder puts before the first one it is given (its priming), and where
// Matroska leaves them: ffmpeg's AAC encoder 1024 at the input's rate, libopus 312 at 48 kHz.
constexpr int AAC_PRIMING = 1024;
constexpr int OPUS_PRIMING = 312;

// The soundtrack's filter, so that every stream of the file starts at 0 and a plain
// "ffmpeg -i FILE" gives exactly the frames written. An encoder's first packet starts its
// priming before the first sample; .mp4 hides that in an edit list, but Matroska (.mkv, .webm)
// cannot for AAC, so the muxer would push the video later by the priming, and for Opus writes
// the packet before 0. So the first priming's worth of the stretch is dropped and the rest
// placed where it plays: AAC's first packet then starts at 0; Opus's, which the muxer writes
// one priming early, at 0 too. Picture and sound stay in step; the stretch's first 23 ms
// (6.5 ms for Opus) are the encoder's silence. Empty for .mp4: no filter.
std::string soundFilter(const CaptureOptions& options, bool webm)
{
    if (options.videoExtension == "mp4")
        return std::string();
    if (webm)
        return "aresample=48000,atrim=start_sample=" + number(OPUS_PRIMING) + ",asetpts=(N+" +
               number(2 * OPUS_PRIMING) + ")/SR/TB";
    return "atrim=start_sample=" + number(AAC_PRIMING) + ",asetpts=(N+" + number(AAC_PRIMING) + ")/SR/TB";
}

// The filters from the canvas to the frame. The picture is scaled by its whole factor with
// nearest neighbour, so every block is uniform, and padded with black into the frame.
std::string videoFilter(const CaptureOptions& options)
{
    const FrameLayout& layout = options.layout;
    const std::string picture = number(CANVAS_WIDTH * layout.scale) + ":" + number(CANVAS_HEIGHT * layout.scale);
    std::string filter;
    if (options.lossless) {
        // RGB throughout: nothing but copies of the canvas pixels.
        filter = "scale=" + picture + ":flags=neighbor";
    } else {
        // BT.709 limited range, tagged so players convert back to the same colours. Each canvas
        // pixel is converted once and then repeated into its block: with an even scale every
        // 2x2 chroma sample lies inside one block and takes its colour; with an odd one the
        // chroma is then averaged over 2x2 pixels (area), so block edges share their colour.
        filter = "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,format=yuv444p,scale=" + picture +
                 ":flags=neighbor";
        filter += layout.scale % 2 == 0 ? ",format=yuv420p" : ",format=yuv444p,scale=flags=area+accurate_rnd,format=yuv420p";
    }
    if (layout.width != CANVAS_WIDTH * layout.scale || layout.height != CANVAS_HEIGHT * layout.scale)
        filter += ",pad=" + number(layout.width) + ":" + number(layout.height) + ":" + number(layout.left) + ":" +
                  number(layout.top) + ":black";
    return filter;
}

// The encoder and its settings.
void encoderArguments(const CaptureOptions& options, FfmpegCommand& command)
{
    std::vector<std::string>& a = command.arguments;
    const auto crf = [&options](int fallback) { return number(options.crf >= 0 ? options.crf : fallback); };
    const auto preset = [&options](const char* fallback) { return options.preset.empty() ? fallback : options.preset; };
    switch (options.codec) {
    case VideoCodec::H264:
        if (options.lossless)
            append(a, {"-c:v", "libx264rgb", "-preset", preset("superfast"), "-qp", "0", "-pix_fmt", "rgb24"});
        else
            // Tuned for PSNR and without the deblocking filter, which would blur the block edges.
            append(a, {"-c:v", "libx264", "-preset", preset("superfast"), "-tune", "psnr", "-crf", crf(H264_CRF),
                       "-x264-params", "no-deblock=1"});
        break;
    case VideoCodec::H265:
        append(a, {"-c:v", "libx265", "-preset", preset("superfast"), "-tune", "psnr", "-crf", crf(H265_CRF),
                   "-x265-params", "no-deblock=1:log-level=error"});
        if (options.videoExtension == "mp4")
            append(a, {"-tag:v", "hvc1"}); // the tag Apple's players look for
        break;
    case VideoCodec::Vp9:
        append(a, {"-c:v", "libvpx-vp9", "-crf", crf(VP9_CRF), "-b:v", "0", "-deadline", "good", "-cpu-used",
                   preset("2"), "-row-mt", "1"});
        break;
    case VideoCodec::Av1:
        append(a, {"-c:v", "libsvtav1", "-preset", preset("8"), "-crf", crf(AV1_CRF)});
        command.environment.push_back("SVT_LOG=1"); // errors only, no banner
        break;
    case VideoCodec::Ffv1:
        append(a, {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1", "-pix_fmt", "bgr0"});
        break;
    }
    if (!options.lossless)
        append(a, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
}

} // namespace

FfmpegCommand ffmpegCommand(const CaptureOptions& options, const VideoSound& sound)
{
    FfmpegCommand command;
    std::vector<std::string>& a = command.arguments;
    a = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", number(CANVAS_WIDTH) + "x" + number(CANVAS_HEIGHT),
         "-framerate", std::to_string(options.fps.num) + "/" + std::to_string(options.fps.den), "-i", "pipe:0"};
    if (sound.path != nullptr)
        append(a, {"-ss", fixed(sound.start), "-t", fixed(sound.duration), "-i", std::string("file:") + sound.path,
                   "-map", "0:v:0", "-map", "1:a:0"});
    else
        append(a, {"-map", "0:v:0"});
    append(a, {"-vf", videoFilter(options)});
    encoderArguments(options, command);

    const bool webm = options.videoExtension == "webm";
    if (sound.path != nullptr) {
        const int kbps = options.audioKbps > 0 ? options.audioKbps : webm ? OPUS_KBPS : AAC_KBPS;
        const std::string filter = soundFilter(options, webm);
        if (!filter.empty())
            append(a, {"-af", filter});
        append(a, {"-c:a", webm ? "libopus" : "aac", "-b:a", number(kbps) + "k"});
    }
    append(a, {"-metadata", "title=" + std::string(VIDEO_TITLE)});
    if (options.videoExtension == "mp4")
        append(a, {"-movflags", "+faststart", "-f", "mp4"});
    else
        append(a, {"-f", webm ? "webm" : "matroska"});
    a.push_back("file:" + partialName(options.output));
    return command;
}
