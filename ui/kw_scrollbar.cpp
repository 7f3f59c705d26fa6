/*
 * Implements a scroll bar whose geometry comes entirely from Bounds and the cross size w. The
 * arrows are w-long squares at the ends, the track lies 2w in from each end, and the thumb is 2w
 * long and centred at the value's fraction of the track. A press records the part hit and posts
 * kStepMessage at once. HandleMessage applies a step only while the pointer is still over that
 * part, and a window timer re-sends the message until MouseUp or the destructor removes it. A
 * thumb drag sets the value straight from the pointer.
 */
#include "ui/kw_scrollbar.h"

#include <algorithm>

#include "foundation/kw_numeric.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_widgetclock.h"
#include "ui/kw_wnd.h"

namespace {

const float kThicknessFactor = 0.889f;
const float kGripDark = 0.75f;
const float kGripLight = 1.1f;
const int kThumbRadius = 3;

// Multiplies each colour channel by factor, rounds, and clamps to 0..255; alpha is kept. For
// example, 200 * 1.1 gives 220, while 240 * 1.1 gives 264 and is clamped to 255.
rgb_color Scaled(rgb_color c, float factor)
{
    auto channel = [factor](uint8_t v) {
        return static_cast<uint8_t>(std::min(255, std::max(0, KW_RoundHalfAway(v * factor))));
    };
    return rgb_color{channel(c.r), channel(c.g), channel(c.b), c.a};
}

} // namespace

KW_ScrollBar::KW_ScrollBar(int length, bool vertical, int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fVertical(vertical),
      fMessage(message)
{
    // The bar is Thickness across and length along its direction.
    if (vertical)
        ResizeTo(Thickness(), length);
    else
        ResizeTo(length, Thickness());
}

KW_ScrollBar::~KW_ScrollBar()
{
    RemoveRepeatTimer();
}

int KW_ScrollBar::Thickness()
{
    // A standard height of 18 gives 18 * 0.889 = 16.002, so 16.
    return KW_RoundHalfAway(KW_BaseWidget::StandardHeight() * kThicknessFactor);
}

KW_WidgetClock* KW_ScrollBar::Clock() const
{
    // A null fClock means the real clock.
    return fClock != nullptr ? fClock : KW_WidgetClock::Real();
}

void KW_ScrollBar::RemoveRepeatTimer()
{
    // The timer is removed only while its window is still live. The fields are reset in every
    // case, so IsRepeating reports false afterwards.
    if (fTimer != 0 && fTimerWindow != nullptr && KW_Wnd::IsLive(fTimerWindow))
        Clock()->RemoveTimer(fTimerWindow, fTimer);
    fTimer = 0;
    fTimerWindow = nullptr;
}

void KW_ScrollBar::SetValue(int value)
{
    // The value is clamped into the range, and nothing is posted.
    fValue = std::min(std::max(value, fMinimum), fMaximum);
    Redraw(true);
}

void KW_ScrollBar::SetRange(int minimum, int maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
    // Narrowing the range pulls the value to the nearer new limit.
    if (fValue < fMinimum)
        fValue = fMinimum;
    else if (fValue > fMaximum)
        fValue = fMaximum;
    Redraw(true);
}

void KW_ScrollBar::SetSteps(int arrowStep, int pageStep)
{
    fArrowStep = arrowStep;
    fPageStep = pageStep;
}

int KW_ScrollBar::CrossSize() const
{
    const KW_Rect r = Bounds();
    return fVertical ? r.Width() : r.Height();
}

void KW_ScrollBar::BarEnds(int* start, int* end) const
{
    const KW_Rect r = Bounds();
    *start = fVertical ? r.top : r.left;
    *end = fVertical ? r.bottom : r.right;
}

void KW_ScrollBar::TrackEnds(int* start, int* end) const
{
    const int w = CrossSize();
    BarEnds(start, end);
    *start += 2 * w;
    *end -= 2 * w;
}

void KW_ScrollBar::ThumbSpan(int* first, int* last) const
{
    const int w = CrossSize();
    int start = 0;
    int end = 0;
    TrackEnds(&start, &end);
    double f = 0.0;
    // An equal minimum and maximum, or an empty track, leave f at 0, so the thumb sits at the
    // track's start.
    if (fMaximum != fMinimum && end > start)
        f = std::min(1.0, std::max(0.0, double(fValue - fMinimum) / double(fMaximum - fMinimum)));
    // Track 32..167 with range 0..100 and value 50 gives centre 32 + 0.5 * 136 = 100 and a thumb
    // of 84..115. Value 0 gives 16..47 and value 100 gives 152..183, each just touching an arrow
    // (0..15 and 184..199).
    const int centre = KW_RoundHalfAway(start + f * (end + 1 - start));
    *first = centre - w;
    *last = centre + w - 1;
}

KW_Rect KW_ScrollBar::ArrowRect(bool last) const
{
    const KW_Rect r = Bounds();
    const int w = CrossSize();
    // Each arrow is w long along the bar and spans the full cross size.
    if (fVertical)
        return last ? KW_Rect(r.left, r.bottom - w + 1, r.right, r.bottom)
                    : KW_Rect(r.left, r.top, r.right, r.top + w - 1);
    return last ? KW_Rect(r.right - w + 1, r.top, r.right, r.bottom)
                : KW_Rect(r.left, r.top, r.left + w - 1, r.bottom);
}

KW_Rect KW_ScrollBar::ThumbRect() const
{
    const KW_Rect r = Bounds();
    int first = 0;
    int last = 0;
    ThumbSpan(&first, &last);
    return fVertical ? KW_Rect(r.left, first, r.right, last) : KW_Rect(first, r.top, last, r.bottom);
}

int KW_ScrollBar::HitTest(const KW_Point& point) const
{
    if (!Bounds().Contains(point))
        return PART_NONE;
    // Arrows are tested before the thumb, so they win where the two overlap. Points left over fall
    // into the trough on the side of the thumb they lie.
    if (ArrowRect(false).Contains(point))
        return PART_FIRST_ARROW;
    if (ArrowRect(true).Contains(point))
        return PART_LAST_ARROW;
    if (ThumbRect().Contains(point))
        return PART_THUMB;
    int first = 0;
    int last = 0;
    ThumbSpan(&first, &last);
    return Along(point) < first ? PART_TROUGH_BEFORE : PART_TROUGH_AFTER;
}

int KW_ScrollBar::ValueAtPoint(const KW_Point& point) const
{
    int start = 0;
    int end = 0;
    TrackEnds(&start, &end);
    if (end <= start)
        return fMinimum;
    // Track start maps to the minimum and track end to the maximum, and points beyond are clamped.
    // With track 32..167 and range 0..100, y 100 gives 68 / 135 * 100 = 50.4, rounded to 50.
    const double v =
        fMinimum + double(Along(point) - start) / double(end - start) * double(fMaximum - fMinimum);
    return std::min(std::max(KW_RoundHalfAway(v), fMinimum), fMaximum);
}

void KW_ScrollBar::MouseDown(KW_Point point, int, int, KW_Message*)
{
    if (!IsEnabled())
        return;
    const int part = HitTest(point);
    // Both the pressed and hot parts start as the part under the pointer.
    fPressedPart = part;
    fHotPart = part;
    fLastMouse = point;
    // The first step comes from this posted message, not from a direct change. For the thumb or no
    // part, HandleMessage reaches its default case and changes nothing.
    PostMessage(kStepMessage);
    if (part != PART_NONE && part != PART_THUMB) {
        // Any earlier timer is removed first, so only one repeat timer exists at a time.
        RemoveRepeatTimer();
        fTimerWindow = Window();
        if (fTimerWindow != nullptr)
            fTimer = Clock()->AddTimer(fTimerWindow, kRepeatSeconds, this, kStepMessage);
    }
}

void KW_ScrollBar::HandleMessage(KW_Message* message)
{
    if (message == nullptr || message->fWhat != kStepMessage) {
        KW_BaseWidget::HandleMessage(message);
        return;
    }
    // During a thumb press the hot part stays as MouseMoved left it. Otherwise it is recomputed
    // from the last pointer, so a trough press stops once the thumb moves under the pointer: the
    // part becomes PART_THUMB, which differs from the pressed part.
    int part = HitTest(fLastMouse);
    if (fPressedPart == PART_THUMB)
        part = fHotPart;
    else
        fHotPart = part;
    // While the pointer is off the pressed part, repeats only redraw and resume stepping when it
    // returns.
    if (part != fPressedPart) {
        Redraw(true);
        return;
    }
    int value = fValue;
    switch (part) {
    case PART_FIRST_ARROW:
        value -= fArrowStep;
        break;
    case PART_LAST_ARROW:
        value += fArrowStep;
        break;
    case PART_TROUGH_BEFORE:
        value -= fPageStep;
        break;
    case PART_TROUGH_AFTER:
        value += fPageStep;
        break;
    default:
        return;
    }
    // The message is posted even when clamping leaves the value unchanged at a limit.
    fValue = std::min(std::max(value, fMinimum), fMaximum);
    Redraw(true);
    KW_BaseWidget::PostMessage(fMessage);
}

void KW_ScrollBar::MouseMoved(KW_Point point, int, KW_Message*)
{
    if (!IsEnabled())
        return;
    fLastMouse = point;
    if (fPressedPart == PART_THUMB) {
        fHotPart = HitTest(point);
        // Each move during a drag posts the message, whether or not the value changed.
        fValue = ValueAtPoint(point);
        Redraw(true);
        KW_BaseWidget::PostMessage(fMessage);
        return;
    }
    const int part = HitTest(point);
    // Hover movement redraws only when the part under the pointer changes.
    if (part != fHotPart) {
        fHotPart = part;
        Redraw(true);
    }
}

void KW_ScrollBar::MouseUp(KW_Point point, int, int, KW_Message*)
{
    if (!IsEnabled())
        return;
    // Clearing the pressed part ends both the pressed look and the trough highlight, because they
    // need fPressedPart to equal fHotPart.
    fPressedPart = PART_NONE;
    fLastMouse = point;
    Redraw(true);
    RemoveRepeatTimer();
}

void KW_ScrollBar::DrawArrow(KW_Graphics* g, bool last)
{
    const KW_Rect a = ArrowRect(last);
    const int w = CrossSize();
    const int radius = SmallCornerRadius();
    // The arrow looks pressed only while the pointer is still over the arrow that was pressed.
    const bool pressed =
        fPressedPart == fHotPart && fPressedPart == (last ? PART_LAST_ARROW : PART_FIRST_ARROW);
    const rgb_color from = pressed ? gColors.ScrollGradient2 : gColors.ScrollGradient1;
    const rgb_color to = pressed ? gColors.ScrollGradient1 : gColors.ScrollGradient2;
    // The outer half rounded, the inner half square.
    KW_Rect outer = a;
    KW_Rect inner = a;
    if (fVertical) {
        const int mid = a.top + w / 2;
        (last ? inner.bottom : outer.bottom) = mid;
        (last ? outer.top : inner.top) = mid;
    } else {
        const int mid = a.left + w / 2;
        (last ? inner.right : outer.right) = mid;
        (last ? outer.left : inner.left) = mid;
    }
    // The arrow is drawn twice under two clips. The rounded gradient and frame appear only in the
    // outer half, and the square ones only in the inner half toward the track.
    g->SetClipRect(outer);
    KW_Rect fill = a;
    g->FillGradientRect(fill, radius, true, from, to);
    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRoundRect(a, radius);
    g->SetClipRect(inner);
    fill = a;
    g->FillGradientRect(fill, 0, true, from, to);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(a);
    g->ResetClip();

    float cx = a.left + w / 2 - 0.5f;
    float cy = a.top + w / 2 - 0.5f;
    if (pressed) {
        cx += 1;
        cy += 1;
    }
    // For w 16, d is about 2.29, so the triangle reaches about 2.3 pixels from the centre. A
    // pressed arrow's triangle moves one pixel down and right.
    const float d = w / 7.0f;
    KW_Vector2 p[3];
    // The apex points up for the first vertical arrow, down for the last, left for the first
    // horizontal one and right for the last.
    if (fVertical && !last)
        p[0] = KW_Vector2(cx - d, cy + d), p[1] = KW_Vector2(cx, cy - d), p[2] = KW_Vector2(cx + d, cy + d);
    else if (fVertical)
        p[0] = KW_Vector2(cx - d, cy - d), p[1] = KW_Vector2(cx, cy + d), p[2] = KW_Vector2(cx + d, cy - d);
    else if (!last)
        p[0] = KW_Vector2(cx + d, cy - d), p[1] = KW_Vector2(cx - d, cy), p[2] = KW_Vector2(cx + d, cy + d);
    else
        p[0] = KW_Vector2(cx - d, cy - d), p[1] = KW_Vector2(cx + d, cy), p[2] = KW_Vector2(cx - d, cy + d);
    g->SetColor(IsEnabled() ? gColors.WidgetOutline : gColors.DisabledText);
    g->BeginShape();
    g->AddLine(p[0], p[1]);
    g->AddLine(p[1], p[2]);
    g->AddLine(p[2], p[0]);
    g->EndShape();
}

void KW_ScrollBar::DrawWidget(KW_Graphics* g)
{
    if (g == nullptr)
        return;
    const KW_Rect r = Bounds();
    const int w = CrossSize();
    KW_Rect fill = r;
    // Across the bar: left to right for a vertical bar, top to bottom for a horizontal one.
    g->FillGradientRect(fill, 0, !fVertical, gColors.ButtonGradient2, gColors.ButtonGradient1);

    int first = 0;
    int last = 0;
    ThumbSpan(&first, &last);
    // A pressed trough is highlighted only while the pointer stays on it. The strip runs from half
    // an arrow in from the bar's end to the thumb's near edge.
    if (fPressedPart == fHotPart &&
        (fPressedPart == PART_TROUGH_BEFORE || fPressedPart == PART_TROUGH_AFTER)) {
        int start = 0;
        int end = 0;
        BarEnds(&start, &end);
        const int from = fPressedPart == PART_TROUGH_BEFORE ? start + w / 2 : last;
        const int to = fPressedPart == PART_TROUGH_BEFORE ? first : end - w / 2;
        g->SetColor(gColors.ThumbGradient1);
        KW_Rect strip = fVertical ? KW_Rect(r.left, from, r.right, to) : KW_Rect(from, r.top, to, r.bottom);
        g->FillRect(strip);
    }
    DrawArrow(g, false);
    DrawArrow(g, true);

    // A disabled bar draws no thumb, only the trough, arrows and side lines.
    if (IsEnabled()) {
        const KW_Rect t = ThumbRect();
        fill = t;
        g->FillGradientRect(fill, 0, !fVertical, gColors.ThumbGradient1, gColors.ThumbGradient2);
        g->SetSmoothing(false);
        g->SetColor(gColors.WidgetOutline);
        g->FrameRect(t);
        g->SetSmoothing(true);
        g->FrameRoundRect(t, kThumbRadius);
        g->SetSmoothing(false);
        // The grip is three pairs of lines, a dark one and a light one a pixel apart, at offsets
        // -4, 0 and 4 from the thumb's centre. They lie across the bar and are 2k long; w 16 gives
        // k 4 and 8-pixel lines.
        const int k = w / 4;
        const int cx = (t.left + t.right + 1) / 2;
        const int cy = (t.top + t.bottom + 1) / 2;
        const struct {
            int offset;
            bool dark;
        } grip[] = {{-4, true}, {-3, false}, {0, true}, {1, false}, {4, true}, {5, false}};
        for (const auto& line : grip) {
            g->SetColor(line.dark ? Scaled(gColors.ThumbGradient2, kGripDark)
                                  : Scaled(gColors.ThumbGradient1, kGripLight));
            if (fVertical)
                g->DrawHLine(cx - k, cx + k - 1, cy + line.offset);
            else
                g->DrawVLine(cy - k, cy + k - 1, cx + line.offset);
        }
    }
    g->SetSmoothing(false);
    g->SetColor(gColors.WidgetOutline);
    // The two side outlines run only between the arrows, from w in from each end.
    if (fVertical) {
        g->DrawVLine(r.top + w, r.bottom - w, r.left);
        g->DrawVLine(r.top + w, r.bottom - w, r.right);
    } else {
        g->DrawHLine(r.left + w, r.right - w, r.top);
        g->DrawHLine(r.left + w, r.right - w, r.bottom);
    }
}
