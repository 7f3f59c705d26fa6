/*
 * Reads and writes a stream over bytes in memory: a reading stream walks the caller's buffer in
 * place, while a writing stream fills a buffer of its own that Grow doubles. fPosition, fLength
 * and fCapacity are shared by every operation, so after Rewind the scans see what was written. The
 * scan methods skip white space, gather an accepted run into the scratch buffer through ScanRun,
 * then convert it or copy it out. The reading mode decides whether Close frees fData, which is why
 * each Open closes before it sets the mode.
 */
#include "foundation/kw_memstream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/kw_result.h"

KW_MemStream::KW_MemStream() : fData(nullptr), fPosition(0), fLength(0), fCapacity(0), fSavedPosition(0) {}

KW_MemStream::~KW_MemStream()
{
    KW_MemStream::Close();
}

int32_t KW_MemStream::OpenRead(const char* data, int32_t length)
{
    // Close runs before the mode changes, since it decides by the current mode whether fData is
    // the stream's own and must be freed.
    Close();
    ClearError();
    SetReading(true);
    // On a bad argument the stream stays closed, but in reading mode.
    if (data == nullptr || length <= 0)
        return KW_BAD_ARGUMENT;
    // Never written through: a reading stream's writes do nothing.
    fData = const_cast<char*>(data);
    fLength = length;
    fCapacity = length;
    fPosition = 0;
    fSavedPosition = 0;
    return 0;
}

int32_t KW_MemStream::OpenWrite(int32_t capacity)
{
    Close();
    ResetIndent();
    SetReading(false);
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    fData = new (std::nothrow) char[capacity];
    if (fData == nullptr)
        return -1;
    fCapacity = capacity;
    fLength = 0;
    fPosition = 0;
    fSavedPosition = 0;
    return 0;
}

bool KW_MemStream::Grow()
{
    // Only an owned, open buffer can grow; refusing above INT32_MAX / 2 keeps the doubling from
    // overflowing, so 2048 becomes 4096. Only the fLength written bytes are copied.
    if (fData == nullptr || OwnsData() == false || fCapacity > INT32_MAX / 2)
        return false;
    int32_t capacity = fCapacity * 2;
    char* data = new (std::nothrow) char[capacity];
    if (data == nullptr)
        return false;
    memcpy(data, fData, (size_t)fLength);
    delete[] fData;
    fData = data;
    fCapacity = capacity;
    return true;
}

bool KW_MemStream::IsOpen() const
{
    return fData != nullptr;
}

void KW_MemStream::Close()
{
    // A reading stream's bytes belong to the caller and are only dropped.
    if (fData != nullptr && OwnsData())
        delete[] fData;
    fData = nullptr;
    fPosition = 0;
    fLength = 0;
    fCapacity = 0;
    fSavedPosition = 0;
}

void KW_MemStream::SavePosition()
{
    fSavedPosition = fPosition;
}

void KW_MemStream::RestorePosition()
{
    fPosition = fSavedPosition;
}

void KW_MemStream::Rewind()
{
    fPosition = 0;
}

int32_t KW_MemStream::Size()
{
    return fLength;
}

int32_t KW_MemStream::Tell()
{
    return fData != nullptr ? fPosition : 0;
}

void KW_MemStream::Seek(int32_t offset)
{
    if (fData == nullptr)
        return;
    // Clamping keeps the position on an existing byte: with length 10, Seek(50) gives 9. With
    // length 0 the bound is -1, and the next test makes it 0.
    if (offset > fLength - 1)
        offset = fLength - 1;
    if (offset < 0)
        offset = 0;
    fPosition = offset;
}

bool KW_MemStream::AtEnd()
{
    return fPosition >= fLength;
}

int32_t KW_MemStream::ReadBytes(void* buffer, int32_t n)
{
    if (fData == nullptr || buffer == nullptr || n <= 0 || fPosition >= fLength)
        return 0;
    // Copies what remains, up to n: position 8, length 10 and n 5 give 2.
    int32_t count = fLength - fPosition;
    if (count > n)
        count = n;
    memcpy(buffer, fData + fPosition, (size_t)count);
    fPosition += count;
    return count;
}

bool KW_MemStream::SkipLine()
{
    if (fData == nullptr)
        return false;
    while (fPosition < fLength) {
        char c = fData[fPosition++];
        // Only the first '\r' or '\n' is consumed, so of a "\r\n" pair the '\n' is left for the
        // next read.
        if (c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool KW_MemStream::SkipPast(char ch)
{
    if (fData == nullptr)
        return false;
    while (fPosition < fLength) {
        if (fData[fPosition++] == ch)
            return true;
    }
    return false;
}

bool KW_MemStream::ScanChar(char* ch)
{
    if (fData == nullptr || ch == nullptr || fPosition >= fLength)
        return false;
    *ch = fData[fPosition++];
    return true;
}

void KW_MemStream::SkipWhite()
{
    while (fPosition < fLength && IsWhite((unsigned char)fData[fPosition]))
        fPosition++;
}

bool KW_MemStream::ScanRun(bool (*accept)(char))
{
    char* run = Scratch();
    int32_t n = 0;
    // An empty run succeeds with "" in the scratch buffer, and callers check for it. On an
    // over-long run the position stays after the characters already taken.
    while (fPosition < fLength && accept(fData[fPosition])) {
        if (n >= kMaxTokenLength)
            return false;
        run[n++] = fData[fPosition++];
    }
    run[n] = 0;
    return true;
}

static bool IsIntChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-';
}

static bool IsFloatChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

static bool IsTokenChar(char c)
{
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f');
}

bool KW_MemStream::ScanInt(int32_t* value)
{
    if (fData == nullptr || value == nullptr)
        return false;
    SkipWhite();
    if (!ScanRun(IsIntChar))
        return false;
    const char* run = Scratch();
    char* end;
    errno = 0;
    long v = strtol(run, &end, 10);
    // A run with no digits, such as "-" or "", leaves end at run.
    if (end == run)
        return false;
    // Out-of-range values saturate, as a 32-bit "%ld" conversion does.
    *value = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v;
    return true;
}

bool KW_MemStream::ScanFloat(float* value)
{
    if (fData == nullptr || value == nullptr)
        return false;
    SkipWhite();
    if (!ScanRun(IsFloatChar))
        return false;
    const char* run = Scratch();
    char* end = const_cast<char*>(run);
    float v = 0.0f;
    // The float is parsed with strtof_l in the locale that CLocale returns; when that is 0, strtof
    // is called instead while a CLocaleScope lives.
    locale_t c = CLocale();
    if (c != (locale_t)0) {
        v = strtof_l(run, &end, c);
    } else {
        CLocaleScope scope;
        v = strtof(run, &end);
    }
    if (end == run)
        return false;
    *value = v;
    return true;
}

bool KW_MemStream::ScanBool(bool* value)
{
    if (fData == nullptr || value == nullptr)
        return false;
    SkipWhite();
    if (!ScanRun(IsTokenChar))
        return false;
    const char* token = Scratch();
    // Only the start of the token is compared, so "1x" and "trueish" both read as true.
    if (strncmp(token, "true", 4) == 0 || token[0] == '1') {
        *value = true;
        return true;
    }
    if (strncmp(token, "false", 5) == 0 || token[0] == '0') {
        *value = false;
        return true;
    }
    return false;
}

bool KW_MemStream::ScanToken(int32_t size, char* buffer)
{
    if (fData == nullptr || buffer == nullptr || size <= 0)
        return false;
    SkipWhite();
    if (!ScanRun(IsTokenChar))
        return false;
    const char* token = Scratch();
    if (token[0] == 0)
        return false; // end of the data
    CopyOut(token, size, buffer);
    return true;
}

bool KW_MemStream::ScanQuoted(int32_t size, char* buffer)
{
    if (fData == nullptr || buffer == nullptr || size <= 0)
        return false;
    SkipWhite();
    if (fPosition >= fLength)
        return false;
    // The first non-white character is consumed even when it is not a quote.
    if (fData[fPosition++] != '"')
        return false;
    // Two places are held back, so at most size - 2 characters are stored: size 10 keeps 8. On
    // failure the buffer holds what was read so far, terminated. There are no escapes.
    int32_t limit = size - 2;
    int32_t n = 0;
    for (;;) {
        if (fPosition >= fLength) {
            buffer[n] = 0;
            return false;
        }
        char c = fData[fPosition++];
        if (c == '"')
            break;
        if (n >= limit) {
            buffer[n] = 0;
            return false;
        }
        buffer[n++] = c;
    }
    buffer[n] = 0;
    return true;
}

bool KW_MemStream::ScanLine(int32_t size, char* buffer)
{
    if (fData == nullptr || buffer == nullptr || size <= 0)
        return false;
    char* line = Scratch();
    int32_t n = 0;
    for (;;) {
        // White space is not skipped first, and a last line with no '\r' or '\n' after it fails.
        if (fPosition >= fLength)
            return false;
        char c = fData[fPosition++];
        if (c == '\r' || c == '\n')
            break;
        if (n >= kMaxTokenLength)
            return false;
        line[n++] = c;
    }
    line[n] = 0;
    CopyOut(line, size, buffer);
    return true;
}

int32_t KW_MemStream::WriteBytes(const void* data, int32_t n)
{
    if (Reading() || fData == nullptr || data == nullptr || n <= 0)
        return 0;
    // Two bytes are kept free behind the write: capacity 2048, position 2040 and n 10 leave 6 <
    // 10, so the buffer grows to 4096.
    while (fCapacity - fPosition - 2 < n) {
        if (!Grow())
            return 0;
    }
    memcpy(fData + fPosition, data, (size_t)n);
    fPosition += n;
    // Writing after a Seek or Rewind overwrites bytes in place; the length grows only when the
    // write passes its end.
    if (fPosition > fLength)
        fLength = fPosition;
    return n;
}
