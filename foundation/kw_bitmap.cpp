/*
 * Allocates and fills pixel buffers described by KW_BitmapInfo. KW_BaseImage::Allocate chooses
 * bytes per pixel from the depth, pads rows to 4 bytes and gets its memory from AllocatePixels.
 * For buffers of 1 MiB or more, AllocatePixels rounds the size to whole 2 MiB pages, aligns the
 * block to 2 MiB and asks madvise for huge pages. fHugePages remembers which delete form
 * FreePixels must use. BitmapFill writes one colour row by row, stepping by bytesPerRow, so a
 * sub-bitmap sharing a parent's pixels is filled only within its own width.
 */
#include "foundation/kw_bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_result.h"

namespace {

// Depths 15 and 16 both take 2 bytes. Any other depth gives 0, which Allocate turns into
// KW_BAD_ARGUMENT.
int BytesPerPixelOfDepth(int depth)
{
    switch (depth) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void BitmapFill(KW_BitmapInfo* bitmap, const rgb_color& colour)
{
    if (!bitmap || !bitmap->bits || bitmap->width <= 0 || bitmap->height <= 0)
        return;
    const int bpp = bitmap->bytesPerPixel;
    if (bpp < 1 || bpp > 4)
        return;
    const int width = bitmap->width;
    uint8_t* row = bitmap->bits;

    // With 1 byte per pixel the byte written is a colour map index, so even a zero colour goes
    // through the map. At 2 and 3 bytes alpha is not stored, so the test ignores it.
    bool zero;
    if (bpp == 4)
        zero = colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0;
    else if (bpp == 1)
        zero = false;
    else
        zero = colour.r == 0 && colour.g == 0 && colour.b == 0;
    if (zero) {
        for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow)
            memset(row, 0, (size_t)width * bpp);
        return;
    }

    switch (bpp) {
    case 1: {
        const uint8_t index = KW_ColorMap::Default().NearestIndex(colour.r, colour.g, colour.b);
        for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow)
            memset(row, index, (size_t)width);
        break;
    }
    case 2: {
        // The depth chooses between the 555 and 565 packings, since both use 2 bytes per pixel.
        const uint16_t v = bitmap->depth == 15 ? ColorToPixel15(colour) : ColorToPixel16(colour);
        for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            for (int x = 0; x < width; ++x)
                p[x] = v;
        }
        break;
    }
    case 3:
        for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
            uint8_t* p = row;
            for (int x = 0; x < width; ++x, p += 3) {
                p[0] = colour.b;
                p[1] = colour.g;
                p[2] = colour.r;
            }
        }
        break;
    case 4: {
        const uint32_t v = ColorToPixel32(colour);
        for (int y = 0; y < bitmap->height; ++y, row += bitmap->bytesPerRow) {
            uint32_t* p = reinterpret_cast<uint32_t*>(row);
            for (int x = 0; x < width; ++x)
                p[x] = v;
        }
        break;
    }
    }
}

namespace {

// Pixel buffers from this size on are placed on whole huge pages and asked
// to be backed by them: touching a new buffer then costs a fault per 2 MiB
// instead of one per 4 KiB page, which on a virtual machine is most of the
// cost of a fresh frame-sized buffer.
const size_t kHugePage = (size_t)2 << 20;
const size_t kHugeFrom = (size_t)1 << 20;

// Null when the memory is not there; freed with FreePixels. Through new,
// so that the memory ledger (kw_memoryledger.h) sees the pixels.
uint8_t* AllocatePixels(size_t bytes, bool* hugePages)
{
    *hugePages = bytes >= kHugeFrom;
    if (!*hugePages)
        return static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
    // Rounds up to a whole number of huge pages: 1.5 MiB becomes 2 MiB and 3 MiB becomes 4 MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::operator new(rounded, std::align_val_t(kHugePage), std::nothrow);
    // madvise is only advice; its result is not checked, and the buffer is used either way.
    if (p)
        madvise(p, rounded, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(p);
}

void FreePixels(uint8_t* pixels, bool hugePages)
{
    // Memory from aligned new has to go back through aligned delete, which is why the flag travels
    // with the buffer.
    if (hugePages)
        ::operator delete(pixels, std::align_val_t(kHugePage));
    else
        ::operator delete(pixels);
}

} // namespace

KW_BaseImage::KW_BaseImage() = default;

KW_BaseImage::~KW_BaseImage()
{
    Free();
}

int KW_BaseImage::Allocate(int width, int height, int depth)
{
    // A request with the same size and depth keeps the existing pixels, contents included.
    if (fInfo.bits && width == fInfo.width && height == fInfo.height && depth == fInfo.depth)
        return 0;
    // The old pixels are freed before the arguments are checked, so any failing call leaves the
    // image empty.
    Free();
    const int bpp = BytesPerPixelOfDepth(depth);
    if (width <= 0 || height <= 0 || bpp == 0)
        return KW_BAD_ARGUMENT;
    // Rounds up to a multiple of 4: width 5 at 24 bits is 15 bytes, padded to 16.
    const int64_t rowBytes = ((int64_t)width * bpp + 3) & ~(int64_t)3;
    if (rowBytes > INT32_MAX)
        return -1;
    // The bound holds because rowBytes is at most INT32_MAX and height is below 2^31.
    const int64_t total = rowBytes * height; // below 2^62
    bool hugePages = false;
    uint8_t* buffer = AllocatePixels((size_t)total, &hugePages);
    if (!buffer)
        return -1;
    fBuffer = buffer;
    fHugePages = hugePages;
    fInfo.bits = buffer;
    fInfo.width = width;
    fInfo.height = height;
    fInfo.depth = depth;
    fInfo.bytesPerPixel = bpp;
    fInfo.bytesPerRow = (int32_t)rowBytes;
    return 0;
}

void KW_BaseImage::Free()
{
    // fBuffer may be null here. The other descriptor fields keep their old values, but IsValid
    // turns false once bits is null.
    FreePixels(fBuffer, fHugePages);
    fBuffer = nullptr;
    fInfo.bits = nullptr;
}

int KW_BaseImage::GetBitmapInfo(KW_BitmapInfo& out) const
{
    if (!IsValid())
        return KW_NO_IMAGE;
    out = fInfo;
    return 0;
}

int KW_BaseImage::GetSubBitmap(KW_BitmapInfo& out, KW_Rect& r) const
{
    if (!IsValid())
        return KW_NO_IMAGE;
    // whole uses inclusive corners, so its right edge is width - 1.
    const KW_Rect whole(0, 0, fInfo.width - 1, fInfo.height - 1);
    if (!whole.Clip(r))
        return KW_BAD_ARGUMENT;
    out = fInfo;
    // The result shares this image's pixels and bytesPerRow, so it stays usable only while the
    // image keeps its buffer.
    out.bits = PixelAddress(r.left, r.top);
    out.width = r.Width();
    out.height = r.Height();
    return 0;
}

void KW_BaseImage::Fill(const rgb_color& colour)
{
    BitmapFill(&fInfo, colour);
}
