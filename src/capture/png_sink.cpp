#include "capture/png_sink.h"

#include "base/file_bytes.h"
#include "base/paths.h"
#include "capture/capture_frames.h"
#include "capture/output_paths.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Encoding a frame takes several times as long as rendering it, so the workers set the pace.
class PngSink : public FrameSink {
public:
    explicit PngSink(const CaptureOptions& options)
        : pattern(options.pattern), canvas(options.canvas), layout(options.layout)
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
                viewerImage(frame, layout, image);
                encodePng(image.data(), layout.width, layout.height, 3, png);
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
        const std::string directory = parentDirectory(path);
        if (!directoryReady || directory != lastDirectory) {
            if (!makeParentDirectory(path, error))
                return false;
            lastDirectory = directory;
            directoryReady = true;
        }
        if (job.png.empty()) {
            error = "cannot encode '" + path + "': zlib failed (out of memory?)";
            return false;
        }
        return writeFileAtomically(path, job.png.data(), job.png.size(), error);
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
    FrameLayout layout;
    std::string lastDirectory; // made by an earlier frame
    bool directoryReady = false;

    std::mutex mutex;                          // guards queue, its jobs and stopping
    std::condition_variable changed;           // a frame queued or encoded, or stopping
    std::deque<std::unique_ptr<Job>> queue;    // frames not yet written, in order
    std::size_t capacity = 2;                  // frames queued at most
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace

std::unique_ptr<FrameSink> makePngSink(const CaptureOptions& options)
{
    return std::make_unique<PngSink>(options);
}
