/*
 * Implements KW_String, a NUL-terminated byte string over one owned heap buffer described by
 * fLength and fCapacity. Every change of text goes through SetBytes (replace), AppendBytes
 * (append) or InsertChar. Each works in place while the terminator still fits; otherwise it fills
 * an exact-size new buffer and only then frees the old one. Released and moved-from strings have a
 * null buffer, so readers go through Text(), which maps that state to an empty text. File-local
 * helpers do allocation, number formatting and null-tolerant comparison for the Set, Append and
 * comparison families.
 */
#include "foundation/kw_string.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int32_t kDefaultCapacity = 32;

// Callers always ask for at least one byte more than the text, so the terminator has room.
char* NewBuffer(int32_t size)
{
    // Through new, so that the memory ledger (kw_memoryledger.h) sees texts.
    char* buffer = static_cast<char*>(::operator new(static_cast<size_t>(size), std::nothrow));
    if (buffer == nullptr)
        std::abort(); // out of memory: there is no way to keep the text valid
    return buffer;
}

int32_t StrLen(const char* text)
{
    // A null text counts as length 0, which lets the constructor and Set treat null like "".
    return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// "%i"
int FormatInt(char* out, size_t size, int value)
{
    // The widest 32-bit int, -2147483648, takes 11 characters, so the 64-byte buffers always hold
    // the result.
    return std::snprintf(out, size, "%i", value);
}

// "%f" (six decimals) in the C locale whatever the process locale is.
int FormatFloat(char* out, size_t size, float value)
{
    // The end is size - 1 so one byte stays free for the terminator: 1.5f gives "1.500000", 8
    // characters, with the NUL at out[8].
    std::to_chars_result r =
        std::to_chars(out, out + size - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    // When the digits do not fit, the result is an empty text rather than a partial number.
    if (r.ec != std::errc()) {
        out[0] = 0;
        return 0;
    }
    *r.ptr = 0;
    return static_cast<int>(r.ptr - out);
}

const size_t kNumberBufferSize = 64; // FLT_MAX in "%f" takes 46 characters

int SafeCompare(const char* a, const char* b)
{
    // Null on either side compares as "", so a null pointer equals an empty string and sorts
    // before any non-empty one.
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

} // namespace

KW_String::KW_String() : fLength(0), fCapacity(kDefaultCapacity), fBuffer(NewBuffer(kDefaultCapacity))
{
    fBuffer[0] = 0;
}

// Capacity is exact rather than copied: a source of length 3 and capacity 100 gives a 4-byte copy.
// other.Text() lets a released source copy as empty.
KW_String::KW_String(const KW_String& other)
    : fLength(other.fLength),
      fCapacity(other.fLength + 1),
      fBuffer(NewBuffer(other.fLength + 1))
{
    std::memcpy(fBuffer, other.Text(), static_cast<size_t>(fLength));
    fBuffer[fLength] = 0;
}

KW_String::KW_String(KW_String&& other) noexcept
    : fLength(other.fLength),
      fCapacity(other.fCapacity),
      fBuffer(other.fBuffer)
{
    // The source is left released (null buffer, zeros), a state its destructor and Text() both
    // accept.
    other.fLength = 0;
    other.fCapacity = 0;
    other.fBuffer = nullptr;
}

KW_String::KW_String(const char* text)
    : fLength(StrLen(text)),
      fCapacity(StrLen(text) + 1),
      fBuffer(NewBuffer(StrLen(text) + 1))
{
    // memcpy gets "" instead of null even though zero bytes are copied.
    std::memcpy(fBuffer, text != nullptr ? text : "", static_cast<size_t>(fLength));
    fBuffer[fLength] = 0;
}

// Deleting the null buffer of a released or moved-from string does nothing, as the standard
// operator delete allows.
KW_String::~KW_String()
{
    ::operator delete(fBuffer);
}

KW_String& KW_String::operator=(const KW_String& other)
{
    return Set(other);
}

KW_String& KW_String::operator=(KW_String&& other) noexcept
{
    // Without the self check a self-move would free the buffer it is about to take.
    if (this != &other) {
        ::operator delete(fBuffer);
        fLength = other.fLength;
        fCapacity = other.fCapacity;
        fBuffer = other.fBuffer;
        other.fLength = 0;
        other.fCapacity = 0;
        other.fBuffer = nullptr;
    }
    return *this;
}

KW_String& KW_String::operator=(const char* text)
{
    return Set(text);
}

// ---------------------------------------------------------------------------
// Storage

void KW_String::SetBytes(const char* src, int32_t n)
{
    // The test is < rather than <= so the terminator keeps a byte: at capacity 32, 31 characters
    // stay in place, while 32 need a new 33-byte buffer. memmove handles src overlapping the
    // buffer.
    if (fBuffer != nullptr && n < fCapacity) {
        std::memmove(fBuffer, src, static_cast<size_t>(n));
    } else {
        // Copy before freeing: src may point into the old buffer.
        char* buffer = NewBuffer(n + 1);
        std::memcpy(buffer, src, static_cast<size_t>(n));
        ::operator delete(fBuffer);
        fBuffer = buffer;
        fCapacity = n + 1;
    }
    fLength = n;
    fBuffer[n] = 0;
}

void KW_String::AppendBytes(const char* src, int32_t n)
{
    if (n <= 0)
        return;
    // Same rule on the total: length 10 and capacity 32 take n = 21 in place (31 < 32), while n =
    // 22 reallocates to exactly 33 bytes.
    if (fBuffer != nullptr && fLength + n < fCapacity) {
        std::memmove(fBuffer + fLength, src, static_cast<size_t>(n));
    } else {
        char* buffer = NewBuffer(fLength + n + 1);
        // Both the old text and src are copied before the old buffer is freed, so appending a
        // string to itself reads valid memory.
        if (fBuffer != nullptr)
            std::memcpy(buffer, fBuffer, static_cast<size_t>(fLength));
        std::memcpy(buffer + fLength, src, static_cast<size_t>(n));
        ::operator delete(fBuffer);
        fBuffer = buffer;
        fCapacity = fLength + n + 1;
    }
    fLength += n;
    fBuffer[fLength] = 0;
}

KW_String& KW_String::Set(const KW_String& other)
{
    // Assigning a string to itself leaves it untouched.
    if (&other != this)
        SetBytes(other.Text(), other.fLength);
    return *this;
}

KW_String& KW_String::Set(const char* text)
{
    if (text == nullptr)
        text = "";
    SetBytes(text, StrLen(text));
    return *this;
}

KW_String& KW_String::Set(int value)
{
    char number[kNumberBufferSize];
    FormatInt(number, sizeof(number), value);
    return Set(number);
}

KW_String& KW_String::Set(float value)
{
    char number[kNumberBufferSize];
    FormatFloat(number, sizeof(number), value);
    return Set(number);
}

KW_String& KW_String::Set(char ch)
{
    SetBytes(&ch, ch != 0 ? 1 : 0);
    return *this;
}

KW_String& KW_String::Set(const short* text)
{
    int32_t n = 0;
    if (text != nullptr) {
        // Stop at a wide character whose low byte is 0 as well, so that
        // the length always agrees with the text.
        while (text[n] != 0 && static_cast<char>(text[n] & 0xFF) != 0)
            ++n;
    }
    // The low bytes are gathered into a temporary buffer, since SetBytes takes contiguous chars;
    // it is freed right after.
    char* bytes = NewBuffer(n + 1);
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(text[i] & 0xFF);
    SetBytes(bytes, n);
    ::operator delete(bytes);
    return *this;
}

void KW_String::Allocate(int32_t n)
{
    if (n < 0)
        n = 0;
    // Only growth or a missing buffer discards the text: Allocate(50) at capacity 32 gives an
    // empty 51-byte buffer, while Allocate(10) keeps the text.
    if (fBuffer == nullptr || n >= fCapacity) {
        ::operator delete(fBuffer);
        fBuffer = NewBuffer(n + 1);
        fCapacity = n + 1;
        fLength = 0;
        fBuffer[0] = 0;
    }
}

void KW_String::Reserve(int32_t n)
{
    // A released string has capacity 0 and a null buffer, so it never returns early and gets new
    // storage holding its empty text.
    if (n < fCapacity && fBuffer != nullptr)
        return;
    if (n < 0)
        n = 0;
    char* buffer = NewBuffer(n + 1);
    std::memcpy(buffer, Text(), static_cast<size_t>(fLength));
    buffer[fLength] = 0;
    ::operator delete(fBuffer);
    fBuffer = buffer;
    fCapacity = n + 1;
}

void KW_String::Release()
{
    ::operator delete(fBuffer);
    fBuffer = nullptr;
    fLength = 0;
    fCapacity = 0;
}

// ---------------------------------------------------------------------------
// Reading

char* KW_String::Text()
{
    // A released string has no buffer; hand out an empty text instead of a
    // null pointer. The array is rewritten each time so that a caller that
    // wrote into it cannot leave it non-empty.
    static thread_local char sEmpty[1];
    if (fBuffer == nullptr) {
        sEmpty[0] = 0;
        return sEmpty;
    }
    return fBuffer;
}

const char* KW_String::Text() const
{
    return fBuffer != nullptr ? fBuffer : "";
}

char KW_String::CharAt(int32_t i) const
{
    // The range check also covers a released string, whose length is 0.
    if (i < 0 || i >= fLength)
        return 0;
    return fBuffer[i];
}

int32_t KW_String::FindChar(char ch) const
{
    // Only the first length bytes are searched, so FindChar(0) returns -1 rather than the
    // terminator's index.
    for (int32_t i = 0; i < fLength; ++i)
        if (fBuffer[i] == ch)
            return i;
    return -1;
}

int32_t KW_String::FindLastChar(char ch) const
{
    for (int32_t i = fLength - 1; i >= 0; --i)
        if (fBuffer[i] == ch)
            return i;
    return -1;
}

int KW_String::Compare(const char* text) const
{
    return SafeCompare(Text(), text);
}

void KW_String::Print() const
{
    std::fputs(Text(), stdout);
    std::fputc('\n', stdout);
}

// All these comparisons share SafeCompare, so a released string compares equal to "" and to a null
// pointer.
bool KW_String::operator==(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) == 0;
}
bool KW_String::operator!=(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) != 0;
}
bool KW_String::operator<(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) < 0;
}
bool KW_String::operator<=(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) <= 0;
}
bool KW_String::operator>(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) > 0;
}
bool KW_String::operator>=(const KW_String& o) const
{
    return SafeCompare(Text(), o.Text()) >= 0;
}
bool KW_String::operator==(const char* o) const
{
    return SafeCompare(Text(), o) == 0;
}
bool KW_String::operator!=(const char* o) const
{
    return SafeCompare(Text(), o) != 0;
}
bool KW_String::operator<(const char* o) const
{
    return SafeCompare(Text(), o) < 0;
}
bool KW_String::operator<=(const char* o) const
{
    return SafeCompare(Text(), o) <= 0;
}
bool KW_String::operator>(const char* o) const
{
    return SafeCompare(Text(), o) > 0;
}
bool KW_String::operator>=(const char* o) const
{
    return SafeCompare(Text(), o) >= 0;
}

bool operator==(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) == 0;
}
bool operator!=(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) != 0;
}
bool operator<(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) < 0;
}
bool operator<=(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) <= 0;
}
bool operator>(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) > 0;
}
bool operator>=(const char* a, const KW_String& b)
{
    return SafeCompare(a, b.Text()) >= 0;
}

// ---------------------------------------------------------------------------
// Editing in place

void KW_String::SetCharAt(int32_t i, char ch)
{
    if (i < 0 || i >= fLength)
        return;
    // Bytes after a written NUL stay in the buffer but leave the text, keeping the length equal to
    // strlen.
    fBuffer[i] = ch;
    if (ch == 0)
        fLength = i; // a NUL ends the text
}

void KW_String::RemoveCharAt(int32_t i)
{
    if (i < 0)
        i = 0;
    if (i >= fLength)
        return;
    // Move the rest, terminator included.
    std::memmove(fBuffer + i, fBuffer + i + 1, static_cast<size_t>(fLength - i));
    // "abc" with i 1 moves "c" and its NUL down one place, giving "ac".
    --fLength;
}

void KW_String::InsertChar(int32_t i, char ch)
{
    if (ch == 0)
        return;
    if (i < 0)
        i = 0;
    if (i > fLength)
        i = fLength;
    // In place needs room for the character and the terminator. The move shifts length - i + 1
    // bytes, so "abc", i 1, 'X' moves "bc\0" right and gives "aXbc".
    if (fBuffer != nullptr && fLength + 1 < fCapacity) {
        std::memmove(fBuffer + i + 1, fBuffer + i, static_cast<size_t>(fLength - i + 1));
    } else {
        // Otherwise the text is rebuilt in length + 2 bytes around a gap at i, which is filled
        // after the branch.
        char* buffer = NewBuffer(fLength + 2);
        if (fBuffer != nullptr) {
            std::memcpy(buffer, fBuffer, static_cast<size_t>(i));
            std::memcpy(buffer + i + 1, fBuffer + i, static_cast<size_t>(fLength - i));
        }
        buffer[fLength + 1] = 0;
        ::operator delete(fBuffer);
        fBuffer = buffer;
        fCapacity = fLength + 2;
    }
    fBuffer[i] = ch;
    ++fLength;
}

void KW_String::RemoveAll(char ch)
{
    if (ch == 0)
        return;
    // Compacts in one pass, keeping order: "a,b,,c" without ',' becomes "abc".
    int32_t out = 0;
    for (int32_t i = 0; i < fLength; ++i)
        if (fBuffer[i] != ch)
            fBuffer[out++] = fBuffer[i];
    fLength = out;
    if (fBuffer != nullptr)
        fBuffer[fLength] = 0;
}

void KW_String::ToUpper()
{
    // The cast to unsigned char is needed because a negative char is undefined for <cctype>. Case
    // mapping follows the current C locale.
    for (int32_t i = 0; i < fLength; ++i)
        fBuffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(fBuffer[i])));
}

void KW_String::ToLower()
{
    for (int32_t i = 0; i < fLength; ++i)
        fBuffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(fBuffer[i])));
}

void KW_String::SwapCase()
{
    for (int32_t i = 0; i < fLength; ++i) {
        unsigned char c = static_cast<unsigned char>(fBuffer[i]);
        if (std::isupper(c))
            fBuffer[i] = static_cast<char>(std::tolower(c));
        else if (std::islower(c))
            fBuffer[i] = static_cast<char>(std::toupper(c));
    }
}

void KW_String::TrimLeft()
{
    int32_t first = 0;
    // An all-space text stops with first equal to length, so only the terminator moves and the
    // string becomes empty.
    while (first < fLength && std::isspace(static_cast<unsigned char>(fBuffer[first])))
        ++first;
    if (first == 0)
        return;
    std::memmove(fBuffer, fBuffer + first, static_cast<size_t>(fLength - first + 1));
    fLength -= first;
}

void KW_String::TrimRight()
{
    int32_t end = fLength;
    while (end > 0 && std::isspace(static_cast<unsigned char>(fBuffer[end - 1])))
        --end;
    if (end == fLength)
        return;
    fLength = end;
    fBuffer[fLength] = 0;
}

KW_String& KW_String::Append(const KW_String& other)
{
    AppendBytes(other.Text(), other.fLength);
    return *this;
}

KW_String& KW_String::Append(const char* text)
{
    if (text != nullptr)
        AppendBytes(text, StrLen(text));
    return *this;
}

KW_String& KW_String::Append(char ch)
{
    if (ch != 0)
        AppendBytes(&ch, 1);
    return *this;
}

KW_String& KW_String::Append(int value)
{
    char number[kNumberBufferSize];
    FormatInt(number, sizeof(number), value);
    return Append(number);
}

KW_String& KW_String::Append(float value)
{
    char number[kNumberBufferSize];
    FormatFloat(number, sizeof(number), value);
    return Append(number);
}

// ---------------------------------------------------------------------------
// New strings

KW_String KW_String::Left(int32_t n) const
{
    // The result starts as a default 32-byte string, so a short slice needs no second allocation.
    // n <= 0 gives "".
    KW_String result;
    if (n > fLength)
        n = fLength;
    if (n > 0)
        result.SetBytes(Text(), n);
    return result;
}

KW_String KW_String::Right(int32_t n) const
{
    KW_String result;
    if (n > fLength)
        n = fLength;
    // "hello" with n 2 copies from index 3, giving "lo".
    if (n > 0)
        result.SetBytes(Text() + fLength - n, n);
    return result;
}

KW_String KW_String::Mid(int32_t first, int32_t end) const
{
    KW_String result;
    if (first < 0)
        first = 0;
    if (first > fLength)
        first = fLength;
    if (end > fLength)
        end = fLength;
    // "hello" Mid(1, 3) gives "el".
    if (end > first)
        result.SetBytes(Text() + first, end - first);
    return result;
}

KW_String KW_String::BeforeFirst(char ch) const
{
    // An absent ch makes FindChar return -1, which Left treats as no characters, so the result is
    // "".
    return Left(FindChar(ch));
}

KW_String KW_String::BeforeLast(char ch) const
{
    // "a/b/c" with '/' gives Left(3), "a/b".
    return Left(FindLastChar(ch));
}

KW_String KW_String::AfterFirst(char ch) const
{
    int32_t i = FindChar(ch);
    if (i < 0)
        return KW_String();
    // "key=val" with '=' at 3 gives Right(3), "val". ch as the last character gives "".
    return Right(fLength - i - 1);
}

KW_String KW_String::AfterLast(char ch) const
{
    int32_t i = FindLastChar(ch);
    if (i < 0)
        return KW_String();
    return Right(fLength - i - 1);
}

KW_String KW_String::Field(int32_t n) const
{
    KW_String result;
    if (n < 0)
        return result;
    int32_t start = 0;
    // Each pass skips one '|': for "a|b|c" and n 1, start ends at 2 and the scan below stops at 3,
    // giving "b". A missing field and an empty one both yield "".
    for (int32_t bars = 0; bars < n; ++bars) {
        while (start < fLength && fBuffer[start] != '|')
            ++start;
        if (start >= fLength)
            return result; // fewer fields
        ++start;           // skip the '|'
    }
    int32_t end = start;
    while (end < fLength && fBuffer[end] != '|')
        ++end;
    result.SetBytes(Text() + start, end - start);
    return result;
}

// ---------------------------------------------------------------------------
// Concatenation

KW_String operator+(const KW_String& a, const char* b)
{
    // Each concatenation sets a default string to the left operand and then appends the right one.
    // Two 20-character texts end in a 41-byte buffer, since 40 is not below 32.
    KW_String result;
    result.Set(a);
    result.Append(b);
    return result;
}

KW_String operator+(const KW_String& a, const KW_String& b)
{
    KW_String result;
    result.Set(a);
    result.Append(b);
    return result;
}

KW_String operator+(const KW_String& a, char b)
{
    KW_String result;
    result.Set(a);
    result.Append(b);
    return result;
}

KW_String operator+(char a, const KW_String& b)
{
    KW_String result;
    result.Set(a);
    result.Append(b);
    return result;
}

KW_String operator+(const char* a, const KW_String& b)
{
    KW_String result;
    result.Set(a);
    result.Append(b);
    return result;
}
