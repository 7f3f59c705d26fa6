// KW_MemStream: a KW_IoStream over bytes in memory.
//
// OpenRead reads the caller's bytes in place (never copied, never freed by
// the stream). OpenWrite writes into a buffer of the stream's own that
// doubles as it fills, always keeping two bytes free behind the written
// data. The scan operations do not look at the mode, so a written stream can
// be rewound and read back without reopening.
//
// Tokens are read more strictly than by the file stream: integers are runs of
// '0'-'9' and '-', floats of '0'-'9', '-' and '.' (no '+', no exponent), and
// a token longer than 254 characters fails. A boolean token only has to begin
// with "true" / '1' or "false" / '0'.
#ifndef TAVU_FOUNDATION_KW_MEMSTREAM_H
#define TAVU_FOUNDATION_KW_MEMSTREAM_H

#include "foundation/kw_iostream.h"

class KW_MemStream : public KW_IoStream {
public:
    static constexpr int32_t kDefaultCapacity = 2048;

    KW_MemStream(); // no data
    ~KW_MemStream() override;

    // Reading stream over the caller's bytes, which must outlive the stream's
    // use of them. Closes, clears the error text. 0, or -3 when data is null
    // or length <= 0.
    int32_t OpenRead(const char* data, int32_t length);
    // Writing stream over a new buffer (capacity <= 0 means 2048). Closes and
    // sets the indentation to 0; keeps the error text. 0, or -1 when the
    // buffer cannot be had.
    int32_t OpenWrite(int32_t capacity);

    const char* Data() const { return fData; }

    // Doubles the capacity keeping the data; false when memory runs out.
    bool Grow();

    bool IsOpen() const override;
    void Close() override;
    void SavePosition() override;
    void RestorePosition() override;
    void Rewind() override;
    int32_t Size() override;
    int32_t Tell() override;
    // Position = offset, kept within 0 .. length - 1.
    void Seek(int32_t offset) override;
    bool AtEnd() override;
    int32_t ReadBytes(void* buffer, int32_t n) override;
    bool SkipLine() override;
    bool SkipPast(char ch) override;
    bool ScanChar(char* ch) override;
    bool ScanInt(int32_t* value) override;
    bool ScanFloat(float* value) override;
    bool ScanBool(bool* value) override;
    bool ScanToken(int32_t size, char* buffer) override;
    bool ScanQuoted(int32_t size, char* buffer) override;
    bool ScanLine(int32_t size, char* buffer) override;
    int32_t WriteBytes(const void* data, int32_t n) override;

private:
    void SkipWhite();
    // Copies the run of characters accepted by accept (at most 254) into
    // the scratch buffer; false when it is longer.
    bool ScanRun(bool (*accept)(char));
    bool OwnsData() const { return !Reading(); }

    char* fData;
    int32_t fPosition;
    int32_t fLength;
    int32_t fCapacity;
    int32_t fSavedPosition;
};

#endif
