#pragma once
// The device's side of the audio layer, one channel: each device buffer is filled from the
// playing stream's ring (only copies), with the music placed on the clock. It knows when each
// buffer will be heard (DeviceTimeline) and so which music frame is due then: when the music
// is more than LATE_TOLERANCE_MS late it skips forward, when early it waits. It keeps the last
// samples it handed out, so the spectrum can be taken of what is heard now. fill runs on the
// device's thread and takes no lock; everything it shares with the other calls is atomic, and
// a stream leaves it through a handshake (detach).

#include "audio/device_timeline.h"
#include "audio/music_stream.h"

#include <atomic>
#include <cstdint>
#include <memory>

class DeviceOutput {
public:
    static constexpr double LATE_TOLERANCE_MS = 5.0;
    static constexpr double FADE_MS = 20.0;                   // the fade of fadeOut
    static constexpr double HOLD_FADE_MS = 5.0;               // the fade of hold
    static constexpr std::int64_t HISTORY = std::int64_t{1} << 15; // samples kept: 0.74 s

    DeviceOutput();

    // The main thread, while no fill runs (before the device starts or after it stopped):
    // forgets everything; a device at rate Hz that has played nothing. With waitForDevice the
    // music starts only once the device shows that it plays (see fill); a device that is
    // pulled by its caller plays from the first buffer.
    void reset(long rate, bool waitForDevice = false);

    // The main thread. Times are milliseconds of the clock fill is given.
    // Plays music from now on, replacing whatever played: its frame 0 is due one latency after
    // now (see latencyMs), unless followClock says otherwise. When the device has to show it
    // plays first, frame 0 starts the first buffer handed over after it has.
    void play(MusicStream* music, double now);
    // Whether music plays (with null: whether anything plays).
    bool isPlaying(const MusicStream* music) const;
    // The music playing, or null.
    MusicStream* playingMusic() const { return playing.load(); }
    // From now on the playing music's frame 0 is due at startMs; unless frame 0 has been heard
    // at most FOLLOW_SLACK_MS before it, which leaves the music where it is.
    void followClock(double startMs);
    static constexpr double FOLLOW_SLACK_MS = 50.0;
    // When the playing music's first frame is heard; NaN until fill knows.
    double firstHeardAt() const { return firstHeard.load(); }
    // Fades the playing music out over FADE_MS; silence after it.
    void fadeOut();
    // When the fade will have been heard; NaN until fill knows.
    double fadeHeardBy() const { return fadeEnd.load(); }
    // The playing music's latency, measured at its first buffer: how long after play frame 0
    // could be heard at the earliest: what the device holds then, plus one buffer (so that the
    // music starts inside a buffer, never behind). Negative before the first buffer.
    double latencyMs() const { return latencyShown.load(); }
    // The player's pause: while held, the playing music ends with a HOLD_FADE_MS fade and the
    // device plays silence; the ring keeps its place, and followClock says when it goes on.
    void hold(bool held);
    // Stops playing music (null: whatever plays) and returns once fill no longer uses it.
    void detach(const MusicStream* music);
    // The size mono samples (full scale 1.0) that end at the one heard at now, oldest first;
    // false when nothing plays.
    bool heardWindow(double now, float* window, int size) const;

    // The device's thread: fills frameCount interleaved stereo frames, handed over at now.
    // A device plays once it has asked PACED_FILLS times for a buffer at least half a buffer
    // after the one before: a device that is starting takes what fills its queue at once (or
    // only one buffer, and then nothing until it has woken: an idle sound server's sink can
    // take a second or two), and what it is given before it plays may be dropped or heard late
    // (SDL's PipeWire driver plays the first buffer after waking at once and the next ones a
    // few tens of milliseconds later than that).
    void fill(std::int16_t* frames, int frameCount, double now);
    // Whether the device has shown that it plays.
    bool devicePlays() const { return running.load(); }
    // When the device has taken the fade through its queue as well: once it has been heard (as
    // far as the timeline knows), the moment the device asked for its AFTER_FADE_BUFFERS-th
    // buffer after it; a sound server holds a little more than the timeline sees, and closing
    // the device drops what it still holds. NaN until then.
    double fadeClearedAt() const { return fadeCleared.load(); }
    static constexpr int AFTER_FADE_BUFFERS = 2;

private:
    void placeMusic(MusicStream& music, std::int16_t* frames, int frameCount, double heardAt);
    void applyFade(std::int16_t* frames, int frameCount, double heardAt, bool ended);
    // Held: the first buffer's few milliseconds of music faded out, then silence.
    void holdSilence(MusicStream& music, std::int16_t* frames, int frameCount, double heardAt, bool fading);
    std::int64_t fadeLength() const; // frames
    void keepHistory(const std::int16_t* frames, int frameCount);

    long rate = 44100;
    DeviceTimeline timeline{44100};          // fill only
    bool waitsForDevice = false;
    std::atomic<bool> running{false};
    double lastFill = 0.0;                    // fill only
    bool filled = false;                      // fill only
    static constexpr int PACED_FILLS = 2;
    int pacedFills = 0;                       // fill only
    int fillsAfterFade = 0;                   // fill only
    std::atomic<double> fadeCleared{0.0};
    std::atomic<MusicStream*> playing{nullptr};
    std::atomic<int> filling{0};              // fills running now: the detach handshake

    // The playing music's state, reset by play while nothing plays.
    std::atomic<double> playedAt{0.0};
    std::atomic<double> dueFrom{0.0};            // when frame 0 is due; NaN until known
    std::atomic<double> firstHeard{0.0};
    std::atomic<bool> fadeRequested{false};
    std::atomic<double> fadeEnd{0.0};
    std::atomic<double> latencyShown{-1.0};
    double latency = -1.0;                    // fill only
    std::int64_t fadeDone = 0;                // fill only: frames of the fade played
    std::atomic<bool> held{false};            // hold
    bool holdFaded = false;                   // fill only: the hold's fade has been played

    // What fill handed out, for heardWindow.
    std::unique_ptr<std::atomic<float>[]> history;
    std::atomic<std::int64_t> historyWritten{0};
    std::atomic<double> heardOrigin{0.0};     // DeviceTimeline::origin; NaN before any buffer
};
