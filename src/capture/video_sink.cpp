/*
 * Turns each frame into viewer bytes and pipes them to an ffmpeg child process that writes a .part
 * file beside the output. The output name is replaced only after ffmpeg has ended with status 0;
 * each failure path removes the partial file. makeVideoSink starts the process before handing the
 * sink out, so write and finish can count on a running encoder.
 */
#include "capture/video_sink.h"

#include "base/file_system.h"
#include "capture/capture_frames.h"
#include "capture/ffmpeg_pipe.h"

#include <vector>

namespace {

class VideoSink : public FrameSink {
public:
    explicit VideoSink(const CaptureOptions& options) : output(options.output), partial(options.output + ".part") {}

    // Covers a sink dropped midway; after a successful finish it does nothing.
    ~VideoSink() override { abandon(); }

    bool start(const CaptureOptions& options, const std::string& ffmpegPath, const VideoSound& sound, std::string& error)
    {
        const FfmpegCommand command = ffmpegCommand(options, sound);
        if (!encoder.start(ffmpegPath, command.arguments, command.environment, error)) {
            removeFile(partial);
            return false;
        }
        running = true;
        return true;
    }

    bool write(std::int64_t, const Bitmap& frame, std::string& error) override
    {
        viewerImage(frame, 1, bytes); // ffmpeg makes the blocks and the bars
        if (encoder.write(bytes.data(), bytes.size()))
            return true;
        // The encoder stopped reading: its own message is on stderr; report how it ended.
        std::string why;
        // Ends the encoder here to learn why it stopped; with running cleared, abandon will not
        // kill it again.
        encoder.finish(why);
        running = false;
        error = "cannot write '" + output + "': ffmpeg stopped taking frames" + (why.empty() ? "" : " (" + why + ")");
        removeFile(partial);
        return false;
    }

    bool finish(std::string& error) override
    {
        std::string why;
        const int status = encoder.finish(why);
        running = false;
        if (status != 0) {
            error = "cannot write '" + output + "': " + why;
            removeFile(partial);
            return false;
        }
        std::string reason;
        // Renaming comes last, so a failed encode leaves an earlier file of that name untouched.
        if (!replaceFile(partial, output, reason)) {
            error = "cannot rename the finished video to '" + output + "': " + reason;
            removeFile(partial);
            return false;
        }
        // From here on abandon no longer removes the partial name.
        finished = true;
        return true;
    }

    void abandon() override
    {
        if (running) {
            encoder.kill();
            running = false;
        }
        if (!finished)
            removeFile(partial);
    }

private:
    std::string output;
    std::string partial; // what ffmpeg writes until it is done
    ChildPipe encoder;
    // True from a successful start until the encoder is finished or killed.
    bool running = false;
    bool finished = false;
    std::vector<std::uint8_t> bytes;
};

} // namespace

std::unique_ptr<FrameSink> makeVideoSink(const CaptureOptions& options, const std::string& ffmpegPath,
                                         const VideoSound& sound, std::string& error)
{
    auto sink = std::make_unique<VideoSink>(options);
    // On failure the sink is destroyed on return, and error already holds the reason.
    if (!sink->start(options, ffmpegPath, sound, error))
        return nullptr;
    return sink;
}
