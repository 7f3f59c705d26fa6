// TimelineView: painting into the pane's image (ruler, onion strip, rows
// area, key rows, icon column) and the key icons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "foundation/kw_color.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"

namespace {

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kKeyRim = {23, 47, 90, 255};
const rgb_color kKeyFill = {154, 175, 194, 255};
const rgb_color kGreenBar = {152, 203, 102, 255};
const rgb_color kSelectionRowLine = {223, 153, 153, 255};
// Loop start and end markers are drawn across the ruler with alpha 192, so the gradient and ticks
// show through them.
const rgb_color kLoopStartColor = {0, 255, 0, 192};
const rgb_color kLoopEndColor = {255, 0, 0, 192};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};
// kHalfAlpha tints the onion slots and the start-to-end range of the ruler. kPoseFillAlpha tints
// the inside of a pose bar.
const uint8_t kHalfAlpha = 128;
const uint8_t kPoseFillAlpha = 64;
// Side of the square dot icons. It is also the number of rows and columns in each kFigures entry.
const int kDotSize = 8;
const int kArrowWidth = 8;
const int kArrowHeight = 10;
const int kPoseArrowSize = 5;
// A cached sound level must be above this for its column to get a level bar, so near-silent frames
// stay empty.
const float kSilentLevel = 0.000001f;

// (a x wa + b x wb) / (wa + wb) on colour vectors; a's alpha.
rgb_color Mix(rgb_color a, float wa, rgb_color b, float wb)
{
    // The weights need not add up to 1, because the sum is divided by their total. For example,
    // Mix(kRed, 1, background, 3) gives one quarter red and three quarters background. Callers
    // keep wa + wb above zero.
    KW_ColorVector v = (KW_ColorVector(a) * wa + KW_ColorVector(b) * wb) / (wa + wb);
    // The result takes a's alpha, so the weights change only the colour channels.
    v.a = KW_ColorVector(a).a;
    return v.AsColorStruct();
}

rgb_color WithAlpha(rgb_color c, uint8_t alpha)
{
    c.a = alpha;
    return c;
}

void Fill(KW_Graphics* g, int left, int top, int right, int bottom, rgb_color color)
{
    // An inverted rectangle draws nothing. An onion slot at 1 pixel a frame gives left x + 1 and
    // right x - 1, so it is skipped. At 2 pixels it is a single column, and at 8 pixels it runs
    // from x - 3 to x + 3.
    if (right < left || bottom < top)
        return;
    g->SetColor(color);
    KW_Rect r(left, top, right, bottom);
    g->FillRect(r);
}

void HLine(KW_Graphics* g, int left, int right, int y, rgb_color color)
{
    g->SetColor(color);
    g->DrawHLine(left, right, y);
}

void VLine(KW_Graphics* g, int top, int bottom, int x, rgb_color color)
{
    g->SetColor(color);
    g->DrawVLine(top, bottom, x);
}

// The rectangle of view coordinates in the graphics target's pixels.
KW_Rect ToPixels(const KW_Graphics* g, KW_Rect r)
{
    const KW_Vector2 pan = g->Pan();
    // The pan is rounded half away from zero and added, because GetSubBitmap and BitmapBlit
    // address the buffer in pixels, not in view coordinates.
    r.Offset(KW_RoundHalfAway(pan.x), KW_RoundHalfAway(pan.y));
    return r;
}

int ClampToPixels(int64_t x)
{
    // Pixel positions built from far-off frame numbers are 64-bit products. They are clamped to
    // plus or minus 2^24 so they fit in an int. A cycle target billions of frames away becomes
    // 16777216.
    const int64_t kFar = 1 << 24;
    return static_cast<int>(std::min(std::max(x, -kFar), kFar));
}

// ---- key icons ---------------------------------------------------------------

enum {
    // These values index the rows of kFigures. FIGURE_NONE is the blank figure.
    FIGURE_NONE,
    FIGURE_LINEAR,
    FIGURE_EASE,
    FIGURE_STEP,
    FIGURE_NOISY,
    FIGURE_EASE_IN,
    FIGURE_EASE_OUT
};

// 8 x 8 figures drawn in the middle of the dots ('x' = figure pixel).
const char* const kFigures[][kDotSize] = {
    {"........", "........", "........", "........", "........", "........", "........", "........"},
    {"........", "........", "........", ".x.x.x..", "........", "........", "........", "........"},
    {"........", "........", ".x....x.", ".x....x.", "..x..x..", "...xx...", "........", "........"},
    {"........", "........", "..x..x..", "..x..x..", "..x..x..", "..x..x..", "........", "........"},
    {"........", "........", "...x....", ".....x..", "..x.....", "....x...", "........", "........"},
    {"........", "........", ".....x..", ".....x..", "....x...", "..xx....", "........", "........"},
    {"........", "........", "..x.....", "..x.....", "...x....", "....xx..", "........", "........"},
};

// Interpolation kinds without a case here, smooth included, get the blank figure. Cycle and pose
// keys never arrive here from KeyIcons, because they are built as arrows.
int FigureOfKind(int kind)
{
    switch (kind) {
    case INTERP_LINEAR:
        return FIGURE_LINEAR;
    case INTERP_EASE:
        return FIGURE_EASE;
    case INTERP_STEP:
        return FIGURE_STEP;
    case INTERP_NOISY:
        return FIGURE_NOISY;
    case kInterpEaseIn:
        return FIGURE_EASE_IN;
    case kInterpEaseOut:
        return FIGURE_EASE_OUT;
    default:
        return FIGURE_NONE;
    }
}

void PutPixel(KW_BaseImage* image, int x, int y, rgb_color c, float coverage)
{
    // The RGB bytes are written as given, and the coverage becomes the alpha byte. Coverage is
    // clamped to 0..1 and scaled, so 0.5 becomes 127.5 and rounds to 128.
    uint8_t* p = image->PixelAddress(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = static_cast<uint8_t>(KW_RoundHalfAway(std::min(std::max(coverage, 0.0f), 1.0f) * 255.0f));
}

// A pixel of rim and fill from the share of its samples inside the shape
// (outer) and inside the fill (inner).
void PutShaded(KW_BaseImage* image, int x, int y, rgb_color fill, float outer, float inner)
{
    // When no sample lies inside the shape, the pixel is fully transparent. Returning early also
    // keeps Mix from dividing by a zero total weight.
    if (outer <= 0.0f) {
        PutPixel(image, x, y, kKeyRim, 0.0f);
        return;
    }
    // The fill gets the inner share and the rim gets the band between the two shares, so the
    // weights add up to outer, which is positive here. With outer 1 and inner 0.25, the pixel is
    // opaque, a quarter fill and three quarters rim.
    PutPixel(image, x, y, Mix(fill, inner, kKeyRim, outer - inner), outer);
}

// Each icon pixel is tested at 4 x 4 = 16 evenly spaced points to find its coverage.
const int kSamples = 4;

void BuildDot(KW_BaseImage* image, rgb_color fill, int figure)
{
    // The outer radius fills the 8-pixel square. Samples closer than 2.9 to the centre count as
    // fill, and samples between 2.9 and 4 count as rim.
    const float kOuterRadius = 4.0f;
    const float kInnerRadius = 2.9f;
    image->Allocate(kDotSize, kDotSize, 32);
    for (int y = 0; y < kDotSize; y++) {
        for (int x = 0; x < kDotSize; x++) {
            int outer = 0, inner = 0;
            for (int sy = 0; sy < kSamples; sy++) {
                for (int sx = 0; sx < kSamples; sx++) {
                    // Sample positions are taken relative to the dot's centre at (4, 4). Pixel 0
                    // with sample 0 lies at 0.125 - 4 = -3.875.
                    const float px = x + (sx + 0.5f) / kSamples - kDotSize / 2.0f;
                    const float py = y + (sy + 0.5f) / kSamples - kDotSize / 2.0f;
                    const float d = std::sqrt(px * px + py * py);
                    outer += d < kOuterRadius;
                    inner += d < kInnerRadius;
                }
            }
            const float n = kSamples * kSamples;
            PutShaded(image, x, y, fill, outer / n, inner / n);
            // Figure pixels are written after the shading and replace it with opaque rim colour.
            if (kFigures[figure][y][x] == 'x')
                PutPixel(image, x, y, kKeyRim, 1.0f);
        }
    }
}

// An arrow head 8 x 10 pointing left (or right).
void BuildArrow(KW_BaseImage* image, rgb_color fill, bool pointsLeft)
{
    // Samples inside the triangle but closer than 1.2 to any edge are counted as rim.
    const float kRimWidth = 1.2f;
    image->Allocate(kArrowWidth, kArrowHeight, 32);
    const float w = kArrowWidth, h = kArrowHeight;
    // Corners counter-clockwise in screen terms so that inside is positive.
    const float tipX = pointsLeft ? 0.0f : w;
    const float baseX = pointsLeft ? w : 0.0f;
    const float ax = tipX, ay = h / 2.0f;
    const float bx = baseX, by = pointsLeft ? h : 0.0f;
    const float cx = baseX, cy = pointsLeft ? 0.0f : h;
    // Signed distance from the point to the line through (x0, y0) and (x1, y1). It is the cross
    // product of the edge direction and the point's offset, divided by the edge length. Its sign
    // tells which side the point is on.
    auto edge = [](float x0, float y0, float x1, float y1, float px, float py) {
        const float ex = x1 - x0, ey = y1 - y0;
        return (ex * (py - y0) - ey * (px - x0)) / std::sqrt(ex * ex + ey * ey);
    };
    for (int y = 0; y < kArrowHeight; y++) {
        for (int x = 0; x < kArrowWidth; x++) {
            int outer = 0, inner = 0;
            for (int sy = 0; sy < kSamples; sy++) {
                for (int sx = 0; sx < kSamples; sx++) {
                    const float px = x + (sx + 0.5f) / kSamples;
                    const float py = y + (sy + 0.5f) / kSamples;
                    float e1 = edge(ax, ay, bx, by, px, py);
                    float e2 = edge(bx, by, cx, cy, px, py);
                    float e3 = edge(cx, cy, ax, ay, px, py);
                    // All three distances being negative means the point is inside a triangle
                    // wound the other way. Negating them makes the inside test the same for left
                    // and right arrows, whatever the corner order.
                    if (e1 < 0 && e2 < 0 && e3 < 0) {
                        e1 = -e1;
                        e2 = -e2;
                        e3 = -e3;
                    }
                    // Every inside sample adds to outer. It adds to inner only when its nearest
                    // edge is at least kRimWidth away.
                    if (e1 >= 0 && e2 >= 0 && e3 >= 0) {
                        outer++;
                        inner += std::min(e1, std::min(e2, e3)) >= kRimWidth;
                    }
                }
            }
            const float n = kSamples * kSamples;
            PutShaded(image, x, y, fill, outer / n, inner / n);
        }
    }
}

struct KeyIcons {
    // Icons are indexed by interpolation kind 0..8 and by selection, 0 for plain and 1 for
    // selected. KeyIcon maps any other kind to INTERP_SMOOTH before indexing.
    KW_BaseImage images[9][2];
    KeyIcons()
    {
        for (int kind = 0; kind < 9; kind++) {
            for (int selected = 0; selected < 2; selected++) {
                const rgb_color fill = selected ? kRed : kKeyFill;
                // Selected icons are filled red. Cycle keys get a left-pointing arrow and pose
                // keys a right-pointing one. Every other kind gets a dot with its figure.
                if (kind == INTERP_CYCLE || kind == INTERP_POSE)
                    BuildArrow(&images[kind][selected], fill, kind == INTERP_CYCLE);
                else
                    BuildDot(&images[kind][selected], fill, FigureOfKind(kind));
            }
        }
    }
};

// The key symbol below 8 pixels a frame: the ellipse in the rectangle from
// 1 - p / 2 to 1 - p / 2 + p across and -3 to 5 down from the key's point,
// filled and outlined with smoothing and curve step 1. Drawn once per zoom
// and state over black and over white, which gives each pixel's colour and
// coverage; the keys then blend the picture in place of drawing the curve.
struct EllipseSprite {
    // A pixel of the picture that is not fully transparent.
    struct Pixel {
        // Position inside the trimmed image, with the colour packed so that alpha is the top byte
        // and channel 0 the low byte.
        int x = 0;
        int y = 0;
        uint32_t rgba = 0;
    };
    KW_BaseImage image;
    // Added to the key's point, dx and dy give the top-left corner of the trimmed image.
    int dx = 0; // offset from the key's point
    int dy = 0;
    // Only covered pixels are listed, so the fast blend never visits the transparent ones.
    std::vector<Pixel> pixels;
};

// Blends the ellipse into a 32-bit bitmap at (x, y) as BitmapBlendNormal
// does without updating the alpha, but only over the pixels that are not
// transparent and without the clipping of each call: a row of keys at 1 pixel
// a frame blends a hundred thousand of these. False (nothing drawn) when the
// picture does not lie wholly inside the bitmap.
bool BlendEllipseInside(const EllipseSprite& sprite, KW_BitmapInfo* dst, int x, int y)
{
    const KW_BitmapInfo* src = sprite.image.BitmapInfo();
    // There is no clipping here. A sprite that does not fit wholly inside the bitmap, or a bitmap
    // that is not 4 bytes a pixel, is refused, and DrawKey then falls back to BlendBitmap.
    if (dst == nullptr || dst->bits == nullptr || dst->bytesPerPixel != 4 || x < 0 || y < 0 ||
        x + src->width > dst->width || y + src->height > dst->height)
        return false;
    // Offsets are computed in intptr_t so that row times stride cannot overflow an int on large
    // bitmaps.
    uint8_t* base = dst->bits + static_cast<intptr_t>(y) * dst->bytesPerRow + static_cast<intptr_t>(x) * 4;
    for (const EllipseSprite::Pixel& px : sprite.pixels) {
        uint32_t* d =
            reinterpret_cast<uint32_t*>(base + static_cast<intptr_t>(px.y) * dst->bytesPerRow) + px.x;
        *d = BlendKeepAlpha32(*d, px.rgba);
    }
    return true;
}

void DrawKeyEllipse(KW_Graphics* g, int x, int y, int p, bool selected)
{
    // At 4 pixels a frame the rectangle runs from x - 1 to x + 3 across and from y - 3 to y + 5
    // down. The fill is drawn first, then the rim frame over it.
    const KW_Rect r(x + 1 - p / 2, y - 3, x + 1 - p / 2 + p, y + 5);
    g->SetColor(selected ? kRed : kKeyFill);
    g->FillEllipse(r);
    g->SetColor(kKeyRim);
    g->FrameEllipse(r);
}

void BuildEllipseSprite(EllipseSprite* sprite, int p, bool selected)
{
    // A 2-pixel margin catches smoothed edge pixels that spill past the rectangle. At p = 4, left
    // is -3, top is -5, and the picture is 9 x 13.
    const int kMargin = 2;
    const int left = 1 - p / 2 - kMargin;
    const int top = -3 - kMargin;
    const int width = p + 1 + 2 * kMargin;
    const int height = 9 + 2 * kMargin;
    KW_BaseImage over[2];
    for (int i = 0; i < 2; i++) {
        over[i].Allocate(width, height, 32);
        // The same ellipse is drawn over opaque black and over opaque white. The two results give
        // each pixel's alpha and its colour.
        over[i].Fill(i == 0 ? rgb_color{0, 0, 0, 255} : rgb_color{255, 255, 255, 255});
        KW_Graphics g(over[i].BitmapInfo());
        g.SetViewMode(VIEW_PIXELS);
        g.BeginDraw();
        g.SetSmoothing(true);
        g.SetCurveStep(1.0f);
        // Passing -left and -top puts the key's point where the ellipse rectangle starts right
        // after the margin.
        DrawKeyEllipse(&g, -left, -top, p, selected);
    }
    // Over black a pixel is colour x alpha, over white that plus 255 x
    // (1 - alpha).
    auto alphaAt = [&](int x, int y) {
        const uint8_t* b = over[0].PixelAddress(x, y);
        const uint8_t* w = over[1].PixelAddress(x, y);
        // White minus black, averaged over the three channels, is 255 x (1 - alpha), so
        // subtracting it from 255 gives alpha. A half-covered pixel differs by about 127.5, which
        // gives an alpha of about 128.
        return 255 - std::min(255, std::max(0, (w[0] - b[0] + w[1] - b[1] + w[2] - b[2]) / 3));
    };
    // Only the pixels the ellipse covers are kept.
    KW_Rect used(width, height, -1, -1);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (alphaAt(x, y) > 0)
                used.Set(std::min(used.left, x), std::min(used.top, y), std::max(used.right, x),
                         std::max(used.bottom, y));
        }
    }
    // With no covered pixel, the rectangle is set at the origin instead of staying inverted.
    if (used.right < used.left)
        used.Set(0, 0, 0, 0);
    sprite->image.Allocate(used.Width(), used.Height(), 32);
    // The trimmed corner, as an offset from the key's point, is the picture's corner plus the
    // trim.
    sprite->dx = left + used.left;
    sprite->dy = top + used.top;
    for (int y = used.top; y <= used.bottom; y++) {
        for (int x = used.left; x <= used.right; x++) {
            const uint8_t* b = over[0].PixelAddress(x, y);
            uint8_t* out = sprite->image.PixelAddress(x - used.left, y - used.top);
            const int alpha = alphaAt(x, y);
            for (int c = 0; c < 3; c++)
                out[c] =
                    alpha > 0 ? static_cast<uint8_t>(std::min(255, (b[c] * 255 + alpha / 2) / alpha)) : 0;
            out[3] = static_cast<uint8_t>(alpha);
            if (alpha > 0) {
                // Only pixels with some coverage go into the list for the fast blend.
                const uint32_t rgba =
                    static_cast<uint32_t>(alpha) << 24 | out[2] << 16 | out[1] << 8 | out[0];
                sprite->pixels.push_back({x - used.left, y - used.top, rgba});
            }
        }
    }
}

const EllipseSprite& KeyEllipse(int p, bool selected)
{
    // One sprite is kept per zoom class and selection state, built on first use and kept for the
    // rest of the run. A p of 1 or less uses the 1-pixel sprite, 2 uses the 2-pixel one, and
    // anything larger uses the 4-pixel one.
    static EllipseSprite sprites[3][2]; // p = 1, 2, 4
    static bool built[3][2] = {};
    const int i = p <= 1 ? 0 : p <= 2 ? 1 : 2;
    const int j = selected ? 1 : 0;
    if (!built[i][j]) {
        BuildEllipseSprite(&sprites[i][j], 1 << i, selected);
        built[i][j] = true;
    }
    return sprites[i][j];
}

void PrepareSubGraphics(KW_Graphics* g, KW_BitmapInfo* bitmap)
{
    // Resets the shared sub-graphics onto the given sub-bitmap in pixel mode, with no pan and zoom
    // 1. Later drawing coordinates are then that bitmap's own pixels.
    g->SetBuffer(bitmap);
    g->ResetState();
    g->SetViewMode(VIEW_PIXELS);
    g->SetPan(0.0f, 0.0f);
    g->SetZoom(1.0f);
    g->BeginDraw();
}

} // namespace

const KW_BitmapInfo* TimelineView::KeyIcon(int kind, bool selected)
{
    // The 18 icons are built once, on the first call, and kept for the rest of the run.
    static KeyIcons icons;
    if (kind < 0 || kind > 8)
        kind = INTERP_SMOOTH;
    return icons.images[kind][selected ? 1 : 0].BitmapInfo();
}

// ---------------------------------------------------------------------------
// Full repaint

void TimelineView::Draw()
{
    // The pane is cleared, and two lines mark the right edge of the icon column. With a document,
    // the child views draw first, then the scroll bars and the scroll position are updated before
    // the full timeline is painted.
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    const KW_Rect b = Bounds();
    g->Clear(gColors.TabBackground);
    VLine(g, b.top, b.bottom, b.left + kIconColumnWidth + 3, gColors.WidgetOutline);
    VLine(g, b.top, b.bottom, b.left + kIconColumnWidth + 2, gColors.WidgetShadow);
    if (fDocument != nullptr) {
        KW_View::Draw();
        UpdateScrollBars();
        ScrollToFrame(-1, false);
        DrawTimeline(false);
    } else {
        DrawEmptyStrips(g);
        KW_View::Draw();
    }
}

void TimelineView::DrawEmptyStrips(KW_Graphics* g)
{
    // The lines are placed from a freshly fetched rectangle rather than the one handed to the
    // gradient fill.
    KW_Rect ruler = RulerRect();
    g->FillGradientRect(ruler, 0, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
    ruler = RulerRect();
    HLine(g, ruler.left, ruler.right, ruler.top, gColors.WidgetShadow);
    HLine(g, ruler.left, ruler.right, ruler.bottom, gColors.WidgetShadow);
    KW_Rect onion = OnionStripRect();
    g->FillGradientRect(onion, 0, true, gColors.ButtonGradient2, gColors.ButtonGradient1);
    onion = OnionStripRect();
    HLine(g, onion.left, onion.right, onion.bottom, gColors.WidgetShadow);
}

// ---------------------------------------------------------------------------
// DrawTimeline

void TimelineView::DrawTimeline(bool partial)
{
    if (fDocument == nullptr)
        return;
    // Anything that may touch the scroll bars (which draw through the same
    // pane graphics) happens before the graphics are taken.
    int first = 0, last = 0;
    VisibleFrames(&first, &last);
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    // A forward redraw is a partial one in which the shown frame has moved ahead. Only the strip
    // the marker crossed is repainted, and the key rows are left as they are.
    const bool forward = partial && fPreviousShownFrame < fShownFrame;
    DrawRulerAndOnions(g, first, last, forward);
    g->ResetClip();
    if (!forward) {
        DrawRowsBackground(g, first, last);
        // The key rows are painted into a sub-bitmap of the pane, which GetSubBitmap fills when it
        // answers 0. Rows or graph are then drawn in that bitmap's own pixels.
        KW_Rect keys = ToPixels(g, KeyRowsRect());
        KW_BitmapInfo sub;
        if (g->GetSubBitmap(&sub, keys) == 0) {
            if (fGraphMode)
                DrawGraph(&sub, partial);
            else
                DrawRows(&sub, partial);
        }
    }
    // The line goes over the keys last, so that the column saved under it
    // is exactly what a later move of the line puts back.
    SaveColumnUnderLine(g, forward, first, last);
    // The current-frame line runs from the top of the onion strip to the bottom of the rows. It is
    // drawn only when that frame is visible.
    const int current = fDocument->CurrentFrame();
    if (current >= first && current <= last) {
        const KW_Rect rows = RowsArea();
        VLine(g, rows.top - fOnionHeight, rows.bottom, FrameX(current), kRed);
    }
    // The icon column does not depend on the frame, so only full redraws repaint it.
    if (!partial)
        DrawIconColumn();
}

void TimelineView::DrawRulerAndOnions(KW_Graphics* g, int first, int last, bool forward)
{
    const int p = fPixelsPerFrame;
    const KW_Rect ruler = RulerRect();
    const KW_Rect onion = OnionStripRect();
    const KW_Rect rows = RowsArea();
    const KW_Rect whole(ruler.left, ruler.top, ruler.right, rows.bottom);

    // In a forward redraw during playback only the columns from the old to
    // the new marker are painted again, everything in them from scratch and
    // over the ruler's whole height (the gradient fill recolours every black
    // pixel of the rectangle it is given, the numbers' included).
    KW_Rect clip = whole;
    // In a full redraw the ruler is always repainted. In a forward one it is repainted only when
    // Clip answers true for the marker strip.
    bool rulerChanged = true;
    if (forward) {
        // The strip runs from half a marker before the old frame to half a marker past the new
        // one, and from the ruler's top down to the rows' bottom.
        clip.Set(FrameX(fPreviousShownFrame) - TimelineView::kMarkerHalfWidth, ruler.top,
                 FrameX(fShownFrame) + TimelineView::kMarkerHalfWidth, rows.bottom);
        rulerChanged = whole.Clip(clip);
    }
    if (rulerChanged)
        DrawRuler(g, clip, first, last);

    // The clip is widened back to the whole area, so the onion strip is repainted in full even in
    // a forward redraw.
    g->SetClipRect(whole);
    KW_Rect r = onion;
    g->FillGradientRect(r, 0, true, gColors.ButtonGradient2, gColors.ButtonGradient1);
    HLine(g, onion.left, onion.right, onion.bottom, gColors.WidgetShadow);
    // Each visible frame gets a tick in the onion strip, inset 6 pixels from its top and bottom.
    for (int i = first; i <= last; i++)
        VLine(g, onion.top + 6, onion.bottom - 6, FrameX(i), gColors.WidgetShadow);
    const rgb_color onionColor = WithAlpha(gColors.WidgetOutline, kHalfAlpha);
    for (int slot : gOnionFrames) {
        // Only onion slots that are set and visible are drawn. Each spans p / 2 - 1 pixels on
        // either side of the frame.
        if (!OnionSlotIsSet(slot) || slot < first || slot > last)
            continue;
        const int x = FrameX(slot);
        Fill(g, x - (p / 2 - 1), onion.top + 2, x + (p / 2 - 1), onion.bottom - 2, onionColor);
    }
}

void TimelineView::DrawRuler(KW_Graphics* g, const KW_Rect& clip, int first, int last)
{
    const int p = fPixelsPerFrame;
    const KW_Rect ruler = RulerRect();
    const int current = fDocument->CurrentFrame();
    g->SetClipRect(clip);
    // The gradient is limited across to the clip, so a forward redraw repaints only the marker
    // strip of the ruler.
    KW_Rect r(std::max(ruler.left, clip.left), ruler.top, std::min(ruler.right, clip.right), ruler.bottom);
    g->FillGradientRect(r, 0, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
    HLine(g, ruler.left, ruler.right, ruler.top, gColors.WidgetShadow);
    HLine(g, ruler.left, ruler.right, ruler.bottom, gColors.WidgetShadow);

    const int start = fDocument->StartFrame();
    const int end = fDocument->EndFrame();
    // The start-to-end range is highlighted only when it overlaps the visible frames. Its ends are
    // clamped to the ruler, so a far start or end stays on screen.
    if (start <= last && end >= first) {
        const int x0 = std::min(std::max(FrameX(start), ruler.left), ruler.right);
        const int x1 = std::min(std::max(FrameX(end), ruler.left), ruler.right);
        Fill(g, x0, ruler.top + 1, x1, ruler.bottom - 1, WithAlpha(gColors.TextHighlight, kHalfAlpha));
    }

    const int loops[2] = {gLoopStart, gLoopEnd};
    const rgb_color loopColors[2] = {kLoopStartColor, kLoopEndColor};
    for (int i = 0; i < 2; i++) {
        // A loop point is drawn only when it is at least 1 and visible. It is p / 2 pixels on
        // either side, so x - 4 to x + 4 at 8 pixels a frame.
        if (loops[i] >= 1 && loops[i] >= first && loops[i] <= last) {
            const int x = FrameX(loops[i]);
            Fill(g, x - p / 2, ruler.top + 1, x + p / 2, ruler.bottom - 1, loopColors[i]);
        }
    }

    if (current >= first && current <= last) {
        // The marker is made of stacked lines that widen upward from x ± 1 just above the ruler's
        // bottom. This forms a triangle pointing down at the current frame.
        const int x = FrameX(current);
        for (int k = 1; k <= TimelineView::kMarkerHalfWidth; k++)
            HLine(g, x - k, x + k, ruler.bottom - k, kRed);
    }

    // The spacing of numbered frames widens as zoom shrinks: every 6th frame at 8 pixels, every
    // 12th at 4, every 24th at 2 and every 48th at 1.
    const int numbered = (8 / p) * 6;
    char text[32];
    g->SetFont(KW_RegularFont());
    for (int i = first; i <= last; i++) {
        const int x = FrameX(i);
        // Numbered frames get a 3-pixel tick and their number centred in a 32-pixel box. Frame 0
        // is numbered in red, and other frames get a 1-pixel tick.
        if (i % numbered == 0) {
            VLine(g, ruler.bottom - 3, ruler.bottom, x, gColors.WidgetOutline);
            std::snprintf(text, sizeof(text), "%d", i);
            g->SetColor(i == 0 ? kRed : gColors.Text);
            g->DrawText(text, KW_Rect(x - 16, ruler.top + 1, x + 16, ruler.bottom), TEXT_CENTER, TEXT_TOP);
        } else {
            VLine(g, ruler.bottom - 1, ruler.bottom, x, gColors.WidgetOutline);
        }
    }
}

void TimelineView::DrawRowsBackground(KW_Graphics* g, int first, int last)
{
    const int p = fPixelsPerFrame;
    const KW_Rect rows = RowsArea();
    TavuLayer* layer = CurrentLayer();
    // While the current layer has a non-empty current pose, the rows are tinted a quarter toward
    // the shadow colour and framed twice.
    const bool action = layer != nullptr && layer->CurrentPose() != nullptr && layer->CurrentPose()[0] != 0;
    if (!action) {
        Fill(g, rows.left, rows.top, rows.right, rows.bottom, gColors.DialogBackground);
    } else {
        Fill(g, rows.left, rows.top, rows.right, rows.bottom,
             Mix(gColors.WidgetShadow, 1.0f, gColors.DialogBackground, 3.0f));
        g->SetColor(gColors.WidgetOutline);
        g->FrameRect(rows);
        g->FrameRect(KW_Rect(rows.left + 1, rows.top + 1, rows.right - 1, rows.bottom - 1));
    }

    // The layer's own visibility channel: kinds with groups of their own put
    // them in front of the base ones, so a fixed group number would reach
    // into those (a point of a vector layer's mesh, for example).
    AnimBool* visibility = layer != nullptr ? &layer->fVisibility : nullptr;
    const rgb_color hidden = Mix(kRed, 1.0f, gColors.DialogBackground, 4.0f);
    const rgb_color level = Mix(gColors.WidgetShadow, 1.0f, gColors.DialogBackground, 1.0f);
    const int middle = rows.top + rows.Height() / 2;
    for (int e = first; e <= last; e++) {
        // Frame e's column starts p / 2 + 1 pixels past the rows' left edge, one column per frame.
        // It is cut at the rows' right edge.
        const int left = rows.left + p / 2 + 1 + (e - first) * p;
        const int right = std::min(left + p - 1, rows.right);
        // Frames where the layer is hidden are shaded one part red to four parts background.
        if (visibility != nullptr && !visibility->GetValue(e))
            Fill(g, left, rows.top, right, rows.bottom, hidden);
        // The level bar is centred on the rows' middle and reaches level x half the height each
        // way. With rows 40 high and a level of 0.5, it spans 10 pixels above and below.
        if (fSoundLoaded && InCache(e) && fLevels[e] > kSilentLevel) {
            const int reach = KW_RoundHalfAway(rows.Height() * 0.5f * fLevels[e]);
            Fill(g, left, middle - reach, right, middle + reach, level);
        }
    }

    // The seconds grid.
    const float fps = fDocument->Fps();
    // A non-positive, NaN or infinite frame rate gives no seconds grid.
    if (!(fps > 0.0f) || !std::isfinite(fps))
        return;
    // s0 is the first whole second at or after the first visible frame. At 24 fps with first 30,
    // 30 / 24 = 1.25 rounds to 1, giving frame 24. That is before 30, so s0 moves on to 48.
    double s0 = fps * static_cast<double>(KW_RoundHalfAway(first / fps));
    if (KW_RoundHalfAway(s0) < first)
        s0 += fps;
    // Never more lines than columns of frames.
    const int64_t most = static_cast<int64_t>(last - first) + 2;
    const rgb_color labelColor = (KW_ColorVector(gColors.WidgetShadow) * 0.75f).AsColorStruct();
    const int labelsTop = rows.top;
    const int labelsBottom = rows.top + fSecondsHeight - 1;
    g->SetFont(KW_RegularFont());
    char text[48];
    for (int64_t k = 0; k < most; k++) {
        const double t = s0 + k * static_cast<double>(fps);
        // Seconds are stepped one at a time from s0 and stop at the first one past the last
        // visible frame.
        if (t > last)
            break;
        const int frame = KW_RoundHalfAway(t);
        const int x = FrameX(frame);
        VLine(g, labelsBottom + 1, rows.bottom, x, gColors.WidgetShadow);
        VLine(g, labelsBottom + 1, rows.bottom, x + 1, gColors.WidgetHighlight);
        // Rounded seconds become hh:mm:ss:00, and each unit wraps only when a larger one exists.
        // For 3725 seconds that gives 62 minutes, 1 hour, 5 seconds and 2 minutes, written as
        // 01:02:05:00.
        if (gPrefs.SMPTE) {
            long seconds = KW_RoundHalfAway(t / fps);
            long minutes = seconds / 60;
            long hours = 0;
            if (minutes >= 1) {
                hours = minutes / 60;
                seconds = seconds % 60;
                if (hours >= 1)
                    minutes = minutes % 60;
            }
            std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld:00", hours, minutes, seconds);
        } else {
            // Without SMPTE, the label is the frame's time in whole seconds, rounded.
            std::snprintf(text, sizeof(text), "%d", KW_RoundHalfAway(frame / fps));
        }
        g->SetColor(labelColor);
        g->DrawText(text, KW_Rect(x - 8, labelsTop, x + 8, labelsBottom), TEXT_CENTER, TEXT_CENTER);
    }
}

void TimelineView::SaveColumnUnderLine(KW_Graphics* g, bool forward, int first, int last)
{
    const KW_Rect rows = RowsArea();
    KW_BitmapInfo* target = g->BitmapInfo();
    // The saved column is put back only if it was taken at the previous shown frame, at the same
    // x, with the same rows top and height. Otherwise the pixels beneath have changed since, and
    // blitting would paint stale ones.
    if (forward && fColumnFrame >= 0 && fColumnFrame == fPreviousShownFrame &&
        fColumnX == FrameX(fPreviousShownFrame) && fColumnTop == rows.top &&
        fColumnImage.Height() == rows.Height()) {
        const KW_Rect at = ToPixels(g, KW_Rect(fColumnX, rows.top, fColumnX, rows.bottom));
        BitmapBlit(fColumnImage.BitmapInfo(), target, at.left, at.top);
    }
    // The saved column is dropped before a new one is taken, so any early return below leaves none
    // to restore.
    fColumnFrame = -1;
    const int current = fDocument->CurrentFrame();
    if (current < first || current > last || rows.Height() <= 0)
        return;
    const int x = FrameX(current);
    KW_Rect column = ToPixels(g, KW_Rect(x, rows.top, x, rows.bottom));
    KW_BitmapInfo part;
    // The 1-pixel column at the current frame is saved before DrawTimeline draws the red line over
    // it. Nothing is saved if the sub-bitmap fails or comes back shorter than the rows.
    if (g->GetSubBitmap(&part, column) != 0 || part.height != rows.Height())
        return;
    fColumnImage.Allocate(1, rows.Height(), 32);
    BitmapBlit(&part, fColumnImage.BitmapInfo(), 0, 0);
    fColumnFrame = current;
    fColumnX = x;
    fColumnTop = rows.top;
}

// ---------------------------------------------------------------------------
// Rows

void TimelineView::DrawRows(KW_BitmapInfo* bitmap, bool)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr || bitmap == nullptr)
        return;
    KW_Graphics* g = &fSubGraphics;
    // fSubGraphics is shared by the rows, the graph and the icon column, so it is reset for each
    // bitmap.
    PrepareSubGraphics(g, bitmap);
    const int p = fPixelsPerFrame;
    const int first = FirstVisibleFrame();
    // The last visible frame comes from the rows' width. Key flags are read only up to the cache
    // length, so fFlags stays in range.
    const int last = first + RowsArea().Width() / p - 1;
    const int lastCell = std::min(last, fCacheLength - 1);
    const int left = KeyRowsRect().left;
    const int width = bitmap->width;
    const int height = bitmap->height;
    // The sub-bitmap starts at the key rows' left edge, so frame positions are shifted by that
    // edge.
    auto xOf = [&](int frame) { return FrameX(frame) - left; };
    // How far a row's drawing reaches above and below its centre line.
    const int kReach = 8;
    // y is a row's centre line. It starts half a slot down, less the vertical scroll.
    int y = kSlotHeight / 2 - fVerticalOffset;
    for (int i = 0; i < fRowCount; i++) {
        const ChannelGroupInfo& row = fRows[i];
        // A hidden row takes no slot, but its gap after it is still kept.
        if (!ChannelIdShown(row.id)) {
            if (row.gapAfter)
                y += kSlotHeight;
            continue;
        }
        // Only rows whose 8-pixel reach above or below the centre overlaps the bitmap are drawn.
        if (y + kReach >= 0 && y - kReach < height) {
            AnimBool* bar = nullptr;
            // Span rows draw a bar wherever the first bool channel of their group is on. Other
            // rows draw one line across.
            if (row.showsOnSpans) {
                for (int j = 0; j < row.channelCount && bar == nullptr; j++) {
                    AnimChannel* c = layer->Channel(i, j, fDocument);
                    if (c != nullptr && c->ChannelType() == CHANNEL_BOOL)
                        bar = static_cast<AnimBool*>(c);
                }
                const rgb_color color = row.greenSpans ? kGreenBar : gColors.WidgetShadow;
                if (bar != nullptr) {
                    const int from = std::max(first, 1);
                    int runStart = -1;
                    auto drawRun = [&](int x0, int x1) {
                        HLine(g, x0, x1, y - 1, gColors.DialogBackground);
                        HLine(g, x0, x1, y + 2, gColors.DialogBackground);
                        HLine(g, x0, x1, y, color);
                        HLine(g, x0, x1, y + 1, color);
                    };
                    for (int f = from; f <= last; f++) {
                        const bool on = bar->GetValue(f);
                        if (on && runStart < 0) {
                            runStart = f;
                        } else if (!on && runStart >= 0) {
                            // A run that starts at the first visible frame, but was already on the
                            // frame before, is drawn from x 0. This way the bar runs on past the
                            // left edge.
                            const bool before = runStart == first && first > 1 && bar->GetValue(first - 1);
                            drawRun(before ? 0 : xOf(runStart), xOf(f));
                            runStart = -1;
                        }
                    }
                    if (runStart >= 0) {
                        const bool before = runStart == first && first > 1 && bar->GetValue(first - 1);
                        drawRun(before ? 0 : xOf(runStart), xOf(last));
                    }
                }
            } else {
                // The line starts at frame 1, or at x 0 once frame 1 has scrolled off to the left.
                const int x0 = first > 1 ? 0 : xOf(1);
                HLine(g, x0, width - 1, y - 1, gColors.DialogBackground);
                HLine(g, x0, width - 1, y + 2, gColors.DialogBackground);
                const rgb_color color = row.followsSelection ? kSelectionRowLine : gColors.WidgetShadow;
                HLine(g, x0, width - 1, y, color);
                HLine(g, x0, width - 1, y + 1, color);
            }
            const std::vector<uint8_t>& flags = fFlags[i];
            // Keys are drawn over the line. The bitmap is passed so DrawKey can blend the ellipse
            // directly.
            for (int f = std::max(first, 0); f <= lastCell; f++) {
                if ((flags[f] & CELL_KEY) != 0)
                    DrawKey(g, xOf(f), y, i, f, bitmap);
            }
        }
        // Each shown row takes one slot, and a gap after it adds one more.
        y += kSlotHeight;
        if (row.gapAfter)
            y += kSlotHeight;
    }
}

void TimelineView::DrawGraph(KW_BitmapInfo* bitmap, bool)
{
    if (CurrentLayer() == nullptr || bitmap == nullptr)
        return;
    KW_Graphics* g = &fSubGraphics;
    PrepareSubGraphics(g, bitmap);
    DrawGraphOn(g, bitmap->width);
}

int64_t TimelineView::CycleTargetFrame(int32_t number) const
{
    // Numbers below kFixedTargetBelow stand for the target kFixedTargetBase - number. Any other
    // number is the target frame itself.
    return number < kFixedTargetBelow ? static_cast<int64_t>(kFixedTargetBase) - number : number;
}

void TimelineView::DrawKey(KW_Graphics* g, int x, int y, int row, int frame)
{
    DrawKey(g, x, y, row, frame, nullptr);
}

void TimelineView::DrawKey(KW_Graphics* g, int x, int y, int row, int frame, KW_BitmapInfo* unclipped)
{
    if (!HasRow(row) || !InCache(frame))
        return;
    const int p = fPixelsPerFrame;
    const uint8_t flags = fFlags[row][frame];
    const int32_t number = fNumbers[row][frame];
    const bool selected = (flags & CELL_SELECTED) != 0;
    if ((flags & CELL_CYCLE) != 0) {
        // t is the x of the cycle's target, p pixels per frame away. A bracket joins the key and
        // the target above the row, bright red when the target lies to the left and faded
        // otherwise. A small triangle pointing down marks the target. At 8 pixels, a key at frame
        // 10 targeting frame 4 gives t = x - 48.
        const int t = ClampToPixels(x + static_cast<int64_t>(p) * (CycleTargetFrame(number) - frame));
        g->SetColor(t < x ? kRed : Mix(kRed, 1.0f, gColors.DialogBackground, 3.0f));
        g->DrawHLine(std::min(t, x + 1), std::max(t, x + 1), y - 5);
        g->DrawHLine(std::min(t, x + 1), std::max(t, x + 1), y - 6);
        g->DrawVLine(y - 4, y, x);
        g->DrawVLine(y - 4, y, x + 1);
        g->DrawVLine(y - 4, y + 1, t);
        g->DrawVLine(y - 4, y + 1, t + 1);
        g->DrawHLine(t - 1, t + 2, y);
        g->DrawHLine(t - 2, t + 3, y - 1);
        g->DrawHLine(t - 3, t + 4, y - 2);
    } else if ((flags & CELL_POSE) != 0) {
        // The pose bar runs from the key to frame number and is 13 pixels high, with a translucent
        // red inside and a red frame. It is labelled, clipped to the bar, with the action name of
        // the first channel in the row that has a pose key here.
        const int r = ClampToPixels(x + static_cast<int64_t>(p) * (static_cast<int64_t>(number) - frame));
        const KW_Rect bar(x, y - 6, r, y + 7);
        Fill(g, bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1, WithAlpha(kRed, kPoseFillAlpha));
        g->SetColor(kRed);
        g->FrameRect(bar);
        std::vector<AnimChannel*> channels;
        RowChannels(row, &channels);
        for (AnimChannel* channel : channels) {
            if (!channel->HasKey(frame) || channel->GetKeyInterpType(frame) != INTERP_POSE)
                continue;
            KeyInterp interp;
            channel->GetKeyInterp(frame, interp);
            const char* name = channel->ActionName(KW_RoundHalfAway(interp.p1));
            if (name != nullptr && name[0] != 0 && bar.right > bar.left) {
                g->SetClipRect(bar);
                g->SetFont(KW_ItalicFont());
                g->SetColor(kRed);
                g->DrawText(name, KW_Rect(bar.left + p, bar.top, bar.right + p, bar.bottom), TEXT_LEFT,
                            TEXT_CENTER);
                g->ResetClip();
            }
            break;
        }
        // A forward pose ends in an arrow whose lines grow taller away from r, so it points right
        // at the bar's end.
        if (frame < number) {
            g->SetColor(kRed);
            for (int k = 1; k <= kPoseArrowSize; k++)
                g->DrawVLine(y - k + 1, y + k, r - k);
        }
    }
    // Cycle and pose arrows are placed at x - 3, y - 4, and at 8 pixels a frame the dot of the
    // key's kind at x - 3, y - 3. Smaller zooms use the ellipse sprite: blended directly when the
    // unclipped bitmap takes it, otherwise through the clipped BlendBitmap.
    if ((flags & CELL_CYCLE) != 0) {
        g->BlendBitmap(KeyIcon(INTERP_CYCLE, selected), x - 3, y - 4, false);
    } else if ((flags & CELL_POSE) != 0) {
        g->BlendBitmap(KeyIcon(INTERP_POSE, selected), x - 3, y - 4, false);
    } else if (p == 8) {
        g->BlendBitmap(KeyIcon(fKinds[row][frame], selected), x - 3, y - 3, false);
    } else {
        const EllipseSprite& sprite = KeyEllipse(p, selected);
        if (unclipped != nullptr && BlendEllipseInside(sprite, unclipped, x + sprite.dx, y + sprite.dy))
            return;
        g->BlendBitmap(sprite.image.BitmapInfo(), x + sprite.dx, y + sprite.dy, false);
    }
}

// ---------------------------------------------------------------------------
// The icon column

void TimelineView::DrawIconColumn()
{
    KW_Graphics* pane = GetGraphics();
    if (pane == nullptr)
        return;
    // The column is painted in its own cleared sub-bitmap. Slots are walked as in DrawRows, but y
    // marks a slot's top rather than its centre.
    KW_Rect column = ToPixels(pane, IconColumnRect());
    KW_BitmapInfo sub;
    if (pane->GetSubBitmap(&sub, column) != 0)
        return;
    KW_Graphics* g = &fSubGraphics;
    PrepareSubGraphics(g, &sub);
    g->Clear(gColors.TabBackground);
    int y = -fVerticalOffset;
    for (int i = 0; i < fRowCount; i++) {
        const ChannelGroupInfo& row = fRows[i];
        if (RowTakesSlot(i)) {
            if (fGraphMode) {
                // In graph mode a row is filled with the colour of the first graphed entry that
                // has its non-zero id. The row being graphed also gets a black and a white frame.
                for (const ChannelColor& entry : fColors) {
                    if (entry.id != row.id || entry.id == 0 || !entry.graph)
                        continue;
                    Fill(g, 0, y, kIconColumnWidth - 1, y + kSlotHeight - 1, entry.color);
                    if (row.id == fGraphRowId) {
                        g->SetColor(kBlack);
                        g->FrameRect(KW_Rect(0, y, kIconColumnWidth - 1, y + kSlotHeight - 1));
                        g->SetColor(kWhite);
                        g->FrameRect(KW_Rect(1, y + 1, kIconColumnWidth - 2, y + kSlotHeight - 2));
                    }
                    break;
                }
            }
            // The row's icon, if any, is blended at the slot's top-left, over the graph colour.
            if (row.icon != nullptr)
                g->BlendBitmap(row.icon, 0, y, false);
            y += kSlotHeight;
        }
        // A gap after a row adds an empty slot, as in DrawRows.
        if (row.gapAfter)
            y += kSlotHeight;
    }
}
