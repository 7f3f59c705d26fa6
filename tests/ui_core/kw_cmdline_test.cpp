// The command-line text and its tokenizer.
#include "ui/core/kw_cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const char* text)
{
    KW_String line(text);
    std::vector<std::string> tokens;
    for (;;) {
        KW_String token = KW_TakeCommandLineToken(line);
        if (token.IsEmpty())
            break;
        tokens.push_back(token.Text());
    }
    EXPECT_TRUE(line.IsEmpty());
    return tokens;
}

std::string Joined(std::vector<const char*> args)
{
    args.insert(args.begin(), "tavu");
    KW_SetCommandLine((int)args.size(), args.data());
    return KW_CommandLine().Text();
}

TEST(CommandLineText, EachArgumentIsQuotedAndTheWholeTrimmed)
{
    EXPECT_EQ("", Joined({}));
    EXPECT_EQ("\"-r\" \"my scene.tavu\"", Joined({"-r", "my scene.tavu"}));
    EXPECT_EQ("\"\"", Joined({""}));
    // Nothing inside an argument is escaped.
    EXPECT_EQ("\"say \"hi\"\"", Joined({"say \"hi\""}));
}

TEST(CommandLineTokens, TakenOffTheFront)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"-r\" \"my scene.tavu\"", {"-r", "my scene.tavu"}},
        {"-r scene.tavu -v", {"-r", "scene.tavu", "-v"}},
        {"  -o\t\"out dir/a b.png\"  -f  png ", {"-o", "out dir/a b.png", "-f", "png"}},
        // Quotes group blanks anywhere in a token; only the outer ones go.
        {"a\"b c\"d", {"a\"b c\"d"}},
        {"\"a\"b", {"a\"b"}},
        {"\"say \"hi\"\"", {"say \"hi\""}},
        // An unterminated quote runs to the end.
        {"\"open ended", {"open ended"}},
        // Blanks at the edges of a quoted argument do not survive.
        {"\" padded \" x", {"padded", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tokens, Tokens(c.text)) << "command line: [" << c.text << "]";
}

TEST(CommandLineTokens, ArgumentsComeBackAsTheyWere)
{
    const std::vector<const char*> args = {"-r", "/tmp/a folder/My Scene.tavu", "-O", "x y.PNG", "-start",
                                           "5"};
    Joined(args);
    std::vector<std::string> tokens;
    for (KW_String t = NextCommandLineToken(); !t.IsEmpty(); t = NextCommandLineToken())
        tokens.push_back(t.Text());
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.end()), tokens);
    // Used up: empty at once, and stays so.
    EXPECT_TRUE(NextCommandLineToken().IsEmpty());
    EXPECT_TRUE(KW_CommandLine().IsEmpty());
}

TEST(CommandLineTokens, AnEmptyArgumentEndsTheList)
{
    Joined({"-r", "", "scene.tavu"});
    EXPECT_EQ(KW_String("-r"), NextCommandLineToken());
    EXPECT_TRUE(NextCommandLineToken().IsEmpty());
}

} // namespace
