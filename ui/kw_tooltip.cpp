/*
 * Implements the tool-tip pane's show and hide cycle. Show records the window and the anchor, lays
 * out the text, and restarts the show timer. When that timer posts MSG_WIDGET_TICK, HandleMessage
 * adds the pane to the window if the pointer is still near the anchor, hides any other current
 * tip, records itself in sCurrent and starts the hide timer. That timer's MSG_TOOLTIP_HIDE, or a
 * click, key or far pointer move on the pane, ends in Hide, which removes both timers and takes
 * the pane off the window.
 */
#include "ui/kw_tooltip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_animatedwidget.h"
#include "ui/kw_app.h"
#include "ui/kw_widgetclock.h"
#include "ui/kw_wnd.h"

namespace {

const float kDefaultDelay = 0.75f;
const float kShowSeconds = 3.0f;
const int kHorizontalPadding = 14;   // added to the text width
const int kVerticalPadding = 4;      // added to the line height
const int kLineInset = 7;            // two lines: left and right inset
const int kFirstLineTop = 2;         // two lines: first line below the top
const int kPointerGap = 20;          // between the pointer and the tip
const int kWindowMargin = 6;         // right edge kept inside the window
const int kRestDistance = 10;        // pointer moves that keep the tip
const KW_Point kFarAway(-100, -100); // a point that hides any tip

// Returns 0 without a font, so the layout still gets a size made of the padding alone.
int TextWidth(KW_Font* font, const char* text)
{
    return font != nullptr ? font->StringWidth(text) : 0;
}

} // namespace

KW_ToolTip* KW_ToolTip::sCurrent = nullptr;

KW_ToolTip::KW_ToolTip()
    : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP),
      fDelay(kDefaultDelay),
      fClock(KW_WidgetClock::Real())
{}

KW_ToolTip::~KW_ToolTip()
{
    Hide();
}

void KW_ToolTip::SetClock(KW_WidgetClock* clock)
{
    // A null clock falls back to the real one, so fClock is never null and later timer calls need
    // no check.
    fClock = clock != nullptr ? clock : KW_WidgetClock::Real();
}

// The id is zeroed in every case, so a second Hide or tick never removes the same timer again.
void KW_ToolTip::RemoveTimer(int32_t& id)
{
    // A destroyed window took its timers with it.
    if (id != 0 && KW_Wnd::IsLive(fWindow))
        fClock->RemoveTimer(fWindow, id);
    id = 0;
}

// Checks each axis separately, so the area is a square, not a circle. With the anchor at (50,50),
// the point (60,40) is near but (61,50) is not.
bool KW_ToolTip::NearAnchor(KW_Point p) const
{
    return std::abs(p.x - fAnchor.x) <= kRestDistance && std::abs(p.y - fAnchor.y) <= kRestDistance;
}

// sCurrent is cleared only when it is this tip, so hiding a tip that is not shown leaves the
// visible one recorded.
void KW_ToolTip::Hide()
{
    RemoveTimer(fShowTimer);
    RemoveTimer(fHideTimer);
    if (Window() != nullptr)
        Window()->RemoveLayer(this);
    fVisible = false;
    if (sCurrent == this)
        sCurrent = nullptr;
}

// Splits into two lines only when the one-line width exceeds the window and a blank exists after
// the first character. The split is at the first such blank. Example: with a window 100 wide and
// "Zoom in" measuring 110, 110+14=124 exceeds 100, giving "Zoom" and "in". The width becomes the
// wider line plus 14 and the height becomes two line heights plus 4.
void KW_ToolTip::Layout(const KW_Rect& w)
{
    KW_Font* font = KW_RegularFont();
    const int lineHeight = font != nullptr ? font->LineHeight() : 0;
    const char* text = fText.Text();
    int width = TextWidth(font, text) + kHorizontalPadding;
    int height = lineHeight + kVerticalPadding;
    const char* blank = fText.Length() > 1 ? std::strchr(text + 1, ' ') : nullptr;
    fTwoLines = w.Width() < width && blank != nullptr;
    if (fTwoLines) {
        fFirstLine = std::string(text, (size_t)(blank - text)).c_str();
        fSecondLine = blank + 1;
        width = std::max(TextWidth(font, fFirstLine.Text()), TextWidth(font, fSecondLine.Text())) +
                kHorizontalPadding;
        height += lineHeight;
    } else {
        fFirstLine = text;
        fSecondLine = "";
    }

    int left = fAnchor.x;
    int top = fAnchor.y + kPointerGap;
    // Moves left until the right edge sits 6 pixels inside the window, never past 0. With w.right
    // 399, width 120 and anchor x 350: 350+119 exceeds 399, so left = max(0, 399-6-119) = 274.
    if (left + width - 1 > w.right)
        left = std::max(0, w.right - kWindowMargin - (width - 1));
    // When the pane would run past the bottom, its top goes 20 pixels above the pointer instead of
    // 20 below.
    if (top + height - 1 > w.bottom)
        top = fAnchor.y - kPointerGap;
    ResizeTo(width, height);
    MoveTo(left, top);
}

void KW_ToolTip::Show(KW_Wnd* window, const KW_Point& point, const char* text)
{
    if (window == nullptr)
        return;
    if (text == nullptr)
        text = "";
    // A window that let go of the pane (closing) leaves it hidden.
    if (fVisible && Window() == nullptr)
        Hide();
    if (window != fWindow) {
        // Shown for another window now: nothing stays behind on the old one.
        Hide();
        fWindow = window;
    }
    const KW_Rect bounds = window->Bounds();
    fAnchor = point;
    // The same text while visible only moves the anchor, so NearAnchor measures from the newest
    // point. The pane itself stays where it is.
    if (fVisible && fText.Compare(text) == 0)
        return;
    // New text on a visible tip takes effect at once without a delay. The union of the old and new
    // frames is exposed so the area the pane left is repainted, and the 3-second hide timer starts
    // again.
    if (fVisible) {
        const KW_Rect old = Frame();
        fText = text;
        Layout(bounds);
        Draw();
        KW_Rect both = old;
        both.Union(Frame());
        window->ExposeRect(both);
        RemoveTimer(fHideTimer);
        fHideTimer = fClock->AddTimer(window, kShowSeconds, this, MSG_TOOLTIP_HIDE);
        return;
    }
    fText = text;
    Layout(bounds);
    // Removing the pending show timer first makes the delay count from this newest call.
    RemoveTimer(fShowTimer);
    fShowTimer = fClock->AddTimer(window, fDelay, this, MSG_WIDGET_TICK);
}

void KW_ToolTip::HandleMessage(KW_Message* message)
{
    if (message == nullptr) {
        KW_Layer::HandleMessage(message);
        return;
    }
    if (message->fWhat == MSG_WIDGET_TICK) {
        RemoveTimer(fShowTimer);
        // The show timer has fired, so its id is cleared first. The tip stays hidden if it is
        // already shown, its window is gone, or the pointer has left the anchor area.
        if (fVisible || !KW_Wnd::IsLive(fWindow) || !NearAnchor(fWindow->MousePosition()))
            return;
        // The other tip's MouseMoved converts (-100,-100) from its own pane to the window. That
        // lands at least 80 pixels above its anchor, so its NearAnchor check fails and it hides.
        if (sCurrent != nullptr && sCurrent != this) {
            KW_Message none;
            sCurrent->MouseMoved(kFarAway, 0, &none);
        }
        // If the window refuses the layer, the tip stays hidden and no hide timer is started.
        if (!fWindow->AddLayer(this))
            return;
        sCurrent = this;
        fVisible = true;
        fHideTimer = fClock->AddTimer(fWindow, kShowSeconds, this, MSG_TOOLTIP_HIDE);
        return;
    }
    if (message->fWhat == MSG_TOOLTIP_HIDE) {
        RemoveTimer(fHideTimer);
        if (fVisible)
            Hide();
        return;
    }
    KW_Layer::HandleMessage(message);
}

void KW_ToolTip::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // The window and the window point are read before Hide takes the pane off the window. The
    // click is then passed on so it reaches what lies under the tip.
    KW_Wnd* window = Window();
    const KW_Point inWindow = LayerToWindow(point);
    Hide();
    if (window != nullptr)
        window->DispatchMouseDown(inWindow, button, modifiers, message);
}

void KW_ToolTip::MouseDownOutside(KW_Point, int, int, KW_Message*)
{
    Hide();
}

void KW_ToolTip::MouseMoved(KW_Point point, int, KW_Message*)
{
    // The point arrives in pane coordinates and is converted to the window before it is compared
    // with the anchor.
    if (fVisible && !NearAnchor(LayerToWindow(point)))
        Hide();
}

void KW_ToolTip::KeyDown(int key, int modifiers)
{
    KW_Wnd* window = Window();
    Hide();
    if (window != nullptr)
        window->KeyDown(key, modifiers);
}

void KW_ToolTip::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    g->Clear(gColors.ToolTipBackground);
    g->SetColor(gColors.Text);
    KW_Font* font = KW_RegularFont();
    g->SetFont(font);
    const KW_Rect b = Bounds();
    // Each of the two lines is drawn left-aligned in a row inset 7 pixels, the first starting 2
    // pixels below the top. A single line is centred in the whole pane.
    if (fTwoLines) {
        const int lineHeight = font != nullptr ? font->LineHeight() : 0;
        KW_Rect line(b.left + kLineInset, b.top + kFirstLineTop, b.right - kLineInset,
                     b.top + kFirstLineTop + lineHeight - 1);
        g->DrawText(fFirstLine.Text(), line, TEXT_LEFT, TEXT_CENTER);
        line.Offset(0, lineHeight);
        g->DrawText(fSecondLine.Text(), line, TEXT_LEFT, TEXT_CENTER);
    } else {
        g->DrawText(fText.Text(), b, TEXT_CENTER, TEXT_CENTER);
    }
    g->FrameRect(b);
    KW_Layer::Draw();
}
