// The scripting reference pages: the exact page a class block gives, parent
// links, lines that do not fit the format, and page names that must stay in
// the structure file's folder.
#include "app/dialogs/scriptdocs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

namespace {

// The fixed start of every generated page, up to the masthead; Head appends the class title after
// it.
const char* const kHead1 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html>\n"
    "\n"
    "<head>\n"
    "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "\t<title>Tavu Scripting</title>\n"
    "\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n"
    "</head>\n"
    "\n"
    "<body>\n"
    "\n"
    "<div id=masthead>\n";
// The text that closes every page.
const char* const kTail = "\n</body>\n\n</html>\n";

// The expected page head: the class title, an optional parent line (empty means no parent class)
// and the placeholder intro.
std::string Head(const std::string& name, const std::string& parentLine = "")
{
    return std::string(kHead1) + "<h1>Class: " + name + "</h1>\n" + parentLine +
           "</div>\n\n<p class=indented>\nThe " + name + " class...***\n</p>\n\n";
}

// The expected block for one member function. A "void" type gives "Return value: none"; any other
// type gives a typed return line.
std::string FunctionBlock(const std::string& type, const std::string& name)
{
    std::string s = "\n\n\n\n\n<hr>\n<span class=function>" + type + " " + name +
                    "()</span>\n\n<p class=indented>\n***function description\n</p>\n\n";
    if (type == "void")
        return s + "<span class=argument>Return value: none</span>\n";
    return s + "<span class=argument>Return value (" + type + "): ***description</span>\n";
}

std::string Argument(const std::string& name, const std::string& type)
{
    return "<span class=argument>" + name + " (" + type + "): ***argument description</span>\n";
}

std::string VariableBlock(const std::string& name, const std::string& type)
{
    return "\n\n\n\n\n<hr>\n<span class=variable>" + name + " (" + type +
           ")</span>\n\n<p class=indented>\n***variable description\n</p>\n";
}

// Writes the structure file into the folder and generates from it.
void Generate(const TempFolder& folder, const std::string& text, const char* name = "structure.txt")
{
    // The structure file is written into the folder, and the pages appear next to it.
    WriteWholeFile(folder.Path(name), text);
    GenerateScriptDocs(folder.Path(name).c_str());
}

TEST(ScriptDocs, AClassBlockGivesItsExactPage)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    Generate(folder,
             "Package{\n"
             "  Class{\n"
             "    name = 'AnimChannel',\n"
             "    lname = 'AnimChannel',\n"
             "    type = 'class',\n"
             "    btype = '',\n"
             "    Function{\n"
             "      mod = '',\n"
             "      type = 'const char*',\n"
             "      ptr = '',\n"
             "      name = 'Name',\n"
             "      lname = 'Name',\n"
             "      Declaration{\n"
             "        type = 'int',\n"
             "        name = 'index',\n"
             "      }\n"
             "      Declaration{\n"
             "        type = 'const char*',\n"
             "        name = 'fallback',\n"
             "      }\n"
             "    }\n"
             "    Function{\n"
             "      type = 'AnimChannel',\n"
             "      lname = 'new',\n"
             "      Declaration{\n"
             "        type = 'float',\n"
             "        name = 'value',\n"
             "      }\n"
             "    }\n"
             "    Function{\n"
             "      type = '',\n"
             "      lname = 'Clear',\n"
             "      lname = 'Other',\n"
             "    }\n"
             "    Variable{\n"
             "      type = 'float',\n"
             "      name = 'fValue',\n"
             "    }\n"
             "    Variable{\n"
             "      name = 'fCount',\n"
             "    }\n"
             "  }\n"
             "}\n");
    // 'const char*' is shown as string. A function with an empty type, and a variable with no type
    // line, both show as void. Of the two lname lines in one block, only the first, Clear, is
    // used.
    const std::string expected =
        Head("AnimChannel") + "\n<h2>Member Functions</h2>\n" + FunctionBlock("string", "Name") +
        Argument("index", "int") + Argument("fallback", "string") +
        // "new" has no block of its own; its arguments follow the last one.
        Argument("value", "float") + FunctionBlock("void", "Clear") + "\n<h2>Member Variables</h2>\n" +
        VariableBlock("fValue", "float") + VariableBlock("fCount", "void") + kTail;
    // Exactly one page, named after the lname in lower case: AnimChannel gives animchannel.html.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"animchannel.html", "structure.txt"}));
    EXPECT_EQ(ReadWholeFile(folder.Path("animchannel.html")), expected);
}

TEST(ScriptDocs, ABaseTypeLinksTheParentsPageAndClassesFollowEachOther)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // Class blocks need no closing brace, because each "Class{" starts the next one. The nameless
    // Class and NoBase, which has no btype line, give no page. The Define block adds nothing, and
    // a line without a trailing comma still counts.
    Generate(folder,
             "Class{\n"
             "lname = 'MeshLayer',\n"
             "btype = 'TavuLayer',\n"
             "Class{\n"
             "Class{\n"
             "  lname = 'Empty'  \n"
             "  btype = ''\n"
             "  Define{\n"
             "    name = 'LIMIT',\n"
             "    type = 'int',\n"
             "  }\n"
             "Class{\n"
             "  lname = 'NoBase',\n"
             "  Function{\n"
             "    lname = 'Lost',\n"
             "}\n");
    // The page names come out in lower case: MeshLayer gives meshlayer.html, and the parent link
    // uses tavulayer.html.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"empty.html", "meshlayer.html", "structure.txt"}));
    EXPECT_EQ(ReadWholeFile(folder.Path("meshlayer.html")),
              Head("MeshLayer",
                   "<span class=subtitle>Parent class: <a href=\"tavulayer.html\">TavuLayer</a></span>\n") +
                  kTail);
    // No functions or variables: no headings.
    EXPECT_EQ(ReadWholeFile(folder.Path("empty.html")), Head("Empty") + kTail);
}

TEST(ScriptDocs, LinesOutsideTheFormatAreIgnored)
{
    struct Case {
        const char* name;
        std::string line; // inside a function block of class "C"
        std::string body; // what the page holds after the heading
    };
    const std::string heading = "\n<h2>Member Functions</h2>\n";
    // A line must have the form key, a blank, "=", a blank, then a quoted value. Surrounding tabs
    // and CR are trimmed, inner quotes are kept, and a 300-character value is dropped.
    const Case cases[] = {
        {"one quote", "lname = 'Broken,", heading},
        {"no quotes", "lname = Broken,", heading},
        {"no blank after the key", "lname='Broken',", heading},
        {"other key", "label = 'Broken',", heading},
        {"tabs and CR around", "\t lname = 'Fine', \r", heading + FunctionBlock("void", "Fine")},
        {"quotes inside", "lname = 'it's',", heading + FunctionBlock("void", "it's")},
        {"too long", "lname = '" + std::string(300, 'x') + "',", heading},
        {"binary", "lname = '\x01\x02',", heading + FunctionBlock("void", "\x01\x02")},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(folder.Ok());
        // The line after the bad one still counts.
        Generate(folder, std::string("Class{\nlname = 'C',\nbtype = '',\nFunction{\n") + c.line +
                             "\nFunction{\nlname = 'After',\n}\n");
        EXPECT_EQ(ReadWholeFile(folder.Path("c.html")),
                  Head("C") + c.body + FunctionBlock("void", "After") + kTail)
            << c.name;
    }
}

TEST(ScriptDocs, NothingWithoutAStructureFileOrBeforeTheFirstClass)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // Neither a missing file nor a null path creates anything.
    GenerateScriptDocs(folder.Path("missing.txt").c_str());
    GenerateScriptDocs(nullptr);
    // Members that come before any Class block produce no page.
    Generate(folder, "Function{\nlname = 'Loose',\nVariable{\nname = 'fLoose',\nbtype = 'X',\n");
    Generate(folder, "", "empty.txt");
    // Only the two structure files themselves remain in the folder.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"empty.txt", "structure.txt"}));
}

TEST(ScriptDocs, PageNamesStayInTheFolderAndNeverReplaceTheStructureFile)
{
    TempFolder outer;
    ASSERT_TRUE(outer.Ok());
    const std::string inner = outer.Path("docs");
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    // Names holding a path separator or parent step, and a name whose page would be the structure
    // file itself, must give no page.
    const std::string structure =
        "Class{\nlname = '../Escape',\nbtype = '',\n"
        "Class{\nlname = 'a/b',\nbtype = '',\n"
        "Class{\nlname = '..',\nbtype = '',\n"
        "Class{\nlname = 'Structure',\nbtype = '',\n"
        "Class{\nlname = 'Broken',\nbtype = '',\n"
        "Class{\nlname = 'Kept',\nbtype = '',\n";
    const std::string path = inner + "/structure.html";
    WriteWholeFile(path, structure);
    // A page that cannot be created drops that class only.
    ASSERT_EQ(mkdir((inner + "/broken.html").c_str(), 0700), 0);
    GenerateScriptDocs(path.c_str());
    // The structure file, which is also called structure.html, must keep its text.
    EXPECT_EQ(ReadWholeFile(path), structure);
    // Nothing is written outside the docs folder.
    EXPECT_EQ(outer.Files(), (std::vector<std::string>{"docs"}));
    EXPECT_EQ(test_support::FolderEntries(inner),
              (std::vector<std::string>{"broken.html", "kept.html", "structure.html"}));
    EXPECT_EQ(ReadWholeFile(inner + "/kept.html"), Head("Kept") + kTail);
}

} // namespace

// The text between the first and the last quote is returned; with fewer than two quotes the result
// is empty.
TEST(ScriptDocs, QuotedTextIsWhatLiesBetweenTheFirstAndTheLastQuote)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a'b'c", "b"},
        {"name = 'KW_Vector2'", "KW_Vector2"},
        {"type = 'const char*' mod = 'x'", "const char*' mod = 'x"},
        {"''", ""},
        {"only 'one", ""},
        {"none", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.expected, QuotedText(KW_String(c.text)).Text()) << c.text;
}
