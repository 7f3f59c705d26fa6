// KW_FileStream: a KW_IoStream over one file, through stdio.
//
// Open(path, true) reads the file ("rb"); Open(path, false) creates or
// empties it and writes ("w+", so it can be read back as well). Tokens and
// numbers are read with stdio's formatted input in the C locale: integers may
// carry a '+', floats an exponent, and a token longer than 254 characters is
// returned in pieces of 254.
#ifndef TAVU_FOUNDATION_KW_FILESTREAM_H
#define TAVU_FOUNDATION_KW_FILESTREAM_H

#include <cstdio>

#include "foundation/kw_iostream.h"

class KW_FileStream : public KW_IoStream {
public:
    // Longest path Open takes; a longer one is refused with -3.
    static constexpr int32_t kMaxPathLength = 255;

    KW_FileStream(); // closed: no file, path ""
    ~KW_FileStream() override;

    // Closes any open file, clears the error text, sets the indentation to 0
    // and the mode. 0 on success; -3 for a null (or longer than 255
    // characters) path; -6 when the file cannot be opened.
    int32_t Open(const char* path, bool forReading);
    // Writes, as Open(path, false), into a file the caller holds open for
    // reading and writing, from its position (a new file made by
    // KW_FileReplacement, which must not be reopened by name). The stream
    // works on a copy of the descriptor: closing it leaves the caller's open.
    // path is the name the file stands for (Path(): paths below its folder
    // are written relative to it). 0; -3 as Open; -6 when the stream cannot
    // be made.
    int32_t OpenDescriptor(int descriptor, const char* path);

    const char* Path() const { return fPath; }
    FILE* File() const { return fFile; }

    bool IsFile() const override;
    bool IsOpen() const override;
    void Close() override;
    void SavePosition() override;
    void RestorePosition() override;
    void Rewind() override;
    int32_t Size() override;
    int32_t Tell() override;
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
    char fPath[kMaxPathLength + 1];
    FILE* fFile;
    fpos_t fSavedPosition;
};

#endif
