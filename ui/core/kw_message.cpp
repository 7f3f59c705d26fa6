// KW_Message: code plus ordered name/value text pairs, and its text form.
#include "ui/core/kw_message.h"

#include "foundation/kw_color.h"
#include "foundation/kw_filereplace.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

// New messages start with room for two pairs, and Grow doubles that, so a third pair gives 4 and a
// fifth gives 8.
const int32_t kInitialCapacity = 2;

const char* NonNull(const char* text)
{
    return text != nullptr ? text : "";
}

bool IsWhite(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// One "%ld" number from *p (leading white space and a sign allowed); moves *p
// past it. False, *p unchanged, when no number starts there.
bool ParseLong(const char** p, long* out)
{
    char* end = nullptr;
    // strtol skips leading white space and, on overflow, gives LONG_MIN or LONG_MAX, which is
    // stored.
    long v = std::strtol(*p, &end, 10);
    if (end == *p)
        return false;
    *out = v;
    *p = end;
    return true;
}

// One "%f" number, read in the C locale whatever the process locale is.
bool ParseFloat(const char* p, float* out)
{
    while (IsWhite(*p))
        p++;
    // from_chars takes no leading '+', so one is skipped; "+-" is left in place so that the number
    // fails instead of reading as negative.
    if (*p == '+' && p[1] != '-')
        p++;
    float v = 0.0f;
    std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    // An out-of-range value, or no digits, returns false and leaves *out unchanged.
    if (r.ec != std::errc() || r.ptr == p)
        return false;
    *out = v;
    return true;
}

int ClampInt(long v)
{
    // Where long is wider than int, a value such as 3000000000 becomes INT_MAX instead of
    // wrapping.
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

uint8_t ClampByte(long v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

long KeepLong(long v)
{
    // Identity clamp, so FindLong shares ParseParts with the narrower readers.
    return v;
}

// The leading numbers of text into *parts[0], *parts[1], ... through clamp;
// parts from the first missing number on keep their values.
template <class T, size_t N> void ParseParts(const char* text, T* const (&parts)[N], T (*clamp)(long))
{
    long v = 0;
    // Parsing stops at the first text that is not a number: "10 20 x" read as a rect sets left and
    // top and leaves right and bottom as they were.
    for (size_t i = 0; i < N && ParseLong(&text, &v); i++)
        *parts[i] = clamp(v);
}

// One double-quoted text of any length from text[*at]: skips white space,
// needs a '"' next and takes every byte up to the next '"' (NUL bytes left
// out: a string cannot hold one); *at moves past it. False at the end of
// the text, when the text does not start with '"' or is not closed.
bool TakeQuoted(const std::string& text, size_t* at, std::string* out)
{
    size_t i = *at;
    while (i < text.size() && IsWhite(text[i]))
        i++;
    if (i >= text.size() || text[i] != '"')
        return false;
    // There is no escape: the first later '"' closes the text, which may span lines.
    const size_t close = text.find('"', i + 1);
    if (close == std::string::npos)
        return false;
    out->clear();
    for (size_t k = i + 1; k < close; k++)
        if (text[k] != '\0')
            out->push_back(text[k]);
    *at = close + 1;
    return true;
}

// Appends the text in double quotes; a '"' inside it becomes '\'' so that the
// reader never stops at it.
void AppendQuoted(std::string& out, const char* text)
{
    out.push_back('"');
    // Quotes are replaced, not escaped, so a value holding one does not read back the same.
    for (const char* p = text; *p; p++)
        out.push_back(*p == '"' ? '\'' : *p);
    out.push_back('"');
}

// "name"<TAB>"value"<LF>
std::string Line(const char* name, const char* value)
{
    std::string line;
    AppendQuoted(line, name);
    line.push_back('\t');
    AppendQuoted(line, value);
    line.push_back('\n');
    return line;
}

std::string WhatLine(int32_t what)
{
    char text[32];
    // The code goes out as a quoted pair named what, which ReadFrom turns back into the code.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(what));
    return Line("what", text);
}

} // namespace

KW_Message::KW_Message() : KW_Message(0) {}

KW_Message::KW_Message(int32_t what)
    : fWhat(what),
      fCount(0),
      fCapacity(kInitialCapacity),
      fNames(new KW_String[kInitialCapacity]),
      fValues(new KW_String[kInitialCapacity])
{}

// The copy takes the source's capacity and not only its count, so later adds grow at the same
// points.
KW_Message::KW_Message(const KW_Message& other)
    : fWhat(other.fWhat),
      fCount(other.fCount),
      fCapacity(other.fCapacity),
      fNames(new KW_String[other.fCapacity]),
      fValues(new KW_String[other.fCapacity])
{
    for (int32_t i = 0; i < fCount; i++) {
        fNames[i] = other.fNames[i];
        fValues[i] = other.fValues[i];
    }
}

KW_Message& KW_Message::operator=(const KW_Message& other)
{
    if (this == &other)
        return *this;
    // The new arrays are filled before the old ones are deleted, so a failed allocation leaves
    // this message as it was.
    KW_String* names = new KW_String[other.fCapacity];
    KW_String* values = new KW_String[other.fCapacity];
    for (int32_t i = 0; i < other.fCount; i++) {
        names[i] = other.fNames[i];
        values[i] = other.fValues[i];
    }
    delete[] fNames;
    delete[] fValues;
    fNames = names;
    fValues = values;
    fWhat = other.fWhat;
    fCount = other.fCount;
    fCapacity = other.fCapacity;
    return *this;
}

KW_Message::~KW_Message()
{
    delete[] fNames;
    delete[] fValues;
}

int32_t KW_Message::IndexOf(const char* name) const
{
    name = NonNull(name);
    for (int32_t i = 0; i < fCount; i++)
        if (std::strcmp(fNames[i].Text(), name) == 0)
            return i;
    return -1;
}

void KW_Message::Grow()
{
    int32_t capacity = fCapacity * 2;
    KW_String* names = new KW_String[capacity];
    KW_String* values = new KW_String[capacity];
    for (int32_t i = 0; i < fCount; i++) {
        // Entries are moved, not copied, into the doubled arrays.
        names[i] = std::move(fNames[i]);
        values[i] = std::move(fValues[i]);
    }
    delete[] fNames;
    delete[] fValues;
    fNames = names;
    fValues = values;
    fCapacity = capacity;
}

void KW_Message::AddString(const char* name, const char* value)
{
    // A full message grows first, even when the name is already there.
    if (fCount == fCapacity)
        Grow();
    name = NonNull(name);
    value = NonNull(value);
    // A name already present keeps its index and gets the new value, so the order of pairs is the
    // order of first addition.
    int32_t i = IndexOf(name);
    if (i < 0)
        i = fCount++;
    fNames[i].Set(name);
    fValues[i].Set(value);
}

void KW_Message::AddBool(const char* name, bool value)
{
    // FindBool reads these back without regard to case.
    AddString(name, value ? "TRUE" : "FALSE");
}

void KW_Message::AddInt(const char* name, int value)
{
    AddLong(name, value);
}

void KW_Message::AddLong(const char* name, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    AddString(name, text);
}

void KW_Message::AddFloat(const char* name, float value)
{
    KW_String text;
    text.Set(value); // "%f" in the C locale
    AddString(name, text.Text());
}

void KW_Message::AddColor(const char* name, const rgb_color& value)
{
    char text[64];
    // The channels are written as four decimal numbers in r g b a order, which FindColor reads
    // back.
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(value.r),
                  static_cast<long>(value.g), static_cast<long>(value.b), static_cast<long>(value.a));
    AddString(name, text);
}

void KW_Message::AddPoint(const char* name, const KW_Point& value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld", static_cast<long>(value.x), static_cast<long>(value.y));
    AddString(name, text);
}

void KW_Message::AddRect(const char* name, const KW_Rect& value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(value.left),
                  static_cast<long>(value.top), static_cast<long>(value.right),
                  static_cast<long>(value.bottom));
    AddString(name, text);
}

bool KW_Message::FindString(const char* name, const char** value) const
{
    int32_t i = IndexOf(name);
    if (i < 0)
        return false;
    if (value)
        *value = fValues[i].Text();
    return true;
}

bool KW_Message::FindBool(const char* name, bool* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    KW_String lowered(text);
    lowered.ToLower();
    // Only "true" or "1", in any case, gives true; any other text gives false, yet the call
    // returns true because the name was found.
    if (value)
        *value = lowered == "true" || lowered == "1";
    return true;
}

bool KW_Message::FindInt(const char* name, int* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    if (value)
        ParseParts(text, {value}, ClampInt);
    return true;
}

bool KW_Message::FindLong(const char* name, long* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    if (value)
        ParseParts(text, {value}, KeepLong);
    return true;
}

bool KW_Message::FindFloat(const char* name, float* value) const
{
    float v = 0.0f;
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    // An unreadable value leaves *value unchanged, and the call still returns true.
    if (ParseFloat(text, &v) && value)
        *value = v;
    return true;
}

bool KW_Message::FindColor(const char* name, rgb_color* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    if (value)
        ParseParts(text, {&value->r, &value->g, &value->b, &value->a}, ClampByte);
    return true;
}

bool KW_Message::FindPoint(const char* name, KW_Point* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    if (value)
        ParseParts(text, {&value->x, &value->y}, ClampInt);
    return true;
}

bool KW_Message::FindRect(const char* name, KW_Rect* value) const
{
    const char* text = nullptr;
    if (!FindString(name, &text))
        return false;
    if (value)
        ParseParts(text, {&value->left, &value->top, &value->right, &value->bottom}, ClampInt);
    return true;
}

void KW_Message::WriteTo(KW_IoStream* stream, bool withWhat) const
{
    // A null stream writes nothing.
    if (!stream)
        return;
    // SaveToFile passes false, so files hold only pairs, and a file read back keeps the message's
    // current code.
    if (withWhat)
        stream->WriteText(WhatLine(fWhat).c_str());
    for (int32_t i = 0; i < fCount; i++)
        stream->WriteText(Line(fNames[i].Text(), fValues[i].Text()).c_str());
}

void KW_Message::ReadFrom(KW_IoStream* stream, std::vector<std::string>* unread)
{
    // The pairs are dropped but the arrays and their capacity are kept; the code changes only when
    // a what pair is read.
    fCount = 0;
    if (unread)
        unread->clear();
    if (!stream)
        return;
    std::string text;
    char ch = 0;
    // The whole stream is read into memory before parsing starts.
    while (stream->ScanChar(&ch))
        text.push_back(ch);

    std::string name;
    std::string value;
    size_t at = 0;
    for (;;) {
        while (at < text.size() && IsWhite(text[at]))
            at++;
        if (at >= text.size())
            break;
        const size_t start = at;
        // A pair is two quoted texts separated by white space, which may include line breaks.
        if (TakeQuoted(text, &at, &name) && TakeQuoted(text, &at, &value)) {
            if (name == "what") {
                const char* p = value.c_str();
                long v = 0;
                // A what value with no leading number leaves the code as it was.
                if (ParseLong(&p, &v))
                    fWhat = static_cast<int32_t>(v);
            } else {
                // A repeated name replaces the earlier value through AddString.
                AddString(name.c_str(), value.c_str());
            }
            continue;
        }
        // Not a pair: the rest of the line is passed over (and kept for
        // the caller), and reading goes on with the next line.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Unread lines are kept without their line break; a name followed by no value is passed
        // over this way, counted from its own start.
        if (unread)
            unread->push_back(text.substr(start, end - start));
        at = end;
    }
}

void KW_Message::SaveToFile(const char* path) const
{
    // An empty message, or a null or empty path, writes nothing and leaves any existing file
    // alone.
    if (fCount == 0 || path == nullptr || path[0] == 0)
        return;
    // The file is replaced whole or not at all.
    KW_FileReplacement replacement(path);
    if (!replacement.Begin())
        return;
    KW_FileStream file;
    if (file.OpenDescriptor(replacement.Descriptor(), path) != 0)
        return;
    WriteTo(&file, false);
    // Buffered data is flushed and the stream's error flag is checked before Commit, so a failed
    // write is never committed.
    const bool written = fflush(file.File()) == 0 && ferror(file.File()) == 0;
    file.Close();
    if (written)
        replacement.Commit();
}

void KW_Message::LoadFromFile(const char* path)
{
    KW_FileStream file;
    // A file that cannot be opened leaves the message unchanged.
    if (file.Open(path, true) != 0)
        return;
    // ReadFrom clears the present pairs before reading.
    ReadFrom(&file);
    file.Close();
}

void KW_Message::PrintTo(FILE* file) const
{
    if (!file)
        return;
    // Unlike SaveToFile, printing always starts with the what line.
    std::fprintf(file, "%s", WhatLine(fWhat).c_str());
    for (int32_t i = 0; i < fCount; i++)
        std::fprintf(file, "%s", Line(fNames[i].Text(), fValues[i].Text()).c_str());
}
