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

#include "foundation/kw_color.h"

#include <functional>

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
