/*
 * Maps between pixel positions and whole values on a track that runs from half the thickness
 * inside one end to half the thickness inside the other. Pressing, and dragging while button 0 is
 * down, set the value from the pointer and post the message, and the release only redraws.
 * ValueAtPoint and ThumbCentre use the same start and span, so a press at the thumb's centre gives
 * back its value. Drawing goes in layers: the ticks first, then the 3-pixel groove, then the
 * gradient thumb with two grip lines and its frames.
 */
#include "ui/kw_slider.h"

#include <algorithm>

#include "foundation/kw_color.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// With a standard height of 22, the thickness is 22 * 0.889 = 19.558, which rounds to 20.
const float kThicknessFactor = 0.889f;
// The grip's two lines: the gradient's end darkened, its start lightened.
const float kGripDark = 0.85f;
const float kGripLight = 1.05f;

rgb_color Scaled(rgb_color c, float factor)
{
    // The colour's channels are scaled by the factor and its alpha is restored afterwards.
    rgb_color out = KW_ColorVector(c) * factor;
    out.a = c.a;
    return out;
}

} // namespace

KW_Slider::KW_Slider(int length, bool vertical, bool ticks, int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fVertical(vertical),
      fTicks(ticks),
      fThickness(Thickness()),
      fMessage(message)
{
    // The length runs along the axis and the thickness across it.
    if (vertical)
        ResizeTo(fThickness, length);
    else
        ResizeTo(length, fThickness);
}

KW_Slider::~KW_Slider() = default;

int KW_Slider::Thickness()
{
    return KW_RoundHalfAway(KW_BaseWidget::StandardHeight() * kThicknessFactor);
}

int KW_Slider::Clamped(int value) const
{
    if (value < fMinimum)
        return fMinimum;
    if (value > fMaximum)
        return fMaximum;
    return value;
}

void KW_Slider::SetValue(int value)
{
    fValue = Clamped(value);
    Redraw(true);
}

void KW_Slider::SetRange(int minimum, int maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
    // The stored value is clamped again, so narrowing the range pulls it inside.
    fValue = Clamped(fValue);
    Redraw(true);
}

int KW_Slider::ValueAtPoint(const KW_Point& point) const
{
    const KW_Rect r = Bounds();
    const int h = fThickness / 2;
    // For a horizontal slider 200 wide with thickness 20, h = 10, start = 10 and end = 190. A
    // point at x = 100 gives 90 / 180 * (10 - 1) + 1 = 5.5, which rounds to 6. Points before the
    // start give values below the minimum, and these clamp to it.
    const int start = (fVertical ? r.top : r.left) + h;
    const int end = (fVertical ? r.bottom : r.right) - h;
    if (end <= start || fMaximum <= fMinimum)
        return fMinimum;
    const double offset = (fVertical ? point.y : point.x) - start;
    const double v = offset / (end - start) * ((double)fMaximum - fMinimum) + fMinimum;
    return Clamped(KW_RoundHalfAway(v));
}

int KW_Slider::ThumbCentre() const
{
    const KW_Rect r = Bounds();
    const int h = fThickness / 2;
    const int start = fVertical ? r.top : r.left;
    const int end = fVertical ? r.bottom : r.right;
    if (fMaximum <= fMinimum)
        return start + h;
    const double f = ((double)fValue - fMinimum) / ((double)fMaximum - fMinimum);
    // With the same 200-wide slider in 1 .. 10 at value 6, f = 5 / 9 and the span is 180, so the
    // centre is 10 + 100 = 110, which maps back to 6.
    return KW_RoundHalfAway(start + h + f * std::max(0, end - start - 2 * h));
}

void KW_Slider::TakePoint(const KW_Point& point)
{
    // The value is set and the slider redrawn before posting, so the message's receiver reads the
    // new Value.
    fValue = ValueAtPoint(point);
    Redraw(true);
    PostMessage(fMessage);
}

void KW_Slider::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (IsEnabled())
        TakePoint(point);
}

void KW_Slider::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    // A drag sets the value only while button 0 is held down.
    if (IsEnabled() && IsMouseDown(0))
        TakePoint(point);
}

void KW_Slider::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    // The release changes no value and posts nothing; it only redraws.
    if (IsEnabled())
        Redraw(true);
}

void KW_Slider::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect r = Bounds();
    const int t = fThickness;
    const int h = t / 2;
    const bool enabled = IsEnabled();

    KW_Rect groove;
    if (fVertical) {
        // The groove is 3 pixels across, centred, and spans the thumb centre's travel from h past
        // the start to h before the end.
        const int c = r.left + (r.Width() - 1) / 2;
        groove = KW_Rect(c - 1, r.top + h, c + 2, r.bottom - h);
    } else {
        const int c = r.top + (r.Height() - 1) / 2;
        groove = KW_Rect(r.left + h, c - 1, r.right - h, c + 2);
    }

    if (fTicks && fMaximum > fMinimum) {
        const int gStart = fVertical ? groove.top : groove.left;
        const int gEnd = fVertical ? groove.bottom : groove.right;
        // A 64-bit counter lets the loop step past a maximum equal to the largest 32-bit value
        // without overflowing. With a groove from 10 to 190 and a range of 1 .. 10, value 1 gets a
        // tick at 10 and value 10 at 189.
        for (int64_t i = fMinimum; i <= fMaximum; i++) {
            const int p = KW_RoundHalfAway(gStart + (double)(gEnd - 1 - gStart) * (double)(i - fMinimum) /
                                                        ((double)fMaximum - fMinimum));
            // The outline-coloured tick is drawn only while the slider is enabled; its shadow line
            // one pixel after it is always drawn.
            if (enabled) {
                g->SetColor(gColors.WidgetOutline);
                if (fVertical)
                    g->DrawHLine(r.left, r.right, p);
                else
                    g->DrawVLine(r.top, r.bottom, p);
            }
            g->SetColor(gColors.WidgetShadow);
            if (fVertical)
                g->DrawHLine(r.left, r.right, p + 1);
            else
                g->DrawVLine(r.top, r.bottom, p + 1);
        }
    }

    // A fill line and then a shadow line run inside the groove, and the outline frame around it is
    // added only while the slider is enabled.
    g->SetColor(gColors.WidgetFill);
    if (fVertical)
        g->DrawVLine(groove.top, groove.bottom, groove.left + 1);
    else
        g->DrawHLine(groove.left, groove.right, groove.top + 1);
    g->SetColor(gColors.WidgetShadow);
    if (fVertical)
        g->DrawVLine(groove.top, groove.bottom, groove.left + 2);
    else
        g->DrawHLine(groove.left, groove.right, groove.top + 2);
    if (enabled) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameRect(groove);
    }

    const int centre = ThumbCentre();
    // Along the axis the thumb runs from centre - h to centre + h; across it, it is inset 1 pixel
    // on each side.
    const KW_Rect thumb = fVertical ? KW_Rect(r.left + 1, centre - h, r.right - 1, centre + h)
                                    : KW_Rect(centre - h, r.top + 1, centre + h, r.bottom - 1);
    const int radius = KW_BaseWidget::SmallCornerRadius();
    KW_Rect fill(thumb.left + 1, thumb.top, thumb.right - 1, thumb.bottom);
    g->FillGradientRect(fill, radius, !fVertical, gColors.SliderGradient1, gColors.SliderGradient2);

    // Each grip line reaches a quarter of the thumb's cross size on either side of its middle,
    // with the dark line at the centre and the light line one pixel after it.
    const int q = (fVertical ? thumb.Width() : thumb.Height()) / 4;
    g->SetColor(Scaled(gColors.SliderGradient2, kGripDark));
    if (fVertical) {
        const int cx = (thumb.left + thumb.right) / 2;
        g->DrawHLine(cx - q, cx + q - 1, centre);
        g->SetColor(Scaled(gColors.SliderGradient1, kGripLight));
        g->DrawHLine(cx - q, cx + q - 1, centre + 1);
    } else {
        const int cy = (thumb.top + thumb.bottom) / 2;
        g->DrawVLine(cy - q, cy + q - 1, centre);
        g->SetColor(Scaled(gColors.SliderGradient1, kGripLight));
        g->DrawVLine(cy - q, cy + q - 1, centre + 1);
    }

    // Smoothing is on only for the rounded frames, and it is switched off again afterwards.
    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(KW_Rect(thumb.left + 1, thumb.top, thumb.right - 1, thumb.bottom), radius);
    if (enabled) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(KW_Rect(thumb.left, thumb.top + 1, thumb.right, thumb.bottom - 1), radius);
    }
    g->SetSmoothing(false);
}
