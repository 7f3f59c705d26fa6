/*
 * Builds the borderless About box and runs it as a modal window. AboutPicture renders the
 * background once and caches it. AboutLayer::Draw paints that picture and the text lines at the
 * bottom, sets up the credits strip and its offscreen image, and then draws the strip. A window
 * timer, started in Attached, sends kScrollMessage. Each message redraws the strip at the current
 * offset and moves it up one pixel, and the offset wraps back to zero once every line has passed.
 * Any click or key ends the modal run with MSG_OK.
 */
#include "app/dialogs/aboutwnd.h"

#include <memory>

#include "app/tavu.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_filter.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"

namespace {

const int kTextInset = 6;
const int kCreditsInsetX = 4;
// The strip runs from this far above the bottom to kCreditsBottom above it.
const int kCreditsTop = 96;
const int kCreditsBottom = 46;
// Rows at the top and bottom of the strip that fade.
const int kFadeRows = 8;
const int kFadeSoftness = 8;
const int kCreditsX = 8;
const uint8_t kOpaque = 255;
// The colour of the shadow copy drawn one pixel below and to the right of each credit line.
const rgb_color kShadowColor = {220, 220, 220, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const char kHeadingMark = '.';

// The pen forms of DrawText: the text starts at the pen, its top on it.
const int kStartAtPen = TEXT_RIGHT;
const int kTopAtPen = TEXT_BOTTOM;

// Each library's heading (marked with a leading ".") and its notice.
const char* const kCredits[] = {
    ".Anti-Grain Geometry",
    "Anti-Grain Geometry - Version 2.6",
    "Copyright (C) 2002-2006 Maxim Shemanarev",
    nullptr,
    ".FreeType",
    "Portions of this software are copyright",
    "(C) The FreeType Project (www.freetype.org).",
    "All rights reserved.",
    nullptr,
    ".libjpeg",
    "This software is based in part on the work",
    "of the Independent JPEG Group.",
    nullptr,
    ".libpng",
    "Copyright (C) the PNG Reference Library Authors",
    nullptr,
    ".libsndfile",
    "Copyright (C) 1999-2011 Erik de Castro Lopo",
    nullptr,
    ".Lua",
    "Copyright (C) 1994-2008 Lua.org, PUC-Rio.",
    nullptr,
    ".Ming",
    "SWF output after the design of the Ming library",
    "Copyright (C) Opaque Industries",
    nullptr,
    ".PortAudio",
    "Copyright (C) 1999-2011 Ross Bencina and Phil Burk",
    nullptr,
    ".zlib",
    "Copyright (C) 1995-2017 Jean-loup Gailly and Mark Adler",
};
// nullptr above stands for the empty line between two libraries.

const char* const kMadeBy = "Made by the Tavu developers";
const char* const kWhere = "Help: see the README";
const char* const kLegal = "This program comes with no warranty of any kind.";

KW_Font* SmallFont(int slot)
{
    return KW_InterfaceFontSlot(slot);
}

int SmallLineHeight()
{
    KW_Font* font = SmallFont(kFontSmallRegular);
    return font != nullptr ? font->LineHeight() : 0;
}

// The About picture, made once: a sky gradient with a few discs and the
// program's name.
const KW_BaseImage& AboutPicture()
{
    // The lambda runs on the first call only, so the picture is rendered once and kept for as long
    // as the program runs.
    static const std::unique_ptr<KW_BaseImage> picture = [] {
        auto image = std::make_unique<KW_BaseImage>();
        // If allocation fails (a nonzero result), the undrawn image is returned and cached as it
        // is.
        if (image->Allocate(AboutLayer::kWidth, AboutLayer::kHeight, 32) != 0)
            return image;
        KW_Graphics g(image->BitmapInfo());
        g.BeginDraw();
        KW_Rect all(0, 0, AboutLayer::kWidth - 1, AboutLayer::kHeight - 1);
        g.FillGradientRect(all, 0, true, rgb_color{120, 160, 220, 255}, rgb_color{250, 250, 255, 255});
        const struct {
            KW_Rect r;
            rgb_color c;
        } discs[] = {
            {{250, -60, 470, 160}, {255, 255, 255, 70}},
            {{300, 10, 380, 90}, {255, 210, 120, 160}},
            {{-40, 150, 120, 310}, {90, 130, 200, 90}},
        };
        for (const auto& d : discs) {
            g.SetColor(d.c);
            g.FillEllipse(d.r);
        }
        g.SetFont(KW_InterfaceFontSlot(kFontLargeBold));
        g.SetColor(rgb_color{255, 255, 255, 255});
        g.DrawText(Tavu::kName, KW_Rect(16, 16, 200, 40), TEXT_LEFT, TEXT_TOP);
        g.EndDraw();
        // After drawing, every pixel's alpha is set to full, whatever the gradient, discs and text
        // left in it.
        BitmapSetAlpha(image->BitmapInfo(), kOpaque);
        return image;
    }();
    return *picture;
}

} // namespace

KW_String AboutVersionText()
{
    KW_String text("Version ");
    text.Append(Tavu::kVersion);
    return text;
}

KW_String AboutBuildText()
{
    // __DATE__ and __TIME__ are the time at which this file was compiled, not the time the program
    // runs.
    KW_String text(__DATE__);
    text.Append(", ");
    text.Append(__TIME__);
    return text;
}

AboutWnd::AboutWnd(const char* title, KW_Rect frame, KW_Wnd* owner)
    : KW_Wnd(title, frame, false, WINDOW_BORDERLESS, owner)
{}

AboutWnd::~AboutWnd() = default;

AboutLayer::AboutLayer() : KW_Layer(3)
{
    MoveTo(0, 0);
    ResizeTo(kWidth, kHeight);
    // A null entry in kCredits becomes an empty string, which gives a blank line between two
    // libraries.
    for (const char* line : kCredits)
        fCreditLines.AddItem(new KW_String(line != nullptr ? line : ""));
}

AboutLayer::~AboutLayer() = default;

void AboutLayer::Attached()
{
    KW_Layer::Attached();
    // With no window there is no timer, and the credits never scroll.
    if (Window() != nullptr)
        Window()->AddTimer(kScrollSeconds, this, kScrollMessage);
}

void AboutLayer::HandleMessage(KW_Message* message)
{
    if (message->fWhat != kScrollMessage) {
        KW_Layer::HandleMessage(message);
        return;
    }
    // The strip is redrawn directly on the layer's graphics, without a full Draw. Before the first
    // Draw the image is invalid and DrawCredits does nothing, but the offset still advances.
    DrawCredits(GetGraphics());
    Refresh();
    fScroll++;
    const int imageHeight = fCreditsImage.IsValid() ? fCreditsImage.Height() : 0;
    // Wraps once the last line has scrolled out of the top. Example: a 50-pixel strip and 31 lines
    // of 12 pixels give a reset after 50 + 372 steps, so the first line comes back in from the
    // bottom.
    if (imageHeight + fCreditLines.CountItems() * SmallLineHeight() - fScroll < 0)
        fScroll = 0;
}

void AboutLayer::Close()
{
    // Ends the modal run with MSG_OK. Clicks inside, clicks outside and key presses all come here.
    if (Window() != nullptr)
        Window()->EndModal(MSG_OK, true);
}

void AboutLayer::MouseDown(KW_Point, int, int, KW_Message*)
{
    Close();
}

void AboutLayer::MouseDownOutside(KW_Point, int, int, KW_Message*)
{
    Close();
}

void AboutLayer::KeyDown(int, int)
{
    Close();
}

void AboutLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    g->DrawBitmap(AboutPicture().BitmapInfo(), 0.0f, 0.0f);

    KW_Rect text = Bounds();
    text.Inset(kTextInset, kTextInset);
    KW_Font* italic = SmallFont(kFontSmallItalic);
    g->SetColor(kBlack);
    g->SetFont(italic);
    // Version on the left and build time on the right share the bottom line. Each further pair of
    // lines is drawn one italic line height higher.
    g->DrawText(AboutVersionText().Text(), text, TEXT_LEFT, TEXT_BOTTOM);
    g->DrawText(AboutBuildText().Text(), text, TEXT_RIGHT, TEXT_BOTTOM);
    const int lineHeight = italic != nullptr ? italic->LineHeight() : 0;
    text.bottom -= lineHeight;
    g->DrawText(kMadeBy, text, TEXT_LEFT, TEXT_BOTTOM);
    g->DrawText(kWhere, text, TEXT_RIGHT, TEXT_BOTTOM);
    text.bottom -= lineHeight;
    g->DrawText(kLegal, text, TEXT_CENTER, TEXT_BOTTOM);

    const KW_Rect b = Bounds();
    // The strip runs between kCreditsTop and kCreditsBottom pixels above the layer's bottom, inset
    // kCreditsInsetX pixels from each side.
    fCreditsRect.Set(b.left + kCreditsInsetX, b.bottom - kCreditsTop, b.right - kCreditsInsetX,
                     b.bottom - kCreditsBottom);
    // The image is allocated again, to the strip's size, on every Draw.
    fCreditsImage.Allocate(fCreditsRect.Width(), fCreditsRect.Height(), 32);
    DrawCredits(g);
}

void AboutLayer::DrawCredits(KW_Graphics* layerGraphics)
{
    // Does nothing until Draw has allocated the strip image.
    if (layerGraphics == nullptr || !fCreditsImage.IsValid())
        return;
    // The strip is filled with the background on the layer first, so the transparent edge rows
    // show the same colour underneath.
    layerGraphics->SetColor(fCreditsBackground);
    KW_Rect strip = fCreditsRect;
    layerGraphics->FillRect(strip);

    KW_BitmapInfo* bits = fCreditsImage.BitmapInfo();
    KW_Graphics g(bits);
    g.BeginDraw();
    g.Clear(fCreditsBackground);
    const int lineHeight = SmallLineHeight();
    // With an offset of 0 the first line starts at the strip's bottom edge; each timer step moves
    // every line up one pixel.
    int y = fCreditsImage.Height() - fScroll;
    for (const KW_String* line : fCreditLines) {
        const char* text = line->Text();
        KW_Font* font = SmallFont(kFontSmallRegular);
        // A leading '.' marks a library heading. The mark is skipped and the line is drawn in
        // bold. Empty lines start with '\0' and stay regular.
        if (text[0] == kHeadingMark) {
            font = SmallFont(kFontSmallBold);
            text++;
        }
        g.SetFont(font);
        g.SetColor(kShadowColor);
        g.MoveTo(kCreditsX + 1, y + 1);
        g.DrawText(text, kStartAtPen, kTopAtPen);
        g.SetColor(kBlack);
        g.MoveTo(kCreditsX, y);
        g.DrawText(text, kStartAtPen, kTopAtPen);
        y += lineHeight;
    }
    g.EndDraw();

    // Soft edges: the text fades in at the bottom and out at the top.
    BitmapSetAlpha(bits, 0);
    // Rows kFadeRows..height−kFadeRows−1 are made opaque by pointing a copy of the bitmap header
    // at them. A 50-row strip keeps rows 8 to 41. A strip of 16 rows or fewer stays fully
    // transparent.
    if (bits->height > 2 * kFadeRows) {
        KW_BitmapInfo middle = *bits;
        middle.bits += kFadeRows * bits->bytesPerRow;
        middle.height -= 2 * kFadeRows;
        BitmapSetAlpha(&middle, kOpaque);
    }
    // Softening the alpha turns the hard step between transparent and opaque rows into a fade at
    // the top and bottom.
    BitmapSoftenAlpha(bits, kFadeSoftness);
    layerGraphics->BlendBitmap(bits, static_cast<float>(fCreditsRect.left),
                               static_cast<float>(fCreditsRect.top), false);
}

int ShowAboutBox(KW_Wnd* owner)
{
    KW_App* app = KW_Application();
    // The title is the application's name, or the program's built-in name when there is no
    // application object.
    auto* window = new AboutWnd(app != nullptr ? app->Name() : Tavu::kName,
                                KW_Rect(0, 0, AboutLayer::kWidth - 1, AboutLayer::kHeight - 1), owner);
    window->AddLayer(new AboutLayer());
    window->CenterOnScreen();
    // Returns when Close ends the modal run.
    return window->DoModal();
}
