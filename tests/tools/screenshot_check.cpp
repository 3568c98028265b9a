// Checks a screenshot of the player's screen or window: the 160x120 picture shows at the
// largest whole scale K that fits the image, centred (margins rounded down), made of K x K
// blocks of one colour each, with black all around it; optionally it shows the end-to-end
// test's backdrop: a pixel checker of two shades, red on the left half and green on the right.
//   screenshot_check FILE [--backdrop] [--size WxH] [--scale K]
// --size and --scale say what the image and the scale must be. Exit status 0 when every check
// holds; otherwise 1 with the first failure on stderr.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot_check FILE [--backdrop] [--size WxH] [--scale K]\n");
        return 2;
    }
    bool backdrop = false;
    int wantWidth = 0;
    int wantHeight = 0;
    int wantScale = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--backdrop") == 0) {
            backdrop = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &wantWidth, &wantHeight) != 2) {
                std::fprintf(stderr, "--size WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            wantScale = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }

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
    if (wantWidth > 0 && (width != wantWidth || height != wantHeight)) {
        std::fprintf(stderr, "the image is %dx%d, expected %dx%d\n", width, height, wantWidth, wantHeight);
        return 1;
    }
    const int k = std::max(1, std::min(width / 160, height / 120));
    if (wantScale > 0 && k != wantScale) {
        std::fprintf(stderr, "%dx%d holds the picture at %dx, expected %dx\n", width, height, k, wantScale);
        return 1;
    }
    const int left = (width - 160 * k) / 2;
    const int top = (height - 120 * k) / 2;
    auto at = [&](int x, int y, int c) { return static_cast<int>(rgb[static_cast<std::size_t>((y * width + x) * 3 + c)]); };
    auto inside = [&](int x, int y) { return x >= left && x < left + 160 * k && y >= top && y < top + 120 * k; };

    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                if (!inside(x, y)) {
                    if (at(x, y, c) != 0) {
                        std::fprintf(stderr, "pixel %d,%d outside the %dx picture at %d,%d is not black\n", x, y, k,
                                     left, top);
                        return 1;
                    }
                    continue;
                }
                const int bx = left + (x - left) / k * k;
                const int by = top + (y - top) / k * k;
                if (at(x, y, c) != at(bx, by, c)) {
                    std::fprintf(stderr, "pixel %d,%d differs from its %dx%d block at %d,%d\n", x, y, k, k, bx, by);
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
        for (int y = top; y < top + 120 * k; ++y)
            for (int x = left; x < left + 160 * k; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[x >= left + 80 * k][c] += at(x, y, c);
        long differing = 0;
        for (int j = 0; j < 120; ++j)
            for (int i = 1; i < 160; ++i) {
                const int x = left + i * k;
                const int y = top + j * k;
                differing += at(x, y, 0) != at(x - k, y, 0) || at(x, y, 1) != at(x - k, y, 1);
            }
        const long neighbours = 159 * 120;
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
    std::printf("%s: %dx%d, the picture at %dx at %d,%d in %dx%d blocks%s\n", argv[1], width, height, k, left, top, k, k,
                backdrop ? ", backdrop visible" : "");
    return 0;
}
