// The pieces between the decoder and the device: the lock-free ring of decoded frames, and the
// timeline that tells when the frames handed to the device are heard.

#include "audio/device_timeline.h"
#include "audio/frame_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frames whose samples say where they are: left = position mod 32768, right = its negation.
std::vector<std::int16_t> framesAt(std::int64_t position, std::size_t count)
{
    std::vector<std::int16_t> frames(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::int16_t>((position + static_cast<std::int64_t>(i)) & 0x7FFF);
        frames[2 * i] = value;
        frames[2 * i + 1] = static_cast<std::int16_t>(-value);
    }
    return frames;
}

TEST(AudioRing, KeepsFramesAndPositionsAndStopsAtAJump)
{
    FrameRing ring;
    EXPECT_EQ(ring.space(), FrameRing::CAPACITY);
    EXPECT_EQ(ring.push(framesAt(100, 10).data(), 10, 100), 10u);
    EXPECT_EQ(ring.push(framesAt(500, 5).data(), 5, 500), 5u) << "the feeder jumped ahead";
    EXPECT_EQ(ring.available(), 15u);
    EXPECT_EQ(ring.frontPosition(), 100);

    std::vector<std::int16_t> out(2 * 20, 7);
    EXPECT_EQ(ring.pop(out.data(), 20), 10u) << "a pop stops before the jump";
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 20), framesAt(100, 10));
    EXPECT_EQ(ring.frontPosition(), 500);
    EXPECT_EQ(ring.pop(out.data(), 20), 5u);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 10), framesAt(500, 5));
    EXPECT_EQ(ring.available(), 0u);
}

TEST(AudioRing, DropsWhatCameBeforeAPosition)
{
    const struct {
        const char* name;
        std::int64_t position;
        std::size_t dropped;
        std::int64_t front;
    } cases[] = {
        {"before everything", 50, 0, 100},   {"inside the first run", 104, 4, 104},
        {"in the jump", 300, 10, 500},        {"inside the second run", 502, 12, 502},
        {"past everything", 9000, 15, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRing ring;
        ring.push(framesAt(100, 10).data(), 10, 100);
        ring.push(framesAt(500, 5).data(), 5, 500);
        EXPECT_EQ(ring.dropBefore(c.position), c.dropped);
        EXPECT_EQ(ring.available(), 15u - c.dropped);
        if (c.front >= 0) {
            EXPECT_EQ(ring.frontPosition(), c.front);
        }
    }
}

TEST(AudioRing, WrapsAroundAndRefusesWhatDoesNotFit)
{
    FrameRing ring;
    const std::size_t chunk = FrameRing::CAPACITY / 3 + 7;
    std::vector<std::int16_t> out(2 * chunk);
    std::int64_t pushed = 0;
    std::int64_t popped = 0;
    for (int round = 0; round < 10; ++round) {
        pushed += static_cast<std::int64_t>(ring.push(framesAt(pushed, chunk).data(), chunk, pushed));
        pushed += static_cast<std::int64_t>(ring.push(framesAt(pushed, chunk).data(), chunk, pushed));
        const std::size_t got = ring.pop(out.data(), chunk);
        ASSERT_EQ(got, chunk);
        EXPECT_EQ(out, framesAt(popped, chunk)) << "round " << round;
        popped += static_cast<std::int64_t>(got);
        EXPECT_LE(ring.available(), FrameRing::CAPACITY);
        EXPECT_EQ(ring.available() + ring.space(), FrameRing::CAPACITY);
    }
    // A push takes what fits and no more (room asked for first: an argument list has no order).
    const std::size_t room = ring.space();
    ASSERT_GT(room, 0u);
    EXPECT_EQ(ring.push(framesAt(pushed, room + 5).data(), room + 5, pushed), room);
    EXPECT_EQ(ring.space(), 0u);
    EXPECT_EQ(ring.push(framesAt(pushed + room, 1).data(), 1, pushed + room), 0u);
}

// The feeder and the device at once (ThreadSanitizer watches this one): every frame arrives
// once, in order, with its own samples, however the two sides' pieces fall.
TEST(AudioRing, OneProducerAndOneConsumerAtOnce)
{
    FrameRing ring;
    constexpr std::int64_t TOTAL = 1 << 21;
    std::thread producer([&ring] {
        std::mt19937 random(1);
        std::int64_t position = 0;
        while (position < TOTAL) {
            const auto want = std::min<std::int64_t>(1 + random() % 3000, TOTAL - position);
            const std::size_t n = ring.push(framesAt(position, static_cast<std::size_t>(want)).data(),
                                            static_cast<std::size_t>(want), position);
            position += static_cast<std::int64_t>(n);
            if (n == 0)
                std::this_thread::yield();
        }
    });
    std::mt19937 random(2);
    std::vector<std::int16_t> out(2 * 4096);
    std::int64_t expected = 0;
    bool inOrder = true;
    while (expected < TOTAL && inOrder) {
        if (ring.available() > 0 && ring.frontPosition() != expected)
            inOrder = false;
        const std::size_t got = ring.pop(out.data(), 1 + random() % 4096);
        for (std::size_t i = 0; i < got && inOrder; ++i) {
            const auto value = static_cast<std::int16_t>((expected + static_cast<std::int64_t>(i)) & 0x7FFF);
            inOrder = out[2 * i] == value && out[2 * i + 1] == -value;
        }
        expected += static_cast<std::int64_t>(got);
        if (got == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder) << "near frame " << expected;
    EXPECT_EQ(expected, TOTAL);
}

// A simulated device: it plays continuously, asks for a buffer whenever what it holds falls
// to QUEUE_MS, and after running dry it takes RESTART_MS to play again. The program's callbacks
// answer its requests late by a little, and once by a whole stall.
struct SimulatedDevice {
    static constexpr double RATE = 44100.0;
    static constexpr std::int64_t FRAMES = 4096;
    static constexpr double BUFFER_MS = FRAMES * 1000.0 / RATE;
    double queueMs;
    double restartMs;
    double end = 0.0;       // when what it holds runs out
    double requested = 0.0; // when it asks for the next buffer

    // Hands a buffer over at now; returns when its first frame is really heard.
    double handOver(double now)
    {
        const double heard = now > end ? now + restartMs : end;
        end = heard + BUFFER_MS;
        requested = std::max(now, end - queueMs);
        return heard;
    }
};

TEST(AudioTimeline, FollowsTheDeviceAndFindsItAgainAfterAStall)
{
    const struct {
        const char* name;
        double queueMs;
        double restartMs;
    } devices[] = {
        {"a device that plays at once when handed something", 60.0, 0.0},
        {"a sound server that fills its queue again first", 60.0, 45.0},
        {"a small queue and a slow restart", 20.0, 80.0},
    };
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        SimulatedDevice device{d.queueMs, d.restartMs};
        DeviceTimeline timeline(44100);
        std::mt19937 random(3);
        double now = 0.0;
        double offset = 0.0; // what the timeline says minus the truth, before the first stall
        for (int k = 0; k < 200; ++k) {
            // A few milliseconds late, and twice a stop of a second.
            now = std::max(now, device.requested) + static_cast<double>(random() % 2000) / 1000.0;
            if (k == 60 || k == 140)
                now += 1000.0;
            const double truth = device.handOver(now);
            const double said = timeline.handOver(now, SimulatedDevice::FRAMES);
            if (k == 50)
                offset = said - truth;
            const bool settled = k >= 50 && !(k >= 60 && k < 60 + 3 + DeviceTimeline::CALIBRATION_BUFFERS + 2);
            if (settled) {
                EXPECT_NEAR(said - truth, offset, 2.5) << "buffer " << k;
            }
        }
        EXPECT_EQ(timeline.gaps(), 2) << "only the two stops count as gaps";
        EXPECT_EQ(timeline.framesHandedOver(), 200 * SimulatedDevice::FRAMES);
    }
}

TEST(AudioTimeline, OriginMovesByTheGap)
{
    DeviceTimeline timeline(1000); // a frame per millisecond
    EXPECT_DOUBLE_EQ(timeline.handOver(0.0, 100), 0.0);
    EXPECT_DOUBLE_EQ(timeline.handOver(50.0, 100), 100.0) << "handed over early: after the first";
    EXPECT_DOUBLE_EQ(timeline.handOver(250.0, 100), 200.0) << "up to a buffer late is no gap";
    EXPECT_DOUBLE_EQ(timeline.origin(), 0.0);
    EXPECT_EQ(timeline.gaps(), 0);
    EXPECT_DOUBLE_EQ(timeline.handOver(1000.0, 100), 1000.0 + 50.0) << "a gap: restarts after its queue (50)";
    EXPECT_EQ(timeline.gaps(), 1);
    EXPECT_DOUBLE_EQ(timeline.origin(), 1050.0 - 300.0);
}

} // namespace

namespace {

// A sound server that answers on its own cycle: it asks for a buffer at the first cycle after
// what it holds falls to QUEUE_MS, and it can lose a little time without running dry as far as
// the buffers tell (it missed one of its cycles: silence, then on that much later).
struct CyclingServer {
    double cycleMs;
    double end = 0.0;
    double requested = 0.0;

    double handOver(double now)
    {
        const double heard = std::max(now, end);
        end = heard + SimulatedDevice::BUFFER_MS;
        const double want = std::max(now, end - 60.0);
        requested = cycleMs > 0.0 ? std::ceil(want / cycleMs) * cycleMs : want;
        return heard;
    }
    void lose(double ms) { end += ms; }
};

} // namespace

TEST(AudioTimeline, FindsTheTimeADeviceLostWithoutRunningDry)
{
    const struct {
        const char* name;
        double cycleMs;
        double lossMs;           // what the server loses each time: one of its cycles
        std::vector<int> losses; // buffers before which it does
    } cases[] = {
        {"a server answering at once, no loss", 0.0, 0.0, {}},
        {"a server on 1024-frame cycles at 48 kHz, no loss", 1024 * 1000.0 / 48000.0, 0.0, {}},
        {"a server on 1024-frame cycles at 48 kHz, two losses", 1024 * 1000.0 / 48000.0, 1024 * 1000.0 / 48000.0,
         {150, 350}},
        {"a server on 256-frame cycles at 48 kHz, two losses at once, then two more", 256 * 1000.0 / 48000.0,
         256 * 1000.0 / 48000.0, {150, 151, 350, 352}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CyclingServer server{c.cycleMs};
        DeviceTimeline timeline(44100);
        std::mt19937 random(5);
        double now = 0.0;
        double offset = 0.0;
        double worst = 0.0;
        std::size_t lost = 0;
        for (int k = 0; k < 600; ++k) {
            if (lost < c.losses.size() && c.losses[lost] == k) {
                server.lose(c.lossMs);
                ++lost;
            }
            now = std::max(now, server.requested) + static_cast<double>(random() % 1000) / 1000.0;
            const double truth = server.handOver(now);
            const double said = timeline.handOver(now, SimulatedDevice::FRAMES);
            if (k == 100)
                offset = said - truth;
            // Each loss is found within three windows of the device's earliest answers.
            bool settling = false;
            for (const int loss : c.losses)
                settling = settling || (k >= loss && k < loss + 3 * DeviceTimeline::SLIP_BUFFERS);
            if (k > 100 && !settling)
                worst = std::max(worst, std::abs(said - truth - offset));
        }
        // To within the server's cycle's share of each window's earliest answer.
        EXPECT_LT(worst, 3.0) << "back in step after each loss, and steady without one";
        EXPECT_NEAR(timeline.slippedMs(), c.lossMs * static_cast<double>(c.losses.size()),
                    1.5 * static_cast<double>(c.losses.size()));
        EXPECT_EQ(timeline.gaps(), 0);
    }
}

namespace {

// A sound server on its own cycle that also runs dry: it asks for a buffer at the first cycle
// after what it holds falls to its queue, and after running dry it plays again at the first
// cycle once restartMs have passed.
struct CyclingServerThatRunsDry {
    double cycleMs;
    double queueMs;
    double restartMs;
    double end = 0.0;
    double requested = 0.0;

    double atCycle(double t) const { return std::ceil(t / cycleMs) * cycleMs; }
    double handOver(double now)
    {
        const double heard = now > end ? atCycle(now + restartMs) : end;
        end = heard + SimulatedDevice::BUFFER_MS;
        requested = atCycle(std::max(now, end - queueMs));
        return heard;
    }
};

} // namespace

TEST(AudioTimeline, FindsAServerOnItsOwnCycleAgainAfterAStop)
{
    // The buffers come at another point of the server's cycle each: the earliest of the first
    // few after a stop may lie most of a cycle later than the earliest of many.
    const struct {
        const char* name;
        double cycleMs;
        double queueMs;
        double restartMs;
    } servers[] = {
        {"1024-frame cycles at 48 kHz, a queue of 250 ms, plays at once", 1024 * 1000.0 / 48000.0, 250.0, 0.0},
        {"20 ms cycles, a queue of 80 ms, 45 ms to start again", 20.0, 80.0, 45.0},
        {"25 ms cycles, a queue of 120 ms, 120 ms to start again", 25.0, 120.0, 120.0},
    };
    for (const auto& s : servers) {
        for (int stop = 0; stop < 12; ++stop) {
            SCOPED_TRACE(std::string(s.name) + ", stop " + std::to_string(stop));
            CyclingServerThatRunsDry server{s.cycleMs, s.queueMs, s.restartMs};
            DeviceTimeline timeline(44100);
            std::mt19937 random(static_cast<unsigned>(7 + stop));
            double now = 0.0;
            double offset = 0.0;
            double worst = 0.0;
            constexpr int STOP_AT = 80;
            constexpr int SETTLED = STOP_AT + 3 + DeviceTimeline::CALIBRATION_BUFFERS + DeviceTimeline::REFERENCE_BUFFERS;
            for (int k = 0; k < 200; ++k) {
                now = std::max(now, server.requested) + static_cast<double>(random() % 1000) / 1000.0;
                if (k == STOP_AT)
                    now += 1000.0 + 1.9 * stop; // a stop of a second, at another point of the cycle each
                const double truth = server.handOver(now);
                const double said = timeline.handOver(now, SimulatedDevice::FRAMES);
                if (k == STOP_AT - 1)
                    offset = said - truth;
                if (k >= SETTLED)
                    worst = std::max(worst, std::abs(said - truth - offset));
            }
            EXPECT_LT(worst, 3.0) << "back in step after the stop";
            EXPECT_EQ(timeline.gaps(), 1);
        }
    }
}
