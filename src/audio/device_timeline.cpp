#include "audio/device_timeline.h"

#include <algorithm>

double DeviceTimeline::queueBefore() const
{
    double largest = 0.0;
    for (int i = 0; i < std::min(queueCount, REFERENCE_BUFFERS); ++i)
        largest = std::max(largest, queues[static_cast<std::size_t>(i)]);
    return largest;
}

double DeviceTimeline::handOver(double now, std::int64_t frameCount)
{
    double heardAt = now;
    const double duration = static_cast<double>(frameCount) * 1000.0 / static_cast<double>(rate);
    if (!started) {
        started = true;
    } else if (now > playedUntil + duration) {
        // The device ran dry. It plays again once it has what it keeps queued (or what it was
        // measured to need after the last gap); the next buffers tell how long it really took.
        ++gapCount;
        if (calibrating == 0)
            referenceQueue = queueBefore();
        assumedRestart = restartLatency >= 0.0 ? restartLatency : referenceQueue;
        heardAt = now + assumedRestart;
        refilledAt = heardAt + referenceQueue;
        calibrating = queueCount > 0 ? CALIBRATION_BUFFERS : 0;
        largestAfterGap = 0.0;
    } else {
        // Up to a buffer late is not taken for a gap: how much the device holds is only known
        // to about that much (a sound server keeps some of it to itself).
        const double queue = playedUntil - now;
        heardAt = playedUntil;
        if (calibrating > 0 && now < refilledAt) {
            // The device is taking its queue back in a burst of early buffers: not yet.
        } else if (calibrating > 0) {
            largestAfterGap = std::max(largestAfterGap, queue);
            if (--calibrating == 0) {
                // Buffers now arrive this much further ahead than before the gap: the device
                // started again that much sooner than assumed.
                const double error = largestAfterGap - referenceQueue;
                heardAt = std::max(now, heardAt - error);
                restartLatency = std::max(0.0, assumedRestart - error);
            }
        } else {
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
