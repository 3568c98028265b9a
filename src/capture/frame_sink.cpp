#include "capture/frame_sink.h"

#include "canvas/canvas_size.h"
#include "capture/ffmpeg_pipe.h"
#include "capture/capture_frames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

class PngSink : public FrameSink {
public:
    explicit PngSink(const CaptureOptions& options) : pattern(options.pattern), canvas(options.canvas), scale(options.scale) {}

    bool write(std::int64_t k, const Bitmap& frame, std::string& error) override
    {
        const std::string path = pattern.format(k);
        const std::string directory = parentOf(path);
        if (!directoryReady || directory != lastDirectory) {
            if (!makeParentDirectories(path, error))
                return false;
            lastDirectory = directory;
            directoryReady = true;
        }
        if (canvas) {
            canvasImage(frame, bytes);
            return writePngFile(path, bytes.data(), frame.width, frame.height, 4, error);
        }
        viewerImage(frame, scale, bytes);
        return writePngFile(path, bytes.data(), frame.width * scale, frame.height * scale, 3, error);
    }

    bool finish(std::string&) override { return true; }
    void abandon() override {}

private:
    FramePattern pattern;
    bool canvas;
    int scale;
    std::string lastDirectory; // made by an earlier frame
    bool directoryReady = false;
    std::vector<std::uint8_t> bytes;
};

std::string fixed(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// The encoder's command line: raw RGB frames on stdin, the soundtrack stretch from its file,
// out to the ".part" file. "file:" keeps names such as "-x.mp4" or "a:b.mp4" plain files.
std::vector<std::string> ffmpegArguments(const CaptureOptions& options, const VideoSound& sound, int width, int height)
{
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24",
                                  "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", std::to_string(options.fps.num) + "/" + std::to_string(options.fps.den),
                                  "-i", "pipe:0"};
    if (sound.path != nullptr) {
        a.insert(a.end(), {"-ss", fixed(sound.start), "-t", fixed(sound.duration), "-i", std::string("file:") + sound.path,
                           "-map", "0:v:0", "-map", "1:a:0"});
    } else {
        a.insert(a.end(), {"-map", "0:v:0"});
    }
    // BT.709 limited range, tagged so players convert back to the same colours; the area
    // filter keeps chroma inside the canvas pixels' blocks.
    a.insert(a.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=area+accurate_rnd,format=yuv420p",
                       "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    const bool webm = options.videoExtension == "webm";
    if (webm)
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "2",
                           "-row-mt", "1"});
    else
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "16"});
    if (sound.path != nullptr) {
        if (webm)
            a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
        else
            a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    if (options.videoExtension == "mp4")
        a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
    else
        a.insert(a.end(), {"-f", webm ? "webm" : "matroska"});
    a.push_back("file:" + options.output + ".part");
    return a;
}

class VideoSink : public FrameSink {
public:
    VideoSink(const CaptureOptions& options) : output(options.output), scale(options.scale) {}

    bool start(const CaptureOptions& options, const std::string& ffmpegPath, const VideoSound& sound, std::string& error)
    {
        const int width = CANVAS_WIDTH * scale;
        const int height = CANVAS_HEIGHT * scale;
        if (!encoder.start(ffmpegPath, ffmpegArguments(options, sound, width, height), error)) {
            ::unlink((output + ".part").c_str());
            return false;
        }
        started = true;
        return true;
    }

    bool write(std::int64_t, const Bitmap& frame, std::string& error) override
    {
        viewerImage(frame, scale, bytes);
        if (encoder.write(bytes.data(), bytes.size()))
            return true;
        // The encoder stopped reading: its own message is on stderr; report how it ended.
        std::string why;
        encoder.finish(why);
        started = false;
        error = "cannot write '" + output + "': ffmpeg stopped taking frames" + (why.empty() ? "" : " (" + why + ")");
        ::unlink((output + ".part").c_str());
        return false;
    }

    bool finish(std::string& error) override
    {
        std::string why;
        const int status = encoder.finish(why);
        started = false;
        const std::string partial = output + ".part";
        if (status != 0) {
            error = "cannot write '" + output + "': " + why;
            ::unlink(partial.c_str());
            return false;
        }
        if (std::rename(partial.c_str(), output.c_str()) != 0) {
            error = "cannot rename the finished video to '" + output + "': " + std::strerror(errno);
            ::unlink(partial.c_str());
            return false;
        }
        return true;
    }

    void abandon() override
    {
        if (started) {
            std::string ignored;
            encoder.finish(ignored);
            started = false;
        }
        ::unlink((output + ".part").c_str());
    }

private:
    std::string output;
    int scale;
    ChildPipe encoder;
    bool started = false;
    std::vector<std::uint8_t> bytes;
};

} // namespace

bool makeParentDirectories(const std::string& path, std::string& error)
{
    const std::string parent = parentOf(path);
    if (parent.empty())
        return true;
    // Every prefix ending before a slash, then the whole parent; a leading "/" is the root.
    for (std::size_t slash = 0; slash != std::string::npos;) {
        slash = parent.find('/', slash + 1);
        const std::string prefix = parent.substr(0, slash);
        struct stat info;
        if (::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                error = "cannot create directory '" + prefix + "': a file of that name exists";
                return false;
            }
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create directory '" + prefix + "': " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool checkOutputWritable(const std::string& path, std::string& error)
{
    if (!makeParentDirectories(path, error))
        return false;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(partial.c_str());
    return true;
}

std::unique_ptr<FrameSink> makePngSink(const CaptureOptions& options)
{
    return std::make_unique<PngSink>(options);
}

std::unique_ptr<FrameSink> makeVideoSink(const CaptureOptions& options, const std::string& ffmpegPath,
                                         const VideoSound& sound, std::string& error)
{
    auto sink = std::make_unique<VideoSink>(options);
    if (!sink->start(options, ffmpegPath, sound, error))
        return nullptr;
    return sink;
}
