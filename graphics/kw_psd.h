// PsdWriter: writes one rendered frame as a layered PSD file (RGB, 8 bits per
// channel): each layer with its own pixels, alpha, opacity and blend mode,
// and a flat white merged image. The file is streamed in one pass; lengths
// and counts learnt later are written back into their places.
//
// Calling order: Open, WriteHeader, AddLayer once per layer, WriteLayerPixels
// once per layer in the same order, Finish, then destroy the writer.
#ifndef TAVU_GRAPHICS_KW_PSD_H
#define TAVU_GRAPHICS_KW_PSD_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/kw_filereplace.h"

struct KW_BitmapInfo;

// PackBits encoding of one row of n bytes into out, which must hold at least
// PackBitsMaxSize(n) bytes; answers the number of bytes written. Runs of 3
// to 128 equal bytes are written as 257 - L and the byte, literals of 1 to
// 128 bytes as L - 1 and the bytes; the last 1 to 3 bytes of a row always
// form one literal.
int PackBitsEncodeRow(const uint8_t* row, int n, uint8_t* out);
// Every literal costs one header byte; a literal that is not 128 bytes long
// is followed by a run (which saves at least one byte) except at the end of
// the row, where a literal cut before three equal bytes and the closing
// literal of those bytes cost two bytes more.
inline int PackBitsMaxSize(int n)
{
    return n + n / 128 + 2;
}

class PsdWriter {
public:
    enum {
        kMaxLayers = 256,
        kMaxSide = 30000
    };

    PsdWriter();
    ~PsdWriter();
    PsdWriter(const PsdWriter&) = delete;
    PsdWriter& operator=(const PsdWriter&) = delete;

    // Closes an open file (removing it: it was not finished) and creates a
    // new one beside the file at path (KW_FileReplacement: links followed, a
    // device written in place); 0, or -5 when it cannot be created or the
    // file may not be written (errno says why).
    int Open(const char* path);
    // Keeps the size, resets the layer counters and writes the header up to
    // the layer count. Nothing without a file. Sides outside 1..30000 (the
    // format's limit) make Finish answer -3.
    void WriteHeader(int width, int height);
    // Writes the next layer record: the blend key's first four characters
    // ("norm" for normal), opacity 0..255, the name cut to 255 characters.
    // Ignored without a header, after the first layer's pixels, or beyond
    // 256 layers.
    void AddLayer(const char* name, const char* blendKey, int opacity);
    // Writes the channel data of the next layer (alpha, red, green, blue,
    // PackBits) from a 32-bit source of the declared size; pixels the source
    // does not cover are written as transparent black. Ignored without a
    // file or when every added layer already has its data.
    void WriteLayerPixels(const KW_BitmapInfo* source);
    // Completes and closes the file: a frame without layers gets one
    // transparent layer "Empty Layer", layers never given pixels get
    // transparent ones, then the global layer mask length, the section
    // lengths, the layer count and the white merged image. 0 when the whole
    // file was written and has taken the place of the file that was there;
    // -7 when any write, seek, the close or the replacing failed (or there
    // was no file); -3 after a header of a bad size. The file is written
    // beside the one it replaces: on failure, and when the writer is
    // destroyed without finishing, the new file is removed and the old one
    // stays as it was; no partly written file is left behind. errno holds
    // the system's reason for a failure.
    int Finish();

    // The plain helpers: one byte, a big-endian 16-bit and 32-bit value, and
    // a channel stored without compression (compression 0, then height rows
    // of width raw bytes; channel -1 alpha, 0 red, 1 green, 2 blue).
    void WriteByte(int value);
    void WriteShort(int value);
    void WriteLong(int32_t value);
    void WriteRawChannel(const KW_BitmapInfo* source, int channel);

private:
    // Marks the file as failed, keeping the errno of the first failure.
    void NoteFailure();
    void Put(const void* data, size_t size);
    int64_t Tell();
    void Seek(int64_t position);
    uint8_t ChannelByte(const KW_BitmapInfo* source, int channel, int x, int y) const;
    void WritePackedChannel(const KW_BitmapInfo* source, int channel, int layer);
    void WriteMergedImage();

    // Closes the file and removes it.
    void Discard();

    FILE* fFile;
    std::string fPath; // of the open file
    // The new file beside the one it replaces, or the device written in
    // place (fFile writes to it).
    std::unique_ptr<KW_FileReplacement> fReplacement;
    int32_t fWidth;
    int32_t fHeight;
    int32_t fLayersAdded;
    int32_t fLayersWritten;
    int64_t fSectionLengthPosition;
    int64_t fLayerInfoLengthPosition;
    int64_t* fChannelLengthPositions[4]; // channels -1, 0, 1, 2; per layer
    bool fHeaderWritten;
    bool fBadSize;
    int fError = 0; // errno of the first failure (Finish leaves it in errno)
    bool fFailed;
};

#endif // TAVU_GRAPHICS_KW_PSD_H
