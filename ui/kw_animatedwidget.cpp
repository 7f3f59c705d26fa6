/*
 * Drives a widget animation from a timer on the widget's window. Start registers a timer with a
 * period of 1 / fps that sends MSG_WIDGET_TICK to the widget. Each tick resizes any offscreen
 * image to the widget's size, has AnimateFrame draw into that image or into the widget's graphics,
 * redraws, and updates the measured frame rate. Attaching to a window can start the animation, and
 * detaching always stops it. SetClock swaps the timer source.
 */
#include "ui/kw_animatedwidget.h"

#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/kw_widgetclock.h"
#include "ui/kw_wnd.h"

KW_AnimatedWidget::KW_AnimatedWidget(float framesPerSecond, bool startWhenAttached, bool ownImage, bool blend,
                                     int followFlags)
    : KW_BaseWidget(blend, followFlags),
      fFramesPerSecond(framesPerSecond),
      fStartWhenAttached(startWhenAttached),
      fOwnImage(ownImage),
      fBlend(blend),
      fMeasuredRate(framesPerSecond),
      fClock(KW_WidgetClock::Real())
{}

KW_AnimatedWidget::~KW_AnimatedWidget()
{
    // Normally the detach before the deletion has stopped the timer; one
    // left running would post to a deleted handler.
    if (fRunning && KW_Wnd::IsLive(fTimerWindow))
        fClock->RemoveTimer(fTimerWindow, fTimerId);
}

void KW_AnimatedWidget::SetClock(KW_WidgetClock* clock)
{
    fClock = clock != nullptr ? clock : KW_WidgetClock::Real();
}

// Draws into the offscreen image when one is valid, otherwise into the widget's own graphics.
template <typename Fn> void KW_AnimatedWidget::WithAnimationGraphics(Fn fn)
{
    if (fAnimationImage.IsValid()) {
        KW_Graphics g(fAnimationImage.BitmapInfo());
        g.BeginDraw();
        fn(&g);
    } else {
        fn(GetGraphics());
    }
}

void KW_AnimatedWidget::Start()
{
    // Refuses when already running, when a widget that owns its image has none yet (only
    // FrameResized allocates it), or when the rate is zero or below and would give no period.
    if (fRunning || (fOwnImage && !fAnimationImage.IsValid()) || fFramesPerSecond <= 0.0f)
        return;
    KW_Wnd* window = Window();
    if (window == nullptr)
        return;
    const int id = fClock->AddTimer(window, 1.0f / fFramesPerSecond, this, MSG_WIDGET_TICK);
    // An id of 0 means the clock made no timer, so nothing is marked as running.
    if (id == 0)
        return;
    fTimerId = id;
    fTimerWindow = window;
    fRunning = true;
    fFrameCount = 0;
    fStartTime = fClock->Now();
    fMeasuredRate = fFramesPerSecond;
    WithAnimationGraphics([this](KW_Graphics* g) { AnimationStarted(g); });
    // Taken again after AnimationStarted, so time spent in that hook does not count toward the
    // first frame.
    fStartTime = fClock->Now();
}

void KW_AnimatedWidget::Stop()
{
    if (!fRunning)
        return;
    if (KW_Wnd::IsLive(fTimerWindow))
        fClock->RemoveTimer(fTimerWindow, fTimerId);
    fTimerId = 0;
    fTimerWindow = nullptr;
    WithAnimationGraphics([this](KW_Graphics* g) { AnimationStopped(g); });
    // Cleared only after AnimationStopped has run.
    fRunning = false;
}

void KW_AnimatedWidget::HandleMessage(KW_Message* message)
{
    if (message == nullptr || message->fWhat != MSG_WIDGET_TICK) {
        KW_BaseWidget::HandleMessage(message);
        return;
    }
    const float seconds = (float)(fClock->Now() - fStartTime);
    if (fAnimationImage.IsValid()) {
        const KW_Point size = Size();
        if (fAnimationImage.Width() != size.x || fAnimationImage.Height() != size.y)
            fAnimationImage.Allocate(size.x, size.y, 32);
    }
    WithAnimationGraphics([&](KW_Graphics* g) { AnimateFrame(g, fFrameCount, seconds, fMeasuredRate); });
    Redraw(true);
    fFrameCount++;
    const double elapsed = fClock->Now() - fStartTime;
    // The average rate since the start: 30 frames in 1.5 seconds gives 20.
    if (elapsed > 0.0)
        fMeasuredRate = (float)(fFrameCount / elapsed);
}

void KW_AnimatedWidget::AttachedToWindow()
{
    KW_BaseWidget::AttachedToWindow();
    if (fStartWhenAttached)
        Start();
}

void KW_AnimatedWidget::DetachedFromWindow()
{
    Stop();
    KW_BaseWidget::DetachedFromWindow();
}

void KW_AnimatedWidget::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    KW_BaseWidget::FrameResized(oldSize, newSize);
    // Only an owned image follows the new size.
    if (fOwnImage)
        fAnimationImage.Allocate(newSize.x, newSize.y, 32);
}

void KW_AnimatedWidget::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr || !fAnimationImage.IsValid())
        return;
    if (fBlend)
        graphics->BlendBitmap(fAnimationImage.BitmapInfo(), 0.0f, 0.0f, false);
    else
        graphics->DrawBitmap(fAnimationImage.BitmapInfo(), 0.0f, 0.0f);
}

void KW_AnimatedWidget::AnimationStarted(KW_Graphics*) {}
void KW_AnimatedWidget::AnimateFrame(KW_Graphics*, int, float, float) {}
void KW_AnimatedWidget::AnimationStopped(KW_Graphics*) {}
