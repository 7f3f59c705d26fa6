// The process's command-line text and its tokenizer.
//
// The program entry joins every argument after the program name into one
// text: each argument in double quotes followed by one blank, the whole
// trimmed at both ends (nothing inside an argument is escaped). The
// application takes tokens off its front with NextCommandLineToken: double
// quotes group blanks and the quotes around a token are dropped, so an
// argument holding a blank comes back as one token.
//
// Main thread only.
#ifndef TAVU_UI_CORE_KW_CMDLINE_H
#define TAVU_UI_CORE_KW_CMDLINE_H

#include "foundation/kw_string.h"

// The process-wide command-line text (empty until KW_SetCommandLine).
KW_String& KW_CommandLine();

// Builds the command-line text from the arguments after argv[0].
void KW_SetCommandLine(int argc, const char* const* argv);

// Takes the next token off the front of text and removes it from text; the
// empty text when text is empty.
KW_String KW_TakeCommandLineToken(KW_String& text);

// The next token of the process's command-line text (see above).
KW_String NextCommandLineToken();

#endif
