/*
 * Draws the layers panel's fixed pictures into pixel canvases and hands out their bitmap info. A
 * single function-static Pictures value builds every picture at once, on the first call of any
 * accessor, and keeps them until the program ends. Each picture comes from a small drawing
 * routine: MakeVisibility, MakeTriangle, MakeKind and MakeButton, the last two picking a drawing
 * by number. The public accessors check the index range and then return the info of the matching
 * canvas.
 */
#include "app/panels/layerpictures.h"

#include "app/app_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace layer_pictures {
namespace {

using Rgba = PixelRgba;

const Rgba kOutline = {40, 40, 40, 255};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kPaper = {250, 250, 235, 255};
const Rgba kFolder = {225, 180, 70, 255};
const Rgba kRed = {210, 30, 30, 255};
const Rgba kBlue = {60, 110, 200, 255};
const Rgba kGreen = {70, 160, 70, 255};
const Rgba kBone = {235, 230, 210, 255};
const Rgba kGrey = {110, 110, 110, 255};

using Canvas = PixelCanvas;

// Shared by kinds 3, 5 and 6: the tab at the top left, then the body, with the outline drawn after
// the fills so it stays on top.
void DrawFolder(Canvas& c)
{
    c.Fill(1, 3, 6, 4, kFolder);
    c.Fill(1, 5, 14, 13, kFolder);
    c.Frame(1, 5, 14, 13, kOutline);
    c.Line(1, 3, 6, 3, kOutline);
}

// Two outlined white ellipses side by side, each with a dark square near its middle, on a 16 x 16
// canvas.
std::unique_ptr<Canvas> MakeVisibility()
{
    auto c = std::make_unique<Canvas>(kRowPictureSize, kRowPictureSize);
    c->Ellipse(1, 4, 7, 11, kWhite, kOutline);
    c->Ellipse(8, 4, 14, 11, kWhite, kOutline);
    c->Fill(4, 7, 5, 8, kOutline);
    c->Fill(11, 7, 12, 8, kOutline);
    return c;
}

// Five grey strokes, each one pixel shorter at both ends than the last, so the shape narrows to a
// point: pointing down, row 6 + i runs from x 1 + i to 9 - i, so 1..9 at i 0 and 5..5 at i 4;
// otherwise column 3 + i runs from y 3 + i to 13 - i.
std::unique_ptr<Canvas> MakeTriangle(bool down)
{
    auto c = std::make_unique<Canvas>(kExpanderWidth, kRowPictureSize);
    for (int i = 0; i < 5; i++) {
        if (down)
            c->Line(1 + i, 6 + i, 9 - i, 6 + i, kGrey);
        else
            c->Line(3 + i, 3 + i, 3 + i, 13 - i, kGrey);
    }
    return c;
}

// Pictures only asks for types 1 to 8, so each of its kinds entries is drawn; any other type takes
// the default and gets null.
std::unique_ptr<Canvas> MakeKind(int type)
{
    auto c = std::make_unique<Canvas>(kRowPictureSize, kRowPictureSize);
    switch (type) {
    case 1: // a curved blob
        c->Ellipse(1, 3, 14, 13, kBlue, kOutline);
        c->Ellipse(8, 1, 14, 7, kBlue, kOutline);
        break;
    case 2: // a landscape picture
        c->Fill(1, 2, 14, 13, {150, 200, 250, 255});
        c->Fill(2, 10, 13, 12, kGreen);
        c->Line(2, 10, 6, 5, kGreen);
        c->Line(6, 5, 10, 10, kGreen);
        c->Ellipse(10, 3, 12, 5, {250, 220, 60, 255}, {250, 220, 60, 255});
        c->Frame(1, 2, 14, 13, kOutline);
        break;
    case 3: // a folder
        DrawFolder(*c);
        break;
    case 4: // a bone
        c->Line(4, 11, 11, 4, kOutline);
        c->Line(5, 11, 11, 5, kBone);
        c->Ellipse(1, 10, 5, 14, kBone, kOutline);
        c->Ellipse(10, 1, 14, 5, kBone, kOutline);
        break;
    case 5: // a folder with an arrow
        DrawFolder(*c);
        c->Line(4, 9, 11, 9, kRed);
        c->Line(9, 7, 11, 9, kRed);
        c->Line(9, 11, 11, 9, kRed);
        break;
    case 6: // a folder with dots
        DrawFolder(*c);
        c->Fill(4, 8, 5, 9, kRed);
        c->Fill(8, 10, 9, 11, kRed);
        c->Fill(11, 7, 12, 8, kRed);
        break;
    case 7: // a note sheet
        c->Fill(3, 1, 12, 14, kPaper);
        c->Frame(3, 1, 12, 14, kOutline);
        for (int y = 4; y <= 11; y += 3)
            c->Line(5, y, 10, y, kGrey);
        break;
    case 8: // a cube
        c->Fill(2, 5, 10, 13, {170, 170, 220, 255});
        c->Frame(2, 5, 10, 13, kOutline);
        c->Line(2, 5, 6, 1, kOutline);
        c->Line(10, 5, 14, 1, kOutline);
        c->Line(6, 1, 14, 1, kOutline);
        c->Line(14, 1, 14, 9, kOutline);
        c->Line(10, 13, 14, 9, kOutline);
        break;
    default:
        return nullptr;
    }
    return c;
}

// Indexes 0 and 1 share the sheet and only 1 adds the plus; 2 is the bin, and 3 or any other index
// falls to the dots.
std::unique_ptr<Canvas> MakeButton(int index)
{
    auto c = std::make_unique<Canvas>(kButtonWidth, kButtonHeight);
    switch (index) {
    case 0: // a layer sheet
    case 1: // a layer sheet with a red plus
        c->Fill(6, 3, 18, 14, kPaper);
        c->Frame(6, 3, 18, 14, kOutline);
        if (index == 1) {
            c->Fill(15, 6, 16, 15, kRed);
            c->Fill(11, 10, 20, 11, kRed);
        }
        break;
    case 2: // a rubbish bin
        c->Fill(8, 3, 16, 4, kGrey);
        c->Fill(8, 6, 16, 15, {190, 190, 190, 255});
        c->Frame(8, 6, 16, 15, kOutline);
        c->Line(11, 8, 11, 13, kOutline);
        c->Line(13, 8, 13, 13, kOutline);
        break;
    default: // three dots
        // Three dark squares starting at x 7, 11 and 15 on row 8.
        for (int i = 0; i < 3; i++)
            c->Fill(7 + i * 4, 8, 8 + i * 4, 9, kOutline);
        break;
    }
    return c;
}

// The members are built in declaration order when All first constructs its static, so every
// picture exists before any accessor returns.
struct Pictures {
    std::unique_ptr<Canvas> visibility = MakeVisibility();
    std::unique_ptr<Canvas> collapsed = MakeTriangle(false);
    std::unique_ptr<Canvas> expanded = MakeTriangle(true);
    std::unique_ptr<Canvas> kinds[8] = {MakeKind(1), MakeKind(2), MakeKind(3), MakeKind(4),
                                        MakeKind(5), MakeKind(6), MakeKind(7), MakeKind(8)};
    std::unique_ptr<Canvas> buttons[4] = {MakeButton(0), MakeButton(1), MakeButton(2), MakeButton(3)};
};

// Built on the first call and never freed, so the info pointers handed out stay valid for the rest
// of the program.
Pictures& All()
{
    static Pictures pictures;
    return pictures;
}

} // namespace

KW_BitmapInfo* Visibility()
{
    return All().visibility->Info();
}

KW_BitmapInfo* Collapsed()
{
    return All().collapsed->Info();
}

KW_BitmapInfo* Expanded()
{
    return All().expanded->Info();
}

// The range check comes before indexing; type 3 gives kinds[2], the folder.
KW_BitmapInfo* Kind(int layerType)
{
    if (layerType < 1 || layerType > 8)
        return nullptr;
    return All().kinds[layerType - 1]->Info();
}

KW_BitmapInfo* Button(int index)
{
    // Index 4 or above gives null here, even though MakeButton would draw dots for it.
    if (index < 0 || index > 3)
        return nullptr;
    return All().buttons[index]->Info();
}

} // namespace layer_pictures
