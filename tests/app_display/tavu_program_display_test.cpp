// The program started as a user starts it, on the display: the main window
// opens where its default placement puts it, titled with the new document's
// name, and closing it ends the program, which writes the preferences and
// the window's placement into the user settings of its home folder.
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support/program.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_message.h"
#include "ui/kw_platformimage.h"

// Last: Xlib's macros (None, Expose, ...) would clash with the names above.
#include <gdk/gdkx.h>

extern char** environ;

using namespace kwtest;

namespace {

using test_support::CommandOutput;
using test_support::ProgramPath;
using test_support::ShellValues;
using test_support::StartProgram;

// Asks the window to close, as a window manager's close button does.
void SendDeleteWindow(unsigned long window)
{
    GdkEvent* event = gdk_event_new(GDK_CLIENT_EVENT);
    event->client.message_type = gdk_atom_intern("WM_PROTOCOLS", FALSE);
    event->client.data_format = 32;
    event->client.data.l[0] = (long)gdk_x11_atom_to_xatom(gdk_atom_intern("WM_DELETE_WINDOW", FALSE));
    event->client.data.l[1] = GDK_CURRENT_TIME;
    gdk_event_send_client_message(event, (GdkNativeWindow)window);
    gdk_flush();
    gdk_event_free(event);
}

// Waits for the main window of the new document; 0 when none shows.
unsigned long WaitForMainWindow()
{
    std::string found;
    PumpUntil(
        [&] {
            found =
                CommandOutput({"xdotool", "search", "--onlyvisible", "--name", "^Untitled\\.tavu - Tavu$"});
            return !found.empty();
        },
        15000);
    return found.empty() ? 0 : std::stoul(found);
}

TEST(ProgramWindow, OpensOnANewDocumentAndWritesThePreferencesWhenClosed)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK)) << "build the program first: " << ProgramPath();
    DisplayLock displayLock;
    test_support::TempFolder home;

    GPid pid = 0;
    ASSERT_TRUE(StartProgram(home.Path(), &pid));

    const unsigned long window = WaitForMainWindow();
    ASSERT_NE(0u, window) << "no main window";

    const auto geometry =
        ShellValues(CommandOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}));
    const KW_Rect screen = UsableScreenRect();
    EXPECT_EQ(114, geometry.at("X"));
    EXPECT_EQ(3, geometry.at("Y"));
    EXPECT_EQ(screen.right - 256 - 114 + 1, geometry.at("WIDTH"));
    EXPECT_EQ(screen.bottom - 300 - 3 + 1, geometry.at("HEIGHT"));

    SendDeleteWindow(window);
    int status = -1;
    const bool ended = PumpUntil(
        [&] {
            int wstatus = 0;
            if (waitpid(pid, &wstatus, WNOHANG) != pid)
                return false;
            status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128;
            return true;
        },
        15000);
    if (!ended)
        kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << "the program did not end when its window closed";
    EXPECT_EQ(0, status);
    g_spawn_close_pid(pid);

    KW_Message stored;
    stored.LoadFromFile((home.Path() + "/.Tavu.user.settings").c_str());
    const char* value = nullptr;
    ASSERT_TRUE(stored.FindString("TavuWnd_location", &value));
    EXPECT_STREQ("114 3", value);
    ASSERT_TRUE(stored.FindString("ProjFPS", &value));
    EXPECT_STREQ("24.000000", value);
}

// The editor's canvases as the user meets them: the new document drawn in
// the single view, the side-by-side button of the control strip splitting
// the canvas area with a 5-pixel divider in the middle, and a drag of the
// divider to the far left stopping 62 pixels from the window's edge.
TEST(ProgramWindow, TheLayoutButtonsSplitTheCanvasAreaAndTheDividerDrags)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK)) << "build the program first: " << ProgramPath();
    DisplayLock displayLock;
    test_support::TempFolder home;
    GPid pid = 0;
    ASSERT_TRUE(StartProgram(home.Path(), &pid));
    const unsigned long window = WaitForMainWindow();
    auto end = [&] {
        SendDeleteWindow(window);
        const bool ended = PumpUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 15000);
        if (!ended)
            kill(pid, SIGKILL);
        g_spawn_close_pid(pid);
    };
    if (window == 0) {
        kill(pid, SIGKILL);
        g_spawn_close_pid(pid);
        FAIL() << "no main window";
    }
    const auto geometry =
        ShellValues(CommandOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}));
    const int left = geometry.at("X");
    const int top = geometry.at("Y");
    const int width = geometry.at("WIDTH");
    const int height = geometry.at("HEIGHT");

    // The layout bar: four cells of 17 pixels framed in the pictures' ink,
    // in the right half of the control strip near the window's bottom.
    const Rgb ink{40, 40, 40};
    int barX = -1;
    int barY = -1;
    auto findBar = [&] {
        for (int y = top + height - 1; y > top + height - 80 && barX < 0; y--) {
            for (int x = left + width / 2; x < left + width - 68; x++) {
                const int frames[] = {0, 16, 17, 33, 34, 50, 51, 67};
                bool match = !(ScreenPixel(x + 1, y) == ink);
                for (int dx : frames)
                    match = match && ScreenPixel(x + dx, y) == ink;
                if (match) {
                    barX = x;
                    barY = y;
                    break;
                }
            }
        }
        return barX >= 0;
    };
    const bool barFound = PumpUntil(findBar, 10000);
    if (!barFound) {
        end();
        FAIL() << "no layout bar in the control strip";
    }

    // The new document is drawn: its frame's colour shows in the canvas area.
    const int middleY = barY - 150;
    const Rgb documentFrame{152, 152, 203};
    bool drawn = false;
    for (int x = left; x < left + width && !drawn; x++) {
        for (int y = middleY - 100; y < middleY + 100 && !drawn; y += 1)
            drawn = ScreenPixel(x, y) == documentFrame && ScreenPixel(x + 1, y) == documentFrame;
    }
    EXPECT_TRUE(drawn) << "the document's frame is not on the canvas";

    const Rgb outline{gColors.WidgetOutline.r, gColors.WidgetOutline.g, gColors.WidgetOutline.b};
    const Rgb highlight{gColors.WidgetHighlight.r, gColors.WidgetHighlight.g, gColors.WidgetHighlight.b};
    const Rgb shadow{gColors.WidgetShadow.r, gColors.WidgetShadow.g, gColors.WidgetShadow.b};
    auto gapAt = [&](int gapLeft) {
        return ScreenPixel(left + gapLeft, middleY) == outline &&
               ScreenPixel(left + gapLeft + 1, middleY) == highlight &&
               ScreenPixel(left + gapLeft + 3, middleY) == shadow &&
               ScreenPixel(left + gapLeft + 4, middleY) == outline;
    };

    // Side by side: the gap starts one column after width / 2 - 2.
    const int gap = width / 2 - 2 + 1;
    EXPECT_FALSE(gapAt(gap));
    RunWithLoop({"xdotool", "mousemove", std::to_string(barX + 17 + 8), std::to_string(barY), "click", "1"});
    EXPECT_TRUE(PumpUntil([&] { return gapAt(gap); }, 5000)) << "no divider after the side-by-side button";

    // Dragged to the far left, the left canvas keeps 62 columns.
    RunWithLoop(
        {"xdotool", "mousemove", std::to_string(left + gap + 2), std::to_string(middleY), "mousedown", "1"});
    RunWithLoop({"xdotool", "mousemove", std::to_string(left + 3), std::to_string(middleY)});
    RunWithLoop({"xdotool", "mouseup", "1"});
    EXPECT_TRUE(PumpUntil([&] { return gapAt(62); }, 5000)) << "the divider did not stop at 62";
    EXPECT_FALSE(gapAt(gap));

    end();
}

} // namespace
