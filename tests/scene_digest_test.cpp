#include "capture/scene_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string printed(const SceneDigest& digest)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    digest.print(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// FNV-1a over the canvas bytes in memory order, chained frame after frame: per scene, and over
// all frames in the order they were added (values from an independent FNV-1a computation).
TEST(SceneDigest, ChainsTheCanvasBytesPerSceneAndOverall)
{
    Pixel a = makePixel(1, 2, 3, 4);
    Pixel b = makePixel(250, 0, 7, 255);
    SceneDigest digest;
    digest.add(3, Bitmap{1, 1, &a});
    digest.add(-1, Bitmap{1, 1, &b});
    digest.add(3, Bitmap{1, 1, &b});
    digest.add(12, Bitmap{1, 1, &b});
    const std::string text = printed(digest);
    EXPECT_NE(text.find("3 star sprites, greetings         2 a8f4f01db3923ad5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("- after 128 s (black)             2 6aebdcf6c6da3a95\n"), std::string::npos) << text;
    EXPECT_NE(text.find("all                               4 673991bc100e6045\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("0 title"), std::string::npos) << "scenes without frames are left out";
}

} // namespace
