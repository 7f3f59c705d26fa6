// BatchWnd: the batch export window. The user drops document files into it;
// each becomes an entry of the list with its own frame range and render
// switches, and one output format applies to the whole batch. Start runs the
// worker ("Render Loop", BatchWnd::RenderLoop), which renders the entries in
// list order into files beside each document, named after it, shows the
// running entry's percentage on the first line and removes each entry when
// it is done. The batch can be paused and continued; closing the window
// stops it (after a question). The first failure of the batch (a frame not
// rendered or not written, a movie not saved) is reported in an alert once
// the batch ends, or, when it was stopped, once the window has closed.
//
// Ownership: the window owns its entries (each with its path and its own
// RenderSettings), the default settings that new entries take their switches
// from, and the work image every entry's render job uses. The worker owns
// the document it renders (read from the entry's file), its render job and
// the frame image. The main window is only told (ForgetToolWindow) when this
// window closes.
//
// Threads: the entries, the list and the controls belong to the main thread
// and its window lock. The worker takes the window lock to read the first
// entry (50 ms, else it tries again), to show progress (50 ms, else it skips
// the update), to remove a finished entry (3000 ms) and to post the end of
// the batch (without a limit); the last two give up once a stop is asked
// for, so a main thread joining the worker never waits for them. The first entry
// is read-only while the batch runs: its controls are disabled and it cannot
// be removed; the worker renders with a copy of its settings. The state
// (idle, running, paused) is read by the worker between steps. The run lock
// ("Kill Render", RenderWorker) is the stop request: WindowClosed takes it
// and joins the worker while it holds the window lock.
#ifndef TAVU_APP_BATCHWND_H
#define TAVU_APP_BATCHWND_H

#include <atomic>
#include <memory>
#include <vector>

#include "app/dialogs/animdlog.h"
#include "app/dialogs/renderworker.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"
#include "lib_tavu/rendersettings.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_Button;
class KW_CheckBox;
class KW_PopupMenu;
class KW_TextControl;
class KW_TextList;
class RenderJob;

// Messages of the batch window.
const int MSG_BATCH_VALUES_CHANGED = 5401; // a check box or a frame field
const int MSG_BATCH_START = 5402;          // Start / Pause / Continue
const int MSG_BATCH_SELECTION = 5403;      // the list's selection changed
const int MSG_BATCH_ENDED = 5404;          // the worker finished the batch
const int MSG_BATCH_FORMAT_FIRST = 5450;   // + the format item's position
const int MSG_BATCH_FORMAT_LAST = 5499;

// One document of the batch: its file and its own settings.
struct BatchEntry {
    KW_Path path;
    RenderSettings settings;
};

// The window's pane: fills itself with the dialog background and moves the
// focus with Tab.
class BatchLayer : public KW_Layer {
public:
    BatchLayer();
    ~BatchLayer() override;
    void Draw() override;
    bool UsesTabNavigation() override;
};

class BatchWnd : public KW_Wnd {
public:
    enum {
        kIdle = 0,
        kRunning = 1,
        kPaused = 2
    };

    // The most time the worker waits for the window lock: for a progress
    // update, to read the first entry, to remove a finished entry.
    static constexpr int kProgressLockMs = 50;
    static constexpr int kRemoveLockMs = 3000;
    // The worker's sleep between looks at a paused batch.
    static constexpr int kPauseSnoozeMs = 100;

    // Builds the window and its controls, fits, centres and shows it.
    // mainWindow is told when the window closes (any window, or null).
    BatchWnd(KW_Rect frame, KW_Wnd* mainWindow);
    // Frees the entries and the work image (the worker has been joined).
    ~BatchWnd() override;

    void HandleMessage(KW_Message* message) override;
    // Asks before stopping a running batch.
    bool OkToClose() override;
    // Stops and joins the worker, then tells the main window.
    void WindowClosed() override;
    // Backspace and Delete remove the selected entry.
    void KeyDown(int key, int modifiers) override;
    // Adds a document file to the batch; files that cannot be read are
    // ignored.
    void FileDropped(const char* path, KW_Point point, int modifiers) override;

    // Moves values between the controls and the selected entry's settings
    // (the default settings when none is selected) and sets which controls
    // are enabled.
    void SyncControls(bool toSettings);
    // Deletes the first entry and its line (worker, under the window lock).
    void RemoveFirst();

    // The worker's body; the argument is the window.
    static int RenderLoop(void* window);

    // State, for the window's users and tests.
    int State() const { return fState.load(); }
    bool IsDone() const { return fDone.load(); }
    bool IsRendering() const { return fWorker.IsRunning(); }
    int CountEntries() const { return (int)fEntries.size(); }
    // Null outside 0 .. count - 1.
    BatchEntry* Entry(int index) const;
    RenderSettings& DefaultSettings() { return fDefaults; }
    KW_Button* StartButton() const { return fStartButton; }
    KW_TextList* List() const { return fList; }
    KW_TextControl* StartField() const { return fStartField; }
    KW_TextControl* EndField() const { return fEndField; }
    KW_PopupMenu* FormatPopup() const { return fFormatPopup; }
    // The check box of a switch, in the order of RenderSettings.
    KW_CheckBox* SwitchBox(int index) const;
    // The output file name of a document file for a format: beside it, the
    // document's name up to its last '.', then '.' and the format's
    // extension.
    static KW_Path OutputPathFor(const KW_Path& documentPath, const char* documentName, int32_t format);

    // Replaces the alert that reports a failed entry (for tests).
    void SetFailureReport(ExportFailureReport report) { fFailureReport = std::move(report); }

protected:
    // The question before a running batch is stopped: true stops it.
    virtual bool AskToStop();

private:
    void BuildControls();
    // The selected entry, null when none is selected.
    BatchEntry* SelectedEntry() const;
    // Removes the entry at index with its line.
    void RemoveEntry(int index);
    // Reads the format from the pop-up into the default settings.
    void TakeFormat();
    // Start / Pause / Continue.
    void PressStart();
    // Worker: copies of the first entry's path and settings, with the
    // batch's format, taken under the window lock; false when the list is
    // empty (empty set) or the lock could not be had in time (try again).
    bool FirstEntry(bool* empty, KW_Path* path, RenderSettings* settings);
    // Worker: the running entry's percentage on the first line; false when
    // the window lock could not be had in time.
    bool ShowProgress(const char* name, long percent);
    // Worker: takes the window lock within the time (below 0: no limit),
    // giving up as soon as the window asks the worker to stop.
    bool LockUnlessStopped(int milliseconds);
    // Worker: removes the first entry under the window lock.
    void RemoveFinished();
    // Worker: posts the end of the batch under the window lock.
    void PostEnded();
    // Worker: keeps the first failure of the batch for the alert.
    void NoteFailure(const char* line1, const KW_String& line2);
    void NoteJobFailure(const RenderJob* job, const char* documentName);
    void NoteMovieFailure(const KW_Path& path);
    // Hands the noted failure, if any, to the main loop's alert.
    void ReportFailure(KW_Wnd* owner);

    KW_Wnd* fMainWindow; // not owned
    std::atomic<int> fState{kIdle};
    RenderSettings fDefaults;
    std::vector<std::unique_ptr<BatchEntry>> fEntries;
    KW_BaseImage fWorkImage; // every entry's render job's work image
    std::atomic<bool> fDone{true};
    RenderWorker fWorker;
    // The first failure of the batch: written by the worker, reported when
    // the batch ends (on this window) or after the worker was joined (on
    // the main window).
    bool fFailed = false;
    KW_String fFailureLine1;
    KW_String fFailureLine2;
    ExportFailureReport fFailureReport;

    BatchLayer* fPane = nullptr; // owned by the window
    // Owned by the pane's view tree.
    KW_Button* fStartButton = nullptr;
    KW_TextList* fList = nullptr;
    KW_TextControl* fStartField = nullptr;
    KW_TextControl* fEndField = nullptr;
    KW_PopupMenu* fFormatPopup = nullptr;
    KW_CheckBox* fSwitches[kExportSwitchCount] = {};
};

#endif
