/*
 * Implements the base of the text stream: default operations that read and write nothing, a
 * C-locale helper, error text that keeps only the first error, and typed Write and Read methods
 * built on the virtual byte and scan operations a concrete stream such as KW_FileStream overrides.
 * The typed Write methods check fReading and do nothing while it is set; WriteScratch and
 * WriteFloatText leave that check to their callers. Numbers are formatted with std::to_chars, so
 * output never depends on the process locale. fScratch is shared: number writes format into it and
 * the token readers return from it.
 */
#include "foundation/kw_iostream.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/kw_color.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_path.h"

// A new stream is in writing mode, at version 1, unindented, with an empty scratch string.
KW_IoStream::KW_IoStream() : fReading(false), fVersion(1), fIndent(0)
{
    fScratch[0] = 0;
}

KW_IoStream::~KW_IoStream() {}

// ---------------------------------------------------------------------------
// Defaults of the stream operations

bool KW_IoStream::IsFile() const
{
    // Each scan default returns false and WriteBytes returns 0, so a plain KW_IoStream reads
    // nothing and writes nothing.
    return false;
}
bool KW_IoStream::IsOpen() const
{
    return false;
}
void KW_IoStream::Close() {}
void KW_IoStream::SavePosition() {}
void KW_IoStream::RestorePosition() {}
void KW_IoStream::Rewind() {}
int32_t KW_IoStream::Size()
{
    return 0;
}
int32_t KW_IoStream::Tell()
{
    return 0;
}
void KW_IoStream::Seek(int32_t) {}
bool KW_IoStream::AtEnd()
{
    return false;
}
int32_t KW_IoStream::ReadBytes(void*, int32_t)
{
    return 0;
}
bool KW_IoStream::SkipLine()
{
    return false;
}
bool KW_IoStream::SkipPast(char)
{
    return false;
}
bool KW_IoStream::ScanChar(char*)
{
    return false;
}
bool KW_IoStream::ScanInt(int32_t*)
{
    return false;
}
bool KW_IoStream::ScanFloat(float*)
{
    return false;
}
bool KW_IoStream::ScanBool(bool*)
{
    return false;
}
bool KW_IoStream::ScanToken(int32_t, char*)
{
    return false;
}
bool KW_IoStream::ScanQuoted(int32_t, char*)
{
    return false;
}
bool KW_IoStream::ScanLine(int32_t, char*)
{
    return false;
}
int32_t KW_IoStream::WriteBytes(const void*, int32_t)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Helpers for the concrete streams

locale_t KW_IoStream::CLocale()
{
    // The locale is made once and kept for the program's life. If newlocale returns (locale_t)0,
    // CLocaleScope leaves the thread's locale alone.
    static const locale_t sC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return sC;
}

KW_IoStream::CLocaleScope::CLocaleScope() : fOld((locale_t)0)
{
    locale_t c = CLocale();
    // uselocale changes only the calling thread's locale, and the previous locale is kept for the
    // destructor to restore.
    if (c != (locale_t)0)
        fOld = uselocale(c);
}

KW_IoStream::CLocaleScope::~CLocaleScope()
{
    if (fOld != (locale_t)0)
        uselocale(fOld);
}

void KW_IoStream::CopyOut(const char* token, int32_t size, char* buffer)
{
    // A null buffer or a size of zero or less writes nothing, not even a terminator.
    if (buffer == nullptr || size <= 0)
        return;
    size_t n = strlen(token);
    // Copies at most size - 1 bytes plus a NUL, so size 4 and "hello" give "hel"; memmove allows
    // token to overlap buffer.
    if (n > (size_t)(size - 1))
        n = (size_t)(size - 1);
    memmove(buffer, token, n);
    buffer[n] = 0;
}

// ---------------------------------------------------------------------------
// Errors

void KW_IoStream::SetError(const char* text)
{
    // Only the first error is kept; later ones are dropped.
    if (fError.IsEmpty())
        fError.Set(text);
}

void KW_IoStream::SetReadError(const char* codeFile, int32_t step)
{
    if (!fError.IsEmpty())
        return; // keep the first error; spare the pass over the data
    // The message names the data line found by LineNumber, plus the caller's code file and step
    // number.
    KW_String text("Read error at line ");
    text.Append((int)LineNumber());
    text.Append(". In code file ");
    text.Append(codeFile);
    text.Append(", line ");
    text.Append((int)step);
    text.Append(".");
    SetError(text.Text());
}

void KW_IoStream::SetUnknownKeyword(const char* keyword)
{
    if (!fError.IsEmpty())
        return;
    KW_String text("Unknown keyword: ");
    text.Append(keyword);
    text.Append(" at line ");
    text.Append((int)LineNumber());
    SetError(text.Text());
}

int32_t KW_IoStream::LineNumber()
{
    int32_t position = Tell();
    Seek(0);
    int32_t lines = 0;
    char ch;
    for (int32_t i = 0; i < position && ScanChar(&ch); i++) {
        if (ch == '\n')
            lines++;
    }
    Seek(position);
    return lines + 1;
}

// ---------------------------------------------------------------------------
// Writing

void KW_IoStream::WriteScratch(int32_t n)
{
    WriteBytes(fScratch, n);
}

void KW_IoStream::WriteChar(char ch)
{
    if (fReading)
        return;
    WriteBytes(&ch, 1);
}

void KW_IoStream::WriteText(const char* text)
{
    if (fReading || text == nullptr)
        return;
    // An empty text makes no WriteBytes call.
    size_t n = strlen(text);
    if (n > 0)
        WriteBytes(text, (int32_t)n);
}

void KW_IoStream::WriteIndent()
{
    if (fReading)
        return;
    // Writes one tab per level; an indent of zero or less writes nothing.
    for (int32_t i = 0; i < fIndent; i++)
        WriteChar('\t');
}

void KW_IoStream::WriteInt(int32_t value)
{
    if (fReading)
        return;
    // Writes plain decimal digits with no padding, so -42 becomes the three bytes -42.
    std::to_chars_result r = std::to_chars(fScratch, fScratch + kScratchSize, (long)value);
    WriteScratch((int32_t)(r.ptr - fScratch));
}

void KW_IoStream::WriteFloatText(float value)
{
    double v = value;
    if (fExactFloats && std::isfinite(v)) {
        // The shortest fixed form that reads back as this float: at most 39
        // digits before the point and 45 after it fit the scratch buffer.
        std::to_chars_result r =
            std::to_chars(fScratch, fScratch + kScratchSize, value, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            WriteScratch((int32_t)(r.ptr - fScratch));
            return;
        }
    }
    if (std::isfinite(v)) {
        // Rounded half away from zero; within 1e-6 of that integer the value
        // is written as the integer, when it fits 32 bits.
        double n = KW_RoundHalfAwayValue(v);
        // A float just below 3, such as 2.9999998, rounds to 3 within 1e-6 and is written as 3.
        // The value 0.5 rounds to 1, is not within 1e-6 of it, and falls through.
        if (n >= -2147483648.0 && n <= 2147483647.0 && std::fabs(v - n) < 1e-6) {
            std::to_chars_result r = std::to_chars(fScratch, fScratch + kScratchSize, (long)n);
            WriteScratch((int32_t)(r.ptr - fScratch));
            return;
        }
    }
    // "%f": six decimals, C locale (to_chars never follows the process locale).
    std::to_chars_result r = std::to_chars(fScratch, fScratch + kScratchSize, v, std::chars_format::fixed, 6);
    char* end = r.ptr;
    // Trailing zeros after the point are dropped, so 0.500000 is written as 0.5. NaN or infinity
    // text has no point and is written as to_chars made it.
    if (memchr(fScratch, '.', (size_t)(end - fScratch)) != nullptr) {
        while (end > fScratch && end[-1] == '0')
            end--;
    }
    WriteScratch((int32_t)(end - fScratch));
}

void KW_IoStream::WriteFloat(float value)
{
    if (fReading)
        return;
    WriteFloatText(value);
}

void KW_IoStream::WriteBool(bool value)
{
    // WriteText makes the fReading test for this method.
    WriteText(value ? "true" : "false");
}

void KW_IoStream::WriteColor(const rgb_color& color)
{
    if (fReading)
        return;
    // Writes four integers separated by single spaces, in the order ReadColor scans them back.
    WriteInt(color.r);
    WriteChar(' ');
    WriteInt(color.g);
    WriteChar(' ');
    WriteInt(color.b);
    WriteChar(' ');
    WriteInt(color.a);
}

void KW_IoStream::WriteColorVector(const KW_ColorVector& color)
{
    if (fReading)
        return;
    // Components go through WriteFloatText, so whole values come out as integers, which ScanFloat
    // reads back.
    WriteFloatText(color.r);
    WriteChar(' ');
    WriteFloatText(color.g);
    WriteChar(' ');
    WriteFloatText(color.b);
    WriteChar(' ');
    WriteFloatText(color.a);
}

void KW_IoStream::WriteVector2(const KW_Vector2& v)
{
    if (fReading)
        return;
    WriteFloatText(v.x);
    WriteChar(' ');
    WriteFloatText(v.y);
}

void KW_IoStream::WriteVector3(const KW_Vector3& v)
{
    if (fReading)
        return;
    WriteFloatText(v.x);
    WriteChar(' ');
    WriteFloatText(v.y);
    WriteChar(' ');
    WriteFloatText(v.z);
}

void KW_IoStream::WriteQuoted(const char* text)
{
    if (fReading)
        return;
    if (text == nullptr)
        text = "";
    // The format has no escape: a '"' inside the text would end it early on
    // reading, so it is written as '\''. Texts of any length are written
    // whole.
    const size_t n = strlen(text);
    WriteChar('"');
    size_t start = 0;
    for (size_t i = 0; i < n; i++) {
        // Each '"' ends a run, which is flushed with one WriteBytes call before the replacement;
        // a"b is written as "a'b".
        if (text[i] == '"') {
            if (i > start)
                WriteBytes(text + start, (int32_t)(i - start));
            WriteChar('\'');
            start = i + 1;
        }
    }
    if (n > start)
        WriteBytes(text + start, (int32_t)(n - start));
    WriteChar('"');
}

void KW_IoStream::WritePath(const char* path)
{
    if (fReading)
        return;
    if (path == nullptr)
        path = "";
    // The cast relies on IsFile being true only for a KW_FileStream.
    if (IsFile()) {
        KW_Path file(static_cast<const KW_FileStream*>(this)->Path());
        KW_Path folder = file.Parent();
        KW_Path target(path);
        KW_Path targetFolder = target.Parent();
        int32_t len = folder.Length();
        // The target's parent must start with the folder's text and end there or continue with
        // '/'. With folder /d, /d/img/a.png is written as img/a.png, while /dx/a.png fails the '/'
        // test and is written whole.
        if (len > 0 && strncmp(targetFolder.Text(), folder.Text(), (size_t)len) == 0 &&
            (targetFolder.Length() == len || targetFolder.CharAt(len) == '/')) {
            const char* rest = path + len;
            if (*rest == '/')
                rest++;
            WriteQuoted(rest);
            return;
        }
    }
    WriteQuoted(path);
}

// ---------------------------------------------------------------------------
// Reading

bool KW_IoStream::ReadChar(char& ch)
{
    return ScanChar(&ch);
}

bool KW_IoStream::ReadInt(int32_t& value)
{
    return ScanInt(&value);
}

bool KW_IoStream::ReadFloat(float& value)
{
    return ScanFloat(&value);
}

bool KW_IoStream::ReadBool(bool& value)
{
    return ScanBool(&value);
}

bool KW_IoStream::ReadToken(int32_t size, char* buffer)
{
    return ScanToken(size, buffer);
}

bool KW_IoStream::ReadToken(KW_String& token)
{
    if (!ScanToken(kScratchSize, fScratch))
        return false;
    token.Set(fScratch);
    return true;
}

const char* KW_IoStream::ReadToken()
{
    if (!ScanToken(kScratchSize, fScratch))
        return nullptr;
    // The pointer stays valid only until the next call that uses fScratch, such as another token
    // read or a number write.
    return fScratch;
}

bool KW_IoStream::ScanQuotedText(std::string& out)
{
    char ch = 0;
    do {
        // Leading whitespace is skipped. Any first character other than '"' fails, and that
        // character has already been consumed.
        if (!ScanChar(&ch))
            return false;
    } while (IsWhite((unsigned char)ch));
    if (ch != '"')
        return false;
    std::string text;
    bool cut = false; // the text ends at a NUL byte; the rest up to '"' is read past
    for (;;) {
        // Running out of data before the closing '"' makes the read fail.
        if (!ScanChar(&ch))
            return false;
        if (ch == '"')
            break;
        if (ch == '\0')
            cut = true;
        if (!cut)
            text.push_back(ch);
    }
    // out changes only on success; after a failure it keeps its previous contents.
    out.swap(text);
    return true;
}

bool KW_IoStream::ReadQuoted(KW_String& text)
{
    std::string read;
    if (!ScanQuotedText(read))
        return false;
    text.Set(read.c_str());
    return true;
}

bool KW_IoStream::ReadPath(KW_String& path)
{
    std::string read;
    if (!ScanQuotedText(read))
        return false;
    const char* text = read.c_str();
    // A nonempty text counts as relative unless it starts with '/' or has ':' as its second
    // character; text[1] exists because text[0] is not NUL. Relative paths are appended to the
    // stream file's parent, undoing what WritePath did.
    if (IsFile() && text[0] != 0 && text[0] != '/' && text[1] != ':') {
        KW_Path file(static_cast<const KW_FileStream*>(this)->Path());
        KW_Path resolved = file.Parent();
        resolved.Append(text);
        path.Set(resolved);
        return true;
    }
    path.Set(text);
    return true;
}

bool KW_IoStream::ReadColor(rgb_color& color)
{
    int32_t c[4];
    for (int i = 0; i < 4; i++) {
        // color is assigned only after all four scans succeed.
        if (!ScanInt(&c[i]))
            return false;
    }
    uint8_t b[4];
    for (int i = 0; i < 4; i++)
        b[i] = (uint8_t)(c[i] < 0 ? 0 : c[i] > 255 ? 255 : c[i]);
    color.r = b[0];
    color.g = b[1];
    color.b = b[2];
    color.a = b[3];
    return true;
}

bool KW_IoStream::ReadColorVector(KW_ColorVector& color)
{
    float c[4];
    for (int i = 0; i < 4; i++) {
        // Float components are stored as read, with no clamping.
        if (!ScanFloat(&c[i]))
            return false;
    }
    color.r = c[0];
    color.g = c[1];
    color.b = c[2];
    color.a = c[3];
    return true;
}

bool KW_IoStream::ReadVector2(KW_Vector2& v)
{
    float x, y;
    // Stops at the first failed scan, and v keeps its old value.
    if (!ScanFloat(&x) || !ScanFloat(&y))
        return false;
    v.x = x;
    v.y = y;
    return true;
}

bool KW_IoStream::ReadVector3(KW_Vector3& v)
{
    float x, y, z;
    if (!ScanFloat(&x) || !ScanFloat(&y) || !ScanFloat(&z))
        return false;
    v.x = x;
    v.y = y;
    v.z = z;
    return true;
}
