// KW_ProgressBar: a bar that fills from left to right with a fraction 0..1
// and whose empty part pulses between the two progress background colours
// every 2 seconds while it is attached to a window (30 frames per second).
//
// SetValue only stores the fraction (values at or below 0 show an empty
// bar, at or above 1 a full one); the next animation frame shows it. A
// worker thread may call it while it holds the window's lock; everything
// else runs on the main thread under the window lock.
#ifndef TAVU_UI_KW_PROGRESSBAR_H
#define TAVU_UI_KW_PROGRESSBAR_H

#include <atomic>

#include "foundation/kw_color.h"
#include "ui/kw_animatedwidget.h"

class KW_ProgressBar : public KW_AnimatedWidget {
public:
    static constexpr float kFramesPerSecond = 30.0f;
    // One back-and-forth of the pulse.
    static constexpr float kPulseSeconds = 2.0f;

    KW_ProgressBar(int width, int followFlags);
    ~KW_ProgressBar() override;

    void AnimateFrame(KW_Graphics* graphics, int frame, float seconds, float measuredRate) override;
    void DrawWidget(KW_Graphics* graphics) override;

    void SetValue(float value) { fValue.store(value, std::memory_order_relaxed); }
    float Value() const { return fValue.load(std::memory_order_relaxed); }
    rgb_color PulseColor() const { return fPulseColor; }
    // The last column of the filled part (the bar's left edge when empty).
    int FilledRight() const;

    // The background colour t seconds into the animation.
    static rgb_color PulseColorAt(float seconds);
    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    std::atomic<float> fValue{0.0f};
    rgb_color fPulseColor;
};

#endif
