// demo-media: paints every picture of the demo's image table and writes them as PNG files.
// Usage: demo-media OUTPUT_DIR [FILE...]   (all 21 files, or only the ones named)

#include "artwork.h"
#include "png_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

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

bool wanted(const Artwork& artwork, int argc, char** argv)
{
    if (argc <= 2)
        return true;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], artwork.file) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [FILE...]\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "demo-media: cannot create %s: %s\n", directory.c_str(), std::strerror(errno));
        return 1;
    }
    int failures = 0;
    for (const Artwork& artwork : artworkTable) {
        if (!wanted(artwork, argc, argv))
            continue;
        Picture picture;
        std::string error;
        if (!artwork.paint(picture, error) || !writePng(directory + "/" + artwork.file, picture, artwork.withAlpha, error)) {
            std::fprintf(stderr, "demo-media: %s: %s\n", artwork.file, error.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
