// The Lua console: a small tool window with everything scripts print and
// every script error, as coloured lines (at most 128, oldest first), and the
// number helpers of the KW script package.
//
// No console exists until the first line is printed; printing builds and
// shows it near the bottom left of the screen, owned by the host's main
// window (KW_LuaHost::MainWindow). It keeps its placement in the user
// settings under "LuaConsole".
//
// Threads: the window lives on the main thread. ConsolePrint may be called on
// any thread (layer scripts run on render workers): off the main thread the
// text is queued and a GLib idle call on the main thread prints it; the queue
// has its own mutex, taken by nobody who then takes another lock.
#ifndef TAVU_UI_KW_LUACONSOLE_H
#define TAVU_UI_KW_LUACONSOLE_H

#include "foundation/kw_arraylist.h"
#include "foundation/kw_color.h"
#include "foundation/kw_string.h"
#include "ui/kw_layer.h"
#include "ui/kw_view.h"
#include "ui/kw_wnd.h"

#include <functional>

class KW_ScrollingView;

// One printed line.
struct ConsoleLine {
    KW_String text;
    rgb_color colour;
};

class KWi_ConsoleLayer : public KW_Layer {
public:
    KWi_ConsoleLayer();
    ~KWi_ConsoleLayer() override;
    void Draw() override;
};

// The lines, oldest first, at most 128 (owned).
class KWi_ConsoleView : public KW_View {
public:
    static constexpr int32_t kMaxLines = 128;

    KWi_ConsoleView();
    ~KWi_ConsoleView() override;
    void Draw() override;

    void AddLine(const char* text, rgb_color colour);
    int32_t CountLines() const { return fLines.CountItems(); }
    const ConsoleLine* LineAt(int32_t i) const { return static_cast<const ConsoleLine*>(fLines.GetItem(i)); }

private:
    KW_ArrayList fLines;
};

class KW_LuaConsole : public KW_Wnd {
public:
    KW_LuaConsole();
    ~KW_LuaConsole() override;
    void WindowCreated() override;
    void SizeLimits(KW_Point* smallest, KW_Point* largest) override;

    // Adds the text as lines (cut at line feeds) and scrolls to the last.
    void Print(const char* text, rgb_color colour);
    KWi_ConsoleView* View() const { return fView; }
    KW_ScrollingView* ScrollingView() const { return fScrollingView; }

    // The open console, null when none (main thread).
    static KW_LuaConsole* Current();

private:
    KW_ScrollingView* fScrollingView = nullptr; // owned by the layer
    KWi_ConsoleView* fView = nullptr;           // owned by the scrolling view
};

void ConsolePrint(const char* text, rgb_color colour);
void ConsolePrintDefault(const char* text);
void ConsolePrintError(const char* text);
void CloseLuaConsole();

// Where printed text goes instead of the window (tests and headless tools);
// an empty function restores the window. Returns the sink installed before.
// A sink is called on the printing thread.
using KW_ConsoleSink = std::function<void(const char* text, rgb_color colour)>;
KW_ConsoleSink KW_SetConsoleSink(KW_ConsoleSink sink);

int Round(float x);
float Clamp(float value, float min, float max);
float Lerp(float t, float a, float b);
float Slerp(float t, float a, float b);

#endif
