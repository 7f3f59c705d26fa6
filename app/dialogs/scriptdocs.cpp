#include "app/dialogs/scriptdocs.h"

#include <cstdio>

#include <sys/stat.h>

#include "foundation/kw_filestream.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"

namespace {

// Lines are read into a buffer of this size (the stream gives at most 254
// characters of a line).
const int kLineBufferSize = 1024;
const int kBlockNewlines = 5;

const char* const kDocType =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">";
const char* const kContentType = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
const char* const kVoid = "void";

enum class Block {
    kNone,
    kClass,
    kFunction,
    kVariable,
    kArgument,
    kDefine
};

// Whether the name, as a file name, stays in its folder.
bool IsPlainFileName(const KW_String& name)
{
    return !name.IsEmpty() && name.FindChar('/') < 0 && name != "." && name != "..";
}

void WriteLine(KW_IoStream* s, const char* text)
{
    s->WriteText(text);
    s->WriteNewline();
}

class DocsWriter {
public:
    DocsWriter(const KW_Path& structurePath, const struct stat& structureFile)
        : fFolder(structurePath.Parent()),
          fStructureFile(structureFile)
    {}

    void Line(KW_String line);
    void Finish() { FinishPage(); }

private:
    void FinishPage()
    {
        WriteClassPageTail(&fPage);
        fPage.Close();
    }
    void OpenPage(const KW_String& parent);
    void Type(const KW_String& value);
    void Name(const KW_String& value);
    void ScriptName(const KW_String& value);
    void WriteFunctionBlock();
    void WriteVariableBlock();
    void WriteArgumentLine();

    KW_Path fFolder;
    struct stat fStructureFile;
    Block fBlock = Block::kNone;
    KW_String fClassName;
    KW_String fFunctionName;
    KW_String fReturnType;
    KW_String fVariableName;
    KW_String fVariableType;
    KW_String fArgumentName;
    KW_String fArgumentType;
    int fFunctionCount = 0;
    int fVariableCount = 0;
    KW_FileStream fPage;
};

void DocsWriter::Line(KW_String line)
{
    line.TrimLeft();
    line.TrimRight();
    if (line == "Class{") {
        FinishPage();
        fClassName.Set("");
        fFunctionCount = 0;
        fVariableCount = 0;
        fBlock = Block::kClass;
        return;
    }
    if (line == "Function{") {
        if (fFunctionCount == 0) {
            fPage.WriteNewline();
            WriteLine(&fPage, "<h2>Member Functions</h2>");
        }
        fFunctionCount++;
        fFunctionName.Set("");
        fReturnType.Set(kVoid);
        fBlock = Block::kFunction;
        return;
    }
    if (line == "Variable{") {
        if (fVariableCount == 0) {
            fPage.WriteNewline();
            WriteLine(&fPage, "<h2>Member Variables</h2>");
        }
        fVariableCount++;
        fVariableName.Set("");
        fVariableType.Set(kVoid);
        fBlock = Block::kVariable;
        return;
    }
    if (line == "Declaration{") {
        fArgumentName.Set("");
        fArgumentType.Set(kVoid);
        fBlock = Block::kArgument;
        return;
    }
    if (line == "Define{") {
        fBlock = Block::kDefine;
        return;
    }
    const KW_String key = line.BeforeFirst(' ');
    if (key == "type")
        Type(QuotedText(line));
    else if (key == "name")
        Name(QuotedText(line));
    else if (key == "lname")
        ScriptName(QuotedText(line));
    else if (key == "btype" && fBlock == Block::kClass)
        OpenPage(QuotedText(line));
}

void DocsWriter::Type(const KW_String& value)
{
    if (value.IsEmpty())
        return;
    const KW_String type(value == "const char*" ? "string" : value.Text());
    if (fBlock == Block::kVariable)
        fVariableType = type;
    else if (fBlock == Block::kArgument)
        fArgumentType = type;
    else if (fBlock == Block::kFunction)
        fReturnType = type;
}

void DocsWriter::Name(const KW_String& value)
{
    if (value.IsEmpty())
        return;
    if (fBlock == Block::kVariable) {
        fVariableName = value;
        WriteVariableBlock();
    } else if (fBlock == Block::kArgument) {
        fArgumentName = value;
        WriteArgumentLine();
    }
}

void DocsWriter::ScriptName(const KW_String& value)
{
    if (value.IsEmpty())
        return;
    if (fBlock == Block::kClass) {
        fClassName = value;
    } else if (fBlock == Block::kFunction && fFunctionName.IsEmpty()) {
        fFunctionName = value;
        if (value != "new" && value != "delete")
            WriteFunctionBlock();
    }
}

void DocsWriter::OpenPage(const KW_String& parent)
{
    if (fPage.IsOpen() || fClassName.IsEmpty())
        return;
    KW_String leaf(fClassName);
    leaf.ToLower();
    if (!IsPlainFileName(leaf))
        return;
    leaf.Append(".html");
    KW_Path path(fFolder);
    path.Append(leaf);
    if (KW_IsSameFile(path.Text(), fStructureFile))
        return;
    if (fPage.Open(path.Text(), false) != 0)
        return;
    WriteClassPageHead(&fPage, fClassName.Text(), parent.IsEmpty() ? nullptr : parent.Text());
}

void DocsWriter::WriteFunctionBlock()
{
    for (int i = 0; i < kBlockNewlines; i++)
        fPage.WriteNewline();
    WriteLine(&fPage, "<hr>");
    fPage.WriteText("<span class=function>");
    fPage.WriteText(fReturnType.Text());
    fPage.WriteSpace();
    fPage.WriteText(fFunctionName.Text());
    fPage.WriteText("()");
    WriteLine(&fPage, "</span>");
    fPage.WriteNewline();
    WriteLine(&fPage, "<p class=indented>");
    WriteLine(&fPage, "***function description");
    WriteLine(&fPage, "</p>");
    fPage.WriteNewline();
    if (fReturnType == kVoid) {
        fPage.WriteText("<span class=argument>Return value: none</span>");
    } else {
        fPage.WriteText("<span class=argument>Return value (");
        fPage.WriteText(fReturnType.Text());
        fPage.WriteText("): ***description</span>");
    }
    fPage.WriteNewline();
}

void DocsWriter::WriteVariableBlock()
{
    for (int i = 0; i < kBlockNewlines; i++)
        fPage.WriteNewline();
    WriteLine(&fPage, "<hr>");
    fPage.WriteText("<span class=variable>");
    fPage.WriteText(fVariableName.Text());
    fPage.WriteText(" (");
    fPage.WriteText(fVariableType.Text());
    fPage.WriteText(")");
    WriteLine(&fPage, "</span>");
    fPage.WriteNewline();
    WriteLine(&fPage, "<p class=indented>");
    WriteLine(&fPage, "***variable description");
    WriteLine(&fPage, "</p>");
}

void DocsWriter::WriteArgumentLine()
{
    fPage.WriteText("<span class=argument>");
    fPage.WriteText(fArgumentName.Text());
    fPage.WriteText(" (");
    fPage.WriteText(fArgumentType.Text());
    fPage.WriteText("): ***argument description");
    WriteLine(&fPage, "</span>");
}

} // namespace

KW_String QuotedText(const KW_String& text)
{
    const int32_t first = text.FindChar('\'');
    const int32_t last = text.FindLastChar('\'');
    if (first < 0 || last == first)
        return KW_String();
    return text.Mid(first + 1, last);
}

void WriteClassPageHead(KW_IoStream* page, const char* className, const char* parentName)
{
    WriteLine(page, kDocType);
    WriteLine(page, "<html>");
    page->WriteNewline();
    WriteLine(page, "<head>");
    page->WriteTab();
    WriteLine(page, kContentType);
    page->WriteTab();
    WriteLine(page, "<title>Tavu Scripting</title>");
    page->WriteTab();
    WriteLine(page, "<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">");
    WriteLine(page, "</head>");
    page->WriteNewline();
    WriteLine(page, "<body>");
    page->WriteNewline();
    WriteLine(page, "<div id=masthead>");
    page->WriteText("<h1>Class: ");
    page->WriteText(className);
    WriteLine(page, "</h1>");
    if (parentName != nullptr) {
        KW_String link(parentName);
        link.ToLower();
        page->WriteText("<span class=subtitle>Parent class: <a href=\"");
        page->WriteText(link.Text());
        page->WriteText(".html\">");
        page->WriteText(parentName);
        WriteLine(page, "</a></span>");
    }
    WriteLine(page, "</div>");
    page->WriteNewline();
    WriteLine(page, "<p class=indented>");
    page->WriteText("The ");
    page->WriteText(className);
    WriteLine(page, " class...***");
    WriteLine(page, "</p>");
    page->WriteNewline();
}

void WriteClassPageTail(KW_IoStream* page)
{
    page->WriteNewline();
    WriteLine(page, "</body>");
    page->WriteNewline();
    WriteLine(page, "</html>");
}

void GenerateScriptDocs(const char* structurePath)
{
    KW_FileStream input;
    if (input.Open(structurePath, true) != 0)
        return;
    struct stat structureFile;
    if (fstat(fileno(input.File()), &structureFile) != 0)
        return;
    DocsWriter writer(KW_Path(structurePath), structureFile);
    char line[kLineBufferSize];
    for (;;) {
        if (input.ScanLine(kLineBufferSize, line)) {
            writer.Line(KW_String(line));
            continue;
        }
        // A line too long for the stream is skipped; the rest still counts.
        if (input.AtEnd() || !input.SkipLine())
            break;
    }
    writer.Finish();
}
