// Pixel buffers: the descriptor every pixel operation takes, and an image
// that owns its pixels.
#ifndef TAVU_FOUNDATION_KW_BITMAP_H
#define TAVU_FOUNDATION_KW_BITMAP_H

#include <cstdint>

class KW_Rect;
struct rgb_color;

// Describes a block of pixels; copied by value and never owns the pixels.
// Layouts by depth: 32 bits are the bytes red, green, blue, alpha in memory
// order; 24 bits blue, green, red; 16 bits RGB565 and 15 bits RGB555 in one
// 16-bit word; 8 bits an index into the 256-colour map.
// A built-in picture compiled into the program is described with
// bytesPerRow 0 until its first use converts it (see BitmapPrepareStatic).
struct KW_BitmapInfo {
    uint8_t* bits = nullptr;   // top-left pixel; null for no pixels
    int32_t width = 0;         // pixels per row
    int32_t height = 0;        // rows
    int32_t depth = 0;         // bits per pixel: 8, 15, 16, 24 or 32
    int32_t bytesPerPixel = 0; // 1, 2, 2, 3 or 4 by depth
    int32_t bytesPerRow = 0;   // distance from one row to the next
};

// Sets every pixel of the bitmap to the colour in the bitmap's own form:
// 8 bits the default colour map's nearest index, 15/16 bits the packed word,
// 24 bits blue, green, red, 32 bits red, green, blue, alpha. A colour whose
// stored channels are all zero clears the rows instead. Nothing happens for
// a null descriptor, null bits or another pixel size.
void BitmapFill(KW_BitmapInfo* bitmap, const rgb_color& colour);

// Owns a pixel buffer with rows padded to a multiple of 4 bytes.
class KW_BaseImage {
public:
    KW_BaseImage();
    virtual ~KW_BaseImage();

    KW_BaseImage(const KW_BaseImage&) = delete;
    KW_BaseImage& operator=(const KW_BaseImage&) = delete;

    // 0 at once when pixels of this size and depth already exist (they are
    // kept). Otherwise frees the pixels and allocates new ones (contents
    // unset): -3 for a width or height below 1 or a depth other than 8, 15,
    // 16, 24 or 32, -1 when the memory cannot be had, 0 on success. After a
    // failure the image is empty.
    virtual int Allocate(int width, int height, int depth);
    virtual void Free();

    bool IsValid() const { return fInfo.bits != nullptr; }

    // -1 when the image has no pixels.
    int Width() const { return IsValid() ? fInfo.width : -1; }
    int Height() const { return IsValid() ? fInfo.height : -1; }
    int Depth() const { return IsValid() ? fInfo.depth : -1; }
    int BytesPerPixel() const { return IsValid() ? fInfo.bytesPerPixel : -1; }
    int BytesPerRow() const { return IsValid() ? fInfo.bytesPerRow : -1; }

    uint8_t* Bits() const { return fInfo.bits; }

    KW_BitmapInfo* BitmapInfo() { return &fInfo; }
    const KW_BitmapInfo* BitmapInfo() const { return &fInfo; }

    // Copies the descriptor out; 0, or -4 without pixels.
    int GetBitmapInfo(KW_BitmapInfo& out) const;

    // Describes the part of the image inside r, sharing the pixels. r is
    // normalised and clipped to the image in place. -4 without pixels, -3 when
    // r lies wholly outside the image, else 0.
    int GetSubBitmap(KW_BitmapInfo& out, KW_Rect& r) const;

    // No coordinate checks: callers keep 0 <= x < width and 0 <= y < height.
    uint8_t* RowAddress(int y) const { return fInfo.bits + (intptr_t)y * fInfo.bytesPerRow; }
    uint8_t* PixelAddress(int x, int y) const
    {
        return fInfo.bits + (intptr_t)y * fInfo.bytesPerRow + (intptr_t)x * fInfo.bytesPerPixel;
    }

    // Sets every pixel to the colour (BitmapFill).
    void Fill(const rgb_color& colour);

protected:
    KW_BitmapInfo fInfo;
    uint8_t* fBuffer = nullptr;
    bool fHugePages = false; // fBuffer is placed on whole huge pages
};

#endif // TAVU_FOUNDATION_KW_BITMAP_H
