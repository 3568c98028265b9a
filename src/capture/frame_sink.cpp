#include "capture/frame_sink.h"

#include "canvas/canvas_size.h"
#include "capture/capture_frames.h"
#include "capture/ffmpeg_pipe.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// PNG frames: the calling thread renders and hands each canvas over; worker threads turn
// canvases into PNG bytes, and the calling thread writes the files in frame order. Encoding a
// frame takes several times as long as rendering it, so the workers set the pace.
class PngSink : public FrameSink {
public:
    explicit PngSink(const CaptureOptions& options)
        : pattern(options.pattern), canvas(options.canvas), scale(options.scale)
    {
        const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
        capacity = 2 * workers;
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back([this] { encodeFrames(); });
    }

    ~PngSink() override { stopWorkers(); }

    bool write(std::int64_t k, const Bitmap& frame, std::string& error) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Write what is ready; wait for the oldest frame while the queue is full.
        while (!queue.empty() && (queue.front()->encoded || queue.size() >= capacity)) {
            changed.wait(lock, [this] { return queue.front()->encoded; });
            if (!writeOldest(lock, error))
                return false;
        }
        auto job = std::make_unique<Job>();
        job->k = k;
        job->width = frame.width;
        job->height = frame.height;
        job->pixels.assign(frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height);
        queue.push_back(std::move(job));
        changed.notify_all();
        return true;
    }

    bool finish(std::string& error) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty()) {
            changed.wait(lock, [this] { return queue.front()->encoded; });
            if (!writeOldest(lock, error))
                return false;
        }
        lock.unlock();
        stopWorkers();
        return true;
    }

    void abandon() override { stopWorkers(); }

private:
    struct Job {
        std::int64_t k = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<Pixel> pixels; // a copy of the canvas
        bool taken = false;        // a worker is encoding it
        bool encoded = false;      // png holds the file
        std::vector<std::uint8_t> png;
    };

    // Worker: encodes the oldest frame nobody has taken, until told to stop.
    void encodeFrames()
    {
        std::vector<std::uint8_t> image;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Job* job = nullptr;
            changed.wait(lock, [&] {
                for (const std::unique_ptr<Job>& queued : queue)
                    if (!queued->taken) {
                        job = queued.get();
                        return true;
                    }
                return stopping;
            });
            if (job == nullptr)
                return;
            job->taken = true;
            lock.unlock();
            const Bitmap frame{job->width, job->height, job->pixels.data()};
            std::vector<std::uint8_t> png;
            if (canvas) {
                canvasImage(frame, image);
                encodePng(image.data(), frame.width, frame.height, 4, png);
            } else {
                viewerImage(frame, scale, image);
                encodePng(image.data(), frame.width * scale, frame.height * scale, 3, png);
            }
            lock.lock();
            job->png = std::move(png);
            job->encoded = true;
            changed.notify_all();
        }
    }

    // Writes the file of the oldest frame, which is encoded, and drops it from the queue. The
    // lock is released while writing: the workers go on meanwhile.
    bool writeOldest(std::unique_lock<std::mutex>& lock, std::string& error)
    {
        std::unique_ptr<Job> job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        const bool written = writeFrame(*job, error);
        lock.lock();
        return written;
    }

    bool writeFrame(const Job& job, std::string& error)
    {
        const std::string path = pattern.format(job.k);
        const std::string directory = parentOf(path);
        if (!directoryReady || directory != lastDirectory) {
            if (!makeParentDirectories(path, error))
                return false;
            lastDirectory = directory;
            directoryReady = true;
        }
        if (job.png.empty()) {
            error = "cannot encode '" + path + "': zlib failed (out of memory?)";
            return false;
        }
        return writeFileAtomically(path, job.png, error);
    }

    void stopWorkers()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    FramePattern pattern;
    bool canvas;
    int scale;
    std::string lastDirectory; // made by an earlier frame
    bool directoryReady = false;

    std::mutex mutex;                          // guards queue, its jobs and stopping
    std::condition_variable changed;           // a frame queued or encoded, or stopping
    std::deque<std::unique_ptr<Job>> queue;    // frames not yet written, in order
    std::size_t capacity = 2;                  // frames queued at most
    bool stopping = false;
    std::vector<std::thread> threads;
};

std::string fixed(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// The encoder's command line: raw RGB frames of the canvas size on stdin, the soundtrack
// stretch from its file, out to the ".part" file. "file:" keeps names such as "-x.mp4" or
// "a:b.mp4" plain files.
std::vector<std::string> ffmpegArguments(const CaptureOptions& options, const VideoSound& sound)
{
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24",
                                  "-video_size", std::to_string(CANVAS_WIDTH) + "x" + std::to_string(CANVAS_HEIGHT),
                                  "-framerate", std::to_string(options.fps.num) + "/" + std::to_string(options.fps.den),
                                  "-i", "pipe:0"};
    if (sound.path != nullptr) {
        a.insert(a.end(), {"-ss", fixed(sound.start), "-t", fixed(sound.duration), "-i", std::string("file:") + sound.path,
                           "-map", "0:v:0", "-map", "1:a:0"});
    } else {
        a.insert(a.end(), {"-map", "0:v:0"});
    }
    // BT.709 limited range, tagged so players convert back to the same colours. Each canvas
    // pixel is converted once and then repeated into its scale x scale block: with an even
    // scale every 2x2 chroma sample lies inside one block and takes its colour, which gives
    // the very bytes a conversion of the full-size picture gives; with an odd one the chroma
    // is then averaged over 2x2 pixels (area), within one step of the full-size conversion.
    const std::string size = std::to_string(CANVAS_WIDTH * options.scale) + ":" + std::to_string(CANVAS_HEIGHT * options.scale);
    std::string filter = "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,format=yuv444p,scale=" + size +
                         ":flags=neighbor";
    filter += options.scale % 2 == 0 ? ",format=yuv420p" : ",format=yuv444p,scale=flags=area+accurate_rnd,format=yuv420p";
    a.insert(a.end(), {"-vf", filter, "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                       "-color_range", "tv"});
    const bool webm = options.videoExtension == "webm";
    if (webm)
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "2",
                           "-row-mt", "1"});
    else
        // Fast settings tuned for PSNR, at a high quality: the blocky pictures lose least without
        // the deblocking filter. The whole demo comes to about 42 dB against its frames and
        // 95 MB, in a fraction of what the slower presets take.
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "superfast", "-tune", "psnr", "-crf", "12", "-x264-params",
                           "no-deblock=1"});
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
    VideoSink(const CaptureOptions& options) : output(options.output) {}

    bool start(const CaptureOptions& options, const std::string& ffmpegPath, const VideoSound& sound, std::string& error)
    {
        if (!encoder.start(ffmpegPath, ffmpegArguments(options, sound), error)) {
            ::unlink((output + ".part").c_str());
            return false;
        }
        started = true;
        return true;
    }

    bool write(std::int64_t, const Bitmap& frame, std::string& error) override
    {
        viewerImage(frame, 1, bytes); // ffmpeg makes the blocks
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
    std::error_code failure;
    std::filesystem::create_directories(parent, failure);
    if (!failure && !std::filesystem::is_directory(parent, failure))
        failure = std::make_error_code(std::errc::not_a_directory);
    if (failure) {
        error = "cannot create directory '" + parent + "': " + failure.message();
        return false;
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
