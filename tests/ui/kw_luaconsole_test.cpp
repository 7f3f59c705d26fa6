// The Lua console window: lines cut at line feeds, at most 128 kept, a
// fresh console after closing, the view widening to its widest line, and
// lines printed on other threads arriving through the main loop; the
// number helpers of the script package.
#include <string>
#include <thread>

#include "graphics/kw_font.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_app.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_scrollview.h"

using namespace kwtest;

namespace {

// Each line's text ends with "|", so an empty line shows as "|" and the number of bars is the
// number of lines.
std::string Lines(const KWi_ConsoleView* view)
{
    std::string all;
    for (int32_t i = 0; i < view->CountLines(); ++i)
        all += std::string(view->LineAt(i)->text.Text()) + "|";
    return all;
}

// Each test starts and ends without a console, holding the display lock.
struct ConsoleScope {
    DisplayLock displayLock;
    // The fonts are loaded first. Any console left over from an earlier test is then closed, so
    // each test starts with none.
    ConsoleScope()
    {
        EnsureInterfaceFonts();
        Close();
    }
    ~ConsoleScope() { Close(); }
    static void Close()
    {
        CloseLuaConsole();
        // Closing may finish only through the main loop, so the loop is pumped until no current
        // console remains.
        PumpUntil([] { return KW_LuaConsole::Current() == nullptr; });
    }
};

TEST(LuaConsole, LinesAreCutAtLineFeeds)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    ConsoleScope scope;
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"a\nb\n", "a|b|"}, {"\n\n", "||"}, {"x\nyz", "x|yz|"}, {"", "|"}, {"one", "one|"},
    };
    for (const auto& c : cases) {
        // Closing before each case makes every case start with a fresh console.
        ConsoleScope::Close();
        ConsolePrintDefault(c.text);
        KW_LuaConsole* console = KW_LuaConsole::Current();
        ASSERT_NE(nullptr, console);
        EXPECT_EQ(c.lines, Lines(console->View())) << c.text;
    }
    ConsolePrintError("red");
    const KWi_ConsoleView* view = KW_LuaConsole::Current()->View();
    // ConsolePrintError adds its line in red: 255 red and 0 green.
    const rgb_color red = view->LineAt(view->CountLines() - 1)->colour;
    EXPECT_EQ(255, red.r);
    EXPECT_EQ(0, red.g);
}

TEST(LuaConsole, KeepsTheLast128AndStartsAfreshAfterClosing)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    ConsoleScope scope;
    for (int i = 0; i < 200; ++i)
        ConsolePrintDefault(std::to_string(i).c_str());
    const KWi_ConsoleView* view = KW_LuaConsole::Current()->View();
    // 200 lines are printed and the last 128 are kept, so the first kept line is 200 - 128 = 72
    // and the last is 199.
    ASSERT_EQ(128, view->CountLines());
    EXPECT_STREQ("72", view->LineAt(0)->text.Text());
    EXPECT_STREQ("199", view->LineAt(127)->text.Text());
    // Scrolled to the last line.
    KW_ScrollBar* bar = KW_LuaConsole::Current()->ScrollingView()->VerticalScrollBar();
    // After printing, the view is scrolled to the bottom. The maximum is positive because 128
    // lines overflow the view.
    EXPECT_EQ(bar->Maximum(), bar->Value());
    EXPECT_GT(bar->Maximum(), 0);

    ConsoleScope::Close();
    // After closing, the next print opens a new console that holds only the new line.
    ConsolePrintDefault("new");
    ASSERT_NE(nullptr, KW_LuaConsole::Current());
    EXPECT_EQ("new|", Lines(KW_LuaConsole::Current()->View()));
}

TEST(LuaConsole, ALongLineWidensTheViewForGood)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    ConsoleScope scope;
    ConsolePrintDefault("short");
    KW_LuaConsole* console = KW_LuaConsole::Current();
    // A line that fits needs no horizontal scrolling.
    EXPECT_FALSE(console->ScrollingView()->HorizontalScrollBar()->IsEnabled());
    const std::string longLine(200, 'W');
    ConsolePrintDefault(longLine.c_str());
    const int wide = console->View()->Size().x;
    // The view is as wide as its widest line measured in the regular font.
    EXPECT_EQ(KW_RegularFont()->StringWidth(longLine.c_str()), wide);
    EXPECT_TRUE(console->ScrollingView()->HorizontalScrollBar()->IsEnabled());
    ConsolePrintDefault("x");
    // A shorter line later never narrows the view again.
    EXPECT_EQ(wide, console->View()->Size().x);
}

TEST(LuaConsole, LinesFromOtherThreadsArriveOnTheMainLoop)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    ConsoleScope scope;
    std::thread worker([] {
        for (int i = 0; i < 10; ++i)
            ConsolePrintDefault(("worker " + std::to_string(i)).c_str());
    });
    worker.join();
    // Nothing was built off the main thread.
    EXPECT_EQ(nullptr, KW_LuaConsole::Current());
    ASSERT_TRUE(PumpUntil([] {
        return KW_LuaConsole::Current() != nullptr && KW_LuaConsole::Current()->View()->CountLines() == 10;
    }));
    EXPECT_STREQ("worker 9", KW_LuaConsole::Current()->View()->LineAt(9)->text.Text());
}

TEST(LuaConsole, QuittingTheApplicationClosesIt)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    ConsoleScope scope;
    KW_App app("ConsoleQuit", "5.4", false);
    // With no console open, Quit has nothing to close. Once a console is open, Quit closes it
    // through the main loop.
    app.Quit(); // no console: nothing to close
    ConsolePrintDefault("open");
    ASSERT_NE(nullptr, KW_LuaConsole::Current());
    app.Quit();
    EXPECT_TRUE(PumpUntil([] { return KW_LuaConsole::Current() == nullptr; }, 1000));
    EXPECT_TRUE(app.QuitRequested());
}

TEST(ScriptMath, RoundClampLerpSlerp)
{
    // Round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(3, Round(2.5f));
    EXPECT_EQ(-3, Round(-2.5f));
    EXPECT_EQ(0, Round(0.49f));
    EXPECT_EQ(1.0f, Clamp(5, 0, 1));
    // With the bounds given as 1 and 0, the value 0.5 comes back as 1.
    EXPECT_EQ(1.0f, Clamp(0.5f, 1, 0)); // min wins when min > value
    // 0 + 0.25 * (8 - 0) = 2.
    EXPECT_EQ(2.0f, Lerp(0.25f, 0, 8));
    EXPECT_FLOAT_EQ(5.0f, Slerp(0.5f, 0, 10));
}

} // namespace
