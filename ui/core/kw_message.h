// KW_Message: a 32-bit code plus an ordered list of name/value text pairs.
//
// Every interface object talks with these messages, and the same record holds
// a settings store in memory; its text form is the settings file format:
//
//   "what"<TAB>"<code>"<LF>        (only when written with the what line)
//   "<name>"<TAB>"<value>"<LF>     (one line per pair, in pair order)
//
// Typed values are stored as text ("TRUE"/"FALSE", "%ld", "%f", colours,
// points and rectangles as space-separated "%ld" numbers). Numbers are
// written and read in the C numeric locale. Names are compared byte for byte.
//
// Nothing is escaped in the text form, so a double quote cannot be part of a
// name or value there: the writers put a '\'' in its place, which keeps the
// file readable. Quoted texts of any length are read back.
#ifndef TAVU_UI_CORE_KW_MESSAGE_H
#define TAVU_UI_CORE_KW_MESSAGE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/kw_string.h"

class KW_IoStream;
class KW_Point;
class KW_Rect;
struct rgb_color;

class KW_Message {
public:
    int32_t fWhat; // the message code

    KW_Message(); // code 0, no pairs, room for 2
    explicit KW_Message(int32_t what);
    KW_Message(const KW_Message& other);
    KW_Message& operator=(const KW_Message& other);
    ~KW_Message();

    int32_t CountFields() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }

    // Sets the first pair called name to value, or appends a new pair. A
    // null name or value counts as "".
    void AddString(const char* name, const char* value);
    void AddBool(const char* name, bool value);              // "TRUE" / "FALSE"
    void AddInt(const char* name, int value);                // "%ld"
    void AddLong(const char* name, long value);              // "%ld"
    void AddFloat(const char* name, float value);            // "%f"
    void AddColor(const char* name, const rgb_color& value); // "r g b a"
    void AddPoint(const char* name, const KW_Point& value);  // "x y"
    void AddRect(const char* name, const KW_Rect& value);    // "l t r b"

    // True, with *value pointing at the text of the first pair called name
    // (valid until the message changes); false, *value untouched, when there
    // is none.
    bool FindString(const char* name, const char** value) const;
    // Each returns false and leaves *value untouched when the name is absent,
    // and true when it is present, even when the text does not convert: the
    // components without a number in the text then keep their values, so a
    // caller sets its default first.
    bool FindBool(const char* name, bool* value) const; // "true"/"1", any case
    bool FindInt(const char* name, int* value) const;
    bool FindLong(const char* name, long* value) const;
    bool FindFloat(const char* name, float* value) const;
    bool FindColor(const char* name, rgb_color* value) const; // clamped to 0..255
    bool FindPoint(const char* name, KW_Point* value) const;
    bool FindRect(const char* name, KW_Rect* value) const;

    // The text form on a stream; the what line only when withWhat is true.
    void WriteTo(KW_IoStream* stream, bool withWhat) const;
    // Empties the pairs, then reads every name/value pair to the end of the
    // stream; a pair named "what" sets fWhat instead. Where no pair can be
    // read, the rest of that line is passed over and reading goes on with
    // the next line; the lines passed over (from where the pair should
    // start, without the line break) go to unread when it is given.
    void ReadFrom(KW_IoStream* stream, std::vector<std::string>* unread = nullptr);
    // Writes the pairs without the what line. A message without pairs writes
    // nothing at all (an existing file keeps its contents); a file that cannot
    // be opened is skipped.
    void SaveToFile(const char* path) const;
    // Reads the file; a file that cannot be opened leaves the message as it was.
    void LoadFromFile(const char* path);
    // The text form with the what line.
    void PrintTo(FILE* file) const;

private:
    int32_t IndexOf(const char* name) const;
    void Grow();

    int32_t fCount;
    int32_t fCapacity;
    KW_String* fNames;
    KW_String* fValues;
};

#endif
