/*
 * Checks Mp3Decoder by what comes out of it: fixtures are encoded or written into a temporary
 * directory, opened, and read as interleaved 16-bit stereo at 44,100 Hz, whatever the file's own
 * rate. decodeAll drains a decoder and checks how the stream ends; spectrumAround turns a stretch
 * of the result into bins, so that pitch and level can be compared. A frame is a left and right
 * pair, so the vectors hold two samples for each frame. Tests that encode need the lame command
 * and fail when it does not run.
 */
#include "audio/mp3_decoder.h"
#include "audio/spectrum_analyser.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using audio_test::binFrequency;
using audio_test::FixtureDir;
using audio_test::sineSamples;

// Reads a whole stream in pieces of pieceFrames; stops (and fails the test) if the stream
// never ends.
std::vector<std::int16_t> decodeAll(Mp3Decoder& decoder, std::size_t pieceFrames)
{
    // One minute of output, 2,646,000 frames, far above the second or so these fixtures hold, so
    // passing it means the stream does not end.
    constexpr std::size_t LIMIT_FRAMES = 44100 * 60;
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> piece(2 * pieceFrames);
    for (;;) {
        const std::size_t got = decoder.read(piece.data(), pieceFrames);
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(2 * got));
        // A short read is taken as the end, so read has to fill the piece as long as frames
        // remain. With 44,100 frames and pieces of 4096, ten reads are full and the eleventh
        // returns 3140. When the length is a multiple of the piece, one more read returns 0.
        if (got < pieceFrames || all.size() / 2 > LIMIT_FRAMES)
            break;
    }
    EXPECT_LE(all.size() / 2, LIMIT_FRAMES) << "the stream never ends";
    // The short read must already have set finished, as no other call comes between.
    EXPECT_TRUE(decoder.finished());
    std::int16_t extra[8];
    EXPECT_EQ(decoder.read(extra, 4), 0u) << "a finished stream stays finished";
    return all;
}

// Mixes WINDOW_SIZE frames around centre to mono and returns their bins. The centre must lie at
// least half a window from both ends of frames: start is an unsigned subtraction, and neither end
// is checked here.
std::vector<float> spectrumAround(const std::vector<std::int16_t>& frames, std::size_t centre)
{
    std::vector<float> window(SpectrumAnalyser::WINDOW_SIZE);
    const std::size_t start = centre - SpectrumAnalyser::WINDOW_SIZE / 2;
    for (int n = 0; n < SpectrumAnalyser::WINDOW_SIZE; ++n)
        window[n] = monoSample(frames[2 * (start + n)], frames[2 * (start + n) + 1]);
    std::vector<float> bins(SpectrumAnalyser::BIN_COUNT);
    SpectrumAnalyser analyser;
    analyser.analyse(window.data(), bins.data());
    return bins;
}

// One tone to encode and find again. The frames and rate give the expected output length; bin
// gives both the frequency to synthesise and the index where the peak must appear, because the
// output is at 44,100 Hz for every source rate.
struct ToneCase {
    const char* name;
    int rate;
    int channels;
    std::size_t frames;  // at the file's rate
    int bin;             // tone frequency, as a bin at 44,100 Hz
    const char* lameOptions;
};

// The tones sit on bin centres (bin 8 is 344.5 Hz, bin 18 is 775.2 Hz), so a correct conversion
// puts the peak in exactly one known bin, while a wrong rate would move it.
TEST(AudioDecoder, DecodesTonesAtTheirPitchAndLength)
{
    // Bit rates leave room for the encoder's tag, which tells the exact length.
    const ToneCase cases[] = {
        {"44.1 kHz stereo", 44100, 2, 44100, 8, "-b 128"},
        {"22.05 kHz mono", 22050, 1, 22050, 8, "-b 64"},
        {"32 kHz stereo", 32000, 2, 16000, 18, "-b 128"},
    };
    FixtureDir dir;
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.writeMp3(std::string(c.name) + ".mp3", c.rate, c.channels,
                         sineSamples(c.rate, c.channels, c.frames, binFrequency(c.bin), 0.5), c.lameOptions);
        ASSERT_FALSE(path.empty()) << "lame failed";
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(path.c_str()));
        EXPECT_EQ(decoder.sourceRate(), c.rate);
        const std::vector<std::int16_t> frames = decodeAll(decoder, 4096);
        const std::size_t count = frames.size() / 2;
        // Multiplying first keeps the integer division exact: 16000 frames at 32 kHz give 16000 *
        // 44100 / 32000 = 22050, whereas 44100 / 32000 alone would be cut to 1.
        const std::size_t expected = c.frames * 44100 / static_cast<std::size_t>(c.rate);
        // Compared as doubles, so a result that is a frame short differs by 1 and does not wrap
        // around as an unsigned difference would.
        EXPECT_NEAR(static_cast<double>(count), static_cast<double>(expected), 2.0);

        // The tone keeps its pitch through the rate conversion (lame's encoding lowers a pure
        // tone by about 5 %).
        for (std::size_t centre : {count / 4, count / 2, count * 3 / 4}) {
            const std::vector<float> bins = spectrumAround(frames, centre);
            const auto peak = std::max_element(bins.begin(), bins.end()) - bins.begin();
            EXPECT_EQ(peak, c.bin);
            // A tone on a bin's centre reads as its amplitude, 0.5; the tolerance also admits the
            // encoder's loss, which leaves about 0.475.
            EXPECT_NEAR(bins[c.bin], 0.5f, 0.05f);
        }
        if (c.channels == 1) {
            for (std::size_t i = 0; i < frames.size(); i += 2)
                ASSERT_EQ(frames[i], frames[i + 1]) << "mono comes out in both channels";
        }
    }
}

// Whatever stands in for the file, open returns at once (no wait on a pipe, no endless read
// of a device) and says why, except for a missing file, which needs no explanation.
TEST(AudioDecoder, RefusesWhatIsNotMp3AndSaysWhy)
{
    FixtureDir dir;
    const std::string empty = dir.writeBytes("empty.mp3", {});
    const std::string noise = dir.writeBytes("noise.mp3", audio_test::randomBytes(65536, 7));
    const std::string text = dir.writeBytes("text.mp3", std::vector<unsigned char>(4000, 'a'));
    // This one holds real, playable audio, so it is the format that must be refused and not the
    // content.
    const std::string wav = dir.writeWav("tone.wav", 44100, 2, sineSamples(44100, 2, 4410, 440.0, 0.5));
    // Nobody opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    const std::string fifo = dir.file("fifo.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.mp3");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string huge = dir.writeBytes("huge.mp3", {});
    // Growing the empty file this way takes almost no disk space. The size is 64 * 1024 * 1024 + 1
    // = 67108865, the number the message below must show.
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(Mp3Decoder::MAX_FILE_BYTES) + 1), 0); // sparse
    const struct {
        const char* name;
        std::string path;
        const char* problem;
    } cases[] = {
        {"missing file", dir.file("missing.mp3"), ""},
        {"zero-length file", empty, "an empty file"},
        {"a directory", dir.path(), "a directory, not a regular file"},
        {"a named pipe without a writer", fifo, "a named pipe, not a regular file"},
        {"a link to /dev/zero", zero, "a device, not a regular file"},
        {"one byte over the limit", huge, "67108865 bytes, more than the 64 MB a music file may have"},
        {"random bytes", noise, "not an MP3 file"},
        {"text", text, "not an MP3 file"},
        {"a WAV file", wav, "not an MP3 file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new decoder for each case, so the problem text can only come from this open.
        Mp3Decoder decoder;
        EXPECT_FALSE(decoder.open(c.path.c_str()));
        // The whole text is compared, so a change of wording in the decoder has to be made in the
        // table too.
        EXPECT_EQ(decoder.problem(), c.problem);
        // After a failed open the decoder counts as finished and read gives 0 frames, so a caller
        // that goes on reading gets an end and not garbage.
        EXPECT_TRUE(decoder.finished());
        std::int16_t frames[64];
        EXPECT_EQ(decoder.read(frames, 32), 0u);
    }
    Mp3Decoder decoder;
    EXPECT_FALSE(decoder.open(nullptr));
}

// Cuts one second of encoded tone at half its bytes and follows the cut with nothing, noise or
// zeros. Open must still succeed, and decodeAll checks that the stream ends by itself.
TEST(AudioDecoder, DamagedFilesPlayWhatTheyCanThenEnd)
{
    FixtureDir dir;
    const std::size_t frames = 44100;
    const std::string good = dir.writeMp3("good.mp3", 44100, 2, sineSamples(44100, 2, frames, 1000.0, 0.5), "-b 128");
    ASSERT_FALSE(good.empty());
    const std::vector<unsigned char> bytes = audio_test::readBytes(good);
    const std::vector<unsigned char> firstHalf(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    std::vector<unsigned char> garbageTail = firstHalf;
    // As long as the whole good file, so the decoder has much to search through; the fixed seed
    // makes each run the same.
    const std::vector<unsigned char> noise = audio_test::randomBytes(bytes.size(), 11);
    garbageTail.insert(garbageTail.end(), noise.begin(), noise.end());
    std::vector<unsigned char> zeroTail = firstHalf;
    zeroTail.resize(firstHalf.size() + 100000, 0);

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"cut in the middle", dir.writeBytes("cut.mp3", firstHalf)},
        {"random bytes after the middle", dir.writeBytes("garbage.mp3", garbageTail)},
        {"zeros after the middle", dir.writeBytes("zeros.mp3", zeroTail)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3Decoder decoder;
        ASSERT_TRUE(decoder.open(c.path.c_str()));
        const std::size_t count = decodeAll(decoder, 1000).size() / 2;
        // At a constant bit rate half the bytes hold about 22,050 of the 44,100 frames. The
        // bounds, 17,640 and 88,200, allow for a frame lost at the cut and for some sound made out
        // of the junk.
        EXPECT_GT(count, frames * 4 / 10);
        EXPECT_LT(count, frames * 2);
    }
}

// Where one read stops and the next begins must leave no trace in the samples, with or without
// rate conversion.
TEST(AudioDecoder, PieceSizeDoesNotChangeTheSamples)
{
    FixtureDir dir;
    const struct {
        const char* name;
        int rate;
    } cases[] = {{"no conversion", 44100}, {"converted", 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.writeMp3(std::string(c.name) + ".mp3", c.rate, 2, sineSamples(c.rate, 2, c.rate / 2, 300.0, 0.7), "-b 128");
        ASSERT_FALSE(path.empty());
        Mp3Decoder whole;
        ASSERT_TRUE(whole.open(path.c_str()));
        // Half a second is about 22,050 output frames, so a single read of 100,000 takes it all
        // and serves as the uncut reference.
        const std::vector<std::int16_t> reference = decodeAll(whole, 100000);
        // None of 7 and 1024 divides an MP3 frame of 1152 or 576 samples, so reads stop at
        // changing places inside the decoded frames; 1 stops at every place.
        for (std::size_t piece : {1u, 7u, 1024u}) {
            Mp3Decoder decoder;
            ASSERT_TRUE(decoder.open(path.c_str()));
            EXPECT_EQ(decodeAll(decoder, piece), reference) << "pieces of " << piece;
        }
    }
}

TEST(AudioDecoder, FollowsARateChangeInsideTheFile)
{
    // Two untagged files back to back: 44.1 kHz, then 22.05 kHz (each with the encoder's own
    // delay and padding, as there is no tag to trim them).
    FixtureDir dir;
    const std::string first = dir.writeMp3("first.mp3", 44100, 2, sineSamples(44100, 2, 22050, binFrequency(4), 0.5), "-t -b 128");
    const std::string second = dir.writeMp3("second.mp3", 22050, 2, sineSamples(22050, 2, 11025, binFrequency(18), 0.5), "-t -b 64");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::vector<unsigned char> joined = audio_test::readBytes(first);
    const std::vector<unsigned char> tail = audio_test::readBytes(second);
    joined.insert(joined.end(), tail.begin(), tail.end());

    Mp3Decoder decoder;
    // The temporary path string lives until the end of this statement, long enough for open to use
    // it.
    ASSERT_TRUE(decoder.open(dir.writeBytes("joined.mp3", joined).c_str()));
    const std::vector<std::int16_t> frames = decodeAll(decoder, 4096);
    const std::size_t count = frames.size() / 2;
    // Each part lasts half a second, 22,050 output frames, so 44,100 together. Delay and padding
    // can only add to that, and 8000 frames leave room for them.
    EXPECT_GT(count, 44100u);
    EXPECT_LT(count, 44100u + 8000u);
    // After the last read the source rate is that of the second part, not the one found on
    // opening.
    EXPECT_EQ(decoder.sourceRate(), 22050);

    const auto peakAt = [&frames](std::size_t centre) {
        const std::vector<float> bins = spectrumAround(frames, centre);
        return std::max_element(bins.begin(), bins.end()) - bins.begin();
    };
    EXPECT_EQ(peakAt(11025), 4);
    // Counted back from the end, because the padding between the parts shifts where the second one
    // starts.
    EXPECT_EQ(peakAt(count - 11025), 18) << "the second part plays at its own pitch";
}

// One decoder object is drained, reopened and drained again; the equal samples show that nothing
// of the first pass leaks into the second.
TEST(AudioDecoder, OpeningAgainStartsOver)
{
    FixtureDir dir;
    const std::string path = dir.writeMp3("tone.mp3", 44100, 2, sineSamples(44100, 2, 11025, 440.0, 0.5), "-b 128");
    ASSERT_FALSE(path.empty());
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(path.c_str()));
    const std::vector<std::int16_t> first = decodeAll(decoder, 4096);
    ASSERT_TRUE(decoder.open(path.c_str()));
    EXPECT_FALSE(decoder.finished());
    EXPECT_EQ(decodeAll(decoder, 4096), first);
    // A decoder that has played before must also have nothing to read after a failed open.
    EXPECT_FALSE(decoder.open(dir.file("missing.mp3").c_str()));
    std::int16_t frames[8];
    EXPECT_EQ(decoder.read(frames, 4), 0u);
}

} // namespace
