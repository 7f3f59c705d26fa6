/*
 * Exports a list of dropped document files one after another on a worker thread, each with its own
 * frame range and quality switches, all in the one output format chosen in the pop-up. The main
 * thread moves values between the controls and the selected entry (or the defaults) through
 * SyncControls. fState, which is idle, running or paused, is shared with the worker. Under the
 * window lock the worker copies the first entry, renders it step by step, shows its percent in the
 * first list item and then removes it. Only the first failure is kept, and it is reported when the
 * batch ends or the window closes.
 */
#include "app/dialogs/batchwnd.h"

#include <algorithm>
#include <cstdio>

#include "app/app_strings.h"
#include "app/tavuwnd.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_timer.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_raster3d.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "swf/swf_error.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

namespace {

const int kStringTitle = 5401;
const int kStringQualityBox = 5402;
const int kStringDragHere = 5420;
const int kStringOutputBeside = 5421;
const int kStringStartFrame = 5422;
const int kStringEndFrame = 5423;
const int kStringOutputFormat = 5424;
const int kStringStart = 5425;
const int kStringPause = 5426;
const int kStringContinue = 5427;
const int kStringSwf = 5428;
const int kStringRendering = 5430;
const int kStringSureToQuit = 5431;

// The string of each switch, in the order of RenderSettings, with its
// default text.
struct SwitchText {
    int id;
    const char* text;
};
// Indexed by switch, like fSwitches and ExportSwitch, so each check box finds its text by its
// index.
const SwitchText kSwitchTexts[kExportSwitchCount] = {
    {5403, "Antialiased edges"},         {5404, "Apply shape effects"},
    {5405, "Apply layer effects"},       {5406, "Variable line widths (SWF)"},
    {5407, "Render at half dimensions"}, {5408, "Render at half frame rate"},
    {5409, "Reduced particles"},         {5410, "Extra-smooth images"},
    {5411, "Use NTSC-safe colors"},      {5412, "Do not premultiply alpha"}};
// The two columns of check boxes, by switch.
const int kFirstColumn[] = {0, 1, 2, 4, 5};
// Between them the two columns list 0 to 9 once each; BuildControls creates a check box only for
// the indices listed here.
const int kSecondColumn[] = {6, 7, 8, 9, 3};

// -1004 reaches the window and is not passed on.
const int kSwallowedMessage = -1004;

const int kSpacing = 8;
const int kFieldWidth = 64;
const int kPopupWidth = 160;
const int kStartButtonWidth = 72;
const int kListWidth = 128;
const int kListHeight = 200;
// Scales the done fraction to a percent for the progress line.
const int kPercent = 100;

const char* const kPlacementKey = "BatchWnd";
// A document named walk at 42 percent shows as "walk - 42%".
const char* const kProgressFormat = "%s - %ld%%";

// The document of a file, null when it cannot be opened or read.
std::unique_ptr<TavuDoc> ReadDocumentFile(const KW_Path& path)
{
    KW_FileStream stream;
    if (stream.Open(path.Text(), true) != 0)
        return nullptr;
    auto doc = std::make_unique<TavuDoc>(&stream);
    // A file that opens but reads with errors is treated like one that cannot be opened.
    if (doc->HasReadError())
        return nullptr;
    doc->SetPath(path.Text());
    return doc;
}

} // namespace

// --- BatchLayer ----------------------------------------------------------------

BatchLayer::BatchLayer() : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM) {}

BatchLayer::~BatchLayer() = default;

void BatchLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr)
        g->Clear(gColors.DialogBackground);
    // The background is cleared first, so the child views draw over it.
    KW_Layer::Draw();
}

bool BatchLayer::UsesTabNavigation()
{
    return true;
}

// --- BatchWnd ------------------------------------------------------------------

BatchWnd::BatchWnd(KW_Rect frame, KW_Wnd* mainWindow)
    : KW_Wnd(AppString(kStringTitle, "Tavu Batch Export"), frame, false, WINDOW_PLAIN, nullptr),
      fMainWindow(mainWindow),
      fFailureReport(ShowExportFailureAlert)
{
    // With no entry selected the fields show fDefaults, so a new window shows frame 1 to 1.
    fDefaults.startFrame = 1;
    fDefaults.endFrame = 1;
    BuildControls();
    AddLayer(fPane);
    // The window is sized to the layout before it is centred, so the centring uses the final size.
    FitToLayer();
    CenterOnScreen();
    // Checks the remembered format item in the pop-up; TakeFormat then reads that item back into
    // fDefaults.format.
    SyncControls(false);
    TakeFormat();
    SetLocationKey(kPlacementKey);
    Show();
}

BatchWnd::~BatchWnd()
{
    // A worker still running uses the entries, the list and fWorkImage, so it is stopped here
    // before they are destroyed.
    fWorker.Stop();
}

void BatchWnd::BuildControls()
{
    const int follow = FOLLOW_LEFT | FOLLOW_TOP;
    fPane = new BatchLayer();
    auto* layout = new KW_LayoutView(1, kSpacing, KW_Point(kSpacing, kSpacing), follow);

    const char* dragText =
        AppString(kStringDragHere, "Drag Tavu files into this window to add to batch export list.");
    auto* heading = new KW_StaticText(dragText, TEXT_LEFT, follow);
    if (KW_Font* bold = KW_BoldFont()) {
        // The layout sizes the heading to its preferred size: that of the
        // bold text.
        heading->SetFont(bold);
        // The 4 pixels are added to the bold text's width so that the heading is not cut.
        heading->ResetPreferredSize(bold->StringWidth(dragText) + 4, heading->Size().y);
    }
    layout->AddChild(heading, ALIGN_CENTER, 0);
    layout->AddChild(new KW_StaticText(AppString(kStringOutputBeside,
                                                 "(Output files will be placed in the same "
                                                 "folder as the project file.)"),
                                       TEXT_LEFT, follow),
                     ALIGN_CENTER, 0);

    layout->PushH2(ALIGN_CENTER, kSpacing);
    // Both fields send MSG_BATCH_VALUES_CHANGED, which saves the values into the selected entry
    // through SyncControls(true).
    fStartField = new KW_TextControl(kFieldWidth, "", MSG_BATCH_VALUES_CHANGED, FIELD_UINT, follow);
    fEndField = new KW_TextControl(kFieldWidth, "", MSG_BATCH_VALUES_CHANGED, FIELD_UINT, follow);
    layout->AddChild(new KW_StaticText(AppString(kStringStartFrame, "Start frame"), TEXT_LEFT, follow),
                     ALIGN_CENTER, 0);
    layout->AddChild(fStartField, ALIGN_CENTER, 0);
    layout->AddChild(new KW_StaticText(AppString(kStringEndFrame, "End frame"), TEXT_LEFT, follow),
                     ALIGN_CENTER, 0);
    layout->AddChild(fEndField, ALIGN_CENTER, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kSpacing);
    layout->AddChild(new KW_StaticText(AppString(kStringOutputFormat, "Output format:"), TEXT_LEFT, follow),
                     ALIGN_CENTER, 0);
    fFormatPopup = new KW_PopupMenu(kPopupWidth, true, follow);
    // Each item sends MSG_BATCH_FORMAT_FIRST plus its index. SyncControls treats the last item as
    // SWF.
    fFormatPopup->SetMenu(NewExportFormatMenu(MSG_BATCH_FORMAT_FIRST, AppString(kStringSwf, "Flash (SWF)")));
    layout->AddChild(fFormatPopup, ALIGN_CENTER, 0);
    layout->Pop();

    auto* box = new KW_Box(AppString(kStringQualityBox, "Render Quality"), follow);
    auto* columns = new KW_LayoutView(0, kSpacing, KW_Point(kSpacing, kSpacing), follow);
    for (const auto* column : {&kFirstColumn, &kSecondColumn}) {
        columns->PushV2(ALIGN_LEFT, kSpacing);
        for (const int i : *column) {
            // Stored at its switch index rather than at its place in the column, so fSwitches
            // stays in the order of RenderSettings.
            fSwitches[i] = new KW_CheckBox(AppString(kSwitchTexts[i].id, kSwitchTexts[i].text),
                                           MSG_BATCH_VALUES_CHANGED, follow);
            columns->AddChild(fSwitches[i], ALIGN_LEFT, 0);
        }
        columns->Pop();
    }
    box->AddChild(columns);
    layout->AddChild(box, ALIGN_CENTER, 0);

    fStartButton =
        new KW_Button(AppString(kStringStart, "Start"), MSG_BATCH_START, kStartButtonWidth, false, follow);
    // Stays disabled until FileDropped adds the first entry.
    fStartButton->Enable(false);
    layout->AddChild(fStartButton, ALIGN_CENTER, 0);

    // List item i stands for fEntries[i]; each add and each remove changes both together.
    fList = new KW_TextList(MSG_BATCH_SELECTION, follow);
    fList->ResizeTo(kListWidth, kListHeight);
    layout->AddChild(fList, ALIGN_FILL, 0);

    fPane->AddView(layout);
}

BatchEntry* BatchWnd::Entry(int index) const
{
    // Out of range, including the -1 of an empty selection, gives null.
    return index >= 0 && index < CountEntries() ? fEntries[(size_t)index].get() : nullptr;
}

KW_CheckBox* BatchWnd::SwitchBox(int index) const
{
    return index >= 0 && index < kExportSwitchCount ? fSwitches[index] : nullptr;
}

BatchEntry* BatchWnd::SelectedEntry() const
{
    return CountEntries() > 0 ? Entry(fList->SelItem()) : nullptr;
}

KW_Path BatchWnd::OutputPathFor(const KW_Path& documentPath, const char* documentName, int32_t format)
{
    // The output goes into the document's own folder, under the name proposed for its name and
    // format.
    KW_Path output = documentPath.Parent();
    output.Append(ExportProposedFileName(documentName, format));
    return output;
}

void BatchWnd::FileDropped(const char* path, KW_Point, int)
{
    if (path == nullptr)
        return;
    const KW_Path file(path);
    // The whole file is read only to check it and to take its name and frame range; the document
    // is then dropped. Dropping the same file twice adds two entries.
    std::unique_ptr<TavuDoc> doc = ReadDocumentFile(file);
    if (doc == nullptr)
        return; // not a readable document: ignored

    auto entry = std::make_unique<BatchEntry>();
    entry->path = file;
    entry->settings.startFrame = doc->StartFrame();
    // The end is raised to the start: start 10 and end 5 give 10 to 10.
    entry->settings.endFrame = std::max(doc->EndFrame(), entry->settings.startFrame);
    for (int i = 0; i < kExportSwitchCount; i++)
        ExportSwitch(entry->settings, i) = ExportSwitch(fDefaults, i);
    fEntries.push_back(std::move(entry));
    fList->AddItem(doc->Name());

    fStartButton->Enable(true);
    fStartButton->Refresh();
    SyncControls(false);
}

void BatchWnd::SyncControls(bool toSettings)
{
    BatchEntry* selected = SelectedEntry();
    RenderSettings& target = selected != nullptr ? selected->settings : fDefaults;
    const bool busy = fState.load() != kIdle;
    // The entry being rendered is read-only.
    const bool firstBusy = busy && selected != nullptr && fList->SelItem() == 0;

    if (toSettings) {
        if (firstBusy)
            return;
        long start = fStartField->IntValue();
        // The start is clamped into 0..kExportMaxFrame and the field is rewritten, so -5 shows as
        // 0.
        if (start < 0 || start > kExportMaxFrame) {
            start = std::min<long>(std::max<long>(start, 0), kExportMaxFrame);
            fStartField->SetValue((int)start);
            fStartField->Refresh();
        }
        long end = fEndField->IntValue();
        // The end is held between the start and kExportMaxFrame: start 20 with end 10 becomes 20.
        if (end < start || end > kExportMaxFrame) {
            end = std::min<long>(std::max(end, start), kExportMaxFrame);
            fEndField->SetValue((int)end);
            fEndField->Refresh();
        }
        target.startFrame = (int32_t)start;
        target.endFrame = (int32_t)end;
        for (int i = 0; i < kExportSwitchCount; i++)
            ExportSwitch(target, i) = fSwitches[i]->Value();
        return;
    }

    fStartField->SetValue((int)target.startFrame);
    fEndField->SetValue((int)target.endFrame);
    KW_Menu* menu = fFormatPopup->Menu();
    menu->UncheckAll();
    // Falls back to the first item when the remembered item checks nothing.
    menu->SetChecked(MSG_BATCH_FORMAT_FIRST + gLastExportFormatItem, true);
    if (menu->FirstChecked() < 0)
        menu->SetChecked(MSG_BATCH_FORMAT_FIRST, true);
    for (int i = 0; i < kExportSwitchCount; i++)
        fSwitches[i]->SetValue(ExportSwitch(target, i));

    // The fields are enabled only for a selected entry, so the user never edits the defaults'
    // frame range.
    fStartField->Enable(selected != nullptr && !firstBusy);
    fEndField->Enable(selected != nullptr && !firstBusy);
    if (busy) {
        // The format stays fixed while busy, because FirstEntry gives fDefaults.format to every
        // entry the worker takes.
        fFormatPopup->Enable(false);
        for (KW_CheckBox* box : fSwitches)
            box->Enable(!firstBusy);
    } else {
        fFormatPopup->Enable(true);
        // With SWF checked, switches that do not apply to it are disabled.
        const bool swf = menu->FirstChecked() == menu->CountItems() - 1;
        for (int i = 0; i < kExportSwitchCount; i++)
            fSwitches[i]->Enable(ExportSwitchApplies(i, swf));
    }
    fPane->Draw();
    fPane->Refresh();
}

void BatchWnd::TakeFormat()
{
    // When no item is checked, item 0 is taken.
    const int item = std::max(fFormatPopup->Menu()->FirstChecked(), 0);
    // Remembered globally; SyncControls checks this item again.
    gLastExportFormatItem = item;
    fDefaults.format = ExportFormatOfItem(item);
}

void BatchWnd::PressStart()
{
    switch (fState.load()) {
    case kIdle:
        // The last batch's worker has posted its end and is ending: join it.
        fWorker.Stop();
        // The format is read from the pop-up before the worker can look at it.
        TakeFormat();
        // Saves pending field edits into the selected entry before the worker can copy it.
        SyncControls(true);
        // Set before the worker starts, so its first check of fState sees running.
        fState.store(kRunning);
        fStartButton->SetLabel(AppString(kStringPause, "Pause"));
        // Cleared so that OkToClose asks before closing while the batch runs.
        fDone.store(false);
        // If the worker does not start, the state, fDone and the label go back to idle.
        if (!fWorker.Start(&BatchWnd::RenderLoop, this)) {
            fDone.store(true);
            fState.store(kIdle);
            fStartButton->SetLabel(AppString(kStringStart, "Start"));
        }
        SyncControls(false);
        break;
    case kRunning:
        fState.store(kPaused);
        fStartButton->SetLabel(AppString(kStringContinue, "Continue"));
        break;
    default:
        // Paused goes back to running; the worker picks up the entry where it was.
        fState.store(kRunning);
        fStartButton->SetLabel(AppString(kStringPause, "Pause"));
        break;
    }
    fStartButton->Refresh();
}

void BatchWnd::HandleMessage(KW_Message* message)
{
    const int32_t what = message->fWhat;
    // Any item of the format pop-up falls in this range.
    if (what >= MSG_BATCH_FORMAT_FIRST && what <= MSG_BATCH_FORMAT_LAST) {
        TakeFormat();
        SyncControls(false);
        return;
    }
    switch (what) {
    case MSG_BATCH_VALUES_CHANGED:
        SyncControls(true);
        return;
    case MSG_BATCH_SELECTION:
        SyncControls(false);
        return;
    case MSG_BATCH_START:
        PressStart();
        return;
    case MSG_BATCH_ENDED:
        // Posted by PostEnded once the worker finds the list empty. Start stays enabled only for
        // entries dropped after that.
        fState.store(kIdle);
        SyncControls(false);
        fStartButton->SetLabel(AppString(kStringStart, "Start"));
        fStartButton->Enable(CountEntries() > 0);
        fStartButton->Refresh();
        return;
    case kSwallowedMessage:
        return;
    default:
        KW_Wnd::HandleMessage(message);
    }
}

void BatchWnd::RemoveEntry(int index)
{
    // The caller checks the index. The entry and its list item are removed together.
    fEntries.erase(fEntries.begin() + index);
    fList->RemoveItem(index);
    if (fEntries.empty()) {
        fStartButton->Enable(false);
        fStartButton->Refresh();
    }
    SyncControls(false);
}

void BatchWnd::KeyDown(int key, int modifiers)
{
    const bool removeKey = key == KEY_BACKSPACE || key == KEY_DELETE;
    KW_View* focus = fPane->FocusView();
    // Other keys, and Delete or Backspace while another view such as a field has focus, take the
    // base handling.
    if (!removeKey || (focus != nullptr && focus != fList)) {
        KW_Wnd::KeyDown(key, modifiers);
        return;
    }
    const int selected = fList->SelItem();
    if (selected < 0 || selected >= CountEntries())
        return;
    // Paused counts as busy too, so the held entry is kept.
    if (selected == 0 && fState.load() != kIdle)
        return; // the entry being rendered
    RemoveEntry(selected);
}

// Called by the worker under the window lock. While busy, index 0 cannot be removed by the user,
// so the first entry is still the one rendered.
void BatchWnd::RemoveFirst()
{
    if (!fEntries.empty()) {
        fEntries.erase(fEntries.begin());
        fList->RemoveItem(0);
        SyncControls(false);
    }
}

bool BatchWnd::AskToStop()
{
    return AskToStopRendering(this, AppString(kStringRendering, "Rendering in progress."),
                              AppString(kStringSureToQuit, "Are you sure you want to quit?"));
}

bool BatchWnd::OkToClose()
{
    if (!KW_Wnd::OkToClose())
        return false;
    // Closes without asking once the worker has ended.
    if (fDone.load())
        return true;
    return AskToStop();
}

void BatchWnd::WindowClosed()
{
    Hide();
    fWorker.Stop();
    // The failure goes to the main window; after a batch that ends by itself, PostEnded has
    // already reported it and cleared fFailed.
    ReportFailure(fMainWindow); // of a stopped batch
    ForgetToolWindow(fMainWindow, this);
}

// --- the worker ------------------------------------------------------------------

bool BatchWnd::FirstEntry(bool* empty, KW_Path* path, RenderSettings* settings)
{
    *empty = false;
    // Returns false both when the lock is busy and when the list is empty; *empty tells them
    // apart.
    if (!Lock(kProgressLockMs))
        return false;
    *empty = fEntries.empty();
    if (!*empty) {
        *path = fEntries.front()->path;
        *settings = fEntries.front()->settings;
        // Every entry is rendered in the format currently set in the window, not one stored with
        // the entry.
        settings->format = fDefaults.format;
    }
    Unlock();
    return !*empty;
}

bool BatchWnd::ShowProgress(const char* name, long percent)
{
    if (!Lock(kProgressLockMs))
        return false;
    char line[1024];
    // snprintf cuts a line longer than the buffer.
    std::snprintf(line, sizeof line, kProgressFormat, name, percent);
    fList->SetItemLabel(0, line);
    Unlock();
    return true;
}

bool BatchWnd::LockUnlessStopped(int milliseconds)
{
    // The window may be stopping the worker while it holds the window lock:
    // the wait is given up once the stop is asked for.
    KW_Timer waited;
    waited.Start();
    // Retries the lock until it is taken, until a stop is asked for, or until the limit has
    // passed; -1 has no limit. With 200 the last try starts before 200 ms have passed.
    while (!Lock(kProgressLockMs)) {
        if (!fWorker.ShouldRun())
            return false;
        if (milliseconds >= 0 && waited.Elapsed() * 1000.0f >= (float)milliseconds)
            return false;
    }
    return true;
}

void BatchWnd::RemoveFinished()
{
    if (!LockUnlessStopped(kRemoveLockMs))
        return; // stays first and is rendered again
    // Removes list item 0, the entry just done.
    RemoveFirst();
    Unlock();
}

void BatchWnd::PostEnded()
{
    // Waits with no limit unless a stop is asked for; a stopped batch is reported by WindowClosed
    // instead.
    if (!LockUnlessStopped(-1))
        return;
    PostMessage(MSG_BATCH_ENDED);
    // Reported here with this window as owner, under the lock, so it does not race with
    // WindowClosed.
    ReportFailure(this);
    Unlock();
}

void BatchWnd::NoteFailure(const char* line1, const KW_String& line2)
{
    // Later failures are dropped, so the alert shows the first one.
    if (fFailed)
        return;
    fFailed = true;
    fFailureLine1.Set(line1);
    fFailureLine2 = line2;
}

void BatchWnd::NoteJobFailure(const RenderJob* job, const char* documentName)
{
    if (job->RenderError() != 0) {
        char line[1024];
        // Names the document and the job's frame, for example "walk: frame 12".
        std::snprintf(line, sizeof line, "%s: frame %d", documentName, job->Frame());
        NoteFailure(kExportFrameNotRendered, KW_String(line));
    }
    if (job->WriteError() != 0)
        NoteFailure(kExportFrameNotWritten, job->WriteErrorFile());
}

void BatchWnd::NoteMovieFailure(const KW_Path& path)
{
    // Written as the output path, a colon and the SWF library's last error.
    KW_String reason(path.Text());
    reason.Append(": ");
    reason.Append(SWF_LastError());
    NoteFailure(kExportMovieNotSaved, reason);
}

void BatchWnd::ReportFailure(KW_Wnd* owner)
{
    if (!fFailed)
        return;
    // Cleared first, so each failure is reported once.
    fFailed = false;
    PostExportFailure(fFailureReport, owner, fFailureLine1, fFailureLine2);
}

namespace {

// What the worker owns while it renders one entry.
struct BatchRender {
    std::unique_ptr<TavuDoc> document;
    std::unique_ptr<RenderJob> job;
    RenderSettings settings; // the first entry's, taken when it starts
    SWF_SoundStream* sound = nullptr;
    // -1 matches no percent, so the first 0 is shown.
    long shownPercent = -1;

    // Writes the frames rendered so far, saves a movie with them, frees
    // what the job left in the settings, then the document. False when a
    // movie could not be saved.
    bool End()
    {
        job.reset();
        bool saved = true;
        if (settings.swfMovie != nullptr || sound != nullptr) {
            const bool hadMovie = settings.swfMovie != nullptr;
            // Counts as saved when there was only a sound stream and no movie.
            saved = SaveSwfMovie(&settings, sound) >= 0 || !hadMovie;
        }
        settings.swfMovie = nullptr;
        sound = nullptr;
        delete settings.depthRaster;
        settings.depthRaster = nullptr;
        document.reset();
        // Reset so the next entry's 0 percent is shown.
        shownPercent = -1;
        return saved;
    }
};

} // namespace

int BatchWnd::RenderLoop(void* window)
{
    auto* self = static_cast<BatchWnd*>(window);
    // One frame image for the whole batch, allocated again for each entry's size.
    KW_PlatformImage frameImage;
    BatchRender render;
    bool finished = false;

    while (self->fWorker.ShouldRun()) {
        // While paused, the document and job are kept, so rendering resumes at the same step.
        if (self->fState.load() == kPaused) {
            Snooze(kPauseSnoozeMs);
            continue;
        }
        // No document means no entry is in progress, so the next first entry is taken.
        if (render.document == nullptr) {
            bool empty = false;
            KW_Path path;
            if (!self->FirstEntry(&empty, &path, &render.settings)) {
                if (empty) {
                    finished = true;
                    break;
                }
                continue; // the window lock was busy: look again
            }
            render.document = ReadDocumentFile(path);
            if (render.document == nullptr) {
                self->RemoveFinished(); // vanished or unreadable: skipped
                continue;
            }
            TavuDoc* doc = render.document.get();
            RenderSettings* s = &render.settings;
            s->document = doc;
            s->frameImage = &frameImage;
            // The supersample image is shared by all entries.
            s->supersampleImage = &self->fWorkImage;
            // Uses the entry's copied format, which FirstEntry took from the window.
            s->outputPath = OutputPathFor(path, doc->Name(), s->format);
            render.job = std::make_unique<RenderJob>();
            render.job->SetSettings(s);
            int width = 0;
            int height = 0;
            doc->GetShape(&width, &height);
            if (s->halfSize) {
                width /= 2;
                height /= 2;
                // The document copy read here is the one shrunk, never the file.
                doc->SetShape(width, height);
            }
            // Filled with the background only when Allocate returns 0.
            if (frameImage.Allocate(width, height, 32) == 0)
                frameImage.Fill(doc->BackColor());
            if (IsSwfFormat(s->format))
                render.sound = SetUpSwfMovie(s);
        }

        // True while the job has more steps. Entries keep end at or above start, so total is at
        // least 1: start 1, end 10 and current frame 4 give 3 / 10, or 30 percent.
        if (render.job->RenderStep()) {
            const RenderSettings& s = render.settings;
            const double done = (double)render.document->CurrentFrame() - s.startFrame;
            const double total = (double)s.endFrame - s.startFrame + 1.0;
            const long percent = KW_RoundHalfAway(done / total * kPercent);
            // The line changes only with the number.
            if (percent != render.shownPercent) {
                if (self->ShowProgress(render.document->Name(), percent))
                    render.shownPercent = percent;
            }
            continue;
        }
        // Failures are noted before End, while the job can still be asked.
        self->NoteJobFailure(render.job.get(), render.document->Name());
        if (!render.End())
            self->NoteMovieFailure(render.settings.outputPath);
        self->RemoveFinished();
    }

    // Stopped mid-entry: the entry stays in the list.
    if (render.document != nullptr && !render.End())
        self->NoteMovieFailure(render.settings.outputPath);
    // Only a batch that ran out of entries posts its end; a stopped one leaves the window to
    // report.
    if (finished)
        self->PostEnded();
    // fDone is set before MarkEnded.
    self->fDone.store(true);
    self->fWorker.MarkEnded();
    return 0;
}
