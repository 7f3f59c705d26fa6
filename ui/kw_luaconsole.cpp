#include "ui/kw_luaconsole.h"

#include "foundation/kw_interp.h"
#include "foundation/kw_numeric.h"
#include "ui/core/kw_settings_colors.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

KW_ConsoleSink& Sink()
{
    static KW_ConsoleSink sink;
    return sink;
}

} // namespace

KW_ConsoleSink KW_SetConsoleSink(KW_ConsoleSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    KW_ConsoleSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void ConsolePrint(const char* text, rgb_color colour)
{
    if (text == nullptr)
        text = "";
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        if (Sink()) {
            Sink()(text, colour);
            return;
        }
    }
    std::fprintf(stderr, "%s\n", text);
}

void ConsolePrintDefault(const char* text)
{
    ConsolePrint(text, gColors.Text);
}

void ConsolePrintError(const char* text)
{
    ConsolePrint(text, rgb_color{255, 0, 0, 255});
}

void CloseLuaConsole()
{
}

int Round(float x)
{
    return KW_RoundHalfAway(x);
}

float Clamp(float value, float min, float max)
{
    if (min > value)
        return min;
    if (value > max)
        return max;
    return value;
}

float Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

float Slerp(float t, float a, float b)
{
    return SmoothStepLerp(t, a, b);
}
