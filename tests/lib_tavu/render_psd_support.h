// A small reader of the layered image files the render job writes, for the
// tests: the layer records (name, blend key, opacity, bounds) and each
// layer's channels (PackBits rows decoded).
#ifndef TAVU_TESTS_LIB_TAVU_RENDER_PSD_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_RENDER_PSD_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace render_test {

// One layer's record; width and height come from its bounds as right minus left and bottom minus
// top, and opacity is the raw byte 0..255.
struct PsdLayer {
    std::string name;
    std::string blendKey;
    int opacity = 0;
    int width = 0;
    int height = 0;
    // Alpha, red, green, blue planes of width x height bytes.
    std::vector<uint8_t> planes[4];
    // The bytes red, green, blue, alpha of a pixel.
    void Pixel(int x, int y, int out[4]) const
    {
        // Planes are row-major, so x and y must lie inside width by height. The planes are stored
        // alpha first, so out is reordered to red, green, blue, alpha.
        const size_t i = (size_t)y * width + x;
        out[0] = planes[1][i];
        out[1] = planes[2][i];
        out[2] = planes[3][i];
        out[3] = planes[0][i];
    }
};

struct PsdFile {
    int width = 0;
    int height = 0;
    std::vector<PsdLayer> layers;
};

// Reads big-endian fields from a borrowed byte vector, which must outlive the reader. Any read
// past the end sets fBad and yields 0 rather than stopping, so Read checks fBad after groups of
// reads.
class PsdReader {
public:
    explicit PsdReader(const std::vector<uint8_t>& data) : fData(data) {}

    // Empty on success; what went wrong otherwise.
    std::string Read(PsdFile* out)
    {
        // The 26 bytes cover the signature, the height at offset 14, the width at 18, and the
        // start of the sections at 26.
        if (fData.size() < 26 || std::string(fData.begin(), fData.begin() + 4) != "8BPS")
            return "no header";
        fPos = 14;
        out->height = (int)Long();
        out->width = (int)Long();
        fPos = 26;
        // Each skipped section is jumped over by its own length prefix.
        fPos += Long(); // colour mode data
        fPos += Long(); // image resources
        // These two lengths are read and ignored, since the layer count follows them directly.
        Long();         // layer and mask section
        Long();         // layer info
        // The count is read as signed 16 bits, so a negative count leaves the loop unrun and gives
        // no layers.
        const int count = (int16_t)Short();
        std::vector<std::vector<uint32_t>> lengths;
        for (int i = 0; i < count && !fBad; i++) {
            PsdLayer layer;
            const int top = (int)Long(), left = (int)Long(), bottom = (int)Long(), right = (int)Long();
            layer.width = right - left;
            layer.height = bottom - top;
            const int channels = Short();
            std::vector<uint32_t> channelLengths;
            // Each channel has a 2-byte id, which is ignored, and a 4-byte data length. File order
            // decides which plane the channel fills.
            for (int c = 0; c < channels; c++) {
                Short();
                channelLengths.push_back(Long());
            }
            if (Text(4) != "8BIM")
                return "bad blend signature";
            layer.blendKey = Text(4);
            layer.opacity = Byte();
            fPos += 3;
            const uint32_t extra = Long();
            const size_t extraEnd = fPos + extra;
            fPos += Long(); // mask data
            fPos += Long(); // blending ranges
            const int nameLength = Byte();
            layer.name = Text(nameLength);
            fPos = extraEnd;
            lengths.push_back(channelLengths);
            out->layers.push_back(layer);
        }
        // Channel data follows all the records, in the same layer order. Here lengths[i] holds the
        // per-channel byte counts.
        for (size_t i = 0; i < out->layers.size() && !fBad; i++) {
            PsdLayer& layer = out->layers[i];
            // At most four channels are decoded, and plane c is the file's c-th channel.
            for (size_t c = 0; c < lengths[i].size() && c < 4; c++) {
                // The recorded length includes the 2-byte compression word. Jumping to end
                // afterwards makes the decoder's final position irrelevant.
                const size_t end = fPos + lengths[i][c];
                if (!DecodeChannel(layer.width, layer.height, &layer.planes[c]))
                    return "bad channel data";
                fPos = end;
            }
        }
        return fBad ? "truncated" : "";
    }

private:
    bool DecodeChannel(int width, int height, std::vector<uint8_t>* plane)
    {
        // Compression 0 is raw bytes and 1 is PackBits with per-row byte counts. Any other value
        // fails.
        const int compression = Short();
        plane->assign((size_t)width * height, 0);
        if (compression == 0) {
            for (size_t i = 0; i < plane->size(); i++)
                (*plane)[i] = (uint8_t)Byte();
            return !fBad;
        }
        if (compression != 1)
            return false;
        std::vector<int> counts;
        for (int y = 0; y < height; y++)
            counts.push_back(Short());
        for (int y = 0; y < height; y++) {
            const size_t end = fPos + counts[y];
            int x = 0;
            while (fPos < end && !fBad) {
                // This is PackBits. A value of 0..127 copies n+1 literal bytes, and a value of
                // -1..-127 repeats the next byte 1-n times; for example, -3 gives 4 copies. The
                // value -128 reads nothing more.
                const int n = (int8_t)Byte();
                if (n >= 0) {
                    for (int k = 0; k <= n; k++) {
                        const int v = Byte();
                        if (x < width)
                            (*plane)[(size_t)y * width + x] = (uint8_t)v;
                        x++;
                    }
                } else if (n != -128) {
                    const int v = Byte();
                    for (int k = 0; k < 1 - n; k++) {
                        if (x < width)
                            (*plane)[(size_t)y * width + x] = (uint8_t)v;
                        x++;
                    }
                }
            }
            if (x != width)
                return false;
        }
        return !fBad;
    }

    int Byte()
    {
        if (fPos >= fData.size()) {
            fBad = true;
            return 0;
        }
        return fData[fPos++];
    }
    int Short()
    {
        // The first byte is read in its own statement, so the high byte comes first. For example,
        // bytes 01 02 give 258.
        const int a = Byte();
        return (a << 8) | Byte();
    }
    uint32_t Long()
    {
        const uint32_t a = (uint32_t)Short();
        return (a << 16) | (uint32_t)Short();
    }
    std::string Text(int n)
    {
        std::string s;
        for (int i = 0; i < n; i++)
            s.push_back((char)Byte());
        return s;
    }

    const std::vector<uint8_t>& fData;
    size_t fPos = 0;
    bool fBad = false;
};

// A missing or unreadable file yields an empty vector, which Read reports as "no header".
inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::vector<uint8_t> data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            data.insert(data.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return data;
}

// Reads a layered file; an empty text on success.
inline std::string ReadPsd(const std::string& path, PsdFile* out)
{
    // The bytes are held here because the reader keeps only a reference to them.
    const std::vector<uint8_t> data = ReadFileBytes(path);
    PsdReader reader(data);
    return reader.Read(out);
}

} // namespace render_test

#endif
