/*
 * Routes printed text and shows it in a tool window built on first use. ConsolePrint hands text to
 * an installed sink if there is one. Off the main thread it queues the text under the outlet
 * mutex, with a single GLib idle call scheduled. On the main thread it prints directly, creating
 * the KW_LuaConsole first if needed. WindowCreated builds a layer holding a scrolling view whose
 * content is a KWi_ConsoleView; Print splits text at line feeds into that view and scrolls to the
 * end. The file ends with small float helpers for scripts.
 */
#include "ui/kw_luaconsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/kw_interp.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_services.h"
#include "ui/kw_app.h"
#include "ui/kw_luahost.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_scrollview.h"

namespace {

const char* const kConsoleTitle = "Lua Console";
const char* const kPlacementName = "LuaConsole";
const KW_Rect kConsoleFrame(32, 32, 287, 159);
const int kConsoleWidth = 400;
const int kConsoleHeight = 128;
const int kScreenLeftGap = 3;
const int kScreenBottomGap = 32;
const KW_Point kMinimumSize(128, 100);
const int kAllSides = 15;
const int kLeftTop = 3;
// Set on the vertical scroll bar by Print to scroll to the last line.
const int kScrollToEnd = 1000000;
const rgb_color kErrorRed = {255, 0, 0, 255};

// The one open console, reached by reference so callers can set it; the destructor clears it.
KW_LuaConsole*& ConsoleSlot()
{
    static KW_LuaConsole* console = nullptr;
    return console;
}

// The sink and the queue of text printed off the main thread. Nobody takes
// another lock while holding this one.
struct Outlet {
    std::mutex mutex;
    KW_ConsoleSink sink;
    std::deque<std::pair<std::string, rgb_color>> queued;
    bool flushScheduled = false;
};

Outlet& TheOutlet()
{
    static Outlet* outlet = new Outlet(); // lives to process exit: idle calls may be pending
    return *outlet;
}

void PrintOnMainThread(const char* text, rgb_color colour)
{
    // Without a display no window is built, and each print goes to stderr instead.
    if (gdk_display_get_default() == nullptr) {
        std::fprintf(stderr, "%s\n", text); // no display to show a window on
        return;
    }
    if (ConsoleSlot() == nullptr)
        ConsoleSlot() = new KW_LuaConsole();
    ConsoleSlot()->Print(text, colour);
}

// Runs on the main thread from the main loop (with the GDK lock, like any event).
gboolean FlushQueued(gpointer)
{
    // Swaps the whole queue out under the lock and clears flushScheduled, so a print arriving now
    // schedules a fresh idle call. Lines are then printed without the lock through ConsolePrint,
    // which checks the sink again. Returning FALSE makes this a one-shot idle call.
    std::deque<std::pair<std::string, rgb_color>> lines;
    {
        Outlet& outlet = TheOutlet();
        std::lock_guard<std::mutex> lock(outlet.mutex);
        lines.swap(outlet.queued);
        outlet.flushScheduled = false;
    }
    for (const auto& line : lines)
        ConsolePrint(line.first.c_str(), line.second);
    return FALSE;
}

} // namespace

KW_ConsoleSink KW_SetConsoleSink(KW_ConsoleSink sink)
{
    Outlet& outlet = TheOutlet();
    std::lock_guard<std::mutex> lock(outlet.mutex);
    KW_ConsoleSink previous = std::move(outlet.sink);
    outlet.sink = std::move(sink);
    return previous;
}

void ConsolePrint(const char* text, rgb_color colour)
{
    if (text == nullptr)
        text = "";
    Outlet& outlet = TheOutlet();
    {
        std::unique_lock<std::mutex> lock(outlet.mutex);
        if (outlet.sink) {
            // The sink is copied and called after unlocking, so a sink that prints or installs
            // another sink takes no lock while this one is held.
            KW_ConsoleSink sink = outlet.sink;
            lock.unlock();
            sink(text, colour);
            return;
        }
        if (!KW_IsMainThread()) {
            outlet.queued.emplace_back(text, colour);
            // Two prints from a worker before the idle runs queue both lines but schedule only one
            // flush; they print in order.
            if (!outlet.flushScheduled) {
                outlet.flushScheduled = true;
                gdk_threads_add_idle(FlushQueued, nullptr);
            }
            return;
        }
    }
    PrintOnMainThread(text, colour);
}

void ConsolePrintDefault(const char* text)
{
    ConsolePrint(text, gColors.Text);
}

void ConsolePrintError(const char* text)
{
    ConsolePrint(text, kErrorRed);
}

void CloseLuaConsole()
{
    // Only closes the window; the slot is cleared when the destructor runs.
    if (ConsoleSlot() != nullptr)
        ConsoleSlot()->Close();
}

// --- The window ----------------------------------------------------------------------

KWi_ConsoleLayer::KWi_ConsoleLayer() : KW_Layer(kAllSides) {}
KWi_ConsoleLayer::~KWi_ConsoleLayer() = default;

void KWi_ConsoleLayer::Draw()
{
    Image()->Fill(gColors.DialogBackground);
    KW_Layer::Draw();
}

KWi_ConsoleView::KWi_ConsoleView() : KW_View(kLeftTop) {}

KWi_ConsoleView::~KWi_ConsoleView()
{
    // The lines are owned as raw pointers and deleted here.
    for (int32_t i = 0; i < fLines.CountItems(); ++i)
        delete static_cast<ConsoleLine*>(fLines.GetItem(i));
    fLines.RemoveAllItems();
}

void KWi_ConsoleView::AddLine(const char* text, rgb_color colour)
{
    fLines.AddItem(new ConsoleLine{KW_String(text), colour});
    // Drops the oldest lines beyond kMaxLines: the 129th line removes the first, and the height
    // stays at 128 line heights.
    while (fLines.CountItems() > kMaxLines)
        delete static_cast<ConsoleLine*>(fLines.RemoveItem(0));
    KW_Font* font = KW_RegularFont();
    const int lineWidth = font != nullptr ? font->StringWidth(text) : 0;
    const int lineHeight = font != nullptr ? font->LineHeight() : 0;
    // Width only grows, to the widest line seen; height follows the line count. Without a font
    // both come out 0.
    ResizeTo(std::max(lineWidth, Size().x), lineHeight * fLines.CountItems());
}

void KWi_ConsoleView::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        g->Clear(gColors.DialogBackground);
        KW_Font* font = KW_RegularFont();
        g->SetFont(font);
        const int lineHeight = font != nullptr ? font->LineHeight() : 0;
        for (int32_t i = 0; i < fLines.CountItems(); ++i) {
            const ConsoleLine* line = LineAt(i);
            // Line i is drawn at y = i × line height, matching the height AddLine gives the view.
            g->MoveTo(0, i * lineHeight);
            g->SetColor(line->colour);
            g->DrawText(line->text.Text(), TEXT_RIGHT, TEXT_BOTTOM);
        }
    }
    KW_View::Draw();
}

KW_LuaConsole::KW_LuaConsole()
    : KW_Wnd(kConsoleTitle, kConsoleFrame, true, WINDOW_TOOL, KW_LuaHost::MainWindow())
{
    ResizeTo(kConsoleWidth, kConsoleHeight);
    const KW_Rect screen = UsableScreenRect();
    // Near the bottom left: x = left + 3, y = bottom − 128 − 32.
    MoveTo(screen.left + kScreenLeftGap, screen.bottom - kConsoleHeight - kScreenBottomGap);
    SetLocationKey(kPlacementName);
    SetSizeKey(kPlacementName);
    Show();
}

KW_LuaConsole::~KW_LuaConsole()
{
    // Clearing the slot lets the next print build a new console.
    if (ConsoleSlot() == this)
        ConsoleSlot() = nullptr;
}

KW_LuaConsole* KW_LuaConsole::Current()
{
    return ConsoleSlot();
}

void KW_LuaConsole::WindowCreated()
{
    // fView stays null until this runs, and Print ignores text until then.
    const KW_Rect b = Bounds();
    auto* layer = new KWi_ConsoleLayer();
    AddLayer(layer);
    layer->ResizeTo(b.Width(), b.Height());
    fScrollingView = new KW_ScrollingView(b.Width(), b.Height(), kAllSides);
    fScrollingView->SetFramed(false);
    layer->AddView(fScrollingView);
    fView = new KWi_ConsoleView();
    fScrollingView->SetContentView(fView);
}

void KW_LuaConsole::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    KW_Wnd::SizeLimits(smallest, largest);
    // The base limits are kept except for the smallest size, which is forced to 128×100.
    if (smallest != nullptr)
        *smallest = kMinimumSize;
}

void KW_LuaConsole::Print(const char* text, rgb_color colour)
{
    if (fView == nullptr)
        return;
    // Every piece before a line feed is a line (an empty one too); the
    // rest after the last line feed only when it is not empty.
    const char* start = text;
    // Example: "a\nb" gives lines "a" and "b"; "a\n" gives only "a"; both "" and "\n" give one
    // empty line.
    for (const char* lf = std::strchr(start, '\n'); lf != nullptr; lf = std::strchr(start, '\n')) {
        fView->AddLine(std::string(start, lf - start).c_str(), colour);
        start = lf + 1;
    }
    if (*start != 0 || start == text)
        fView->AddLine(start, colour);

    // Scroll ranges are updated first, so the end reached includes the new lines; the posted
    // messages make the scroll view apply the new values.
    fScrollingView->UpdateScrollBars();
    fScrollingView->VerticalScrollBar()->SetValue(kScrollToEnd);
    fScrollingView->PostMessage(KW_ScrollingView::kVerticalMessage);
    fScrollingView->HorizontalScrollBar()->SetValue(0);
    fScrollingView->PostMessage(KW_ScrollingView::kHorizontalMessage);
}

// --- Number helpers of the script package --------------------------------------------

int Round(float x)
{
    return KW_RoundHalfAway(x);
}

float Clamp(float value, float min, float max)
{
    // min is tested first: with min 5, max 2 and value 3, the result is 5.
    if (min > value)
        return min;
    if (value > max)
        return max;
    return value;
}

float Lerp(float t, float a, float b)
{
    // t is not clamped: t 0.5 with a 1 and b 3 gives 2, while t 2 gives 5.
    return a + (b - a) * t;
}

float Slerp(float t, float a, float b)
{
    return SmoothStepLerp(t, a, b);
}
