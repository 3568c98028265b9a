#include "audio/device_timeline.h"

#include <algorithm>
#include <limits>

double DeviceTimeline::queueBefore() const
{
    if (queueCount == 0)
        return 0.0;
    double largest = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < std::min(queueCount, REFERENCE_BUFFERS); ++i)
        largest = std::max(largest, queues[static_cast<std::size_t>(i)]);
    return largest;
}

double DeviceTimeline::usualQueue() const
{
    const int count = std::min(queueCount, REFERENCE_BUFFERS);
    if (count == 0)
        return 0.0;
    std::array<double, REFERENCE_BUFFERS> sorted = queues;
    std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
    return sorted[static_cast<std::size_t>(count / 2)];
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
        if (calibrating == 0)
            referenceQueue = queueBefore();
        assumedRestart = restartKnown ? restartLatency : referenceQueue;
        heardAt = now + assumedRestart;
        refilledAt = heardAt + referenceQueue;
        calibrating = queueCount > 0 ? CALIBRATION_BUFFERS : 0;
        refining = 0;
        largestAfterGap = -std::numeric_limits<double>::infinity();
        // The queue is measured anew once the device has it back.
        steadyKnown = false;
        windowCount = 0;
        pendingStep = 0.0;
    } else {
        // Up to a buffer later than usual is not taken for a gap, and the buffer for the next
        // one: how much the device holds is only known to about that much (a sound server keeps
        // some of it to itself), and after a gap the buffers measure how wrong that was.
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
                heardAt -= error;
                restartLatency = assumedRestart - error;
                restartKnown = true;
                refining = REFERENCE_BUFFERS;
            }
        } else if (refining > 0) {
            // The earliest of a few buffers is only about as early as the earliest of many
            // (which the queue before the gap is): a sound server that answers on its own cycle
            // lets each buffer come at another point of it. A buffer that comes earlier than
            // any since the gap shows that the device started again sooner still.
            --refining;
            if (queue > referenceQueue) {
                const double error = queue - referenceQueue;
                heardAt -= error;
                restartLatency -= error;
            }
        } else {
            queues[static_cast<std::size_t>(queueCount % REFERENCE_BUFFERS)] = queue;
            ++queueCount;
            watchForSlip(queue, heardAt);
        }
    }
    playedUntil = heardAt + duration;
    handedOver += frameCount;
    return heardAt;
}

void DeviceTimeline::watchForSlip(double queue, double& heardAt)
{
    windowLargest = windowCount == 0 ? queue : std::max(windowLargest, queue);
    if (++windowCount < SLIP_BUFFERS)
        return;
    windowCount = 0;
    const double step = steadyQueue - windowLargest;
    if (!steadyKnown || step <= SLIP_MS) {
        // Steady, or drifting slowly: follow it.
        steadyKnown = true;
        steadyQueue = windowLargest;
        pendingStep = 0.0;
        return;
    }
    if (pendingStep == 0.0) {
        // One window may lack its early buffer by chance (a busy machine): wait for the next.
        pendingStep = step;
        return;
    }
    // Two windows in a row: the device plays this much later than the timeline said.
    const double lost = std::min(pendingStep, step);
    heardAt += lost;
    for (double& q : queues)
        q += lost;
    steadyQueue = windowLargest + lost;
    pendingStep = 0.0;
    ++slipCount;
    slipped += lost;
}

double DeviceTimeline::origin() const
{
    return playedUntil - static_cast<double>(handedOver) * 1000.0 / static_cast<double>(rate);
}
