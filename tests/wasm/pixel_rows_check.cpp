// The row operations as the browser build runs them (its WebAssembly SIMD forms), checked
// against the one-pixel forms of canvas/pixel.h on the inputs that reach every result: every
// source alpha at every weight; rows of every length up to 19, wholly opaque or with one
// translucent pixel at any place, at every weight; and every (destination, source) pair of
// channel values at every opacity. Built by scripts/web.sh, run under node (tests/CMakeLists.txt);
// prints the first differences and exits 1.

#include "canvas/pixel_rows.h"

#include <cstdio>
#include <vector>

namespace {

struct Form {
    const char* name;
    void (*row)(Pixel*, const Pixel*, std::size_t, std::int32_t);
    Pixel (*pixel)(Pixel, Pixel, std::int32_t);
};

int failures = 0;

// Blends the rows of n pixels that start at each of the first few offsets of dst and src.
void check(const Form& form, const std::vector<Pixel>& dst, const std::vector<Pixel>& src, std::int32_t weight)
{
    for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        if (from >= dst.size())
            return;
        std::vector<Pixel> actual(dst.begin() + from, dst.end());
        form.row(actual.data(), src.data() + from, actual.size(), weight);
        for (std::size_t j = 0; j < actual.size(); ++j) {
            const Pixel expected = form.pixel(dst[from + j], src[from + j], weight);
            if (actual[j] != expected && failures++ < 5)
                std::printf("%s: dst %08x src %08x weight %d gives %08x, expected %08x (row from %zu, pixel %zu)\n",
                            form.name, dst[from + j], src[from + j], weight, actual[j], expected, from, j);
        }
    }
}

} // namespace

int main()
{
    const PixelRowOps& ops = pixelRows();
    const Form forms[] = {
        {"blendAlpha", ops.blendAlpha, [](Pixel d, Pixel s, std::int32_t w) { return blendAlpha(d, s, w); }},
        {"blendAdd", ops.blendAdd, [](Pixel d, Pixel s, std::int32_t w) { return blendAdd(d, s, w); }},
    };

    std::vector<Pixel> dst(256), src(256);
    for (std::uint32_t k = 0; k < 256; ++k) {
        src[k] = makePixel(k, (k * 7) & 255, k ^ 0x5A, k);
        dst[k] = makePixel((k * 13) & 255, 255 - k, (k * 3) & 255, (k * 5) & 255);
    }
    for (std::int32_t weight = 0; weight < 256; ++weight)
        for (const Form& form : forms)
            check(form, dst, src, weight);

    // Rows of every length up to 19, wholly opaque or with one translucent pixel at any place.
    for (std::uint32_t length = 1; length <= 19; ++length)
        for (std::uint32_t translucent = 0; translucent <= length; ++translucent) { // length: none
            dst.clear();
            src.clear();
            for (std::uint32_t k = 0; k < length; ++k) {
                const std::uint32_t alpha = k != translucent ? 255 : (k % 3 == 0 ? 254 : k % 3 == 1 ? 0 : 128);
                src.push_back(makePixel((k * 37 + length) & 255, (k * 11) & 255, 255 - ((k * 5) & 255), alpha));
                dst.push_back(makePixel((k * 13) & 255, (k * 7 + length) & 255, k & 255, (k * 29) & 255));
            }
            for (std::int32_t weight = 0; weight < 256; ++weight)
                for (const Form& form : forms)
                    check(form, dst, src, weight);
        }

    constexpr std::uint32_t THIRD = 21846; // 3 * 21846 >= 65536 pairs, one per colour lane
    dst.resize(THIRD);
    src.resize(THIRD);
    for (std::uint32_t sourceAlpha = 0; sourceAlpha < 256; ++sourceAlpha) {
        for (std::uint32_t k = 0; k < THIRD; ++k) {
            const std::uint32_t p[3] = {k, k + THIRD, (k + 2 * THIRD) & 0xFFFF};
            dst[k] = makePixel(p[0] & 255, p[1] & 255, p[2] & 255, k & 255);
            src[k] = makePixel(p[0] >> 8, p[1] >> 8, p[2] >> 8, sourceAlpha);
        }
        for (const std::int32_t weight : sourceAlpha == 255 ? std::vector<std::int32_t>{1, 2, 83, 128, 129, 254, 255}
                                                             : std::vector<std::int32_t>{255})
            for (const Form& form : forms)
                check(form, dst, src, weight);
    }

    if (failures != 0) {
        std::printf("pixel rows: %d pixels differ from the one-pixel forms\n", failures);
        return 1;
    }
    std::printf("pixel rows: every form matches the one-pixel forms\n");
    return 0;
}
