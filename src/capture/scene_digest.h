#pragma once
// --digest: a 64-bit FNV-1a hash of the screen canvas of every written frame (its bytes in
// memory order, frame after frame), per scene and over all frames, so that two builds can be
// shown to draw the very same pictures.

#include "canvas/bitmap.h"

#include <cstdint>
#include <cstdio>

class SceneDigest {
public:
    // Adds one written frame of scene (0..9, or -1 when nothing is drawn).
    void add(int scene, const Bitmap& canvas);
    // Frames and digest per scene, then over all frames.
    void print(std::FILE* out) const;

private:
    static constexpr int ROWS = 11; // scenes 0..9, then frames after the timeline
    static constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
    struct Row {
        std::int64_t frames = 0;
        std::uint64_t hash = FNV_OFFSET;
    };
    Row rows[ROWS];
    Row all;
};
