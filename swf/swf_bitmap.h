// SWF bitmaps for bitmap fills: a JPEG file stored as it is (DefineBitsJPEG2),
// or a PNG file decoded to premultiplied ARGB and stored zlib-compressed
// (DefineBitsLossless2). A bitmap is written to a movie once, before the
// first shape that fills with it.
#ifndef TAVU_SWF_SWF_BITMAP_H
#define TAVU_SWF_SWF_BITMAP_H

#include <cstddef>
#include <cstdint>
#include <memory>

class SWF_BitmapData;

class SWF_Bitmap {
public:
    ~SWF_Bitmap();

    // Null (SWF_LastError tells why) when the file cannot be read, is not a
    // baseline or progressive 8-bit JPEG with one or three components, or is
    // larger than 65535 pixels on a side.
    static SWF_Bitmap* FromJpegFile(const char* path);
    static SWF_Bitmap* FromJpegData(const uint8_t* data, size_t size);
    // Null (SWF_LastError tells why) when the file is not a readable PNG or is
    // larger than 65535 pixels on a side.
    static SWF_Bitmap* FromPngFile(const char* path);

    int Width() const;
    int Height() const;
    bool IsLossless() const;
    const std::shared_ptr<SWF_BitmapData>& Data() const { return fData; }

private:
    explicit SWF_Bitmap(std::shared_ptr<SWF_BitmapData> data);
    SWF_Bitmap(const SWF_Bitmap&) = delete;
    SWF_Bitmap& operator=(const SWF_Bitmap&) = delete;

    std::shared_ptr<SWF_BitmapData> fData;
};

#endif // TAVU_SWF_SWF_BITMAP_H
