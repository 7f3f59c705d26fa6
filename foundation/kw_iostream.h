// KW_IoStream: the abstract byte stream under every reader and writer, and
// the owner of the shared text format of documents, layers, channels, styles
// and settings files.
//
// The virtual operations move bytes (KW_FileStream and KW_MemStream implement
// them); the non-virtual operations on top write and read the values of the
// text format: integers, floats, booleans, colours, vectors, tokens, quoted
// strings and paths, with indentation, a format version, a reading/writing
// mode and the first error text of a read.
//
// Token level of the text format:
//  - tokens are separated by white space (space, tab, CR, LF, VT, FF); a bare
//    token holds at most 254 characters;
//  - integers are decimal ("%ld"); floats are written as an integer when they
//    lie within 1e-6 of one, otherwise as "%f" with trailing '0's removed; no
//    exponent is ever written. A stream set to exact floats (SetExactFloats,
//    for copies held in memory) writes every finite float instead as the
//    shortest decimal without exponent that reads back as the same float;
//  - booleans are "true" / "false" ("1" / "0" are read as well);
//  - quoted strings are '"', the text, '"' with no escape, of any length
//    (ReadQuoted / ReadPath read them whole; a NUL byte ends the text). A
//    '"' inside a text would end it early, so it is written as '\'';
//  - numbers are written and read in the C numeric locale whatever the
//    process locale is.
//
// Every write operation does nothing on a reading stream. Every read returns
// true on success and leaves its destination unchanged on failure.
#ifndef TAVU_FOUNDATION_KW_IOSTREAM_H
#define TAVU_FOUNDATION_KW_IOSTREAM_H

#include <cstdint>
#include <locale.h>
#include <string>

#include "foundation/kw_string.h"

struct rgb_color;
class KW_ColorVector;
class KW_Vector2;
class KW_Vector3;

class KW_IoStream {
public:
    // Longest bare token and line the format reads (quoted strings read
    // through ReadQuoted / ReadPath have no limit).
    static constexpr int32_t kMaxTokenLength = 254;

    KW_IoStream(); // writing mode, version 1, indent 0, error ""
    virtual ~KW_IoStream();

    KW_IoStream(const KW_IoStream&) = delete;
    KW_IoStream& operator=(const KW_IoStream&) = delete;

    // Stream operations, implemented by the concrete streams.
    virtual bool IsFile() const;
    virtual bool IsOpen() const;
    virtual void Close();
    virtual void SavePosition();
    virtual void RestorePosition();
    virtual void Rewind();
    virtual int32_t Size();
    virtual int32_t Tell();
    virtual void Seek(int32_t offset);
    virtual bool AtEnd();
    virtual int32_t ReadBytes(void* buffer, int32_t n);
    virtual bool SkipLine();
    virtual bool SkipPast(char ch);
    virtual bool ScanChar(char* ch);
    virtual bool ScanInt(int32_t* value);
    virtual bool ScanFloat(float* value);
    virtual bool ScanBool(bool* value);
    // The next white-space-delimited token, cut to size - 1 characters.
    virtual bool ScanToken(int32_t size, char* buffer);
    // The next double-quoted string; at most size - 2 characters. On failure
    // the buffer may hold the characters read so far (NUL-terminated).
    virtual bool ScanQuoted(int32_t size, char* buffer);
    // The rest of the line up to CR or LF (consumed), cut to size - 1.
    virtual bool ScanLine(int32_t size, char* buffer);
    virtual int32_t WriteBytes(const void* data, int32_t n);

    // Mode, version, indentation and errors
    void SetVersion(int32_t version) { fVersion = version; }
    int32_t Version() const { return fVersion; }
    void Indent() { fIndent++; }
    void Unindent()
    {
        if (fIndent > 0)
            fIndent--;
    }
    void ClearError() { fError.Set(""); }
    // Sets the error text only while it is empty: the first error stays.
    void SetError(const char* text);
    const KW_String& Error() const { return fError; }
    // "Read error at line <LineNumber()>. In code file <codeFile>, line
    // <step>." where step identifies the failing step of the reader.
    void SetReadError(const char* codeFile, int32_t step);
    // "Unknown keyword: <keyword> at line <LineNumber()>".
    void SetUnknownKeyword(const char* keyword);
    // 1 + the number of '\n' bytes before the current position. Re-reads the
    // data from the start: meant for error messages only.
    int32_t LineNumber();

    // Writing
    void WriteChar(char ch);
    void WriteText(const char* text); // unchanged, no quotes; null writes nothing
    void WriteSpace() { WriteChar(' '); }
    void WriteTab() { WriteChar('\t'); }
    void WriteNewline() { WriteChar('\n'); }
    void WriteComma() { WriteChar(','); }
    void WriteIndent(); // one '\t' per level
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteBool(bool value);
    void WriteColor(const rgb_color& color);
    void WriteColorVector(const KW_ColorVector& color);
    void WriteVector2(const KW_Vector2& v);
    void WriteVector3(const KW_Vector3& v);
    void WriteQuoted(const char* text);
    // The path in quotes, relative to the written file's folder when it lies
    // below that folder (file streams only).
    void WritePath(const char* path);

    void Write(char ch) { WriteChar(ch); }
    void Write(const char* text) { WriteText(text); }
    void Write(int value) { WriteInt(value); }
    void Write(float value) { WriteFloat(value); }
    void Write(bool value) { WriteBool(value); }
    void Write(const rgb_color& color) { WriteColor(color); }
    void Write(const KW_ColorVector& color) { WriteColorVector(color); }
    void Write(const KW_Vector2& v) { WriteVector2(v); }
    void Write(const KW_Vector3& v) { WriteVector3(v); }

    // Reading
    bool ReadChar(char& ch);
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadBool(bool& value);
    bool ReadToken(int32_t size, char* buffer);
    bool ReadToken(KW_String& token);
    // The next token, left in the stream's scratch buffer (valid until the
    // next operation on the stream); null at the end of the data.
    const char* ReadToken();
    bool ReadQuoted(KW_String& text);
    // A quoted path; on a file stream a relative one is resolved against the
    // folder of the file being read.
    bool ReadPath(KW_String& path);
    bool ReadColor(rgb_color& color); // four integers, each clamped to 0..255
    bool ReadColorVector(KW_ColorVector& color);
    bool ReadVector2(KW_Vector2& v);
    bool ReadVector3(KW_Vector3& v);

    bool Read(rgb_color& color) { return ReadColor(color); }
    bool Read(KW_ColorVector& color) { return ReadColorVector(color); }
    bool Read(KW_Vector2& v) { return ReadVector2(v); }
    bool Read(KW_Vector3& v) { return ReadVector3(v); }

protected:
    static constexpr int32_t kScratchSize = 256;

    // The C locale, for number conversions that must not follow the process
    // locale. Null when it cannot be had.
    static locale_t CLocale();

public:
    // Makes the C locale the calling thread's locale while it lives (also
    // for the text readers outside the streams that scan numbers).
    class CLocaleScope {
    public:
        CLocaleScope();
        ~CLocaleScope();
        CLocaleScope(const CLocaleScope&) = delete;
        CLocaleScope& operator=(const CLocaleScope&) = delete;

    private:
        locale_t fOld;
    };

protected:
    static bool IsWhite(int ch)
    {
        return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
    }
    // Copies a NUL-terminated token into buffer, cut to size - 1 characters.
    static void CopyOut(const char* token, int32_t size, char* buffer);

    bool Reading() const { return fReading; }
    void SetReading(bool reading) { fReading = reading; }

public:
    // Whether floats are written so that they read back unchanged (see the
    // token level above); off by default, as files are written.
    void SetExactFloats(bool exact) { fExactFloats = exact; }
    bool ExactFloats() const { return fExactFloats; }

protected:
    void ResetIndent() { fIndent = 0; }
    char* Scratch() { return fScratch; }

private:
    void WriteFloatText(float value); // the float form, through the scratch buffer
    // One double-quoted text of any length: skips white space, needs a '"'
    // next (consumed whatever it is) and takes every byte up to the next '"'
    // (the text ends at a NUL byte). False at the end of the data or when the
    // text does not start with '"'; out is then unchanged.
    bool ScanQuotedText(std::string& out);
    void WriteScratch(int32_t n);

    bool fReading;
    int32_t fVersion;
    int32_t fIndent;
    bool fExactFloats = false;
    char fScratch[kScratchSize];
    KW_String fError;
};

#endif
