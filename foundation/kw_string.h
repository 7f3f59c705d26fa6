// KW_String: the byte string used for every name, path, message, key and
// token in the program. Value semantics: copying a string copies its text.
//
// Storage: a heap buffer owned by the string, holding NUL-terminated text.
// Invariants: length < capacity and buffer[length] == 0 (after Release the
// buffer is null and length and capacity are 0; Text() then returns "").
//
// Growth is exact, never geometric:
//  - replacing the text: in place when the new length is below the capacity,
//    otherwise a new buffer of exactly new length + 1 bytes;
//  - appending k characters: in place when length + k < capacity, otherwise
//    a new buffer of exactly length + k + 1 bytes;
//  - appending / inserting one character: in place when length + 1 <
//    capacity, otherwise a new buffer of length + 2 bytes.
// A default string has a 32-byte buffer; every operation that returns a new
// string starts from a default string and fills it by the replace rule.
//
// The NUL character cannot be stored inside the text: Set('\0') gives "",
// Append('\0') and InsertChar(i, '\0') add nothing, SetCharAt(i, '\0') cuts
// the text at i. Numbers are always formatted in the C numeric locale.
#ifndef TAVU_FOUNDATION_KW_STRING_H
#define TAVU_FOUNDATION_KW_STRING_H

#include <cstdint>

class KW_String {
public:
    KW_String();                       // length 0, capacity 32, ""
    KW_String(const KW_String& other); // capacity = other length + 1
    KW_String(KW_String&& other) noexcept;
    KW_String(const char* text); // capacity = strlen + 1; null gives ""
    virtual ~KW_String();

    KW_String& operator=(const KW_String& other); // same as Set
    KW_String& operator=(KW_String&& other) noexcept;
    KW_String& operator=(const char* text); // same as Set

    // Construction, assignment and storage
    KW_String& Set(const KW_String& other);
    KW_String& Set(const char* text);  // null gives ""
    KW_String& Set(int value);         // "%i"
    KW_String& Set(float value);       // "%f", six decimals, C locale
    KW_String& Set(char ch);           // one character
    KW_String& Set(const short* text); // 16-bit characters, low byte kept; null gives ""
    // Room for n characters without keeping the text: when n >= capacity or
    // there is no buffer, a new buffer of n + 1 bytes replaces the old one and
    // the string is empty; otherwise nothing changes.
    void Allocate(int32_t n);
    // Grows the buffer to n + 1 bytes keeping the text; nothing when n < capacity.
    void Reserve(int32_t n);
    // Frees the buffer: buffer null, length and capacity 0.
    void Release();

    // Reading
    char* Text();
    const char* Text() const;
    int32_t Length() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    int32_t Capacity() const { return fCapacity; }
    char CharAt(int32_t i) const;        // 0 outside 0..length-1
    int32_t FindChar(char ch) const;     // -1 when absent
    int32_t FindLastChar(char ch) const; // -1 when absent
    int Compare(const char* text) const; // strcmp; null compares as ""
    void Print() const;                  // text and newline to stdout

    bool operator==(const KW_String& o) const;
    bool operator!=(const KW_String& o) const;
    bool operator<(const KW_String& o) const;
    bool operator<=(const KW_String& o) const;
    bool operator>(const KW_String& o) const;
    bool operator>=(const KW_String& o) const;
    bool operator==(const char* o) const;
    bool operator!=(const char* o) const;
    bool operator<(const char* o) const;
    bool operator<=(const char* o) const;
    bool operator>(const char* o) const;
    bool operator>=(const char* o) const;

    // Editing in place
    void SetCharAt(int32_t i, char ch);  // ignored outside 0..length-1
    void RemoveCharAt(int32_t i);        // negative counts as 0; past the end: nothing
    void InsertChar(int32_t i, char ch); // i clamped to 0..length
    void RemoveAll(char ch);
    void ToUpper();
    void ToLower();
    void SwapCase();
    void TrimLeft();
    void TrimRight();
    KW_String& Append(const KW_String& other);
    KW_String& Append(const char* text); // null adds nothing
    KW_String& Append(char ch);
    KW_String& Append(int value);   // "%i"
    KW_String& Append(float value); // "%f", C locale

    // New strings (the source is unchanged)
    KW_String Left(int32_t n) const;
    KW_String Right(int32_t n) const;
    // Characters first .. end-1. first is clamped to 0..length and end to
    // first..length, so an end below first gives "".
    KW_String Mid(int32_t first, int32_t end) const;
    KW_String BeforeFirst(char ch) const;
    KW_String BeforeLast(char ch) const;
    KW_String AfterFirst(char ch) const;
    KW_String AfterLast(char ch) const;
    KW_String Field(int32_t n) const; // n-th field split at '|'

protected:
    // Replaces the text with n bytes from src (src may point into the buffer).
    void SetBytes(const char* src, int32_t n);
    // Appends n bytes from src (src may point into the buffer).
    void AppendBytes(const char* src, int32_t n);

private:
    int32_t fLength;
    int32_t fCapacity;
    char* fBuffer;
};

bool operator==(const char* a, const KW_String& b);
bool operator!=(const char* a, const KW_String& b);
bool operator<(const char* a, const KW_String& b);
bool operator<=(const char* a, const KW_String& b);
bool operator>(const char* a, const KW_String& b);
bool operator>=(const char* a, const KW_String& b);

KW_String operator+(const KW_String& a, const char* b); // null adds nothing
KW_String operator+(const KW_String& a, const KW_String& b);
KW_String operator+(const KW_String& a, char b);
KW_String operator+(char a, const KW_String& b);
KW_String operator+(const char* a, const KW_String& b);

#endif
