/*
 * Draws a progress bar with a pulsing background and a gradient fill from the left edge to
 * FilledRight. AnimateFrame only recomputes fPulseColor from the animation time. DrawWidget paints
 * with whatever colour and value are current, so the two meet only at the next draw.
 */
#include "ui/kw_progressbar.h"

#include <cmath>

#include "foundation/kw_numeric.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

KW_ProgressBar::KW_ProgressBar(int width, int followFlags)
    : KW_AnimatedWidget(kFramesPerSecond, true, false, true, followFlags),
      fPulseColor(gColors.ProgressBackground1)
{
    ResizeTo(width, StandardHeight());
}

KW_ProgressBar::~KW_ProgressBar() = default;

rgb_color KW_ProgressBar::PulseColorAt(float seconds)
{
    // half counts elapsed pulse periods and u is its fraction, so b is a triangle wave rising 0 to
    // 1 and back over one period. For example, seconds 0.5 gives u 0.25 and b 0.5, an even mix,
    // while seconds 1 gives u 0.5 and b 1, pure ProgressBackground1.
    const double half = seconds / kPulseSeconds;
    const double u = half - std::floor(half);
    const float b = (float)(u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u);
    const KW_ColorVector mixed = KW_ColorVector(gColors.ProgressBackground1) * b +
                                 KW_ColorVector(gColors.ProgressBackground2) * (1.0f - b);
    rgb_color out = mixed;
    // Alpha is taken from ProgressBackground1 alone and is not blended.
    out.a = gColors.ProgressBackground1.a;
    return out;
}

void KW_ProgressBar::AnimateFrame(KW_Graphics*, int, float seconds, float)
{
    fPulseColor = PulseColorAt(seconds);
}

int KW_ProgressBar::FilledRight() const
{
    const KW_Rect b = Bounds();
    const float v = Value();
    if (!(v > 0.0f)) // also NaN
        return b.left;
    if (v >= 1.0f)
        return b.right;
    // A value of 0.5 on a bar spanning left 0 to right 100 gives 0.5 * 100 + 0 = 50.
    return KW_RoundHalfAway(v * (b.right - b.left) + b.left);
}

void KW_ProgressBar::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect b = Bounds();
    const int r = KW_BaseWidget::SmallCornerRadius();
    // The outline is two round frames: one narrowed by a pixel at each side, one narrowed at top
    // and bottom, in shadow and outline colours.
    const KW_Rect across(b.left + 1, b.top, b.right - 1, b.bottom);
    const KW_Rect upDown(b.left, b.top + 1, b.right, b.bottom - 1);

    g->SetColor(fPulseColor);
    g->FillRoundRect(across, r);

    KW_Rect filled = b;
    filled.right = FilledRight();
    // The fill and its frames are clipped two pixels in from each end of the bar, while the
    // gradient keeps its full rounded shape from the left edge.
    g->SetClipRect(KW_Rect(b.left + 2, b.top, b.right - 2, b.bottom));
    KW_Rect fill = filled;
    g->FillGradientRect(fill, r, true, gColors.ProgressGradient1, gColors.ProgressGradient2);
    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(KW_Rect(filled.left + 1, filled.top, filled.right - 1, filled.bottom), r);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRoundRect(KW_Rect(filled.left, filled.top + 1, filled.right, filled.bottom - 1), r);
    g->ResetClip();

    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(across, r);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRoundRect(upDown, r);
    g->SetSmoothing(false);
}
