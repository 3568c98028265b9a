#include "runtime/demo.h"

#include "effects/effect_set.h"
#include "runtime/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A media/ folder with two of the demo's pictures: velmora.png (slot 5) and credits02.png
// (slot 8, the swarm's background).
class DemoBringUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        media = fs::temp_directory_path() / ("demo_test_" + std::to_string(::getpid())) / "media";
        fs::create_directories(media);
        writePicture(media / "velmora.png", 160, 120);
        writePicture(media / "credits02.png", 320, 600);
    }
    void TearDown() override { fs::remove_all(media.parent_path()); }

    static void writePicture(const fs::path& path, int width, int height)
    {
        const std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 90);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGB;
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
    }

    fs::path media;
};

// Pictures, then the swarm over them, then the music, last; the font goes to its two users.
TEST_F(DemoBringUp, LoadsThePicturesThenMakesTheSwarmThenStartsTheMusic)
{
    Demo demo;
    EXPECT_EQ(effects().landscape.font, &demo.font());
    int asked = 0;
    bool musicSawEverything = false;
    DemoSteps steps;
    steps.keepLoading = [&] {
        ++asked;
        return true;
    };
    steps.startMusic = [&] {
        musicSawEverything = imageTable()[SLOT_VELMORA].width == 160 && demo.swarm() != nullptr;
    };
    EXPECT_EQ(demo.bringUp(media.string(), steps), BringUp::Ready);
    EXPECT_EQ(asked, 22) << "asked once before each of the 22 loads";
    EXPECT_TRUE(musicSawEverything);
    EXPECT_EQ(imageTable()[SLOT_SWARM_BACKGROUND].height, 600);

    // A frame starts from a cleared screen canvas; nothing is drawn from 128 s on.
    Bitmap& screen = demo.screen();
    for (int i = 0; i < screen.width * screen.height; ++i)
        screen.pixels[i] = 0xFFFFFFFFu;
    demo.renderFrame(130.0f);
    for (int i = 0; i < screen.width * screen.height; ++i)
        ASSERT_EQ(screen.pixels[i], 0u);
}

TEST_F(DemoBringUp, StopsWhenToldAndStartsNoMusic)
{
    Demo demo;
    int asked = 0;
    bool musicStarted = false;
    DemoSteps steps;
    steps.keepLoading = [&] { return ++asked < 3; };
    steps.startMusic = [&] { musicStarted = true; };
    EXPECT_EQ(demo.bringUp(media.string(), steps), BringUp::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(musicStarted);
    EXPECT_EQ(demo.swarm(), nullptr);
}

// What a Demo brought up it takes back: the next one (the fuzz target makes one per process
// and reloads per input) starts from an empty table and a tunnel that captures anew.
TEST_F(DemoBringUp, ReleasesWhatItBroughtUp)
{
    {
        Demo demo;
        ASSERT_EQ(demo.bringUp(media.string()), BringUp::Ready);
        demo.renderFrame(10.0f); // the tunnel captures slot 4, empty here
        demo.releaseImages();
        EXPECT_EQ(demo.swarm(), nullptr);
        EXPECT_EQ(imageTable()[SLOT_VELMORA].pixels, nullptr);
        demo.createSwarm();
        EXPECT_NE(demo.swarm(), nullptr);
    }
    EXPECT_EQ(effects().landscape.font, nullptr);
    for (const Bitmap& slot : imageTable())
        EXPECT_EQ(slot.pixels, nullptr);
}

} // namespace
