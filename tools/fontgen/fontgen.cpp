// fontgen: renders the demo's 95 font characters with FreeType into the indexed font image and
// writes it, with the character string, as the constant tables data/font_image.{h,cpp}.
//
//   fontgen FACE.ttf OUTPUT_DIR      (the build's target: cmake --build build --target regenerate_font)
//
// The face is DejaVu Sans Bold from Debian's fonts-dejavu-core. DejaVu fonts are derived from
// Bitstream Vera (Copyright (c) 2003 Bitstream, Inc.; DejaVu changes are in the public domain)
// under the Bitstream Vera font licence, which allows embedding and modification; glyph bitmaps
// rendered from it are fine to ship in the program's data.
//
// Layout of the image: 32-pixel square cells stacked in one column, cell k for character k;
// each cell's ink is coverage quantised to palette indices 0..7 (a grey ramp), confined to
// columns 5..28 and rows 1..31 with the baseline under row 25.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int CELL = 32;
constexpr int CELL_COUNT = 95;
constexpr int HEADER_BYTES = 6;
constexpr int PALETTE_BYTES = 768;
constexpr int LEVELS = 8;         // index 0 = no ink .. 7 = full ink
constexpr int FIRST_COLUMN = 5;   // ink stays in columns 5..28
constexpr int LAST_COLUMN = 28;
constexpr int FIRST_ROW = 1;      // and rows 1..31
constexpr int LAST_ROW = 31;
constexpr int BASELINE = 26;      // first row below the baseline

// Rendering size in 26.6 points at 72 dpi (= pixels): a narrower horizontal size condenses
// the bold face so W fits 24 columns and the capitals stay 20 rows high.
constexpr long PIXELS_HIGH = 27 * 64;
constexpr long PIXELS_WIDE = 22 * 64;

// Position k holds the glyph of cell k (Latin-1 bytes).
const char CHARACTERS[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6"
                          "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6"
                          "0123456789!\"$%&/()\\=+?'<>|.,:;-_*@^~";
static_assert(sizeof CHARACTERS - 1 == CELL_COUNT, "one character per cell");

struct Cell {
    std::uint8_t level[CELL][CELL] = {};
};

// Coverage 0..255 to the nearest of the 8 levels.
std::uint8_t quantise(unsigned coverage)
{
    return static_cast<std::uint8_t>((coverage * (LEVELS - 1) + 127) / 255);
}

bool renderCell(FT_Face face, unsigned char character, Cell& cell, std::string& problem)
{
    if (character == ' ')
        return true;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        problem = "the face has no glyph for it";
        return false;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        problem = "FreeType did not render grey levels";
        return false;
    }

    // Quantise first, then find the ink box, so faint edges that vanish do not count.
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(rows) * columns);
    int left = columns, right = -1, top = rows, bottom = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::uint8_t level = quantise(bitmap.buffer[r * bitmap.pitch + c]);
            levels[static_cast<std::size_t>(r) * columns + c] = level;
            if (level != 0) {
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
        }
    }
    if (right < 0) {
        problem = "no ink";
        return false;
    }

    // Centre the ink between columns 5 and 28; keep the face's own vertical position.
    const int inkWidth = right - left + 1;
    const int columnOffset = FIRST_COLUMN + (LAST_COLUMN - FIRST_COLUMN + 1 - inkWidth) / 2 - left;
    const int rowOffset = BASELINE - face->glyph->bitmap_top;
    if (inkWidth > LAST_COLUMN - FIRST_COLUMN + 1 || top + rowOffset < FIRST_ROW || bottom + rowOffset > LAST_ROW) {
        char text[128];
        std::snprintf(text, sizeof text, "ink %d wide on rows %d..%d does not fit columns %d..%d, rows %d..%d",
                      inkWidth, top + rowOffset, bottom + rowOffset, FIRST_COLUMN, LAST_COLUMN, FIRST_ROW, LAST_ROW);
        problem = text;
        return false;
    }
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            cell.level[r + rowOffset][c + columnOffset] = levels[static_cast<std::size_t>(r) * columns + c];
    return true;
}

// The 98054-byte image: header (width, height, reserved = 1), palette, indices.
std::vector<std::uint8_t> buildImage(const std::vector<Cell>& cells)
{
    std::vector<std::uint8_t> image;
    auto put16 = [&image](unsigned v) {
        image.push_back(static_cast<std::uint8_t>(v & 0xFF));
        image.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(CELL);
    put16(CELL * CELL_COUNT);
    put16(1);
    for (int entry = 0; entry < 256; ++entry)
        for (int channel = 0; channel < 3; ++channel)
            image.push_back(static_cast<std::uint8_t>(entry < LEVELS ? 9 * entry : 0)); // 6-bit grey ramp
    for (const Cell& cell : cells)
        for (const auto& row : cell.level)
            image.insert(image.end(), row, row + CELL);
    return image;
}

// The character as a C literal piece and as a readable label for the comments.
std::string literalOf(unsigned char c)
{
    char text[8];
    if (c == '"' || c == '\\')
        std::snprintf(text, sizeof text, "\\%c", c);
    else if (c < 0x80)
        std::snprintf(text, sizeof text, "%c", c);
    else
        std::snprintf(text, sizeof text, "\\x%02X\" \"", c); // ends the literal so no hex digit follows
    return text;
}

std::string labelOf(unsigned char c)
{
    char text[16];
    if (c == ' ')
        return "space";
    if (c < 0x80)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "Latin-1 0x%02X", c);
    return text;
}

const char* const BANNER =
    "// Generated by tools/fontgen (fontgen.cpp) from DejaVu Sans Bold (Debian fonts-dejavu-core;\n"
    "// Bitstream Vera font licence, DejaVu changes public domain). Do not edit: rerun with\n"
    "//   cmake --build build --target regenerate_font\n";

bool writeHeader(const std::string& path, std::size_t imageBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%s", BANNER);
    std::fprintf(file,
                 "#pragma once\n"
                 "\n"
                 "#include <cstddef>\n"
                 "#include <cstdint>\n"
                 "\n"
                 "// The font image: little-endian header {width = cell side 32, height 3040, reserved 1},\n"
                 "// 768-byte palette of 6-bit RGB (entries 0..7 the grey ramp 9k), then one palette index\n"
                 "// 0..7 per pixel, row by row. Cell k (rows 32k..32k+31) is the glyph of fontCharacters[k].\n"
                 "constexpr std::size_t FONT_IMAGE_BYTES = %zu;\n"
                 "extern const std::uint8_t FontImage[FONT_IMAGE_BYTES];\n"
                 "\n"
                 "// The 95 characters of the font, Latin-1, in cell order; NUL-terminated.\n"
                 "extern const char fontCharacters[%d];\n",
                 imageBytes, CELL_COUNT + 1);
    return std::fclose(file) == 0;
}

bool writeSource(const std::string& path, const std::vector<std::uint8_t>& image)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "%s\n#include \"data/font_image.h\"\n\nconst char fontCharacters[%d] = \"", BANNER,
                 CELL_COUNT + 1);
    for (int k = 0; k < CELL_COUNT; ++k)
        std::fprintf(file, "%s", literalOf(static_cast<unsigned char>(CHARACTERS[k])).c_str());
    std::fprintf(file, "\";\n\nconst std::uint8_t FontImage[FONT_IMAGE_BYTES] = {\n    // header\n    ");
    for (int i = 0; i < HEADER_BYTES; ++i)
        std::fprintf(file, "%u,", image[i]);
    std::fprintf(file, "\n    // palette\n");
    for (int i = 0; i < PALETTE_BYTES; i += 48) {
        std::fprintf(file, "    ");
        for (int j = i; j < i + 48; ++j)
            std::fprintf(file, "%u,", image[HEADER_BYTES + j]);
        std::fprintf(file, "\n");
    }
    std::size_t at = HEADER_BYTES + PALETTE_BYTES;
    for (int k = 0; k < CELL_COUNT; ++k) {
        std::fprintf(file, "    // cell %d: %s\n", k, labelOf(static_cast<unsigned char>(CHARACTERS[k])).c_str());
        for (int r = 0; r < CELL; ++r) {
            std::fprintf(file, "    ");
            for (int c = 0; c < CELL; ++c)
                std::fprintf(file, "%u,", image[at++]);
            std::fprintf(file, "\n");
        }
    }
    std::fprintf(file, "};\n");
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen FACE.ttf OUTPUT_DIR\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: cannot start FreeType\n");
        return 1;
    }
    if (FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot open the face %s\n", argv[1]);
        return 1;
    }
    FT_Set_Char_Size(face, PIXELS_WIDE, PIXELS_HIGH, 72, 72);

    std::vector<Cell> cells(CELL_COUNT);
    for (int k = 0; k < CELL_COUNT; ++k) {
        std::string problem;
        const unsigned char character = static_cast<unsigned char>(CHARACTERS[k]);
        if (!renderCell(face, character, cells[k], problem)) {
            std::fprintf(stderr, "fontgen: cell %d (%s): %s\n", k, labelOf(character).c_str(), problem.c_str());
            return 1;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::vector<std::uint8_t> image = buildImage(cells);
    const std::string directory = argv[2];
    if (!writeHeader(directory + "/font_image.h", image.size()) ||
        !writeSource(directory + "/font_image.cpp", image)) {
        std::fprintf(stderr, "fontgen: cannot write the tables into %s\n", directory.c_str());
        return 1;
    }
    std::printf("fontgen: wrote %zu bytes of font image into %s\n", image.size(), directory.c_str());
    return 0;
}
