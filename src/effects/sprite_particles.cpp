#include "effects/sprite_particles.h"

#include "audio/spectrum.h"
#include "canvas/additive_sprite.h"
#include "canvas/numeric.h"
#include "canvas/scaled_region.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

constexpr float SPAWN_LIFE = 0.3f;      // scaled time a new particle shows frame 0
constexpr float REMOVE_ABOVE = -64.0f;  // particles rising above this row are dropped
// The largest sprite prepared from a copy of its strip frame. Since a sprite is at least as
// large as its frame, a prepared frame holds at most 256 x 256 Pixels of increments and its
// copy, and the frames prepared for one strip (their sizes at least 0.7 frame sizes apart)
// about 0.3 million Pixels together: whatever the strip, the preparation stays small.
constexpr std::int32_t PREPARED_SPRITE_SIDE = 256;
// The most a larger sprite's frame prepares for additive drawing: the part any of its sprites
// shows, up to about seven canvases (512 KB). Particles spread wider draw without it.
constexpr std::int64_t WINDOW_PIXELS = 1 << 17;
// Additive sprites are summed (AdditiveSum) and the sum added once when a call draws at least
// this many of them, for the frames whose sprites add to at least CORNER_COST times as many
// pixels as the sum records corners for them; fewer draw one by one.
constexpr std::size_t SUM_FROM = 16;
constexpr std::size_t CORNER_COST = 4;

// value * 0.1f in double precision, rounded to a float: the speeds in steps of 0.1.
float speedStep(int value)
{
    return static_cast<float>(value * static_cast<double>(0.1f));
}

// trunc(v), when a sprite of `size` pixels starting there can reach 0 .. limit - 1, that is
// when trunc(v) < limit and trunc(v) + size > 0, which for an integer size and limit is
// -size < v < limit. Otherwise false, as for NaN and infinities: the blit would draw nothing,
// and the conversion, made only inside that range, is always defined.
bool visibleCorner(float v, std::int32_t size, std::int32_t limit, std::int32_t& out)
{
    if (!(static_cast<double>(v) > -static_cast<double>(size) && v < static_cast<double>(limit)))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// Where a visible particle's sprite goes: trunc of its position.
struct Place {
    std::int32_t x, y;
};

// The visible particles' places sorted by frame, and the strip frames drawn from; kept from
// call to call.
struct DrawLists {
    std::vector<std::int32_t> sizes;       // per frame, its sprites' size
    std::vector<std::size_t> firstOfFrame; // per frame, where its particles start in order
    std::vector<std::size_t> next;
    std::vector<Place> places;             // the visible particles' places, in array order
    std::vector<std::int32_t> frames;      // and their frames
    std::vector<Place> order;              // the places by frame, in array order
    ScaledRegion region;
    AdditiveSum sum;
};

DrawLists& drawLists()
{
    thread_local DrawLists lists;
    return lists;
}

// Draws the sprites at the places order[first..end) (one strip frame, at columns left.. of the
// strip, size x size pixels, each visible) straight from the strip. In additive mode what they
// add is worked out once, for the part of the sprite that any of them shows, when that part
// is at most WINDOW_PIXELS.
void drawFromStrip(const PixelView& target, const Bitmap& strip, std::int32_t left, std::int32_t size, std::size_t first,
                   std::size_t end, std::int32_t add, std::int32_t alpha)
{
    const std::vector<Place>& order = drawLists().order;
    ScaledRegion& region = drawLists().region;
    std::int64_t windowLeft = size, windowTop = size, windowRight = 0, windowBottom = 0;
    for (std::size_t k = first; k < end; ++k) {
        const VisibleRect visible = visibleRect(target, order[k].x, order[k].y, size, size);
        windowLeft = std::min(windowLeft, visible.firstColumn);
        windowRight = std::max(windowRight, visible.endColumn);
        windowTop = std::min(windowTop, visible.firstRow);
        windowBottom = std::max(windowBottom, visible.endRow);
    }
    if (windowLeft >= windowRight || windowTop >= windowBottom)
        return;
    region.prepare(strip, left, 0, strip.height, strip.height, size, size);
    // Each bound lies in 0..size, an int32.
    const auto bound = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    const bool window = add != 0 && (windowRight - windowLeft) * (windowBottom - windowTop) <= WINDOW_PIXELS &&
                        region.prepareWindow(add, bound(windowLeft), bound(windowTop), bound(windowRight),
                                             bound(windowBottom));
    for (std::size_t k = first; k < end; ++k) {
        if (window)
            region.drawAdditive(target, order[k].x, order[k].y);
        else
            region.draw(target, order[k].x, order[k].y, add, alpha);
    }
}

#ifdef __wasm_simd128__
static_assert(sizeof(SpriteParticle) == 24 && offsetof(SpriteParticle, frame) == 16, "six words a particle");

// The step of SpriteParticles::update for the two particles at from, in WebAssembly SIMD: the
// same float and double operations lane by lane. When both are kept as they are (neither risen
// above the top nor at the end of its life) they go to `to`, frames clamped to frameCount, and
// true is returned; otherwise nothing is stored.
bool stepTwoWasm(const SpriteParticle* from, SpriteParticle* to, float dt, double push, std::int32_t frameCount)
{
    const float* in = reinterpret_cast<const float*>(from);
    const v128_t a = wasm_v128_load(in);     // x0 y0 vx0 vy0
    const v128_t b = wasm_v128_load(in + 4); // f0 l0 x1 y1
    const v128_t c = wasm_v128_load(in + 8); // vx1 vy1 f1 l1
    const v128_t step = wasm_f64x2_splat(static_cast<double>(dt));
    const auto moved = [step](v128_t position, v128_t speed) {
        return wasm_f32x4_demote_f64x2_zero(wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(position),
                                                           wasm_f64x2_mul(step, wasm_f64x2_promote_low_f32x4(speed))));
    };
    const v128_t first = moved(a, wasm_i64x2_shuffle(a, a, 1, 1));  // x0' y0'
    const v128_t second = moved(wasm_i64x2_shuffle(b, b, 1, 1), c); // x1' y1'
    const v128_t speeds = wasm_f32x4_demote_f64x2_zero(
        wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(a, c, 2, 4, 2, 4)), wasm_f64x2_splat(push)));
    const v128_t lives = wasm_f32x4_sub(wasm_i32x4_shuffle(b, c, 1, 7, 1, 7), wasm_f32x4_splat(dt));
    const v128_t frames = wasm_i32x4_min(wasm_i32x4_shuffle(b, c, 0, 6, 0, 6), wasm_i32x4_splat(frameCount - 1));
    const v128_t ys = wasm_i32x4_shuffle(first, second, 1, 5, 1, 5);
    const v128_t risen = wasm_f32x4_lt(ys, wasm_f32x4_splat(REMOVE_ABOVE));
    const v128_t living = wasm_f32x4_gt(lives, wasm_f32x4_splat(0.0f));
    if ((wasm_i32x4_bitmask(wasm_v128_andnot(living, risen)) & 3) != 3)
        return false;
    float* out = reinterpret_cast<float*>(to);
    const v128_t framesAndLives = wasm_i32x4_shuffle(frames, lives, 0, 4, 1, 5); // f0 l0 f1 l1
    wasm_v128_store(out, wasm_i32x4_shuffle(wasm_i32x4_shuffle(first, speeds, 0, 1, 4, 4), a, 0, 1, 2, 7));
    wasm_v128_store(out + 4, wasm_i32x4_shuffle(framesAndLives, second, 0, 1, 4, 5));
    wasm_v128_store(out + 8, wasm_i32x4_shuffle(wasm_i32x4_shuffle(speeds, c, 1, 5, 1, 5), framesAndLives, 0, 1, 6, 7));
    return true;
}
#endif

} // namespace

// The kept tables are looked up by the strip's pixels and layout, the frame, the size and the
// amount; AdditiveSprite::prepare compares the frame's pixels with those it was built from, so
// a strip changed in place is prepared afresh.
const AdditiveSprite& SpriteTables::frame(const Bitmap& strip, std::int32_t frame, std::int32_t size, std::int32_t add)
{
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.strip == strip.pixels && k.stripWidth == strip.width && k.frameSize == strip.height &&
               k.frame == frame && k.size == size && k.add == add;
    });
    if (found == kept.end()) {
        if (kept.size() < KEPT_FRAMES) {
            kept.emplace_back();
            found = kept.end() - 1;
        } else {
            found = std::min_element(kept.begin(), kept.end(),
                                     [](const Kept& a, const Kept& b) { return a.used < b.used; });
        }
        found->strip = strip.pixels;
        found->stripWidth = strip.width;
        found->frameSize = strip.height;
        found->frame = frame;
        found->size = size;
        found->add = add;
    }
    found->used = ++requests;
    const std::int32_t side = strip.height;
    found->sprite.prepare(PixelView(strip).window(frame * side, 0, side, side), size, size, add);
    return found->sprite;
}

void SpriteTables::prepareStrip(const Bitmap& strip, std::int32_t add)
{
    const std::int32_t h = strip.height;
    if (add == 0 || h <= 0 || strip.pixels == nullptr || strip.width < h)
        return;
    const std::int32_t frameCount = strip.width / h;
    for (std::int32_t i = 0; i < frameCount; ++i) {
        const std::int32_t size = spriteSize(h, frameCount, i);
        if (size <= PREPARED_SPRITE_SIDE)
            frame(strip, i, size, add);
    }
}

std::int32_t spriteSize(std::int32_t frameSize, std::int32_t frameCount, std::int32_t frame)
{
    const std::int64_t factor = static_cast<std::int64_t>(frameCount) - frame + 1;
    const float scale = static_cast<float>(static_cast<double>(factor) * static_cast<double>(0.7f));
    return truncToInt(static_cast<double>(frameSize) * scale);
}

void drawSpriteParticles(const PixelView& target, const Bitmap& strip, std::int32_t frameCount,
                         const std::vector<SpriteParticle>& particles, std::int32_t add, std::int32_t alpha)
{
    SpriteTables tables;
    drawSpriteParticles(target, strip, frameCount, particles, add, alpha, tables);
}

namespace {

// An update more than this many seconds of demo time after the one before comes after a pause
// (a scene's first frame, the particles left by an earlier one): the sum's cells are written in
// order before it records anything (AdditiveSum::begin).
constexpr double PAUSE_SECONDS = 1.0;

// drawSpriteParticles; with warmSum the sum's cells are first written in order.
void drawParticles(const PixelView& target, const Bitmap& strip, std::int32_t frameCount,
                   const std::vector<SpriteParticle>& particles, std::int32_t add, std::int32_t alpha,
                   SpriteTables& tables, bool warmSum)
{
    const std::int32_t h = strip.height;
    if (frameCount <= 0 || h <= 0 || strip.pixels == nullptr || std::int64_t{frameCount} * h > strip.width)
        return;

    // The visible particles' places, then a counting sort of them by frame, keeping array order
    // within a frame. The lists keep their storage from call to call.
    DrawLists& lists = drawLists();
    std::vector<std::int32_t>& sizes = lists.sizes;
    std::vector<std::size_t>& firstOfFrame = lists.firstOfFrame;
    std::vector<std::size_t>& next = lists.next;
    std::vector<Place>& places = lists.places;
    std::vector<std::int32_t>& frames = lists.frames;
    std::vector<Place>& order = lists.order;
    sizes.resize(static_cast<std::size_t>(frameCount));
    for (std::int32_t i = 0; i < frameCount; ++i)
        sizes[static_cast<std::size_t>(i)] = spriteSize(h, frameCount, i);
    firstOfFrame.assign(static_cast<std::size_t>(frameCount) + 1, 0);
    places.clear();
    frames.clear();
    for (const SpriteParticle& p : particles) {
        if (p.frame < 0 || p.frame >= frameCount)
            continue;
        const std::int32_t size = sizes[static_cast<std::size_t>(p.frame)];
        Place place{0, 0};
        if (!visibleCorner(p.x, size, target.width, place.x) || !visibleCorner(p.y, size, target.height, place.y))
            continue;
        places.push_back(place);
        frames.push_back(p.frame);
        ++firstOfFrame[static_cast<std::size_t>(p.frame) + 1];
    }
    for (std::size_t i = 1; i < firstOfFrame.size(); ++i)
        firstOfFrame[i] += firstOfFrame[i - 1];
    order.resize(places.size());
    next.assign(firstOfFrame.begin(), firstOfFrame.end() - 1);
    for (std::size_t k = 0; k < places.size(); ++k)
        order[next[static_cast<std::size_t>(frames[k])]++] = places[k];

    // A sprite is never smaller than its strip frame (it is drawn at 1.4 times the frame size or
    // more). In additive mode a sprite of up to PREPARED_SPRITE_SIDE pixels is prepared from a
    // its frame at the sprite size (again only when its pixels, size or amount change),
    // and each draw adds only the parts of its rows that add anything. Larger sprites, and all
    // in alpha mode, are drawn straight from the strip: a draw then costs the part that shows.
    const std::size_t side = static_cast<std::size_t>(h);
    // Saturating adds of non-negative amounts may come in any order: the summed sprites are
    // added after the others.
    AdditiveSum& sum = drawLists().sum;
    const bool summing = add != 0 && order.size() >= SUM_FROM && AdditiveSum::fits(target);
    bool begun = false;

    for (std::int32_t i = 0; i < frameCount; ++i) {
        const std::size_t first = firstOfFrame[static_cast<std::size_t>(i)];
        const std::size_t end = firstOfFrame[static_cast<std::size_t>(i) + 1];
        if (first == end)
            continue;
        const std::int32_t size = sizes[static_cast<std::size_t>(i)];
        const std::size_t left = static_cast<std::size_t>(i) * side;
        if (add == 0 || size > PREPARED_SPRITE_SIDE) {
            drawFromStrip(target, strip, static_cast<std::int32_t>(left), size, first, end, add, alpha);
            continue;
        }
        const AdditiveSprite& sprite = tables.frame(strip, i, size, add);
        const bool summed = summing && sprite.pixelCount() >= CORNER_COST * sprite.cornerCount();
        if (summed && !begun) {
            sum.begin(target, warmSum);
            begun = true;
        }
        for (std::size_t k = first; k < end; ++k) {
            if (summed)
                sum.add(sprite, order[k].x, order[k].y);
            else
                sprite.draw(target, order[k].x, order[k].y);
        }
    }
    if (begun)
        sum.finish();
}

} // namespace

void drawSpriteParticles(const PixelView& target, const Bitmap& strip, std::int32_t frameCount,
                         const std::vector<SpriteParticle>& particles, std::int32_t add, std::int32_t alpha,
                         SpriteTables& tables)
{
    drawParticles(target, strip, frameCount, particles, add, alpha, tables, false);
}

void SpriteParticles::renderWithImage(Bitmap& target, const Bitmap& image, float t)
{
    static const float silence[FSOUND_SPECTRUM_SIZE] = {};
    renderWithImage(target, image, t, silence);
}

void SpriteParticles::renderWithImage(Bitmap& target, const Bitmap& image, float t, const float* spectrum)
{
    if (image.pixels == nullptr || image.height <= 0 || image.width < 0)
        return;
    stripFrameCount = image.width / image.height;
    const float previous = lastUpdateTime;
    update(t, spectrum);
    const bool afterPause = previous > 0.0f && static_cast<double>(t) - previous > PAUSE_SECONDS;
    drawParticles(target, image, stripFrameCount, particleList, add, alpha, tables, afterPause);
}

void SpriteParticles::update(float t, const float* spectrum)
{
    // Emission on a Lissajous path; 48.00000190734863 and 36.000001430511475 are 160 and 120
    // times 0.3f.
    SpriteParticle born;
    born.x = static_cast<float>(truncToInt(std::sin(static_cast<double>(0.4f) * t) * 48.00000190734863));
    born.y = static_cast<float>(truncToInt(std::sin(static_cast<double>(0.7f) * t) * 36.000001430511475));
    born.vx = speedStep(random->rand() % 20 - 10);
    born.vy = speedStep(random->rand() % 20 - 10);
    born.frame = 0;
    born.life = SPAWN_LIFE;
    particleList.push_back(born);

    // Scaled time: three units per second.
    const float dt = lastUpdateTime > 0.0f ? static_cast<float>(3.0 * (static_cast<double>(t) - lastUpdateTime)) : 0.0f;
    lastUpdateTime = t;
    const double push = static_cast<double>(spectrum[3]) + spectrum[1];

    // The walk by position: a removal moves the particles behind up by one and the walk still
    // steps on, so the particle that moved up is passed over; children join the end and are
    // reached in the same pass. Kept particles are compacted in place (`kept` never overtakes
    // `read`), children wait in childQueue, which makes the pass linear.
    std::vector<SpriteParticle>& list = particleList;
    const std::size_t count = list.size();
    std::size_t read = 0;
    std::size_t kept = 0;
    std::size_t childRead = 0;
    childQueue.clear();
    // A particle ends at most once a step, so the children of the list's particles fit without
    // a copy (their own children may grow it).
    childQueue.reserve(count);
    auto pending = [&] { return read < count || childRead < childQueue.size(); };
    auto take = [&] { return read < count ? list[read++] : childQueue[childRead++]; };
    // The children's draws, from a copy of the generator kept in a register for the walk.
    Random draws = *random;
#ifdef __wasm_simd128__
    // Pairs are stepped together where they are simply kept; after a pair that is not, the
    // next PAIR_PAUSE particles go one by one, so that a step in which most particles end (a
    // large one) does not try every pair in vain.
    constexpr std::size_t PAIR_PAUSE = 8;
    std::size_t pairsFrom = 0;
#endif

    while (pending()) {
#ifdef __wasm_simd128__
        if (read >= pairsFrom && read + 2 <= count) {
            if (stepTwoWasm(list.data() + read, list.data() + kept, dt, push, stripFrameCount)) {
                read += 2;
                kept += 2;
                continue;
            }
            pairsFrom = read + PAIR_PAUSE;
        }
#endif
        SpriteParticle p = take();
        p.x = static_cast<float>(p.x + static_cast<double>(dt) * p.vx);
        p.y = static_cast<float>(p.y + static_cast<double>(dt) * p.vy);
        p.vx = static_cast<float>(p.vx + push);
        p.life = p.life - dt;

        if (p.y < REMOVE_ABOVE) {
            if (pending())
                list[kept++] = take();
        } else if (p.life > 0.0f) {
            if (p.frame >= stripFrameCount)
                p.frame = stripFrameCount - 1;
            list[kept++] = p;
        } else {
            SpriteParticle child;
            child.x = p.x;
            child.y = p.y;
            child.vx = speedStep(draws.rand() % 3 - 1);
            child.vy = 2.0f * p.vy;
            child.frame = p.frame + 1 >= stripFrameCount ? stripFrameCount - 1 : p.frame + 1;
            child.life = static_cast<float>(draws.rand() % 10);
            childQueue.push_back(child);
            list[kept++] = take();
        }
    }
    list.resize(kept);
    *random = draws;
}
