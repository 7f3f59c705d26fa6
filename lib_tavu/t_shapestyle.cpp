/*
 * Supplies the base effect's do-nothing behaviour, the static pixel and value helpers that
 * concrete effects build their Apply and Write from, and the two factories that turn a menu code
 * or a stored type id into a new effect. The pixel helpers work on 32-bit images whose fourth byte
 * per pixel is alpha. UsableScratch gives a view of the scratch at the shape's size, PartInside
 * and BlurAlphaAround restrict work to a region, and AlphaFromRamp and CompositeOntoShape carry a
 * work image's result back into the shape. EditDialog is the only member that reaches the
 * document.
 */
#include "lib_tavu/t_shapestyle.h"

#include <algorithm>

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_filter.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/ss_angledpen.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_halo.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_splotchy.h"
#include "lib_tavu/ss_spots.h"
#include "lib_tavu/ss_texture.h"
#include "lib_tavu/tavudoc.h"

T_ShapeStyle::~T_ShapeStyle() {}

int T_ShapeStyle::StyleType() const
{
    return 0;
}

bool T_ShapeStyle::Read(KW_IoStream* /*stream*/)
{
    return true;
}

void T_ShapeStyle::Write(KW_IoStream* /*stream*/) {}

void T_ShapeStyle::Apply(KW_BitmapInfo* /*shape*/, KW_Rect* /*bounds*/, KW_BitmapInfo* /*scratch*/,
                         TavuDoc* /*doc*/, float /*scale*/)
{}

void T_ShapeStyle::EditDialog(rgb_color styleColor, rgb_color backColor, float lineWidth, KW_Wnd* owner,
                              TavuDoc* doc)
{
    // A cancelled or unavailable editor returns before the document is touched; a confirmed edit
    // with no document has already changed the effect but empties no undo history and marks
    // nothing dirty.
    if (!KW_GetServices().EditShapeStyle(this, styleColor, backColor, lineWidth, owner, doc) ||
        doc == nullptr)
        return;
    doc->PrepUndo(nullptr);
    doc->SetDirty();
}

int T_ShapeStyle::AnimDuration()
{
    return 0;
}

// ---------------------------------------------------------------------------
// Pixel helpers

T_ShapeStyle::AlphaRamp T_ShapeStyle::MakeAlphaRamp(int offset, int width)
{
    AlphaRamp ramp;
    for (int e = 0; e < 256; e++) {
        // Example with offset 64 and width 128: e = 0 gives -127.5, nearest -128, clamped to 0; e
        // = 128 gives 127.5, rounded away from zero to 128; e = 192 gives 255, and anything higher
        // clamps to 255.
        const int v = Nearest((float)(e - offset) * 255.0f / (float)width);
        ramp.entry[e] = (uint8_t)std::clamp(v, 0, 255);
    }
    return ramp;
}

int T_ShapeStyle::Nearest(float x)
{
    return AnimChannel::Nearest(x);
}

float T_ShapeStyle::PixelFactor(const TavuDoc* doc, float scale)
{
    // Example: a document 480 high rendered at scale 0.5 gives 240 pixels per unit, so a stored
    // length of 0.1 becomes 24 pixels; without a document the scale alone is used.
    return doc ? (float)doc->Height() * scale : scale;
}

bool T_ShapeStyle::UsableShape(const KW_BitmapInfo* shape)
{
    return shape && shape->bits && shape->depth == 32 && shape->bytesPerPixel == 4 && shape->width > 0 &&
           shape->height > 0;
}

bool T_ShapeStyle::UsableScratch(const KW_BitmapInfo* shape, const KW_BitmapInfo* scratch,
                                 KW_BitmapInfo* work)
{
    if (!UsableShape(shape) || !UsableShape(scratch) || scratch->width < shape->width ||
        scratch->height < shape->height)
        return false;
    *work = *scratch;
    // The work view keeps the scratch's pixels and row stride but reports only the shape's size,
    // so loops over it cover exactly the shape's area.
    work->width = shape->width;
    work->height = shape->height;
    return true;
}

void T_ShapeStyle::ScaleAlpha(KW_BitmapInfo* image, int alpha)
{
    if (alpha < 255)
        BitmapRemapAlpha(image, 0, 255, alpha);
}

KW_BitmapInfo T_ShapeStyle::PartInside(const KW_BitmapInfo* image, const KW_Rect& rect)
{
    KW_BitmapInfo part = *image;
    // A rectangle that reaches past any edge, or is inverted, is not clipped: the whole image is
    // returned instead.
    if (rect.left < 0 || rect.top < 0 || rect.right >= image->width || rect.bottom >= image->height ||
        rect.left > rect.right || rect.top > rect.bottom)
        return part;
    // The part keeps the parent's bytesPerRow, so its rows still step through the full image; the
    // start moves by whole rows and 4 bytes per pixel.
    part.bits = image->bits + (intptr_t)rect.top * image->bytesPerRow + (intptr_t)rect.left * 4;
    part.width = rect.Width();
    part.height = rect.Height();
    return part;
}

void T_ShapeStyle::BlurAlphaAround(KW_BitmapInfo* image, const KW_Rect& bounds, int r)
{
    // Growing by more than the image's size leaves the whole image anyway.
    const int grow = std::clamp(r, 0, std::max(image->width, image->height) + 1);
    KW_Rect area = bounds;
    // A negative inset enlarges the rectangle by grow on every side; e.g. bounds 10 to 20 with r 4
    // become 6 to 24, and if that crosses an edge the whole image is blurred.
    area.Inset(-grow, -grow);
    KW_BitmapInfo part = PartInside(image, area);
    BitmapBlurAlpha(&part, r);
}

void T_ShapeStyle::AlphaFromRamp(KW_BitmapInfo* shape, const KW_BitmapInfo* work, const AlphaRamp& ramp)
{
    for (int y = 0; y < shape->height; y++) {
        // Each image is addressed with its own stride, since work may be a scratch view with wider
        // rows; byte 3 of each pixel is the alpha.
        uint8_t* d = shape->bits + (intptr_t)y * shape->bytesPerRow;
        const uint8_t* s = work->bits + (intptr_t)y * work->bytesPerRow;
        for (int x = 0; x < shape->width; x++)
            d[x * 4 + 3] = ramp.entry[s[x * 4 + 3]];
    }
}

void T_ShapeStyle::ColourInvertedAlpha(KW_BitmapInfo* work, const rgb_color& colour)
{
    for (int y = 0; y < work->height; y++) {
        uint8_t* p = work->bits + (intptr_t)y * work->bytesPerRow;
        for (int x = 0; x < work->width; x++, p += 4) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            // Inverting turns coverage inside the shape into coverage outside it: a fully covered
            // 255 becomes 0 and an empty 0 becomes 255.
            p[3] = (uint8_t)(255 - p[3]);
        }
    }
}

void T_ShapeStyle::CompositeOntoShape(const KW_BitmapInfo* work, KW_BitmapInfo* shape, bool onlyEffect)
{
    if (onlyEffect)
        BitmapCopyMinAlpha(work, shape, 0, 0);
    else
        BitmapBlendNormal(work, shape, 0, 0, false);
}

// ---------------------------------------------------------------------------
// Values

void T_ShapeStyle::WriteFloatValue(KW_IoStream* stream, float value)
{
    stream->WriteFloat(value);
    // The trailing blank keeps consecutive values separate tokens for the effect's Read.
    stream->WriteSpace();
}

void T_ShapeStyle::WriteIntValue(KW_IoStream* stream, int value)
{
    stream->WriteInt(value);
    stream->WriteSpace();
}

void T_ShapeStyle::WriteColorValue(KW_IoStream* stream, const rgb_color& color)
{
    stream->WriteColor(color);
    stream->WriteSpace();
}

void T_ShapeStyle::WriteBoolValue(KW_IoStream* stream, bool value)
{
    stream->WriteBool(value);
    stream->WriteSpace();
}

T_ShapeStyle* CreateShapeStyle(int code)
{
    // Cases are the menu codes; the plain code 10202 and every code outside 10203 to 10211 fall to
    // the default and give no effect.
    switch (code) {
    case kShapeStyleFirstCode + kShapeStyleShaded:
        return new SS_Shaded();
    case kShapeStyleFirstCode + kShapeStyleSplotchy:
        return new SS_Splotchy();
    case kShapeStyleFirstCode + kShapeStyleSoft:
        return new SS_Soft();
    case kShapeStyleFirstCode + kShapeStyleSpots:
        return new SS_Spots();
    case kShapeStyleFirstCode + kShapeStyleHalo:
        return new SS_Halo();
    case kShapeStyleFirstCode + kShapeStyleGradient:
        return new SS_Gradient();
    case kShapeStyleFirstCode + kShapeStyleTexture:
        return new SS_Texture();
    case kShapeStyleFirstCode + kShapeStyleSketchy:
        return new SS_Sketchy();
    case kShapeStyleFirstCode + kShapeStyleAngledPen:
        return new SS_AngledPen();
    default:
        return nullptr;
    }
}

T_ShapeStyle* CreateShapeStyleByType(int type)
{
    // Checked first so that no id, however large, overflows into a code.
    if (type < 0 || type >= kShapeStyleTypeCount)
        return nullptr;
    return CreateShapeStyle(type + kShapeStyleFirstCode);
}
