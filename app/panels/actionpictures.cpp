/*
 * Draws the Actions panel's fixed pictures into 32-bit images once, the first time ActiveAction or
 * Button is called, by filling clipped rectangles on transparent backgrounds. A function-local
 * static holds all of them, so the bitmap infos handed out stay valid until the program exits.
 */
#include "app/panels/actionpictures.h"

#include <array>
#include <cstring>

namespace action_pictures {
namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

const Rgba kOutline = {40, 40, 40, 255};
const Rgba kPaper = {250, 250, 235, 255};
const Rgba kRed = {210, 30, 30, 255};
const Rgba kMetal = {170, 175, 180, 255};

// A transparent picture with rectangles and arrows.
class Picture {
public:
    Picture(int width, int height)
    {
        fImage.Allocate(width, height, 32);
        // Four bytes per pixel set to zero, so everything not filled stays fully transparent.
        for (int y = 0; y < height; y++)
            std::memset(fImage.RowAddress(y), 0, static_cast<size_t>(width) * 4);
    }

    // Inclusive corners; pixels outside the picture are left out.
    void Fill(int left, int top, int right, int bottom, Rgba c)
    {
        for (int y = top; y <= bottom; y++) {
            for (int x = left; x <= right; x++) {
                // Clipping each pixel lets shapes run past the edges; a rectangle with right
                // before left or bottom above top draws nothing.
                if (x < 0 || y < 0 || x >= fImage.Width() || y >= fImage.Height())
                    continue;
                uint8_t* p = fImage.PixelAddress(x, y);
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    }

    void Sheet(int left, int top, int right, int bottom)
    {
        // A one-pixel outline around a paper-coloured inside.
        Fill(left, top, right, bottom, kOutline);
        Fill(left + 1, top + 1, right - 1, bottom - 1, kPaper);
    }

    // A red arrow pointing right, its tip at (tipX, y).
    void Arrow(int left, int tipX, int y)
    {
        // A shaft three pixels thick ending three pixels before the tip, then head columns that
        // shrink from 7 pixels tall to 1 at the tip. The badge's Arrow(0, 8, 4) puts the shaft on
        // x 0 to 5 and the tip at (8, 4), the middle of the 9 x 9 badge's right edge.
        Fill(left, y - 1, tipX - 3, y + 1, kRed);
        for (int i = 0; i < 4; i++)
            Fill(tipX - 3 + i, y - 3 + i, tipX - 3 + i, y + 3 - i, kRed);
    }

    KW_BitmapInfo* Info() { return fImage.BitmapInfo(); }

private:
    KW_BaseImage fImage;
};

struct Pictures {
    Picture badge{kBadgeSize, kBadgeSize};
    std::array<Picture, 4> buttons{{{kButtonWidth, kButtonHeight},
                                    {kButtonWidth, kButtonHeight},
                                    {kButtonWidth, kButtonHeight},
                                    {kButtonWidth, kButtonHeight}}};

    Pictures()
    {
        badge.Arrow(0, 8, 4);
        buttons[0].Sheet(7, 1, 17, 16);
        buttons[1].Sheet(11, 1, 21, 16);
        buttons[1].Arrow(2, 14, 9);
        buttons[2].Sheet(1, 3, 9, 16);
        buttons[2].Sheet(15, 1, 23, 14);
        buttons[2].Arrow(7, 18, 9);
        Picture& bin = buttons[3];
        bin.Fill(7, 2, 17, 3, kOutline); // lid
        bin.Fill(10, 1, 14, 1, kOutline);
        bin.Fill(8, 5, 16, 16, kOutline);
        bin.Fill(9, 6, 15, 15, kMetal);
        for (int x = 10; x <= 14; x += 2)
            bin.Fill(x, 7, x, 14, kOutline);
    }
};

Pictures& All()
{
    static Pictures pictures;
    return pictures;
}

} // namespace

KW_BitmapInfo* ActiveAction()
{
    return All().badge.Info();
}

KW_BitmapInfo* Button(int index)
{
    // Only indices 0 to 3 have pictures.
    if (index < 0 || index > 3)
        return nullptr;
    return All().buttons[static_cast<size_t>(index)].Info();
}

} // namespace action_pictures
