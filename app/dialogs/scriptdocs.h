// The scripting reference pages: skeleton HTML pages, one per bound class,
// written from a binding structure file (the text dump of a parsed package
// file, in blocks "Class{", "Function{", "Variable{", "Declaration{" and
// "Define{" with lines key = 'value'). Each page names the class and its
// parent and lists the member functions (return type, arguments) and
// member variables (type), each with a "***" placeholder description that a
// writer fills in by hand; the pages share the style sheet
// "../scripting.css".
//
// The pages go into the structure file's folder as "<class name>.html" in
// lower case. A class name that would leave that folder (one with a '/', or
// "." or "..") gets no page, nor does a page that would replace the
// structure file itself. Existing pages are replaced. Main thread.
#ifndef TAVU_APP_SCRIPTDOCS_H
#define TAVU_APP_SCRIPTDOCS_H

#include "foundation/kw_string.h"

class KW_IoStream;

// The text strictly between the first and the last single quote of the
// text (a structure line's value); empty with fewer than two quotes or
// nothing between them.
KW_String QuotedText(const KW_String& text);

// Writes the pages; nothing when the file cannot be opened.
void GenerateScriptDocs(const char* structurePath);

// The fixed parts of a page: the head, with the parent's link when parent
// is not null, and the tail.
void WriteClassPageHead(KW_IoStream* page, const char* className, const char* parentName);
void WriteClassPageTail(KW_IoStream* page);

#endif
