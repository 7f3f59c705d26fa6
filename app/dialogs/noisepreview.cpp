/*
 * Draws one preview frame per animation tick from the live settings of the dialog's noise
 * controls. AnimateFrame takes the dialog's lock, then advances or resets the phase and reads
 * amplitude, scale and line settings. It then paints the background, a filled round shape, one or
 * more outline passes and a pixel frame before unlocking. The phase is the only state kept between
 * ticks, and it seeds the jitter, so a fixed phase redraws exactly the same noise.
 */
#include "app/dialogs/noisepreview.h"

#include <algorithm>

#include "app/dialogs/layerdlog.h"
#include "foundation/kw_geometry.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_textfield.h"

namespace {

const float kShapeScale = 1.25f;
const float kCurveStep = 2.0f;
// Each extra outline pass shifts the jitter seed by this much, so passes drawn with the same
// amplitude and scale still wander apart.
const int kSeedStepPerPass = 7;

// The sample: four cubic segments making a closed round outline of radius
// 0.5 before scaling.
const float kSegments[4][4][2] = {
    {{-0.5f, 0.0f}, {-0.5f, 0.3f}, {-0.3f, 0.5f}, {0.0f, 0.5f}},
    {{-0.5f, 0.0f}, {-0.5f, -0.3f}, {-0.3f, -0.5f}, {0.0f, -0.5f}},
    {{0.5f, 0.0f}, {0.5f, 0.3f}, {0.3f, 0.5f}, {0.0f, 0.5f}},
    {{0.5f, 0.0f}, {0.5f, -0.3f}, {0.3f, -0.5f}, {0.0f, -0.5f}},
};

// A field's number as 1..kMaxNoise (0 or less, or empty, gives 1).
int NoiseValue(const KW_TextControl* field)
{
    const long v = field->IntValue();
    // Out-of-range numbers are pinned rather than rejected, e.g. 2000 gives 1024 and -5 gives 1.
    return static_cast<int>(std::clamp<long>(v, 1, NoisePreview::kMaxNoise));
}

} // namespace

NoisePreview::NoisePreview(LayerDlog* dialog, float framesPerSecond)
    : KW_AnimatedWidget(framesPerSecond, true, false, false, 3),
      fDialog(dialog)
{
    // The widget asks for and takes the same fixed 160 by 32 size.
    SetPreferredSize(kWidth, kHeight);
    ResizeTo(kWidth, kHeight);
}

NoisePreview::~NoisePreview() = default;

void NoisePreview::AnimateFrame(KW_Graphics* g, int /*frame*/, float /*seconds*/, float /*measuredRate*/)
{
    // A missed lock skips the whole frame, background included, and leaves fPhase untouched for
    // the next tick.
    if (g == nullptr || fDialog == nullptr || !fDialog->Lock(kLockMs))
        return;

    if (fDialog->fAnimatedNoise->Value()) {
        // The phase counts up once per drawn frame; 1024 is still drawn, and the tick after it
        // gives 0.
        fPhase++;
        if (fPhase > kPhaseWrap)
            fPhase = 0;
    } else {
        // With animation off the phase stays 0, so every tick draws identical noise.
        fPhase = 0;
    }
    const int amplitude = NoiseValue(fDialog->fNoiseOffset);
    const int scale = NoiseValue(fDialog->fNoiseScale);
    // Clamped to 0..8, so there are at most nine outline passes.
    const int extra = static_cast<int>(std::clamp<long>(fDialog->fExtraLines->IntValue(), 0, kMaxExtraLines));
    const bool noisyLines = fDialog->fNoisyLines->Value();
    const bool noisyFills = fDialog->fNoisyShapes->Value();
    // E.g. noisy lines with extra 2 gives three passes, seeded fPhase, fPhase+7 and fPhase+14.
    const int passes = noisyLines ? extra + 1 : 1;

    KW_Vector2 segments[4][4];
    for (int s = 0; s < 4; s++) {
        for (int p = 0; p < 4; p++)
            segments[s][p].Set(kSegments[s][p][0] * kShapeScale, kSegments[s][p][1] * kShapeScale);
    }

    KW_Rect all = Bounds();
    g->SetColor(gColors.TextBackground);
    g->FillRect(all);

    g->SetViewMode(VIEW_CENTERED);
    g->BeginDraw();
    g->SetCurveStep(kCurveStep);
    g->SetSmoothing(true);
    if (noisyFills)
        g->SetJitter(amplitude, scale, fPhase);
    g->SetColor(gColors.TextHighlight);
    g->BeginShape();
    for (auto& segment : segments)
        g->AddBezier(segment);
    g->EndShape();
    // Cleared before the outlines so they get their own jitter or none, never the fill's.
    g->ClearJitter();
    for (int i = 0; i < passes; i++) {
        if (noisyLines)
            g->SetJitter(amplitude, scale, fPhase + kSeedStepPerPass * i);
        g->SetColor(gColors.Text);
        for (auto& segment : segments)
            g->DrawBezier(segment);
        g->ClearJitter();
    }
    g->EndDraw();

    // The frame is drawn unsmoothed in pixel coordinates so it follows the widget's bounds rather
    // than the centred shape space.
    g->SetSmoothing(false);
    g->SetViewMode(VIEW_PIXELS);
    g->BeginDraw();
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(Bounds());
    g->EndDraw();

    fDialog->Unlock();
}
