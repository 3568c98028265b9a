/*
 * Turns an MP3 file held in memory into 16-bit stereo frames at the rate the caller asked for.
 * Opening loads the file, lets mpg123 read it through two callbacks and decodes a first block as
 * proof; reading then empties that block, refills it when it runs dry, and copies or resamples the
 * frames on their way out. The phase steers this: Decoding fetches blocks, Draining plays out what
 * is left, and then either a new sample rate starts another Decoding stretch or the stream is
 * Finished. There is no locking here, so callers on several threads must provide it.
 */
#include "audio/mp3_decoder.h"

#include "base/file_bytes.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The file in memory and mpg123's reading position in it.
struct Mp3FileBytes {
    FileBytes file;
    std::size_t position = 0;
};

namespace {

// mpg123_read output per call: two MP3 frames of 1152 stereo 16-bit samples.
constexpr std::size_t DECODE_BLOCK_SAMPLES = 2 * 1152 * 2;
// mpg123 may return success without samples (a frame trimmed away entirely); this many in a
// row mean the stream is stuck.
constexpr int MAX_EMPTY_READS = 64;

// The function-local static runs mpg123_init once per process, even when decoders are opened on
// several threads.
void initLibrary()
{
    static const int result = mpg123_init();
    (void)result;
}

// Returns 0 at the end of the file, which mpg123 takes as end of input. The subtraction cannot
// wrap because seekSource never lets position pass the size.
mpg123_ssize_t readSource(void* handle, void* buffer, std::size_t count)
{
    auto* source = static_cast<Mp3FileBytes*>(handle);
    const std::size_t n = std::min(count, source->file.size - source->position);
    std::memcpy(buffer, source->file.data.get() + source->position, n);
    source->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekSource(void* handle, off_t offset, int whence)
{
    auto* source = static_cast<Mp3FileBytes*>(handle);
    const off_t size = static_cast<off_t>(source->file.size);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(source->position);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Checked before adding, so base + offset cannot overflow. With 1000 bytes and SEEK_END, -128
    // gives 872, while 1 is refused and leaves position alone; the end itself is a valid target.
    if (offset < -base || offset > size - base)
        return -1;
    source->position = static_cast<std::size_t>(base + offset);
    return base + offset;
}

// Quiet, sample-accurate, and always 16-bit stereo at the file's own rate. ID3v2 tags are
// skipped unread: nothing in them is used, and a tag may claim up to 256 MB.
bool configure(mpg123_handle* handle)
{
    if (mpg123_param(handle, MPG123_ADD_FLAGS,
                     MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_SKIP_ID3V2, 0.0) != MPG123_OK)
        return false;
    // All output formats are removed, then one encoding is allowed at each rate, so mpg123 has no
    // other format to choose.
    if (mpg123_format_none(handle) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    }
    return true;
}

} // namespace

// The source is allocated once and keeps its address, since mpg123 holds a raw pointer to it while
// a file is open.
Mp3Decoder::Mp3Decoder() : source(std::make_unique<Mp3FileBytes>()) {}

Mp3Decoder::~Mp3Decoder()
{
    if (handle != nullptr)
        mpg123_delete(handle);
}

bool Mp3Decoder::open(const char* path, long rate)
{
    // The old handle goes first: it still refers to the source whose bytes are replaced below.
    if (handle != nullptr) {
        mpg123_delete(handle);
        handle = nullptr;
    }
    phase = Phase::Closed;
    currentRate = 0;
    nextRate = 0;
    pcm.clear();
    pcmStart = 0;
    source->position = 0;
    source->file = FileBytes{};
    outputRate = rate;
    openProblem.clear();
    // A null path or a bad rate fails without a problem text. The phase stays Closed on this way
    // out, so read gives nothing.
    if (path == nullptr || rate <= 0 ||
        readRegularFile(path, MAX_FILE_BYTES, "a music file", source->file, openProblem) != FileRead::Read)
        return false;

    initLibrary();
    handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr)
        return fail("the MP3 decoder cannot be started");
    long fileRate = 0;
    int channels = 0;
    int encoding = 0;
    // The order matters: formats and callbacks must be set before the handle is opened, and the
    // rate is known only after that.
    if (!configure(handle) || mpg123_replace_reader_handle(handle, readSource, seekSource, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, source.get()) != MPG123_OK ||
        mpg123_getformat(handle, &fileRate, &channels, &encoding) != MPG123_OK)
        return fail("not an MP3 file");
    if (!useRate(fileRate))
        return fail("its sample rate of " + std::to_string(fileRate) + " Hz cannot be converted");

    // The file counts as MP3 only when a first frame really decodes.
    phase = Phase::Decoding;
    // decodeMore returns with samples or with the phase changed, so this cannot spin. The samples
    // found stay in pcm for the first read.
    while (pcm.size() / 2 == pcmStart && phase == Phase::Decoding)
        decodeMore();
    if (pcm.size() / 2 == pcmStart)
        return fail("not an MP3 file");
    return true;
}

// Returns fewer frames than asked only when the stream is over or not open; fillDevice relies on
// this to drop a stream.
std::size_t Mp3Decoder::read(std::int16_t* frames, std::size_t frameCount)
{
    std::size_t produced = 0;
    while (produced < frameCount && (phase == Phase::Decoding || phase == Phase::Draining)) {
        const std::size_t available = pcm.size() / 2 - pcmStart;
        std::int16_t* out = frames + 2 * produced;
        const std::size_t room = frameCount - produced;
        if (available == 0 && phase == Phase::Decoding) {
            decodeMore();
            continue;
        }
        if (!resampling) {
            // Decoding with an empty block was handled above, so the phase is Draining here.
            if (available == 0) {
                endSegment();
                continue;
            }
            const std::size_t n = std::min(available, room);
            std::memcpy(out, pcm.data() + 2 * pcmStart, n * 2 * sizeof(std::int16_t));
            pcmStart += n;
            produced += n;
            continue;
        }
        const bool draining = phase == Phase::Draining;
        std::size_t taken = 0;
        std::size_t written = 0;
        if (!resampler.process(pcm.data() + 2 * pcmStart, available, out, room, draining, taken, written)) {
            finish();
            break;
        }
        pcmStart += taken;
        produced += written;
        // There was room for output, so no input and no output means the resampler has nothing
        // left to give.
        if (draining && available == 0 && written == 0)
            endSegment();
    }
    return produced;
}

// Overwrites pcm, so it may be called only once every frame in it has been used.
void Mp3Decoder::decodeMore()
{
    pcm.resize(DECODE_BLOCK_SAMPLES);
    pcmStart = 0;
    for (int attempt = 0; attempt < MAX_EMPTY_READS; ++attempt) {
        std::size_t bytes = 0;
        const int result = mpg123_read(handle, pcm.data(), DECODE_BLOCK_SAMPLES * sizeof(std::int16_t), &bytes);
        // Keeps whole stereo frames only: 4098 bytes make 1024 frames, 2048 samples.
        pcm.resize(bytes / (2 * sizeof(std::int16_t)) * 2);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
                phase = Phase::Draining;
            } else if (rate != currentRate) {
                // Play out what the old rate still holds, then go on at the new one.
                nextRate = rate;
                phase = Phase::Draining;
            }
        } else if (result != MPG123_OK) {
            // The end, or a stream that turned undecodable: what is decoded still plays.
            phase = Phase::Draining;
        }
        if (!pcm.empty() || phase != Phase::Decoding)
            return;
        // The trim above left pcm empty, and mpg123 needs the full block to write into again.
        pcm.resize(DECODE_BLOCK_SAMPLES);
    }
    // The block was just enlarged with zeros, which would otherwise be played as sound.
    pcm.clear();
    phase = Phase::Draining;
}

// A nextRate of 0 means that no rate change is pending. It is cleared before use, so the real end
// is not taken for another change.
void Mp3Decoder::endSegment()
{
    const long rate = nextRate;
    nextRate = 0;
    if (rate != 0 && useRate(rate))
        phase = Phase::Decoding;
    else
        finish();
}

bool Mp3Decoder::useRate(long rate)
{
    currentRate = rate;
    resampling = rate != outputRate;
    return !resampling || resampler.start(rate, outputRate);
}

// Finishing first means read no longer calls mpg123, whose source bytes are released next. The
// handle itself stays until the next open or the destructor.
bool Mp3Decoder::fail(const std::string& why)
{
    finish();
    source->file = FileBytes{};
    openProblem = why;
    return false;
}

void Mp3Decoder::finish()
{
    phase = Phase::Finished;
    pcm.clear();
    pcmStart = 0;
}
