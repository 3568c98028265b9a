#pragma once
// Rate conversion of interleaved 16-bit stereo, streamed in pieces of any size: a band-limited
// sinc filter (libsamplerate) that keeps its state between calls, so pieces join without clicks.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

class StereoResampler {
public:
    StereoResampler() = default;
    ~StereoResampler();
    StereoResampler(const StereoResampler&) = delete;
    StereoResampler& operator=(const StereoResampler&) = delete;

    // Starts a new conversion from inputRate to outputRate (both in Hz, positive; the ratio
    // must lie within 1/256..256); false when the rates or the filter cannot be set up.
    bool start(long inputRate, long outputRate);
    // Converts up to inputFrames frames into at most outputCapacity frames and reports how
    // many it took and wrote. With endOfInput set it also drains the filter's tail, which may
    // take several calls; a call that writes nothing then means the conversion is complete.
    // False on a filter error (the conversion is then dead).
    bool process(const std::int16_t* input, std::size_t inputFrames, std::int16_t* output,
                 std::size_t outputCapacity, bool endOfInput, std::size_t& taken, std::size_t& written);

private:
    SRC_STATE_tag* state = nullptr;
    double ratio = 1.0;  // output rate / input rate
    std::vector<float> inputScratch;   // interleaved, full scale 1.0
    std::vector<float> outputScratch;  // interleaved, full scale 1.0
};
