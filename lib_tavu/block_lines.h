// The line forms that the layer blocks write: an indented line holding a
// text, or a keyword, a space and one value.
#ifndef TAVU_LIB_TAVU_BLOCK_LINES_H
#define TAVU_LIB_TAVU_BLOCK_LINES_H

#include "foundation/kw_iostream.h"
#include "foundation/kw_string.h"

namespace block_lines {

inline void WriteLine(KW_IoStream* s, const char* text)
{
    s->WriteIndent();
    s->Write(text);
    s->WriteNewline();
}

// The indentation, the keyword and a space; the caller writes the value.
inline void BeginLine(KW_IoStream* s, const char* keyword)
{
    s->WriteIndent();
    s->Write(keyword);
    s->WriteSpace();
}

inline void WriteIntLine(KW_IoStream* s, const char* keyword, int value)
{
    BeginLine(s, keyword);
    s->WriteInt(value);
    s->WriteNewline();
}

inline void WriteBoolLine(KW_IoStream* s, const char* keyword, bool value)
{
    BeginLine(s, keyword);
    s->WriteBool(value);
    s->WriteNewline();
}

inline void WriteFloatLine(KW_IoStream* s, const char* keyword, float value)
{
    BeginLine(s, keyword);
    s->WriteFloat(value);
    s->WriteNewline();
}

inline void WritePathLine(KW_IoStream* s, const char* keyword, const char* path)
{
    BeginLine(s, keyword);
    s->WritePath(path);
    s->WriteNewline();
}

enum BlockToken {
    kBlockKeyword,
    kBlockEnd,
    kBlockFailed
};

// The next keyword of a block: "{" and "#" comment lines are skipped;
// kBlockEnd at "}" or at the end of the text; kBlockFailed, with the read
// error of codeFile and check on the stream, when no token can be read.
inline BlockToken NextBlockKeyword(KW_IoStream* s, KW_String& token, const char* codeFile, int check)
{
    for (;;) {
        if (!s->ReadToken(token)) {
            s->SetReadError(codeFile, check);
            return kBlockFailed;
        }
        if (token == "{")
            continue;
        if (token == "}" || token.IsEmpty())
            return kBlockEnd;
        if (token.CharAt(0) == '#') {
            s->SkipLine();
            continue;
        }
        return kBlockKeyword;
    }
}

// Reads a block keyword by keyword up to its end: each keyword goes to
// readValue(const KW_String&), which reads its value and answers false (with
// the stream's error set) when it cannot. True at the block's end; false at
// the first failure, or with the read error of codeFile and check when the
// text ends before "}".
template <class ReadValue>
bool ReadBlockKeywords(KW_IoStream* s, const char* codeFile, int check, ReadValue readValue)
{
    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(s, token, codeFile, check);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        if (!readValue(token))
            return false;
    }
}

} // namespace block_lines

#endif
