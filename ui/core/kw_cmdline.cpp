/*
 * Keeps one process-wide command-line text and takes quoted or blank-separated tokens off its
 * front. KW_SetCommandLine fills the text, and each NextCommandLineToken call shortens it by one
 * token, so tokens come out in argument order and each only once.
 */
#include "ui/core/kw_cmdline.h"

#include <cctype>

namespace {

bool IsSpace(char c)
{
    return std::isspace((unsigned char)c) != 0;
}

void Trim(KW_String& s)
{
    s.TrimLeft();
    s.TrimRight();
}

} // namespace

KW_String& KW_CommandLine()
{
    static KW_String text;
    return text;
}

void KW_SetCommandLine(int argc, const char* const* argv)
{
    KW_String& text = KW_CommandLine();
    text.Set("");
    // A null argv leaves the text empty.
    for (int i = 1; i < argc && argv != nullptr; i++) {
        text.Append('"');
        text.Append(argv[i]);
        text.Append('"');
        text.Append(' ');
    }
    Trim(text);
}

KW_String KW_TakeCommandLineToken(KW_String& text)
{
    // The text is kept trimmed; one set by hand may not be.
    Trim(text);
    if (text.IsEmpty())
        return KW_String();

    const int32_t length = text.Length();
    bool inQuotes = false;
    int32_t end = 0;
    // Blanks inside quotes do not end the token: for "my file" x the loop stops at index 9.
    for (; end < length; end++) {
        const char c = text.CharAt(end);
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && IsSpace(c))
            break;
    }

    KW_String token = text.Left(end);
    Trim(token);
    // Only one quote at each end is blanked and then trimmed away; quotes inside the token stay.
    if (token.CharAt(0) == '"')
        token.SetCharAt(0, ' ');
    if (token.Length() > 0 && token.CharAt(token.Length() - 1) == '"')
        token.SetCharAt(token.Length() - 1, ' ');
    Trim(token);

    KW_String rest = text.Mid(end, length);
    Trim(rest);
    text = rest;
    return token;
}

KW_String NextCommandLineToken()
{
    return KW_TakeCommandLineToken(KW_CommandLine());
}
