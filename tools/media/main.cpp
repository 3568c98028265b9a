// demo-media: paints every picture of the demo's image table and writes them as PNG files,
// or the installed demo's icon.
// Usage: demo-media OUTPUT_DIR [FILE...]   (every file of the table, or only the ones named)
//        demo-media --icon SIZE FILE        (the icon, SIZE x SIZE pixels, 16 to 1024)

#include "artwork.h"
#include "data/media_files.h"
#include "icon.h"
#include "png_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

// Each row pairs a file name with the alpha flag handed to writePng and the painter main calls.
// Painters that take a variant number instead of an error string are wrapped in captureless
// lambdas that fix the number, so furry.png and furry2.png share paintFurry with 0 and 1. Names
// must match MEDIA_FILES exactly, because main reports a mismatch in either direction as a
// failure.
const Artwork artworkTable[] = {
    {"underconst.png", false, paintUnderConstruction},
    {"liekkielaein03.png", false, paintHearth},
    {"koenaeleiska.png", true, paintSideOrnament},
    {"brisvane_test160.png", false, paintTestCard},
    {"lent-tex.png", true, paintTunnelTexture},
    {"velmora.png", false, paintVelmora},
    {"credits02.png", false, paintCredits},
    {"furry.png", true, [](Picture& p, std::string&) { return paintFurry(p, 0); }},
    {"furry2.png", true, [](Picture& p, std::string&) { return paintFurry(p, 1); }},
    {"cornerleiska01.png", true, [](Picture& p, std::string&) { return paintCornerOrnament(p, 1); }},
    {"cornerleiska02.png", true, [](Picture& p, std::string&) { return paintCornerOrnament(p, 2); }},
    {"cornerleiska03.png", true, [](Picture& p, std::string&) { return paintCornerOrnament(p, 3); }},
    {"cornerleiska04.png", true, [](Picture& p, std::string&) { return paintCornerOrnament(p, 4); }},
    {"cornerleiska05.png", true, [](Picture& p, std::string&) { return paintCornerOrnament(p, 5); }},
    {"blue.png", false, paintBlueNight},
    {"leafy.png", true, [](Picture& p, std::string&) { return paintLeafy(p, 0); }},
    {"leafy2.png", true, [](Picture& p, std::string&) { return paintLeafy(p, 1); }},
    {"strange_heart.png", true, paintHeartStrip},
    {"strange_heart2.png", true, paintHeartMorphStrip},
    {"flame32_02.png", true, paintFlameStrip},
    {"star.png", true, paintStarStrip},
};

bool wanted(const char* file, int argc, char** argv)
{
    // argv[1] is the output directory, so file names start at argv[2]; with argc 2 none was given
    // and every file is wanted.
    if (argc <= 2)
        return true;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], file) == 0)
            return true;
    return false;
}

const Artwork* artworkFor(const char* file)
{
    for (const Artwork& artwork : artworkTable)
        if (std::strcmp(artwork.file, file) == 0)
            return &artwork;
    // main has to test for this null before it reads the row.
    return nullptr;
}

bool listed(const char* file)
{
    for (const MediaFile& load : MEDIA_FILES)
        if (std::strcmp(load.name, file) == 0)
            return true;
    return false;
}

// True when load i names a file that an earlier load already named (slots 29 and 36).
bool paintedBefore(std::size_t i)
{
    // Only earlier slots are compared, so the first load of a repeated name still gets painted and
    // just the later ones are skipped.
    for (std::size_t k = 0; k < i; ++k)
        if (std::strcmp(MEDIA_FILES[k].name, MEDIA_FILES[i].name) == 0)
            return true;
    return false;
}

// demo-media --icon SIZE FILE.
int writeIcon(int argc, char** argv)
{
    char* end = nullptr;
    const long size = argc == 4 ? std::strtol(argv[2], &end, 10) : 0;
    // The argument count is tested first because end stays null and argv[2] may not exist unless
    // argc is 4. An unmoved end means no digits were read, and a leftover character rejects input
    // such as "64px". Numbers too large for long come back clamped by strtol and fail the range
    // test.
    if (argc != 4 || end == argv[2] || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: %s --icon SIZE FILE   (SIZE 16 to 1024)\n", argv[0]);
        return 2;
    }
    Picture icon;
    paintIcon(icon, static_cast<int>(size));
    std::string error;
    if (!writePng(argv[3], icon, true, error)) {
        std::fprintf(stderr, "demo-media: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // This must come before argv[1] is taken as a directory, or a folder named "--icon" would be
    // created.
    if (argc >= 2 && std::strcmp(argv[1], "--icon") == 0)
        return writeIcon(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [FILE...]\n       %s --icon SIZE FILE\n", argv[0], argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    std::error_code failure;
    // With the error_code overload a failure is reported below instead of thrown, and a directory
    // that already exists is no error.
    std::filesystem::create_directories(directory, failure);
    if (failure) {
        std::fprintf(stderr, "demo-media: cannot create %s: %s\n", directory.c_str(), failure.message().c_str());
        return 1;
    }
    int failures = 0;
    // The whole table is checked even when only some files were named, so one unlisted row makes
    // any such run exit with 1.
    for (const Artwork& artwork : artworkTable)
        if (!listed(artwork.file)) {
            std::fprintf(stderr, "demo-media: %s is painted but not in data/media_files.txt\n", artwork.file);
            ++failures;
        }
    for (std::size_t i = 0; i < std::size(MEDIA_FILES); ++i) {
        const char* file = MEDIA_FILES[i].name;
        if (paintedBefore(i) || !wanted(file, argc, argv))
            continue;
        const Artwork* artwork = artworkFor(file);
        Picture picture;
        // This preset text is what gets printed when artwork is null, since neither paint nor
        // writePng then runs to replace it.
        std::string error = "no painter for this file of data/media_files.txt";
        // The order matters: the null test guards the calls after it, and a failed paint skips
        // writePng. A failure is counted and the loop goes on to the remaining files.
        if (artwork == nullptr || !artwork->paint(picture, error) ||
            !writePng(directory + "/" + file, picture, artwork->withAlpha, error)) {
            std::fprintf(stderr, "demo-media: %s: %s\n", file, error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
