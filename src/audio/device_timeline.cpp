#include "audio/device_timeline.h"

#include <algorithm>
#include <limits>

namespace {

// The median of the first count values (count > 0).
template <std::size_t N>
double median(std::array<double, N> values, int count)
{
    const auto middle = values.begin() + count / 2;
    std::nth_element(values.begin(), middle, values.begin() + count);
    return *middle;
}

} // namespace

double DeviceTimeline::largestQueue() const
{
    const int count = std::min(queueCount, REFERENCE_BUFFERS);
    return count == 0 ? 0.0 : *std::max_element(queues.begin(), queues.begin() + count);
}

double DeviceTimeline::usualQueue() const
{
    const int count = std::min(queueCount, REFERENCE_BUFFERS);
    return count == 0 ? 0.0 : median(queues, count);
}

double DeviceTimeline::handOver(double now, std::int64_t frameCount)
{
    double heardAt = now;
    const double duration = static_cast<double>(frameCount) * 1000.0 / static_cast<double>(rate);
    if (!started) {
        started = true;
    } else if (playedUntil - now < usualQueue() - duration) {
        // The device ran dry. It plays again once it has what it keeps queued (or what it was
        // measured to need after the last gap); the next buffers tell how long it really took.
        ++gapCount;
        if (!calibrating)
            usualBefore = usualQueue();
        assumedRestart = restartKnown ? restartLatency : largestQueue();
        heardAt = now + assumedRestart;
        refilledAt = heardAt + largestQueue();
        calibrating = queueCount > 0;
        calibrated = 0;
    } else {
        // Up to a buffer later than usual is not taken for a gap, and the buffer for the next
        // one: how much the device holds is only known to about that much (a sound server keeps
        // some of it to itself), and after a gap the buffers measure how wrong that was.
        const double queue = playedUntil - now;
        heardAt = playedUntil;
        if (calibrating && now >= refilledAt) {
            queuesAfter[static_cast<std::size_t>(calibrated++)] = queue;
            if (calibrated == CALIBRATION_BUFFERS) {
                // Buffers now come this much further ahead than before the gap: the device
                // started again that much sooner than assumed.
                const double error = median(queuesAfter, CALIBRATION_BUFFERS) - usualBefore;
                heardAt -= error;
                restartLatency = assumedRestart - error;
                restartKnown = true;
                calibrating = false;
            }
        } else if (!calibrating) {
            queues[static_cast<std::size_t>(queueCount % REFERENCE_BUFFERS)] = queue;
            ++queueCount;
        }
    }
    playedUntil = heardAt + duration;
    handedOver += frameCount;
    return heardAt;
}

double DeviceTimeline::origin() const
{
    return playedUntil - static_cast<double>(handedOver) * 1000.0 / static_cast<double>(rate);
}
