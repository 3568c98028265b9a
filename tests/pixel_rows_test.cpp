#include "canvas/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* levelName(PixelRowLevel level)
{
    switch (level) {
    case PixelRowLevel::Portable: return "portable";
    case PixelRowLevel::Sse2: return "SSE2";
    case PixelRowLevel::Avx2: return "AVX2";
    }
    return "?";
}

// Every level this build and processor run; the portable one always.
std::vector<const PixelRowOps*> availableLevels()
{
    std::vector<const PixelRowOps*> levels;
    for (PixelRowLevel level : {PixelRowLevel::Portable, PixelRowLevel::Sse2, PixelRowLevel::Avx2})
        if (const PixelRowOps* ops = pixelRowsAt(level))
            levels.push_back(ops);
    return levels;
}

// The weighted row operations of one level, each with its one-pixel form; the tinted blend
// in white.
struct WeightedForm {
    const char* name;
    std::function<void(Pixel*, const Pixel*, std::size_t, std::int32_t)> row;
    std::function<Pixel(Pixel, Pixel, std::int32_t)> pixel;
};

std::vector<WeightedForm> weightedForms(const PixelRowOps& ops)
{
    constexpr Pixel white = 0x00FFFFFF;
    return {
        {"blendAlpha", ops.blendAlpha, [](Pixel d, Pixel s, std::int32_t w) { return blendAlpha(d, s, w); }},
        {"blendAdd", ops.blendAdd, [](Pixel d, Pixel s, std::int32_t w) { return blendAdd(d, s, w); }},
        {"blendTinted", [&ops](Pixel* d, const Pixel* s, std::size_t n, std::int32_t w) { ops.blendTinted(d, s, n, white, w); },
         [](Pixel d, Pixel s, std::int32_t w) { return blendTinted(d, s, white, w); }},
    };
}

// The first pixel where the row operation and the one-pixel form differ, or "".
std::string firstDifference(const WeightedForm& form, const std::vector<Pixel>& dst, const std::vector<Pixel>& src,
                            std::int32_t weight)
{
    std::vector<Pixel> actual = dst;
    form.row(actual.data(), src.data(), actual.size(), weight);
    for (std::size_t j = 0; j < dst.size(); ++j) {
        const Pixel expected = form.pixel(dst[j], src[j], weight);
        if (actual[j] != expected) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: dst %08x src %08x weight %d gives %08x, expected %08x", form.name,
                          dst[j], src[j], weight, actual[j], expected);
            return text;
        }
    }
    return std::string();
}

// A channel of every result depends on its destination and source channels and on the
// effective opacity a = (src.A * weight) >> 8 alone; the alpha byte on dst.A and a. So the
// rows cover (1) every source alpha at every weight, and (2) every pair of channel values at
// every a (weight 255 with source alpha k gives every a from 0 to 254), the three colour lanes
// of a pixel holding three different pairs.
TEST(PixelRows, EveryLevelMatchesTheOnePixelFormsOverEveryChannelInput)
{
    constexpr std::uint32_t THIRD = 21846; // pixels per row in (2): 3 * 21846 >= 65536 pairs
    for (const PixelRowOps* ops : availableLevels()) {
        SCOPED_TRACE(levelName(ops->level));
        const std::vector<WeightedForm> forms = weightedForms(*ops);

        // (1) Source alpha k at weight w, with colours that vary along the row.
        std::vector<Pixel> dst(256);
        std::vector<Pixel> src(256);
        for (std::uint32_t k = 0; k < 256; ++k) {
            src[k] = makePixel(k, (k * 7) & 255, k ^ 0x5A, k);
            dst[k] = makePixel((k * 13) & 255, 255 - k, (k * 3) & 255, (k * 5) & 255);
        }
        for (std::int32_t weight = 0; weight < 256; ++weight)
            for (const WeightedForm& form : forms)
                ASSERT_EQ(firstDifference(form, dst, src, weight), "");

        // (2) Every (destination, source) pair of channel values: pair p is (p & 255, p >> 8).
        dst.resize(THIRD);
        src.resize(THIRD);
        for (std::uint32_t sourceAlpha = 0; sourceAlpha < 256; ++sourceAlpha) {
            for (std::uint32_t k = 0; k < THIRD; ++k) {
                const std::uint32_t p[3] = {k, k + THIRD, (k + 2 * THIRD) & 0xFFFF};
                dst[k] = makePixel(p[0] & 255, p[1] & 255, p[2] & 255, k & 255);
                src[k] = makePixel(p[0] >> 8, p[1] >> 8, p[2] >> 8, sourceAlpha);
            }
            for (const WeightedForm& form : forms)
                ASSERT_EQ(firstDifference(form, dst, src, 255), "");
        }
    }
}

// Rows of opaque sources take forms of their own, which must give the same pixels: rows of
// every length up to 19 (whole blocks of four and eight, and tails), wholly opaque or with one
// translucent pixel at any place, at every weight; and every (destination, source) pair of
// channel values under an opaque source at the weights whose opacity is lowest, highest and
// in between.
TEST(PixelRows, OpaqueSourcesBlendLikeTheOnePixelForms)
{
    constexpr std::uint32_t THIRD = 21846;
    for (const PixelRowOps* ops : availableLevels()) {
        SCOPED_TRACE(levelName(ops->level));
        const std::vector<WeightedForm> forms = weightedForms(*ops);

        std::vector<Pixel> dst, src;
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
                    for (const WeightedForm& form : forms)
                        ASSERT_EQ(firstDifference(form, dst, src, weight), "") << length << " pixels";
            }

        // Canvas-wide rows whose source turns translucent or clear (alpha 0) somewhere, for a
        // pixel or a run of them (a sprite, the edge of a picture, the clear middle of a frame),
        // and may turn opaque again: the blocks after the first translucent one, opaque or not,
        // and those around and inside a clear run blend as the one-pixel forms do.
        for (const std::uint32_t length : {160u, 157u})
            for (const bool clear : {false, true})
                for (const std::uint32_t first : {0u, 1u, 7u, 8u, 9u, 80u, 151u, 152u, 159u})
                    for (const std::uint32_t run : {1u, 9u, 160u}) {
                        dst.clear();
                        src.clear();
                        for (std::uint32_t k = 0; k < length; ++k) {
                            const std::uint32_t alpha = k < first || k >= first + run ? 255 : clear ? 0 : (k * 53) & 255;
                            src.push_back(makePixel((k * 97) & 255, (k * 31 + first) & 255, (k * 3) & 255, alpha));
                            dst.push_back(makePixel((k * 71) & 255, 255 - k, (k * 19 + run) & 255, (k * 41) & 255));
                        }
                        for (const std::int32_t weight : {1, 2, 64, 83, 128, 255})
                            for (const WeightedForm& form : forms)
                                ASSERT_EQ(firstDifference(form, dst, src, weight), "")
                                    << length << " pixels, " << (clear ? "clear" : "translucent") << " from " << first
                                    << " for " << run;
                    }

        dst.resize(THIRD);
        src.resize(THIRD);
        for (std::uint32_t j = 0; j < THIRD; ++j) {
            const std::uint32_t p[3] = {j, j + THIRD, (j + 2 * THIRD) & 0xFFFF};
            dst[j] = makePixel(p[0] & 255, p[1] & 255, p[2] & 255, j & 255);
            src[j] = makePixel(p[0] >> 8, p[1] >> 8, p[2] >> 8, 255);
        }
        for (const std::int32_t weight : {1, 2, 83, 128, 129, 254, 255})
            for (const WeightedForm& form : forms)
                ASSERT_EQ(firstDifference(form, dst, src, weight), "");
    }
}

// The tinted blend: c = (s.C * t) >> 8 depends on the source channel and the tint alone, and
// the result on c, the destination channel and a. White (above) reaches every c (0..254) with
// every destination channel and every a; here every (source, tint) pair, over a spread of
// destinations.
TEST(PixelRows, EveryLevelBlendsTintedLikeTheOnePixelForm)
{
    std::vector<Pixel> dst(4096);
    std::vector<Pixel> src(4096);
    std::vector<Pixel> actual;
    for (const PixelRowOps* ops : availableLevels()) {
        SCOPED_TRACE(levelName(ops->level));
        const auto check = [&](Pixel tint, std::int32_t opacity) {
            actual = dst;
            ops->blendTinted(actual.data(), src.data(), actual.size(), tint, opacity);
            for (std::size_t j = 0; j < dst.size(); ++j)
                if (actual[j] != blendTinted(dst[j], src[j], tint, opacity))
                    return false;
            return true;
        };
        for (std::uint32_t k = 0; k < 4096; ++k) {
            src[k] = makePixel(k & 255, (k & 255) ^ 0x33, 255 - (k & 255), (k * 11) & 255);
            dst[k] = makePixel((k >> 4) & 255, (k * 3) & 255, (k * 7) & 255, k >> 4);
        }
        for (std::uint32_t tint = 0; tint < 256; ++tint)
            for (const std::int32_t opacity : {128, 255})
                ASSERT_TRUE(check(makePixel(tint, 255 - tint, tint ^ 0x69, tint), opacity))
                    << "tint " << tint << " opacity " << opacity;
    }
}

TEST(PixelRows, EveryLevelAddsSaturatedLikeTheOnePixelForm)
{
    std::vector<Pixel> dst(65536);
    std::vector<Pixel> add(65536);
    for (std::uint32_t k = 0; k < 65536; ++k) {
        const std::uint32_t a = k & 255;
        const std::uint32_t b = k >> 8;
        dst[k] = makePixel(a, b, 255 - a, a ^ 0x5A);
        add[k] = makePixel(b, a, b ^ 0xC3, 255 - b);
    }
    for (const PixelRowOps* ops : availableLevels()) {
        std::vector<Pixel> actual = dst;
        ops->addSaturated(actual.data(), add.data(), actual.size());
        for (std::size_t j = 0; j < dst.size(); ++j)
            ASSERT_EQ(actual[j], addSaturated(dst[j], add[j])) << levelName(ops->level) << " pixel " << j;
    }
}

// Rows of every length from 0 to 40 at every alignment: each operation changes exactly the
// count pixels it is given, whatever is left over after its blocks.
TEST(PixelRows, RowsOfAnyLengthTouchNothingBeyondThem)
{
    constexpr std::size_t GUARD = 16;
    constexpr Pixel FENCE = 0x7F3F1F0F;
    for (const PixelRowOps* ops : availableLevels())
        for (std::size_t offset = 0; offset < 8; ++offset)
            for (std::size_t count = 0; count <= 40; ++count) {
                std::vector<Pixel> src(GUARD + count + GUARD + 8);
                std::vector<Pixel> base(src.size(), FENCE);
                for (std::size_t j = 0; j < src.size(); ++j) {
                    src[j] = makePixel((j * 29) & 255, (j * 71) & 255, (j * 13) & 255, 40 + (j * 37) % 216);
                    if (j >= GUARD + offset && j < GUARD + offset + count)
                        base[j] = makePixel((j * 5) & 255, 200, (j * 17) & 255, (j * 3) & 255);
                }
                const auto run = [&](auto apply, auto single) {
                    std::vector<Pixel> actual = base;
                    apply(actual.data() + GUARD + offset, src.data() + GUARD + offset, count);
                    for (std::size_t j = 0; j < base.size(); ++j) {
                        const bool inside = j >= GUARD + offset && j < GUARD + offset + count;
                        const Pixel expected = inside ? single(base[j], src[j]) : FENCE;
                        if (actual[j] != expected)
                            return false;
                    }
                    return true;
                };
                const Pixel tint = makePixel(255, 128, 0, 0);
                EXPECT_TRUE(run([&](Pixel* d, const Pixel* s, std::size_t n) { ops->blendAlpha(d, s, n, 200); },
                                [](Pixel d, Pixel s) { return blendAlpha(d, s, 200); }));
                EXPECT_TRUE(run([&](Pixel* d, const Pixel* s, std::size_t n) { ops->blendAdd(d, s, n, 64); },
                                [](Pixel d, Pixel s) { return blendAdd(d, s, 64); }));
                EXPECT_TRUE(run([&](Pixel* d, const Pixel* s, std::size_t n) { ops->addSaturated(d, s, n); },
                                [](Pixel d, Pixel s) { return addSaturated(d, s); }));
                EXPECT_TRUE(run([&](Pixel* d, const Pixel* s, std::size_t n) { ops->blendTinted(d, s, n, tint, 128); },
                                [tint](Pixel d, Pixel s) { return blendTinted(d, s, tint, 128); }))
                    << levelName(ops->level) << " offset " << offset << " count " << count;
            }
}

TEST(PixelRows, TheBestLevelIsOneOfTheAvailable)
{
    const PixelRowOps* best = pixelRowsAt(pixelRows().level);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->blendAlpha, pixelRows().blendAlpha);
    EXPECT_NE(pixelRowsAt(PixelRowLevel::Portable), nullptr);
}

} // namespace
