/*
 * Wraps one stdio stream for a file read or written as a text or byte stream. Open reaches the
 * file by path, while OpenDescriptor works on a copy of an existing descriptor, such as one from
 * KW_FileReplacement, so the stream can be closed without closing that descriptor. Both reset the
 * error, indent and reading state first and record the start as the saved position. The scan
 * methods consume input as they go, and the numeric and token ones run fscanf inside a
 * CLocaleScope. Size and Tell report positions clamped to int32_t.
 */
#include "foundation/kw_filestream.h"

#include <climits>
#include <fcntl.h>
#include <cstring>

#include "foundation/kw_filereplace.h"
#include "foundation/kw_result.h"

KW_FileStream::KW_FileStream() : fFile(nullptr)
{
    fPath[0] = 0;
    memset(&fSavedPosition, 0, sizeof(fSavedPosition));
}

KW_FileStream::~KW_FileStream()
{
    // Closes any stream still open so its FILE is not leaked.
    KW_FileStream::Close();
}

int32_t KW_FileStream::Open(const char* path, bool forReading)
{
    Close();
    ClearError();
    ResetIndent();
    SetReading(forReading);
    // This length check bounds the strcpy into fPath below.
    if (path == nullptr || strlen(path) > (size_t)kMaxPathLength)
        return KW_BAD_ARGUMENT;
    strcpy(fPath, path);
    // For writing, "w+" creates or truncates the file and also allows reading it back.
    fFile = fopen(path, forReading ? "rb" : "w+");
    if (fFile == nullptr) {
        fPath[0] = 0;
        return KW_CANNOT_OPEN;
    }
    // Records the start, so RestorePosition before any SavePosition returns there.
    fgetpos(fFile, &fSavedPosition);
    return 0;
}

int32_t KW_FileStream::OpenDescriptor(int descriptor, const char* path)
{
    Close();
    ClearError();
    ResetIndent();
    SetReading(false);
    if (path == nullptr || strlen(path) > (size_t)kMaxPathLength)
        return KW_BAD_ARGUMENT;
    // A device written in place may be open for writing alone.
    const int flags = fcntl(descriptor, F_GETFL);
    // fdopen rejects a mode the descriptor's access mode does not allow, so a write-only
    // descriptor gets "w" and any other, or one whose flags cannot be read, gets "w+".
    fFile = KW_OpenDescriptorCopy(descriptor, flags >= 0 && (flags & O_ACCMODE) == O_WRONLY ? "w" : "w+");
    if (fFile == nullptr)
        return KW_CANNOT_OPEN;
    // Unlike Open, the path is kept only once the stream exists.
    strcpy(fPath, path);
    fgetpos(fFile, &fSavedPosition);
    return 0;
}

bool KW_FileStream::IsFile() const
{
    return true;
}

bool KW_FileStream::IsOpen() const
{
    return fFile != nullptr;
}

void KW_FileStream::Close()
{
    if (fFile != nullptr) {
        fclose(fFile);
        fFile = nullptr;
    }
    fPath[0] = 0;
}

void KW_FileStream::SavePosition()
{
    if (fFile != nullptr)
        fgetpos(fFile, &fSavedPosition);
}

void KW_FileStream::RestorePosition()
{
    if (fFile != nullptr)
        fsetpos(fFile, &fSavedPosition);
}

void KW_FileStream::Rewind()
{
    if (fFile != nullptr)
        fseek(fFile, 0, SEEK_SET);
}

int32_t KW_FileStream::Size()
{
    if (fFile == nullptr)
        return 0;
    // Restores the caller's position after measuring the end. A 3 GB file reports INT32_MAX.
    long current = ftell(fFile);
    fseek(fFile, 0, SEEK_END);
    long end = ftell(fFile);
    fseek(fFile, current, SEEK_SET);
    if (end < 0)
        return 0;
    return end > INT32_MAX ? INT32_MAX : (int32_t)end;
}

int32_t KW_FileStream::Tell()
{
    if (fFile == nullptr)
        return 0;
    long position = ftell(fFile);
    if (position < 0)
        return 0;
    return position > INT32_MAX ? INT32_MAX : (int32_t)position;
}

void KW_FileStream::Seek(int32_t offset)
{
    if (fFile != nullptr)
        fseek(fFile, offset, SEEK_SET);
}

bool KW_FileStream::AtEnd()
{
    return fFile != nullptr && feof(fFile) != 0;
}

int32_t KW_FileStream::ReadBytes(void* buffer, int32_t n)
{
    if (fFile == nullptr || buffer == nullptr || n <= 0)
        return 0;
    // Returns fewer than n bytes at the end or on an error.
    return (int32_t)fread(buffer, 1, (size_t)n, fFile);
}

bool KW_FileStream::SkipLine()
{
    if (fFile == nullptr)
        return false;
    for (;;) {
        int c = fgetc(fFile);
        if (c == EOF)
            return false;
        // A "\r\n" pair ends at the '\r', leaving the '\n' to be read next.
        if (c == '\r' || c == '\n')
            return true;
    }
}

bool KW_FileStream::SkipPast(char ch)
{
    if (fFile == nullptr)
        return false;
    for (;;) {
        int c = fgetc(fFile);
        if (c == EOF)
            return false;
        if ((char)c == ch)
            return true;
    }
}

bool KW_FileStream::ScanChar(char* ch)
{
    if (fFile == nullptr || ch == nullptr)
        return false;
    int c = fgetc(fFile);
    if (c == EOF)
        return false;
    *ch = (char)c;
    return true;
}

bool KW_FileStream::ScanInt(int32_t* value)
{
    if (fFile == nullptr || value == nullptr)
        return false;
    long v;
    int converted;
    {
        CLocaleScope c;
        // "%ld" skips leading whitespace, including line ends.
        converted = fscanf(fFile, "%ld", &v);
    }
    if (converted != 1)
        return false;
    // Out-of-range values saturate, as a 32-bit "%ld" conversion does.
    *value = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v;
    return true;
}

bool KW_FileStream::ScanFloat(float* value)
{
    if (fFile == nullptr || value == nullptr)
        return false;
    float v;
    int converted;
    {
        CLocaleScope c;
        converted = fscanf(fFile, "%f", &v);
    }
    if (converted != 1)
        return false;
    *value = v;
    return true;
}

bool KW_FileStream::ScanBool(bool* value)
{
    if (fFile == nullptr || value == nullptr)
        return false;
    char* token = Scratch();
    int converted;
    {
        CLocaleScope c;
        converted = fscanf(fFile, "%255s", token);
    }
    if (converted != 1)
        return false;
    // Only these four tokens count. Any other word, such as "yes", gives false with the word
    // consumed and *value unchanged.
    if (strcmp(token, "true") == 0 || strcmp(token, "1") == 0) {
        *value = true;
        return true;
    }
    if (strcmp(token, "false") == 0 || strcmp(token, "0") == 0) {
        *value = false;
        return true;
    }
    return false;
}

bool KW_FileStream::ScanToken(int32_t size, char* buffer)
{
    if (fFile == nullptr || buffer == nullptr || size <= 0)
        return false;
    char* token = Scratch();
    int converted;
    {
        CLocaleScope c;
        converted = fscanf(fFile, "%254s", token);
    }
    if (converted != 1)
        return false;
    // The scanned token goes to the caller's buffer through CopyOut, bounded by size.
    CopyOut(token, size, buffer);
    return true;
}

bool KW_FileStream::ScanQuoted(int32_t size, char* buffer)
{
    if (fFile == nullptr || buffer == nullptr || size <= 0)
        return false;
    int c;
    do {
        c = fgetc(fFile);
    } while (c != EOF && IsWhite(c));
    // The opening quote may follow only whitespace, and there is no escape, so the next '"' ends
    // the string.
    if (c != '"')
        return false;
    // At most size - 2 characters are stored. With size 8, six fit and a seventh returns false
    // with those six kept and terminated.
    int32_t limit = size - 2;
    int32_t n = 0;
    for (;;) {
        c = fgetc(fFile);
        if (c == EOF || (c != '"' && n >= limit)) {
            buffer[n] = 0;
            return false;
        }
        if (c == '"')
            break;
        buffer[n++] = (char)c;
    }
    buffer[n] = 0;
    return true;
}

bool KW_FileStream::ScanLine(int32_t size, char* buffer)
{
    if (fFile == nullptr || buffer == nullptr || size <= 0)
        return false;
    char* line = Scratch();
    int32_t n = 0;
    for (;;) {
        int c = fgetc(fFile);
        // A line longer than kMaxTokenLength fails. An empty line succeeds with "". After "\r\n"
        // the '\n' stays, so the next call reads an empty line.
        if (c == EOF || (c != '\r' && c != '\n' && n >= kMaxTokenLength))
            return false;
        if (c == '\r' || c == '\n')
            break;
        line[n++] = (char)c;
    }
    line[n] = 0;
    CopyOut(line, size, buffer);
    return true;
}

int32_t KW_FileStream::WriteBytes(const void* data, int32_t n)
{
    // Writing is refused in reading mode. The count is what fwrite actually accepted.
    if (Reading() || fFile == nullptr || data == nullptr || n <= 0)
        return 0;
    return (int32_t)fwrite(data, 1, (size_t)n, fFile);
}
