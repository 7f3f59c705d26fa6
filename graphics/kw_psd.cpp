// Layered PSD writer. All integers of the file are big-endian.
#include "graphics/kw_psd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_result.h"

// The loop stops while four or more bytes remain, so a row of 1 to 3 bytes, or the last 1 to 3
// bytes left over, go to the closing literal below. Example: 1 2 3 3 3 4 gives the literal 1 2
// (header 1), the run of three 3s (header 254) and the closing literal 4 (header 0), 7 bytes in
// all.
int PackBitsEncodeRow(const uint8_t* row, int n, uint8_t* out)
{
    uint8_t* o = out;
    int i = 0;
    while (i < n - 3) {
        if (row[i] == row[i + 1] && row[i] == row[i + 2]) {
            const uint8_t v = row[i];
            int length = 3;
            // A run grows to 128 bytes at most or to the end of the row; 257 - L is 1 - L as a
            // signed byte, so L = 3 writes 254.
            while (length < 128 && i + length < n && row[i + length] == v)
                length++;
            *o++ = (uint8_t)(257 - length);
            *o++ = v;
            i += length;
        } else {
            // A literal ends before three equal bytes that follow its first.
            int length = 0;
            // The literal may run past n - 3 up to the end of the row; it is cut only when the
            // bytes at length, length + 1 and length + 2 are equal and all lie in the row.
            while (i + length < n && length < 128) {
                const int k = i + length + 2;
                if (length >= 1 && k < n && row[k - 2] == row[k - 1] && row[k - 1] == row[k])
                    break;
                length++;
            }
            *o++ = (uint8_t)(length - 1);
            memcpy(o, row + i, (size_t)length);
            o += length;
            i += length;
        }
    }
    // Reached only with 1 to 3 bytes left when no run or literal already took them; a row of one
    // byte becomes 0 and the byte.
    if (i < n) {
        const int length = n - i;
        *o++ = (uint8_t)(length - 1);
        memcpy(o, row + i, (size_t)length);
        o += length;
    }
    return (int)(o - out);
}

PsdWriter::PsdWriter()
    : fFile(nullptr),
      fWidth(0),
      fHeight(0),
      fLayersAdded(0),
      fLayersWritten(0),
      fSectionLengthPosition(0),
      fLayerInfoLengthPosition(0),
      fHeaderWritten(false),
      fBadSize(false),
      fFailed(false)
{
    // One zeroed table of kMaxLayers file positions per channel; AddLayer fills them and
    // WritePackedChannel seeks to them.
    for (auto& table : fChannelLengthPositions)
        table = new int64_t[kMaxLayers]();
}

PsdWriter::~PsdWriter()
{
    // An unfinished file is closed and its replacement released, so destroying the writer never
    // commits a file.
    Discard();
    for (auto& table : fChannelLengthPositions)
        delete[] table;
}

void PsdWriter::Discard()
{
    if (!fFile)
        return;
    fclose(fFile);
    fFile = nullptr;
    fReplacement.reset(); // removes the new file; the old one stays
}

int PsdWriter::Open(const char* path)
{
    // An earlier unfinished file is dropped and all counters and failure state start fresh, so one
    // writer can be reused for several files.
    Discard();
    fHeaderWritten = false;
    fBadSize = false;
    fFailed = false;
    fError = 0;
    fLayersAdded = fLayersWritten = 0;
    if (!path)
        return -5;
    fPath = path;
    // The file is written beside the one it replaces, which stays until
    // Finish has the whole new file (a device or pipe is written in place).
    auto replacement = std::make_unique<KW_FileReplacement>(path);
    if (!replacement->Begin()) {
        errno = replacement->Error();
        return -5;
    }
    // When no stream can be made, the local replacement is released on return the same way Discard
    // releases it, and fReplacement stays empty.
    fFile = KW_OpenDescriptorCopy(replacement->Descriptor(), "wb");
    if (!fFile)
        return -5;
    fReplacement = std::move(replacement);
    return 0;
}

void PsdWriter::NoteFailure()
{
    // Only the first failure sets fError; EIO stands in when the failing call left errno at zero.
    if (!fFailed)
        fError = errno != 0 ? errno : EIO;
    fFailed = true;
}

void PsdWriter::Put(const void* data, size_t size)
{
    // Without a file nothing is written and no failure is noted.
    if (fFile && fwrite(data, 1, size, fFile) != size)
        NoteFailure();
}

int64_t PsdWriter::Tell()
{
    const int64_t position = ftello(fFile);
    // A negative position is handed back as it is; Seek treats a negative position as a failure,
    // so a failed Tell also fails the later write-back.
    if (position < 0)
        NoteFailure();
    return position;
}

void PsdWriter::Seek(int64_t position)
{
    if (position < 0 || fseeko(fFile, position, SEEK_SET) != 0)
        NoteFailure();
}

void PsdWriter::WriteByte(int value)
{
    const uint8_t b = (uint8_t)value;
    Put(&b, 1);
}

void PsdWriter::WriteShort(int value)
{
    const uint8_t b[2] = {(uint8_t)(value >> 8), (uint8_t)value};
    Put(b, 2);
}

void PsdWriter::WriteLong(int32_t value)
{
    // Shifting the unsigned copy keeps the byte split defined for negative values such as the
    // channel id -1.
    const uint32_t v = (uint32_t)value;
    const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    Put(b, 4);
}

void PsdWriter::WriteHeader(int width, int height)
{
    if (!fFile)
        return;
    fWidth = width;
    fHeight = height;
    fLayersAdded = 0;
    fLayersWritten = 0;
    // On a bad size nothing is written and fHeaderWritten stays false, so AddLayer and
    // WriteLayerPixels are ignored and Finish answers -3.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        fBadSize = true;
        return;
    }
    // Signature, version 1, six reserved bytes, 3 channels, height, width, 8 bits per channel and
    // colour mode 3.
    Put("8BPS", 4);
    WriteShort(1);
    const uint8_t reserved[6] = {0, 0, 0, 0, 0, 0};
    Put(reserved, 6);
    WriteShort(3);
    WriteLong(height);
    WriteLong(width);
    WriteShort(8);
    WriteShort(3);
    WriteLong(0); // colour mode data
    WriteLong(0); // image resources
    // Position of the layer and mask section length; Finish writes there the bytes that follow
    // this 4-byte field.
    fSectionLengthPosition = Tell();
    WriteLong(0);
    fLayerInfoLengthPosition = Tell();
    WriteLong(0);
    // The count cannot be written yet because layers are added after the header.
    WriteShort(0); // layer count, written back by Finish
    fHeaderWritten = true;
}

void PsdWriter::AddLayer(const char* name, const char* blendKey, int opacity)
{
    // All layer records must come before the first channel data, because the records form one list
    // that precedes the pixels.
    if (!fFile || !fHeaderWritten || fLayersWritten > 0 || fLayersAdded >= kMaxLayers)
        return;
    const int layer = fLayersAdded;
    // Bounds top, left, bottom, right: every layer covers the whole frame.
    WriteLong(0);
    WriteLong(0);
    WriteLong(fHeight);
    WriteLong(fWidth);
    WriteShort(4);
    static const int kChannelIds[4] = {-1, 0, 1, 2};
    for (int c = 0; c < 4; c++) {
        WriteShort(kChannelIds[c]);
        fChannelLengthPositions[c][layer] = Tell();
        // A placeholder of the raw size plus the 2-byte compression field, e.g. 5002 for 100 by
        // 50; WritePackedChannel overwrites it with the packed length.
        WriteLong((int32_t)((int64_t)fWidth * fHeight + 2));
    }
    Put("8BIM", 4);
    char key[4] = {' ', ' ', ' ', ' '};
    if (blendKey)
        for (int k = 0; k < 4 && blendKey[k]; k++)
            key[k] = blendKey[k];
    Put(key, 4);
    WriteByte(opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity));
    WriteByte(0); // clipping
    WriteByte(0); // flags
    WriteByte(0); // filler

    size_t nameLength = name ? strlen(name) : 0;
    if (nameLength > 255)
        nameLength = 255;
    // The Pascal name with its length byte, padded to a multiple of 4: 7 characters take 8 bytes,
    // an empty name 4, and 255 characters 256, which fills field exactly.
    const size_t nameField = (1 + nameLength + 3) & ~size_t(3);
    // Extra data length: the two 4-byte empty mask and blending fields plus the name field.
    WriteLong((int32_t)(8 + nameField));
    WriteLong(0); // layer mask data
    WriteLong(0); // blending ranges
    uint8_t field[256];
    memset(field, 0, sizeof field);
    field[0] = (uint8_t)nameLength;
    if (nameLength)
        memcpy(field + 1, name, nameLength);
    Put(field, nameField);
    fLayersAdded++;
}

uint8_t PsdWriter::ChannelByte(const KW_BitmapInfo* source, int channel, int x, int y) const
{
    // A null source, one not 32-bit, or a pixel outside it gives 0; this is how layers written
    // with no source come out transparent black.
    if (!source || !source->bits || source->bytesPerPixel != 4 || x >= source->width || y >= source->height)
        return 0;
    const uint8_t* p = source->bits + (intptr_t)y * source->bytesPerRow + (intptr_t)x * 4;
    return channel < 0 ? p[3] : p[channel];
}

void PsdWriter::WritePackedChannel(const KW_BitmapInfo* source, int channel, int layer)
{
    // Taken before the compression field, so the length written back includes those 2 bytes.
    const int64_t start = Tell();
    // The rows are encoded first so that the counts precede them in one go.
    std::vector<uint8_t> counts((size_t)fHeight * 2);
    std::vector<uint8_t> data;
    // Room for about four worst-case rows only; the vector grows beyond that as needed.
    data.reserve((size_t)PackBitsMaxSize(fWidth) * 4);
    std::vector<uint8_t> row((size_t)fWidth);
    std::vector<uint8_t> packed((size_t)PackBitsMaxSize(fWidth));
    for (int y = 0; y < fHeight; y++) {
        for (int x = 0; x < fWidth; x++)
            row[x] = ChannelByte(source, channel, x, y);
        const int size = PackBitsEncodeRow(row.data(), fWidth, packed.data());
        counts[(size_t)y * 2] = (uint8_t)(size >> 8);
        counts[(size_t)y * 2 + 1] = (uint8_t)size;
        data.insert(data.end(), packed.begin(), packed.begin() + size);
    }
    WriteShort(1);
    Put(counts.data(), counts.size());
    Put(data.data(), data.size());
    const int64_t end = Tell();
    // Channel -1 to 2 selects table 0 to 3, the order in which AddLayer wrote the ids.
    Seek(fChannelLengthPositions[channel + 1][layer]);
    WriteLong((int32_t)(end - start));
    // Back to the end so the next channel follows this one.
    Seek(end);
}

void PsdWriter::WriteLayerPixels(const KW_BitmapInfo* source)
{
    if (!fFile || !fHeaderWritten || fLayersWritten >= fLayersAdded)
        return;
    // Alpha, red, green, blue: the order of the ids in the layer record.
    for (int channel = -1; channel <= 2; channel++)
        WritePackedChannel(source, channel, fLayersWritten);
    fLayersWritten++;
}

void PsdWriter::WriteRawChannel(const KW_BitmapInfo* source, int channel)
{
    if (!fFile || channel < -1 || channel > 2)
        return;
    // Compression 0: raw rows follow with no row counts.
    WriteShort(0);
    std::vector<uint8_t> row((size_t)(fWidth > 0 ? fWidth : 0));
    for (int y = 0; y < fHeight; y++) {
        for (int x = 0; x < fWidth; x++)
            row[x] = ChannelByte(source, channel, x, y);
        Put(row.data(), row.size());
    }
}

void PsdWriter::WriteMergedImage()
{
    // Every row of the three merged channels is the same white row, so one encoded row and one
    // count serve all of them; width 300 packs into runs of 128, 128 and 44, six bytes per row.
    WriteShort(1);
    std::vector<uint8_t> white((size_t)fWidth, 255);
    std::vector<uint8_t> packed((size_t)PackBitsMaxSize(fWidth));
    const int size = PackBitsEncodeRow(white.data(), fWidth, packed.data());
    const size_t rows = (size_t)fHeight * 3;
    std::vector<uint8_t> counts(rows * 2);
    for (size_t r = 0; r < rows; r++) {
        counts[r * 2] = (uint8_t)(size >> 8);
        counts[r * 2 + 1] = (uint8_t)size;
    }
    Put(counts.data(), counts.size());
    for (size_t r = 0; r < rows; r++)
        Put(packed.data(), (size_t)size);
}

int PsdWriter::Finish()
{
    // Without a file there is nothing to close or commit.
    if (!fFile)
        return KW_WRITE_FAILED;
    int result = 0;
    if (fBadSize) {
        result = -3;
    } else if (!fHeaderWritten) {
        result = -7;
    } else {
        if (fLayersAdded == 0)
            AddLayer("Empty Layer", "norm", 255);
        // Layers never given pixels (and the empty layer) are transparent.
        while (fLayersWritten < fLayersAdded)
            WriteLayerPixels(nullptr);
        WriteLong(0); // global layer mask
        const int64_t end = Tell();
        Seek(fSectionLengthPosition);
        // Both lengths leave out their own 4-byte field.
        WriteLong((int32_t)(end - fSectionLengthPosition - 4));
        Seek(fLayerInfoLengthPosition);
        WriteLong((int32_t)(end - fLayerInfoLengthPosition - 4));
        // The layer count follows the layer info length, where WriteHeader left 0.
        WriteShort(fLayersAdded);
        Seek(end);
        WriteMergedImage();
        if (fflush(fFile) != 0 || ferror(fFile))
            NoteFailure();
        if (fFailed)
            result = -7;
    }
    // A failing close changes the result only when nothing failed before.
    if (fclose(fFile) != 0 && result == 0) {
        NoteFailure();
        result = -7;
    }
    fFile = nullptr;
    // The new file takes the name only after every write, the flush and the close succeeded.
    if (result == 0 && !fReplacement->Commit()) {
        fError = fReplacement->Error();
        result = -7;
    }
    fReplacement.reset(); // a file that did not take its name is removed
    // On success errno is cleared; otherwise it carries the first failure's reason.
    errno = result == 0 ? 0 : fError;
    return result;
}
