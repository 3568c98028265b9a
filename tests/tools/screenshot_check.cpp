// Checks a screenshot of the player: the picture is 640x480, made of 4x4 blocks of one colour
// (the magnified canvas), and optionally shows the end-to-end test's backdrop: a pixel checker
// of two shades, red on the left half and green on the right half.
//   screenshot_check FILE [--backdrop]
// Exit status 0 when every check holds; otherwise 1 with the first failure on stderr.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot_check FILE [--backdrop]\n");
        return 2;
    }
    const bool backdrop = argc > 2 && std::strcmp(argv[2], "--backdrop") == 0;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    if (width != 640 || height != 480) {
        std::fprintf(stderr, "screenshot is %dx%d, expected 640x480\n", width, height);
        return 1;
    }
    auto at = [&](int x, int y, int c) { return static_cast<int>(rgb[static_cast<std::size_t>((y * width + x) * 3 + c)]); };

    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                if (at(x, y, c) != at(x & ~3, y & ~3, c)) {
                    std::fprintf(stderr, "pixel %d,%d differs from its 4x4 block\n", x, y);
                    return 1;
                }
                lit += at(x, y, c) > 0;
            }
    if (lit == 0) {
        std::fprintf(stderr, "the screenshot is black\n");
        return 1;
    }

    if (backdrop) {
        long sums[2][3] = {};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[x >= width / 2][c] += at(x, y, c);
        long differing = 0;
        for (int y = 0; y < height; y += 4)
            for (int x = 4; x < width; x += 4)
                differing += at(x, y, 0) != at(x - 4, y, 0) || at(x, y, 1) != at(x - 4, y, 1);
        const long neighbours = (width / 4 - 1) * (height / 4);
        if (differing * 2 < neighbours) {
            std::fprintf(stderr, "the checker does not show: only %ld of %ld neighbouring blocks differ\n", differing,
                         neighbours);
            return 1;
        }
        if (!(sums[0][0] > 2 * sums[0][1] && sums[1][1] > 2 * sums[1][0])) {
            std::fprintf(stderr, "the backdrop does not show: left RGB sums %ld %ld %ld, right %ld %ld %ld\n", sums[0][0],
                         sums[0][1], sums[0][2], sums[1][0], sums[1][1], sums[1][2]);
            return 1;
        }
    }
    std::printf("%s: 4x4 blocks%s\n", argv[1], backdrop ? ", backdrop visible" : "");
    return 0;
}
