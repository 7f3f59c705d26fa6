// KW_AnimatedWidget: a control driven by a window timer.
//
// While running, the control receives the tick message (MSG_WIDGET_TICK) at
// its frame rate and draws one animation frame per tick, either straight
// into the pane through its view graphics or, with an image of its own,
// into a 32-bit animation image at the control's size that DrawWidget then
// copies (or, with blend, alpha-blends) over the control. It starts on
// Start or, with start-when-attached, when it is attached to a window, and
// stops on Stop or when it is detached.
//
// The timer and the elapsed time come from a KW_WidgetClock (the real one
// unless SetClock gives another). The control remembers the window its timer
// runs on, so the timer is removed even when the control has left the
// window, and a control deleted while running removes its timer first.
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_ANIMATEDWIDGET_H
#define TAVU_UI_KW_ANIMATEDWIDGET_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "ui/kw_basewidget.h"

class KW_WidgetClock;
class KW_Wnd;

// The what code of a widget's own timer tick.
const int MSG_WIDGET_TICK = -1004;

class KW_AnimatedWidget : public KW_BaseWidget {
public:
    // blend also makes the control buffered.
    KW_AnimatedWidget(float framesPerSecond, bool startWhenAttached, bool ownImage, bool blend,
                      int followFlags);
    ~KW_AnimatedWidget() override;

    // The tick draws a frame and is consumed; other messages go up the tree.
    void HandleMessage(KW_Message* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    // The animation image, copied or blended at 0, 0; nothing without one.
    void DrawWidget(KW_Graphics* graphics) override;

    // The graphics object is over the animation image when the control has
    // one, else the view graphics, which is null while nothing is visible.
    virtual void AnimationStarted(KW_Graphics* graphics);
    virtual void AnimateFrame(KW_Graphics* graphics, int frame, float seconds, float measuredRate);
    virtual void AnimationStopped(KW_Graphics* graphics);

    // Nothing when running, when an own image is not allocated yet, outside
    // a window, with a rate of 0 or below, or when no timer can be had.
    void Start();
    // Removes the timer; nothing when not running.
    void Stop();
    bool IsRunning() const { return fRunning; }

    float FramesPerSecond() const { return fFramesPerSecond; }
    int FrameCount() const { return fFrameCount; }
    float MeasuredRate() const { return fMeasuredRate; }
    const KW_BaseImage& AnimationImage() const { return fAnimationImage; }
    // The clock is not owned; null restores the real one.
    void SetClock(KW_WidgetClock* clock);

private:
    // Calls fn with the graphics for the animation calls.
    template <typename Fn> void WithAnimationGraphics(Fn fn);

    float fFramesPerSecond;
    bool fStartWhenAttached;
    bool fRunning = false;
    int32_t fTimerId = 0;
    bool fOwnImage;
    bool fBlend;
    KW_BaseImage fAnimationImage;
    int32_t fFrameCount = 0;
    float fMeasuredRate;
    double fStartTime = 0.0;
    KW_WidgetClock* fClock;
    KW_Wnd* fTimerWindow = nullptr; // the window the timer runs on
};

#endif
