#include "runtime/demo.h"

#include "audio/spectrum.h"
#include "runtime/images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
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

// Pictures, then the demo over them, then the music, last.
TEST_F(DemoBringUp, LoadsThePicturesThenMakesTheDemoThenStartsTheMusic)
{
    std::unique_ptr<Demo> demo;
    int asked = 0;
    bool musicSawEverything = false;
    DemoSteps steps;
    steps.keepLoading = [&] {
        ++asked;
        return demo == nullptr;
    };
    steps.startMusic = [&] {
        musicSawEverything = demo != nullptr && demo->images()[SLOT_VELMORA].width == 160 && demo->swarm() != nullptr;
    };
    EXPECT_EQ(bringUpDemo(media.string(), demo, steps), BringUp::Ready);
    EXPECT_EQ(asked, 22) << "asked once before each of the 22 loads";
    EXPECT_TRUE(musicSawEverything);
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->ready());
    EXPECT_EQ(demo->images()[SLOT_SWARM_BACKGROUND].height, 600);

    // A frame starts from a cleared screen canvas; nothing is drawn from 128 s on.
    const std::vector<float> silence(FSOUND_SPECTRUM_SIZE, 0.0f);
    Bitmap& screen = demo->screen();
    for (int i = 0; i < screen.width * screen.height; ++i)
        screen.pixels[i] = 0xFFFFFFFFu;
    renderFrame(*demo, 130.0f, silence.data());
    for (int i = 0; i < screen.width * screen.height; ++i)
        ASSERT_EQ(screen.pixels[i], 0u);
}

TEST_F(DemoBringUp, StopsWhenToldAndStartsNoMusic)
{
    std::unique_ptr<Demo> demo;
    int asked = 0;
    bool musicStarted = false;
    DemoSteps steps;
    steps.keepLoading = [&] { return ++asked < 3; };
    steps.startMusic = [&] { musicStarted = true; };
    EXPECT_EQ(bringUpDemo(media.string(), demo, steps), BringUp::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(musicStarted);
    EXPECT_EQ(demo, nullptr);
}

// A demo owns what it brought up and holds its pictures with whoever else shares them: they
// stay while any holder is left, and go with the last (the sanitizer build finds any leak).
TEST_F(DemoBringUp, PicturesStayWhileADemoSharesThem)
{
    std::unique_ptr<Demo> first;
    ASSERT_EQ(bringUpDemo(media.string(), first), BringUp::Ready);
    const Pixel* velmora = first->images()[SLOT_VELMORA].pixels;
    ASSERT_NE(velmora, nullptr);
    std::weak_ptr<const ImageTable> pictures = first->sharedImages();
    auto second = std::make_unique<Demo>(first->sharedImages());
    EXPECT_EQ(&second->images(), &first->images());
    EXPECT_NE(&second->screen(), &first->screen());
    EXPECT_NE(second->screen().pixels, first->screen().pixels);
    first.reset();
    EXPECT_EQ(second->images()[SLOT_VELMORA].pixels, velmora);
    second.reset();
    EXPECT_TRUE(pictures.expired());
}

// Without pictures every slot is empty and every scene still draws what it can.
TEST(DemoValue, WithoutPicturesEverySlotIsEmpty)
{
    Demo demo(nullptr);
    EXPECT_TRUE(demo.ready());
    for (const Bitmap& slot : demo.images().slots())
        EXPECT_EQ(slot.pixels, nullptr);
    const std::vector<float> silence(FSOUND_SPECTRUM_SIZE, 0.0f);
    for (float t : {1.0f, 10.0f, 20.0f, 40.0f, 50.0f, 60.0f, 80.0f, 100.0f, 115.0f, 125.0f})
        renderFrame(demo, t, silence.data());
}

} // namespace
