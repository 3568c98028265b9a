#pragma once
// Every picture the demo loads from media/, each painted by its own function.

#include "picture.h"

#include <string>

// Paints one picture into `out`; false with a reason in `error` when it cannot.
using PaintFunction = bool (*)(Picture& out, std::string& error);

struct Artwork {
    const char* file;   // name under media/
    bool withAlpha;     // RGBA when true, RGB (opaque) otherwise
    PaintFunction paint;
};

// Full-screen backgrounds, 160x120, opaque (backgrounds.cpp).
bool paintVelmora(Picture& out, std::string& error);
bool paintBlueNight(Picture& out, std::string& error);
bool paintHearth(Picture& out, std::string& error);

// Corner ornaments, 160x120 with alpha, and the small side ornament (ornaments.cpp).
bool paintCornerOrnament(Picture& out, int variant);
bool paintSideOrnament(Picture& out, std::string& error);

// The tunnel's 256x256 texture, seamless, alpha as brightness (tunnel_texture.cpp).
bool paintTunnelTexture(Picture& out, std::string& error);

// The swarm's background with the obstacles and the credits, 320x608 (credits.cpp).
bool paintCredits(Picture& out, std::string& error);

// Sprite strips (sprites.cpp): 8 frames of 32x32, or 4 of 64x64 for the star.
bool paintHeartStrip(Picture& out, std::string& error);
bool paintHeartMorphStrip(Picture& out, std::string& error);
bool paintFlameStrip(Picture& out, std::string& error);
bool paintStarStrip(Picture& out, std::string& error);

// Small pictures in the table that no scene draws (spares.cpp).
bool paintUnderConstruction(Picture& out, std::string& error);
bool paintTestCard(Picture& out, std::string& error);
bool paintFurry(Picture& out, int variant);
bool paintLeafy(Picture& out, int variant);
