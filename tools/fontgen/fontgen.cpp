// fontgen: renders the six built-in bitmap interface fonts from the DejaVu
// Sans faces with FreeType and writes them as C++ tables
// (graphics/kw_builtin_fonts.cpp).
//
// The strip sizes, line heights, ascents and a few telling metrics of each
// font are fixed; the glyph pictures come from the face. For each font the
// generator renders codes 0..255 (light hinting, grey coverage) at the
// font's pixel height and at the widest horizontal size whose glyphs still
// fit the strip, narrows or widens
// the few glyphs whose widths are fixed, and pads the columns that remain
// as blank columns on the right of the printable glyphs, spread evenly.
//
// Codes that the face has no glyph for (0..31, 127, 128..159) show a box.
//
// Build and run (needs only FreeType and the fonts-dejavu-core package):
//   tools/fontgen/regenerate.sh
// or by hand:
//   c++ -O2 -std=c++17 tools/fontgen/fontgen.cpp $(pkg-config --cflags --libs freetype2) -o /tmp/fontgen
//   /tmp/fontgen /usr/share/fonts/truetype/dejavu graphics/kw_builtin_fonts.cpp
// An optional third argument names a folder into which a PGM picture of
// each strip is written for inspection.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A metric pinned to a fixed value; kKeep leaves the rendered value.
const int kKeep = -1000;

struct Pin {
    int code;
    int width;
    int advance;
    int delta;
};

struct FontSpec {
    const char* name; // table name prefix
    const char* file; // face file in the font folder
    int stripWidth;   // required strip width
    int height;       // strip height (line height)
    int baseHeight;   // rows above the baseline (ascent)
    int pixelHeight;  // vertical pixel size the face is rendered at
    int boxWidth;     // width of the box glyph; 0 = from the face
    int boxAdvance;   // advance of the box glyph; 0 = width + 2
    int boxDelta;     // delta of the box glyph
    int tracking;     // extra advance of every rendered glyph
    std::vector<Pin> pins;
};

struct Glyph {
    int width = 0;
    int advance = 0;
    int delta = 0;
    int top = 0; // rows from the top of the glyph to the baseline
    int rows = 0;
    std::vector<uint8_t> pix; // rows x width coverage
};

bool IsBoxCode(int c)
{
    return c < 32 || c == 127 || (c >= 128 && c < 160);
}

// Resamples a glyph's columns to a new width by area averaging.
void Resample(Glyph& g, int newWidth)
{
    if (newWidth == g.width || g.rows == 0 || g.width == 0) {
        if (g.rows == 0 || g.width == 0) {
            g.pix.assign((size_t)g.rows * newWidth, 0);
        }
        g.width = newWidth;
        return;
    }
    std::vector<uint8_t> out((size_t)g.rows * newWidth, 0);
    double scale = (double)g.width / newWidth; // source columns per new column
    for (int y = 0; y < g.rows; y++) {
        for (int x = 0; x < newWidth; x++) {
            double s0 = x * scale, s1 = (x + 1) * scale;
            double sum = 0;
            for (int sx = (int)s0; sx < g.width && sx < s1; sx++) {
                double overlap = std::min<double>(sx + 1, s1) - std::max<double>(sx, s0);
                if (overlap > 0)
                    sum += overlap * g.pix[(size_t)y * g.width + sx];
            }
            int v = (int)(sum / scale + 0.5);
            out[(size_t)y * newWidth + x] = (uint8_t)std::min(255, v);
        }
    }
    g.pix.swap(out);
    g.width = newWidth;
}

// A hollow box glyph from the baseline up to the cap height.
Glyph BoxGlyph(int width, int capHeight)
{
    Glyph g;
    g.width = width;
    g.rows = capHeight;
    g.top = capHeight;
    g.pix.assign((size_t)g.rows * width, 0);
    for (int y = 0; y < g.rows; y++) {
        for (int x = 0; x < width; x++) {
            if (y == 0 || y == g.rows - 1 || x == 0 || x == width - 1)
                g.pix[(size_t)y * width + x] = 255;
        }
    }
    return g;
}

// Renders one code; false when the face cannot load it.
bool Render(FT_Face face, int code, Glyph& g)
{
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = (int)((slot->advance.x + 32) >> 6);
    g.delta = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = (int)bm.width;
    g.rows = (int)bm.rows;
    g.pix.assign((size_t)g.width * g.rows, 0);
    if (bm.buffer) {
        for (int y = 0; y < g.rows; y++)
            memcpy(&g.pix[(size_t)y * g.width], bm.buffer + (ptrdiff_t)y * bm.pitch, g.width);
    }
    if (code == ' ' || g.width == 0 || g.rows == 0) {
        // Nothing is drawn for these; keep one blank column.
        g.rows = 0;
        g.pix.clear();
        g.width = std::max(1, g.width);
    }
    return true;
}

// Renders all 256 codes at the given horizontal size (26.6 pixels) and
// applies the boxes and pins. Returns the sum of the widths.
long RenderFont(FT_Face face, const FontSpec& spec, FT_F26Dot6 xSize, std::vector<Glyph>& glyphs)
{
    FT_Set_Char_Size(face, xSize, (FT_F26Dot6)spec.pixelHeight * 64, 72, 72);
    glyphs.assign(256, Glyph());
    int capHeight = 0;
    {
        Glyph h;
        if (Render(face, 'H', h))
            capHeight = h.top;
    }
    Glyph notdef;
    Render(face, 0, notdef);
    int boxWidth = spec.boxWidth > 0 ? spec.boxWidth : std::max(notdef.width, 4);
    int boxAdvance = spec.boxAdvance > 0 ? spec.boxAdvance : boxWidth + 2;
    long sum = 0;
    for (int c = 0; c < 256; c++) {
        Glyph& g = glyphs[c];
        if (IsBoxCode(c)) {
            g = BoxGlyph(boxWidth, capHeight);
            g.advance = boxAdvance;
            g.delta = spec.boxDelta;
        } else if (!Render(face, c, g)) {
            g = BoxGlyph(boxWidth, capHeight);
            g.advance = boxAdvance;
            g.delta = spec.boxDelta;
        } else {
            g.advance += spec.tracking;
        }
        for (const Pin& p : spec.pins) {
            if (p.code != c)
                continue;
            if (p.width != kKeep)
                Resample(g, p.width);
            if (p.advance != kKeep)
                g.advance = p.advance;
            if (p.delta != kKeep)
                g.delta = p.delta;
        }
        sum += g.width;
    }
    return sum;
}

bool IsPinned(const FontSpec& spec, int c)
{
    for (const Pin& p : spec.pins)
        if (p.code == c && p.width != kKeep)
            return true;
    return false;
}

// Spreads the missing columns as blank columns over the printable glyphs.
void Pad(const FontSpec& spec, std::vector<Glyph>& glyphs, long missing)
{
    std::vector<int> codes;
    for (int c = 33; c < 256; c++) {
        if (!IsBoxCode(c) && !IsPinned(spec, c) && c != 160)
            codes.push_back(c);
    }
    while (missing > 0) {
        long n = std::min<long>(missing, (long)codes.size());
        for (long k = 0; k < n; k++) {
            Glyph& g = glyphs[codes[(size_t)(k * (long)codes.size() / n)]];
            std::vector<uint8_t> out((size_t)g.rows * (g.width + 1), 0);
            for (int y = 0; y < g.rows; y++)
                memcpy(&out[(size_t)y * (g.width + 1)], &g.pix[(size_t)y * g.width], g.width);
            g.pix.swap(out);
            g.width++;
        }
        missing -= n;
    }
}

void WriteTable(FILE* f, const char* type, const std::string& name, const std::vector<long>& values)
{
    fprintf(f, "static const %s k%s[] = {\n", type, name.c_str());
    for (size_t i = 0; i < values.size(); i++) {
        if (i % 64 == 0)
            fprintf(f, i == 0 ? "\t" : "\n\t");
        fprintf(f, "%ld,", values[i]);
    }
    fprintf(f, "\n};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s FONT_FOLDER OUTPUT.cpp [PGM_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const char* outPath = argv[2];
    const char* pgmFolder = argc > 3 ? argv[3] : nullptr;

    const std::vector<FontSpec> specs = {
        {"SmallRegular",
         "DejaVuSans.ttf",
         1522,
         15,
         11,
         12,
         8,
         11,
         1,
         1,
         {{' ', 1, 4, kKeep}, {'A', 8, 8, 0}, {'W', 9, 11, 1}, {'i', 1, 3, 1}, {'0', 5, 7, 1}}},
        {"SmallBold", "DejaVuSans-Bold.ttf", 1689, 15, 11, 12, 0, 0, 1, 0, {{' ', 1, 4, kKeep}}},
        {"SmallItalic", "DejaVuSans-Oblique.ttf", 1768, 15, 11, 12, 0, 0, 1, 0, {{' ', 1, 4, kKeep}}},
        {"LargeRegular",
         "DejaVuSans.ttf",
         1820,
         18,
         13,
         14,
         0,
         0,
         1,
         0,
         {{' ', 1, 5, kKeep}, {'A', 9, 9, kKeep}, {'W', 13, 13, kKeep}}},
        {"LargeBold", "DejaVuSans-Bold.ttf", 2011, 18, 13, 14, 0, 0, 1, 0, {{' ', 1, 5, kKeep}}},
        {"LargeItalic", "DejaVuSans-Oblique.ttf", 2048, 18, 13, 14, 0, 0, 1, 0, {{' ', 1, 5, kKeep}}},
    };

    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) {
        fprintf(stderr, "fontgen: FreeType cannot be initialised\n");
        return 1;
    }
    FILE* out = fopen(outPath, "w");
    if (!out) {
        fprintf(stderr, "fontgen: cannot write %s\n", outPath);
        return 1;
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib, &major, &minor, &patch);
    fprintf(out,
            "// Generated by tools/fontgen/fontgen.cpp (FreeType %d.%d.%d) from the DejaVu Sans\n"
            "// faces of fonts-dejavu-core (licence: data/fonts/LICENSE-DejaVu.txt). Do not\n"
            "// edit; regenerate with tools/fontgen/regenerate.sh.\n"
            "// clang-format off\n"
            "#include \"graphics/kw_builtin_fonts.h\"\n\n",
            (int)major, (int)minor, (int)patch);

    std::vector<std::string> entries;
    for (const FontSpec& spec : specs) {
        FT_Face face;
        std::string path = folder + "/" + spec.file;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            fprintf(stderr, "fontgen: cannot open %s\n", path.c_str());
            return 1;
        }
        // The widest horizontal size (in 1/64 pixels) whose glyphs fit.
        std::vector<Glyph> glyphs;
        FT_F26Dot6 best = 0;
        for (FT_F26Dot6 x = (FT_F26Dot6)spec.pixelHeight * 64; x >= 4 * 64; x -= 1) {
            if (RenderFont(face, spec, x, glyphs) <= spec.stripWidth) {
                best = x;
                break;
            }
        }
        if (best == 0) {
            fprintf(stderr, "fontgen: %s does not fit\n", spec.name);
            return 1;
        }
        long sum = RenderFont(face, spec, best, glyphs);
        Pad(spec, glyphs, spec.stripWidth - sum);

        std::vector<long> offsets, widths, advances, deltas;
        long run = 0;
        for (const Glyph& g : glyphs) {
            offsets.push_back(run);
            widths.push_back(g.width);
            advances.push_back(g.advance);
            deltas.push_back(g.delta);
            run += g.width;
        }
        if (run != spec.stripWidth) {
            fprintf(stderr, "fontgen: %s strip is %ld wide, not %d\n", spec.name, run, spec.stripWidth);
            return 1;
        }
        std::vector<long> strip((size_t)spec.stripWidth * spec.height, 0);
        for (int c = 0; c < 256; c++) {
            const Glyph& g = glyphs[c];
            for (int y = 0; y < g.rows; y++) {
                int row = spec.baseHeight - g.top + y;
                if (row < 0 || row >= spec.height)
                    continue;
                for (int x = 0; x < g.width; x++)
                    strip[(size_t)row * spec.stripWidth + offsets[c] + x] = g.pix[(size_t)y * g.width + x];
            }
        }
        fprintf(out, "// %s: %s at %d x %.2f pixels, %ld blank columns added\n", spec.name, spec.file,
                spec.pixelHeight, best / 64.0, spec.stripWidth - sum);
        WriteTable(out, "int32_t", std::string(spec.name) + "CharOffset", offsets);
        WriteTable(out, "int32_t", std::string(spec.name) + "CharWidth", widths);
        WriteTable(out, "int32_t", std::string(spec.name) + "CharAdvance", advances);
        WriteTable(out, "int32_t", std::string(spec.name) + "CharDelta", deltas);
        WriteTable(out, "uint8_t", std::string(spec.name) + "FontBmp", strip);
        fprintf(out, "\n");
        char entry[512];
        snprintf(entry, sizeof entry,
                 "\t{%d, %d, %d, k%sCharOffset, k%sCharWidth, k%sCharAdvance, k%sCharDelta, k%sFontBmp},\n",
                 spec.stripWidth, spec.height, spec.baseHeight, spec.name, spec.name, spec.name, spec.name,
                 spec.name);
        entries.push_back(entry);

        if (pgmFolder) {
            std::string pgm = std::string(pgmFolder) + "/" + spec.name + ".pgm";
            FILE* p = fopen(pgm.c_str(), "wb");
            if (p) {
                fprintf(p, "P5 %d %d 255\n", spec.stripWidth, spec.height);
                for (long v : strip)
                    fputc(255 - (int)v, p);
                fclose(p);
            }
        }
        FT_Done_Face(face);
    }
    fprintf(out, "const KW_BuiltInFontTables kBuiltInFontTables[kBuiltInFontCount] = {\n");
    for (const std::string& e : entries)
        fputs(e.c_str(), out);
    fprintf(out, "};\n");
    FT_Done_FreeType(lib);
    return fclose(out) == 0 ? 0 : 1;
}
