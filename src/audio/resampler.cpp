#include "audio/resampler.h"

#include <samplerate.h>

#include <algorithm>

namespace {

// Converts at most this many frames per libsamplerate call, to keep the scratch buffers small.
constexpr std::size_t MAX_PIECE_FRAMES = 4096;

// Medium sinc: 121 dB signal to noise, flat to 90 % of the band; about 1 % of one core for
// 22,050 -> 44,100 Hz stereo.
constexpr int CONVERTER = SRC_SINC_MEDIUM_QUALITY;

} // namespace

StereoResampler::~StereoResampler()
{
    if (state != nullptr)
        src_delete(state);
}

bool StereoResampler::start(long inputRate, long outputRate)
{
    if (state != nullptr) {
        src_delete(state);
        state = nullptr;
    }
    if (inputRate <= 0 || outputRate <= 0)
        return false;
    ratio = static_cast<double>(outputRate) / static_cast<double>(inputRate);
    if (src_is_valid_ratio(ratio) == 0)
        return false;
    int error = 0;
    state = src_new(CONVERTER, 2, &error);
    if (state == nullptr)
        return false;
    inputScratch.resize(2 * MAX_PIECE_FRAMES);
    outputScratch.resize(2 * MAX_PIECE_FRAMES);
    return true;
}

bool StereoResampler::process(const std::int16_t* input, std::size_t inputFrames, std::int16_t* output,
                              std::size_t outputCapacity, bool endOfInput, std::size_t& taken,
                              std::size_t& written)
{
    taken = 0;
    written = 0;
    if (state == nullptr)
        return false;
    const std::size_t inFrames = std::min(inputFrames, MAX_PIECE_FRAMES);
    const std::size_t outFrames = std::min(outputCapacity, MAX_PIECE_FRAMES);
    src_short_to_float_array(input, inputScratch.data(), static_cast<int>(2 * inFrames));

    SRC_DATA data{};
    data.data_in = inputScratch.data();
    data.data_out = outputScratch.data();
    data.input_frames = static_cast<long>(inFrames);
    data.output_frames = static_cast<long>(outFrames);
    // Only the last piece of the input may end it.
    data.end_of_input = (endOfInput && inFrames == inputFrames) ? 1 : 0;
    data.src_ratio = ratio;
    if (src_process(state, &data) != 0) {
        src_delete(state);
        state = nullptr;
        return false;
    }
    src_float_to_short_array(outputScratch.data(), output, static_cast<int>(2 * data.output_frames_gen));
    taken = static_cast<std::size_t>(data.input_frames_used);
    written = static_cast<std::size_t>(data.output_frames_gen);
    return true;
}
