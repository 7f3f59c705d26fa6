// The main pane's playback: the six playback controls, the tick of the play
// timer with its pacing, frame skipping and soundtrack alignment, and what
// follows a change of the current frame.
//
// Playback runs on a window timer on the main thread. Above 11 frames per
// second the timer runs at twice the frame rate and each tick sleeps the
// rest of its frame's time; the soundtrack plays on the sound library's own
// thread, the pane only starts, stops, seeks and sets its rate.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app_strings.h"
#include "app/mainlayer.h"
#include "app/panels/statusbar.h"
#include "app/panels/stylewnd.h"
#include "app/panels/timelinestate.h"
#include "app/panels/timelinewnd.h"
#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_sound_player.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "ui/kw_button.h"
#include "ui/kw_wnd.h"

namespace {

// The playback codes after Rewind (kMsgRewind, 1100).
enum {
    // Each code is dispatched by HandleLayoutOrPlayback; kMsgPlayTick is the code the play timer
    // delivers to this pane, registered in Play.
    kMsgStepBack = 1101,
    kMsgStop = 1102,
    kMsgPlay = 1103,
    kMsgStepForward = 1104,
    kMsgJumpToEnd = 1105,
    kMsgPlayTick = 1106,
};
enum {
    // Indices into fPlayButtons, in the same order as the enabled table in Play.
    kButtonRewind = 0,
    kButtonStepBack = 1,
    kButtonStop = 2,
    kButtonPlay = 3,
    kButtonStepForward = 4,
    kButtonJumpToEnd = 5,
};

// Above this rate the timer ticks twice per frame and each tick sleeps out
// the rest of its frame.
const float kHalfPeriodAboveFps = 11.0f;
// Codes from kMsgLayoutSingle through this one choose a canvas layout numbered from 1, so
// kMsgLayoutSingle itself picks layout 1.
const int kLastLayoutMessage = 3004;

} // namespace

// --- Timing -----------------------------------------------------------------------------------

MainLayer::PlaybackTiming::~PlaybackTiming() = default;

// A missing window yields id 0, which stands for no timer; RemoveTimer ignores id 0 and
// StopPlayback resets fPlayTimer to it.
int MainLayer::PlaybackTiming::AddTimer(KW_Wnd* window, float seconds, KW_Handler* handler, int code)
{
    return window != nullptr ? window->AddTimer(seconds, handler, code) : 0;
}

void MainLayer::PlaybackTiming::RemoveTimer(KW_Wnd* window, int id)
{
    if (window != nullptr && id != 0)
        window->RemoveTimer(id);
}

void MainLayer::PlaybackTiming::StartClock()
{
    fClock.Start();
}

void MainLayer::PlaybackTiming::StopClock()
{
    fClock.Stop();
}

float MainLayer::PlaybackTiming::Elapsed()
{
    return fClock.Elapsed();
}

void MainLayer::PlaybackTiming::Sleep(int milliseconds)
{
    Snooze(milliseconds);
}

// A null argument installs the default timing, so this never leaves fPlayTiming null; Play,
// StopPlayback and PlaybackTick use it without checking.
void MainLayer::SetPlaybackTiming(std::unique_ptr<PlaybackTiming> timing)
{
    fPlayTiming = timing != nullptr ? std::move(timing) : std::make_unique<PlaybackTiming>();
}

void MainLayer::SetSoundtrackPlayer(std::unique_ptr<KW_SoundPlayer> player)
{
    // The old player is stopped before the assignment destroys it; a null player turns the
    // soundtrack off, since every use checks fSoundtrack.
    if (fSoundtrack != nullptr)
        fSoundtrack->Stop();
    fSoundtrack = std::move(player);
}

// --- Dispatch ---------------------------------------------------------------------------------

bool MainLayer::HandleLayoutOrPlayback(int32_t code)
{
    // The layout range is tested before the switch, so its codes never reach the playback cases;
    // unknown codes return false for the caller to handle.
    if (code >= kMsgLayoutSingle && code <= kLastLayoutMessage) {
        ChooseViewLayout(code - kMsgLayoutSingle + 1);
        return true;
    }
    switch (code) {
    case kMsgFrameChanged:
        FrameChanged();
        return true;
    case kMsgRewind:
        Rewind();
        return true;
    case kMsgStepBack:
        StepBack();
        return true;
    case kMsgStop:
        StopPlayback();
        return true;
    case kMsgPlay:
        Play();
        return true;
    case kMsgStepForward:
        StepForward();
        return true;
    case kMsgJumpToEnd:
        JumpToEnd();
        return true;
    case kMsgPlayTick:
        PlaybackTick();
        return true;
    default:
        return false;
    }
}

// --- The current frame ------------------------------------------------------------------------

void MainLayer::FrameChanged()
{
    if (fDocument == nullptr)
        return;
    const int frame = fDocument->CurrentFrame();
    RedrawCanvases();

    if (auto* main = dynamic_cast<TavuWnd*>(Window())) {
        if (auto* timeline = dynamic_cast<TimelineWnd*>(main->ToolWindowOf(ToolWindow::Timeline)))
            timeline->SetFrame(frame, fPlaying);
        if (auto* style = dynamic_cast<StyleWnd*>(main->ToolWindowOf(ToolWindow::Style)))
            style->FrameChanged();
    }

    // Only while stopped: during playback the tick seeks the soundtrack itself. At 24 fps with
    // start frame 0, frame 48 plays a 1/24 s slice from 2.0 s; a frame before the start frame
    // silences it, and the fps test keeps the division defined.
    if (fSoundtrack != nullptr && !gRunSettings.MuteSoundtrack && !fPlaying && fDocument->Fps() > 0.0f) {
        const int start = fDocument->StartFrame();
        if (frame < start) {
            fSoundtrack->Stop();
        } else {
            const float slice = 1.0f / fDocument->Fps();
            fSoundtrack->PlayRange((float)(frame - start) * slice, slice, 1.0f);
        }
    }

    if (fStatusBar != nullptr) {
        char info[64];
        // Playing shows the measured rate rounded, so 23.6 reads "24 fps"; stopped shows the frame
        // number.
        if (fPlaying)
            std::snprintf(info, sizeof info, "%d%s", KW_RoundHalfAway(fMeasuredRate),
                          AppString(3223, " fps"));
        else
            std::snprintf(info, sizeof info, "%s%d", AppString(3224, "Frame: "), frame);
        fStatusBar->SetInfo(info);
    }

    if (fTool != nullptr) {
        // The tool's widgets are refreshed through a script interface over the document and the
        // current canvas.
        ScriptInterface si(fDocument, fCurrentCanvas);
        fTool->UpdateWidgets(&si);
    }
}

// --- The playback controls --------------------------------------------------------------------

void MainLayer::Rewind()
{
    if (fDocument == nullptr)
        return;
    // The stop is posted, not called, so it is handled later from the queue, after this frame
    // change is set.
    if (fPlaying)
        PostMessage(kMsgStop);
    fDocument->SetCurrentFrame(0);
    PostMessage(kMsgFrameChanged);
    PostMessage(kMsgDocumentChanged);
}

void MainLayer::StepBack()
{
    if (fDocument == nullptr)
        return;
    if (fPlaying)
        PostMessage(kMsgStop);
    const int frame = fDocument->CurrentFrame();
    // At frame 0 nothing moves, though a running playback is still asked to stop.
    if (frame <= 0)
        return;
    fDocument->SetCurrentFrame(frame - 1);
    PostMessage(kMsgFrameChanged);
    // The document-change message goes out only on arriving at frame 0, as StepForward and the
    // tick send it only on leaving frame 0.
    if (frame - 1 == 0)
        PostMessage(kMsgDocumentChanged);
}

void MainLayer::StopPlayback()
{
    // Stopped even when not playing, which cuts off a slice started by FrameChanged.
    if (fSoundtrack != nullptr)
        fSoundtrack->Stop();
    if (!fPlaying)
        return;
    fPlayTiming->RemoveTimer(Window(), fPlayTimer);
    fPlayTimer = 0;
    fPlaying = false;
    fPlayTiming->StopClock();
    // With playback over, the shown rate falls back to the document's nominal rate.
    if (fDocument != nullptr)
        fMeasuredRate = fDocument->Fps();

    // The frame change that follows plays no sound slice.
    std::unique_ptr<KW_SoundPlayer> player = std::move(fSoundtrack);
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgFrameChanged);
    // If a new player was installed while the messages were posted, it is kept and the moved-out
    // one is destroyed at the end of this scope.
    if (fSoundtrack == nullptr)
        fSoundtrack = std::move(player);
}

void MainLayer::Play()
{
    if (fDocument == nullptr || fPlaying)
        return;
    const float fps = fDocument->Fps();
    // A rate of 0 (or below) has no frame period to play at.
    if (!(fps > 0.0f))
        return;
    fPlaying = true;
    fFramesPlayed = 0;
    fFramesToSkip = 0;
    fMeasuredRate = fps;
    fEndFrame = fDocument->EndFrame();
    // At 24 fps the timer period is 0.5/24, about 0.021 s, and the tick sleeps out the rest of
    // each frame; at 10 fps it is the whole 0.1 s frame.
    const float period = fps > kHalfPeriodAboveFps ? 0.5f / fps : 1.0f / fps;
    fPlayTimer = fPlayTiming->AddTimer(Window(), period, this, kMsgPlayTick);

    // Rewind, Stop and Jump to End stay usable during playback; Step Back, Play and Step Forward
    // are disabled.
    const bool enabled[kPlaybackButtons] = {true, false, true, false, false, true};
    for (int i = 0; i < kPlaybackButtons; i++) {
        if (fPlayButtons[i] != nullptr)
            fPlayButtons[i]->Enable(enabled[i]);
    }
    // The measured rate counts from this clock start; the soundtrack is sought to the current
    // frame's time, so frame 30 with start frame 6 at 24 fps starts at 1.0 s.
    fPlayTiming->StartClock();
    if (fSoundtrack != nullptr && !gRunSettings.MuteSoundtrack) {
        fSoundtrack->Play(false);
        fSoundtrack->SetRate(1.0f);
        fSoundtrack->Seek((float)(fDocument->CurrentFrame() - fDocument->StartFrame()) / fps);
    }
}

void MainLayer::StepForward()
{
    if (fDocument == nullptr)
        return;
    if (fPlaying)
        PostMessage(kMsgStop);
    const int frame = fDocument->CurrentFrame() + 1;
    fDocument->SetCurrentFrame(frame);
    PostMessage(kMsgFrameChanged);
    if (frame == 1)
        PostMessage(kMsgDocumentChanged);
}

void MainLayer::JumpToEnd()
{
    if (fDocument == nullptr)
        return;
    if (fPlaying)
        PostMessage(kMsgStop);
    TavuLayer* layer = fDocument->CurrentLayer();
    if (layer != nullptr && layer->CurrentPose()[0] != '\0') {
        fDocument->SetCurrentFrame(std::max(1, layer->AnimDuration()));
    } else {
        fEndFrame = fDocument->EndFrame();
        fDocument->SetCurrentFrame(fEndFrame);
    }
    PostMessage(kMsgFrameChanged);
    PostMessage(kMsgDocumentChanged);
}

// --- The tick ---------------------------------------------------------------------------------

void MainLayer::PlaybackTick()
{
    if (fDocument == nullptr || !fPlaying)
        return;
    const int current = fDocument->CurrentFrame();
    const float fps = fDocument->Fps();
    if (!(fps > 0.0f))
        return;
    float t0 = fPlayTiming->Elapsed();
    // About half a second of frames: round(12) = 12 at 24 fps; below 1 fps the rounding can give
    // 0, and the max keeps the modulo below from dividing by zero.
    const int realignEvery = std::max(1, KW_RoundHalfAway(fps * 0.5f));

    int next = current + 1;
    // The skip was computed at the end of the previous tick; fFramesPlayed counts the skipped
    // frames too, so the measured rate includes them.
    if (gRunSettings.FrameSkipping) {
        next += fFramesToSkip;
        fFramesPlayed += fFramesToSkip;
    }

    // End by precedence: an explicit play range end, else the active action's duration (at least
    // 1), else the end frame captured at Play or JumpToEnd.
    int end = fEndFrame;
    TavuLayer* layer = fDocument->CurrentLayer();
    if (PlayRangeEnd >= 0)
        end = PlayRangeEnd;
    else if (layer != nullptr && layer->CurrentPose()[0] != '\0')
        end = std::max(1, layer->AnimDuration());
    const int start = PlayRangeStart >= 0 ? PlayRangeStart : fDocument->StartFrame();
    if (next < start)
        next = start;

    // Past the end playback wraps to the start and restarts its counters and clock; with end 100,
    // current 100 and a skip of 2, next is 103 and becomes start. t0 of 0 measures this tick from
    // the restarted clock.
    if (next > end) {
        next = start;
        fFramesPlayed = 0;
        fFramesToSkip = 0;
        fPlayTiming->StartClock();
        fMeasuredRate = fps;
        t0 = 0.0f;
    }

    // Realigned on frame 1, on each of the first realignEvery frames, then on every
    // realignEvery-th. Without frame skipping, slow playback slows the sound to match: 18 measured
    // at 24 fps gives rate 0.75, never above 1. The seek counts from the document's start frame,
    // not the play range's.
    if (fSoundtrack != nullptr && !gRunSettings.MuteSoundtrack &&
        (next == 1 || fFramesPlayed < realignEvery || fFramesPlayed % realignEvery == 0)) {
        const float rate = gRunSettings.FrameSkipping ? 1.0f : std::min(1.0f, fMeasuredRate / fps);
        fSoundtrack->SetRate(rate);
        fSoundtrack->Seek((float)(next - fDocument->StartFrame()) / fps);
    }

    fDocument->SetCurrentFrame(next);
    PostMessage(kMsgFrameChanged);

    fFramesToSkip = 0;
    fFramesPlayed++;
    // Frames played over clock seconds; the test avoids dividing by zero right after the clock
    // starts.
    const float elapsed = fPlayTiming->Elapsed();
    if (elapsed > 0.0f)
        fMeasuredRate = (float)fFramesPlayed / elapsed;

    // What is left of this frame's time, in whole milliseconds.
    const int rest = KW_SaturateToInt(1000.0f / fps - 1000.0f * (fPlayTiming->Elapsed() - t0));
    if (rest > 0) {
        // Only above 11 fps, where the timer runs at twice the frame rate; at lower rates the
        // timer period already spans the frame.
        if (fps > kHalfPeriodAboveFps)
            fPlayTiming->Sleep(rest);
    } else {
        // An overrun becomes frames to skip: 100 ms late at 24 fps is 2.4, rounded to 2; the next
        // tick uses it only with frame skipping on.
        fFramesToSkip = std::max(0, KW_RoundHalfAway((float)-rest / 1000.0f * fps));
    }

    if (current == 0)
        PostMessage(kMsgDocumentChanged);
}
