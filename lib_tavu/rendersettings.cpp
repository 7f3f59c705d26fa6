/*
 * Default settings and the small pixel helpers the render path shares: a dispatcher that
 * composites a 32-bit source onto a destination with a layer's blend operation, the four-character
 * key a layered file records for each mode, and a clear that zeroes a bitmap row by row.
 */
#include "lib_tavu/rendersettings.h"

#include <cstring>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_blit.h"

RenderSettings::RenderSettings()
    : document(nullptr),
      frameImage(nullptr),
      aaGraphics(nullptr),
      supersampleImage(nullptr),
      depthRaster(nullptr),
      draftMode(false),
      antialias(true),
      shapeEffects(true),
      layerEffects(true),
      variableWidths(false),
      halfSize(false),
      halfFrameRate(false),
      reducedParticles(false),
      extraSmooth(false),
      ntscSafe(false),
      noPremultiply(false),
      startFrame(0),
      endFrame(0),
      format(0),
      margin(0),
      psdWriter(nullptr),
      swfMovie(nullptr)
{}

void BlendBitmapByMode(int mode, const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    // Mode 0 and any value outside 1..9 take the normal blend.
    switch (mode) {
    case 1:
        BitmapBlendMultiply(src, dst, x, y, true);
        break;
    case 2:
        BitmapBlendScreen(src, dst, x, y, true);
        break;
    case 3:
        BitmapBlendOverlay(src, dst, x, y, true);
        break;
    case 4:
        BitmapBlendAdd(src, dst, x, y, true);
        break;
    case 5:
        BitmapBlendDifference(src, dst, x, y, true);
        break;
    case 6:
        BitmapBlendHue(src, dst, x, y, true);
        break;
    case 7:
        BitmapBlendSaturation(src, dst, x, y, true);
        break;
    case 8:
        BitmapBlendColor(src, dst, x, y, true);
        break;
    case 9:
        BitmapBlendLuminosity(src, dst, x, y, true);
        break;
    default:
        BitmapBlendNormal(src, dst, x, y, true);
        break;
    }
}

const char* LayeredBlendKey(int mode)
{
    // Mode 4 has no case, so an add layer is recorded as "norm" in the layered file, while
    // BlendBitmapByMode composites it with the add operation.
    switch (mode) {
    case 1:
        return "mul ";
    case 2:
        return "scrn";
    case 3:
        return "over";
    case 5:
        return "diff";
    case 6:
        return "hue ";
    case 7:
        return "sat ";
    case 8:
        return "colr";
    case 9:
        return "lum ";
    default:
        return "norm";
    }
}

void ClearBitmap(KW_BitmapInfo* bitmap)
{
    // A null bitmap, missing bits or a non-positive size does nothing.
    if (!bitmap || !bitmap->bits || bitmap->width <= 0 || bitmap->height <= 0)
        return;
    // Only the pixel bytes of each row are zeroed, stepping by bytesPerRow: width 10 at 4 bytes
    // clears 40 bytes of each row, leaving any bytes beyond them untouched.
    const size_t rowBytes = (size_t)bitmap->width * (size_t)bitmap->bytesPerPixel;
    for (int y = 0; y < bitmap->height; y++)
        std::memset(bitmap->bits + (intptr_t)y * bitmap->bytesPerRow, 0, rowBytes);
}
