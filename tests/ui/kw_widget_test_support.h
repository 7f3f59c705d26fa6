// Shared helpers of the widget tests: the interface fonts, a clock that
// advances only when told and fires the window timers that fall due, and a
// pane without window whose views can be driven by hand.
#ifndef TAVU_TESTS_UI_KW_WIDGET_TEST_SUPPORT_H
#define TAVU_TESTS_UI_KW_WIDGET_TEST_SUPPORT_H

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_app.h"
#include "ui/kw_layer.h"
#include "ui/kw_widgetclock.h"
#include "ui/kw_wnd.h"

namespace kwtest {

// The six built-in interface fonts, made once per process.
inline void EnsureInterfaceFonts()
{
    static const bool ready = KW_InitGlobals();
    (void)ready;
}

// Time stands still until Advance. Timers are real window timers (so the
// window lists them and FireTimer routes them) with an interval GLib never
// reaches during a test; Advance fires the ones that fall due, in time
// order, each as often as its interval fits.
class ManualClock : public KW_WidgetClock {
public:
    struct Entry {
        KW_Wnd* window;
        int id;
        double interval;
        double due;
    };

    double Now() override { return fNow; }
    int AddTimer(KW_Wnd* window, float seconds, KW_Handler* handler, int code) override
    {
        if (window == nullptr)
            return 0;
        const int id = window->AddTimer(kNeverSeconds, handler, code);
        fEntries.push_back(Entry{window, id, (double)seconds, fNow + seconds});
        return id;
    }
    void RemoveTimer(KW_Wnd* window, int id) override
    {
        window->RemoveTimer(id);
        fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(),
                                      [&](const Entry& e) { return e.window == window && e.id == id; }),
                       fEntries.end());
    }

    void Advance(double seconds)
    {
        const double end = fNow + seconds + 1e-9;
        for (;;) {
            auto next = std::min_element(fEntries.begin(), fEntries.end(),
                                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (next == fEntries.end() || next->due > end)
                break;
            fNow = std::max(fNow, next->due);
            next->due += next->interval > 0 ? next->interval : 1e9;
            KW_Wnd* window = next->window;
            const int id = next->id;
            window->FireTimer(id); // may add or remove timers
        }
        fNow = std::max(fNow, end - 1e-9);
    }

    // Moves time on without firing anything (for ticks fired by hand).
    void Jump(double seconds) { fNow += seconds; }

    // The interval of the timer of that id, -1 when there is none.
    double IntervalOf(int id) const
    {
        for (const Entry& e : fEntries) {
            if (e.id == id)
                return e.interval;
        }
        return -1;
    }
    int Count() const { return (int)fEntries.size(); }
    const std::vector<Entry>& Entries() const { return fEntries; }

private:
    static constexpr float kNeverSeconds = 100000.0f;
    double fNow = 1000.0;
    std::vector<Entry> fEntries;
};

// A 32-bit picture of one colour.
class SolidPicture {
public:
    SolidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        fImage.Allocate(width, height, 32);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint8_t* p = fImage.PixelAddress(x, y);
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = a;
            }
        }
    }
    KW_BitmapInfo* Info() { return fImage.BitmapInfo(); }
    KW_BaseImage& Image() { return fImage; }

private:
    KW_BaseImage fImage;
};

// Readable forms for comparisons.
inline std::string Str(const KW_Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}
inline std::string Str(const KW_Point& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Mouse events straight into a pane (pane coordinates).
inline void PaneDown(KW_Layer* pane, int x, int y, int button = MOUSE_LEFT)
{
    KW_Message m;
    pane->MouseDown(KW_Point(x, y), button, 0, &m);
}
inline void PaneUp(KW_Layer* pane, int x, int y, int button = MOUSE_LEFT)
{
    KW_Message m;
    pane->MouseUp(KW_Point(x, y), button, 0, &m);
}
inline void PaneMove(KW_Layer* pane, int x, int y)
{
    KW_Message m;
    pane->MouseMoved(KW_Point(x, y), 0, &m);
}

// The lowest row with ink (a dark pixel) in the columns left..right between
// the rows top..bottom of the image; -1 when there is none.
inline int LowestInkRow(KW_BaseImage* image, int left, int right, int top, int bottom)
{
    for (int y = bottom; y >= top; y--) {
        for (int x = left; x <= right; x++) {
            if (image->PixelAddress(x, y)[1] < 128)
                return y;
        }
    }
    return -1;
}

// How many rows below its baseline the ink of text ends in the font (a
// text drawn from the pen, black on white, compared with the pen's row).
inline int InkBelowBaseline(KW_Font* font, const char* text)
{
    const int width = font->StringWidth(text) + 10, height = 3 * font->Height() + 10,
              penY = 2 * font->Height();
    KW_BaseImage reference;
    if (reference.Allocate(width, height, 32) != 0)
        return -100;
    KW_Graphics g;
    if (g.SetBuffer(reference.BitmapInfo()) != 0)
        return -100;
    g.Clear(255, 255, 255, 255);
    g.SetFont(font);
    g.SetColor(rgb_color{0, 0, 0, 255});
    g.MoveTo(5, penY);
    g.DrawText(text, TEXT_RIGHT, TEXT_TOP); // starts at the pen, baseline on it
    return LowestInkRow(&reference, 0, width - 1, 0, height - 1) - penY;
}

// A pane with one control at 10, 10 whose messages are recorded.
template <typename Control> struct OnPane {
    KW_Layer pane{0};
    Control* control;
    CountingHandler posted;

    explicit OnPane(Control* c) : control(c)
    {
        pane.ResizeTo(300, 100);
        control->MoveTo(10, 10);
        control->SetMessageTarget(&posted);
        pane.AddView(control);
        pane.Draw();
    }
    void Down(int x, int y, int button = MOUSE_LEFT) { PaneDown(&pane, 10 + x, 10 + y, button); }
    void Move(int x, int y) { PaneMove(&pane, 10 + x, 10 + y); }
    void Up(int x, int y, int button = MOUSE_LEFT) { PaneUp(&pane, 10 + x, 10 + y, button); }
};

} // namespace kwtest

#endif
