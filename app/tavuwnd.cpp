/*
 * The application's main window: it owns the open document, the main pane of canvases, the tool
 * windows in their slots and the lists of render and export windows. WindowCreated builds the
 * panes and then starts a new document or opens the start path. Every replacement first goes
 * through CloseDocument, which can refuse after asking about unsaved changes; callers then see
 * fDocument still set and stop. A new document is handed to the tool windows in kHandOverOrder and
 * then to the main pane. Closing first asks the document and the export and batch windows, and
 * then closes every owned window and quits the application.
 */
#include "app/tavuwnd.h"

#include <algorithm>
#include <cerrno>

#include "app/app_strings.h"
#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/timelinewnd.h"
#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_locker.h"
#include "foundation/kw_services.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_luahost.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_view.h"

namespace {

// The plain title, used whenever no document is open.
const char* const kTitle = "Tavu";
// Appended to the document's name: a document named "walk" gives "walk - Tavu".
const char* const kTitleSuffix = " - Tavu";
const char* const kPlacementName = "TavuWnd";
const char* const kDocumentExtension = "tavu";
// The frame at construction; Arrange replaces it straight away.
const KW_Rect kInitialFrame(32, 32, 287, 159);

// The default placement's distances from the edges of the usable screen.
const int kArrangeLeft = 114;
const int kArrangeTop = 3;
const int kArrangeRight = 256;
const int kArrangeBottom = 300;

// Size limits.
const int kLargestSide = 8192;
// The smallest height, whatever the width.
const int kSmallestHeight = 200;
// The smallest width when the main pane or any of its three toolbar views is absent.
const int kSmallestWidthWithoutToolBar = 300;
// With the quality popup's right edge at 120, the layer popup's left at 300 and the jump button's
// right at 500, the smallest width is 120+200+8=328.
const int kToolBarMargin = 8;

// The first layer of a new document: its noise and effect sizes in pixels
// of the document's height.
const float kNoiseAmplitudePixels = 8.0f;
// These sizes are stored as fractions of the height: at 480 px, an amplitude of 8/480 is about
// 0.0167 and a scale of 32/480 about 0.0667.
const float kNoiseScalePixels = 32.0f;
const float kShadowOffsetPixels = 8.0f;
const float kShadowBlurPixels = 4.0f;
const float kShadingOffsetPixels = 8.0f;
const float kShadingBlurPixels = 16.0f;
const char* const kFirstLayerName = "Layer 1";

// String-table texts.
struct Text {
    // The string-table id, looked up through the services, with the text that goes along with it.
    int id;
    const char* defaultText;
};
const Text kCancel = {101, "Cancel"};
const Text kYes = {102, "Yes"};
const Text kNo = {103, "No"};
const Text kSaveAsTitle = {1501, "Save As"};
const Text kCouldNotOpen = {1507, "Could not open file."};
const Text kLocked = {1508, "Does another application have it locked?"};
const Text kErrorDetails = {1509, "Error details:"};
const Text kSaveChanges = {1510, "Save changes to this document?"};
const Text kNotSaved = {1511, "The document wasn't saved properly."};
const Text kReadOnly = {
    1512, "The file may be marked read-only, or you may be trying to save to a read-only disk."};
const char* const kOk = "OK"; // a fixed text

// The header comment of saved documents: this text, the version, ", " and
// the closing notice.
const char* const kCreatedIn = "Created in Tavu version ";
const char* const kClosingNotice = "an animation document: keep a copy before editing it by hand.";

// The buttons of the question about unsaved changes.
enum {
    // Indexes into the buttons Yes, No and Cancel, passed to Alert in that order in CloseDocument.
    kAnswerYes = 0,
    kAnswerNo = 1,
    kAnswerCancel = 2
};

const char* String(const Text& text)
{
    // The default text is passed along with the id to the services' string lookup.
    return KW_GetServices().GetString(text.id, text.defaultText);
}

// The order in which tool windows are given documents, told of changes and closed; it names all
// five kinds.
const ToolWindow kHandOverOrder[kToolWindowKinds] = {
    ToolWindow::Layers, ToolWindow::Tools, ToolWindow::Timeline, ToolWindow::Style, ToolWindow::Actions};
// The tool windows the main window opens at start, in this order.
const ToolWindow kOpenedAtStart[] = {ToolWindow::Tools, ToolWindow::Timeline, ToolWindow::Style,
                                     ToolWindow::Layers};

} // namespace

// A null parts object is replaced by a default TavuWndParts, so fParts is never null after
// construction.
TavuWnd::TavuWnd(const char* startPath, std::unique_ptr<TavuWndParts> parts)
    : KW_Wnd(kTitle, kInitialFrame, true, WINDOW_PLAIN, nullptr),
      fParts(parts != nullptr ? std::move(parts) : std::make_unique<TavuWndParts>())
{
    // Kept for WindowCreated, which opens it in place of a new document.
    if (startPath != nullptr)
        fStartPath.Set(startPath);
    // Registered as the script host's main window before it is placed and shown.
    KW_LuaHost::SetMainWindow(this);
    Arrange();
    SetLocationKey(kPlacementName);
    SetSizeKey(kPlacementName);
    Show();
}

TavuWnd::~TavuWnd()
{
    // The panes go before the document they may point to.
    DeleteAllLayers();
    fMainPane = nullptr;
}

// --- Placement ----------------------------------------------------------------------------

void TavuWnd::Arrange()
{
    // With a usable screen of 1920 by 1080 at the origin, the window becomes 1550 by 777 at
    // (114,3).
    KW_Rect r = UsableScreenRect();
    r.left += kArrangeLeft;
    r.top += kArrangeTop;
    r.right -= kArrangeRight;
    r.bottom -= kArrangeBottom;
    ResizeTo(r.Width(), r.Height());
    MoveTo(r.left, r.top);
}

// Either pointer may be null; only the limits asked for are written.
void TavuWnd::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    if (largest != nullptr)
        largest->Set(kLargestSide, kLargestSide);
    if (smallest == nullptr)
        return;
    int width = kSmallestWidthWithoutToolBar;
    if (fMainPane != nullptr) {
        const KW_View* quality = fMainPane->QualityPopup();
        const KW_View* layer = fMainPane->LayerPopup();
        const KW_View* jumpToEnd = fMainPane->JumpToEndButton();
        if (quality != nullptr && layer != nullptr && jumpToEnd != nullptr)
            width =
                quality->Frame().right + (jumpToEnd->Frame().right - layer->Frame().left) + kToolBarMargin;
    }
    smallest->Set(width, kSmallestHeight);
}

// --- Framework hooks -------------------------------------------------------------------------

void TavuWnd::WindowCreated()
{
    // Scripts load before any pane is built, and the main pane before the tool windows. The tool
    // windows start with whatever fDocument holds and are given the new document by HandOver once
    // NewDocument or OpenDocument succeeds.
    fParts->LoadAllScripts();
    fMainPane = fParts->CreateMainPane(Bounds());
    if (fMainPane != nullptr)
        AddLayer(fMainPane);
    for (ToolWindow kind : kOpenedAtStart)
        *ToolWindowSlot(kind) = fParts->CreateToolWindow(kind, this, fDocument.get());
    if (fStartPath.IsEmpty())
        NewDocument();
    else
        OpenDocument(fStartPath.Text());
}

bool TavuWnd::OkToClose()
{
    if (!KW_Wnd::OkToClose())
        return false;
    // CloseDocument keeps the document when the user cancels or a chosen save leaves it dirty;
    // closing then stops.
    CloseDocument();
    if (fDocument != nullptr)
        return false;

    // Each window is asked under its own lock, as its close box would.
    auto mayClose = [](KW_Wnd* window) {
        KW_ScopedLock<KW_Wnd> lock(window);
        return lock.IsHeld() && window->OkToClose();
    };
    // Export windows are asked from last to first; one is removed from the list only after it
    // agrees, and the first refusal stops closing, leaving the rest open.
    while (!fExportWindows.empty()) {
        KW_Wnd* window = fExportWindows.back();
        if (!mayClose(window))
            return false;
        fExportWindows.pop_back();
        window->Close();
    }
    if (fBatchWindow != nullptr) {
        KW_Wnd* window = fBatchWindow;
        if (!mayClose(window))
            return false;
        fBatchWindow = nullptr;
        window->Close();
    }
    return true;
}

void TavuWnd::WindowClosed()
{
    // Each slot is cleared before its window closes, so a ForgetWindow reached during Close finds
    // nothing left to clear.
    for (ToolWindow kind : kHandOverOrder) {
        KW_Wnd** slot = ToolWindowSlot(kind);
        KW_Wnd* window = *slot;
        if (window == nullptr)
            continue;
        window->SavePlacement();
        *slot = nullptr;
        window->Close();
    }
    // Each window is popped before Close, so ForgetWindow neither finds it nor activates another
    // render window.
    for (std::vector<KW_Wnd*>* list : {&fRenderWindows, &fExportWindows}) {
        while (!list->empty()) {
            KW_Wnd* window = list->back();
            list->pop_back();
            window->Close();
        }
    }

    Hide();
    // The main-window registrations are dropped only where they still name this window, and then
    // the application is asked to quit.
    if (KW_LuaHost::MainWindow() == this)
        KW_LuaHost::SetMainWindow(nullptr);
    if (Tavu* app = GetApp()) {
        if (app->MainWindow() == this)
            app->SetMainWindow(nullptr);
    }
    if (KW_App* app = KW_Application())
        app->Quit();
}

// --- Messages ----------------------------------------------------------------------------------

void TavuWnd::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case kMsgUpdate:
        if (fMainPane != nullptr)
            fMainPane->PostMessage(kMsgUpdate);
        return;
    case kMsgRedraw:
        if (fMainPane != nullptr)
            fMainPane->RedrawCanvases();
        return;
    case kMsgRedrawOthers:
        // The main pane takes it on its way up.
        return;
    case kMsgQualityChanged:
        if (fMainPane != nullptr) {
            fMainPane->Draw();
            fMainPane->Refresh();
            fMainPane->RedrawCanvases();
        }
        return;
    case kMsgFrameChanged:
    case kMsgStopPlayback:
    case kMsgSetSoundtrack:
        if (fMainPane != nullptr)
            fMainPane->DispatchMessage(message);
        return;
    case kMsgLayersChanged:
        if (fMainPane != nullptr)
            fMainPane->LayersChanged();
        return;
    case kMsgDocumentChanged: {
        // A tool window that passes the change back up does not start it
        // over again.
        if (fForwardingChange)
            return;
        fForwardingChange = true;
        // Tool windows hear of the change in kHandOverOrder, and the main pane is asked to update
        // afterwards.
        for (ToolWindow kind : kHandOverOrder) {
            if (KW_Wnd* window = *ToolWindowSlot(kind))
                window->PostMessage(kMsgDocumentChanged);
        }
        fForwardingChange = false;
        if (fMainPane != nullptr)
            fMainPane->PostMessage(kMsgUpdate);
        return;
    }
    case kMsgSelectedChannels:
        // The timeline is updated only when its slot holds a TimelineWnd.
        if (auto* timeline = dynamic_cast<TimelineWnd*>(fTimeline))
            timeline->UpdateSelectedChannels();
        return;
    case kMsgFocusCanvas:
        if (fMainPane != nullptr) {
            if (KW_View* canvas = fMainPane->CurrentCanvas())
                canvas->SetFocused(true);
        }
        return;
    // SaveDocument posts this without a path, which opens the dialog; AskForName gives the dialog
    // kMsgSaveAs as its message, so a kMsgSaveAs carrying a path saves to it.
    case kMsgSaveAs: {
        if (fDocument == nullptr)
            return;
        const char* path = nullptr;
        if (message->FindString("path", &path))
            SaveAs(path);
        else
            AskForName();
        return;
    }
    default:
        // Any other message goes to HandleCommand first, and to the base window only when that
        // declines it.
        if (!HandleCommand(message))
            KW_Wnd::HandleMessage(message);
    }
}

// --- The document's lifecycle -------------------------------------------------------------------

void TavuWnd::NewDocument()
{
    // If the open document cannot be closed, no new one is made.
    CloseDocument();
    if (fDocument != nullptr)
        return;

    auto document = std::make_unique<TavuDoc>();
    // Every project setting of a new document comes from the preferences.
    document->SetShape(gPrefs.ProjWidth, gPrefs.ProjHeight);
    document->SetFps(gPrefs.ProjFPS);
    document->SetStartFrame(gPrefs.ProjStart);
    document->SetEndFrame(gPrefs.ProjEnd);
    document->SetBackColor(gPrefs.ProjBackCol);
    document->SetDepthOfField(gPrefs.ProjDofEnabled, gPrefs.ProjDofDistance, gPrefs.ProjDofRange,
                              gPrefs.ProjDofBlur);
    document->SetAllow3D(gPrefs.ProjEnable3D);
    document->SetDepthSort(gPrefs.ProjDepthSort);
    document->SetDistanceSort(gPrefs.ProjDistanceSort);
    document->SetNoiseGrain(gPrefs.ProjNoise);

    auto layer = std::make_unique<MeshLayer>();
    const float height = (float)document->Height();
    layer->SetName(kFirstLayerName);
    layer->SetNoiseAmplitude(kNoiseAmplitudePixels / height);
    layer->SetNoiseScale(kNoiseScalePixels / height);
    layer->SetScaleCompensation(gPrefs.ScaleCompensation);
    layer->fShadowOffset.SetValue(0, kShadowOffsetPixels / height);
    layer->fShadowBlur.SetValue(0, kShadowBlurPixels / height);
    layer->fShadingOffset.SetValue(0, kShadingOffsetPixels / height);
    layer->fShadingBlur.SetValue(0, kShadingBlurPixels / height);
    // The pointer is taken before release so that the layer can be made current after the document
    // takes it over.
    MeshLayer* first = layer.get();
    document->AddLayer(layer.release());
    document->SetCurrentLayer(first);

    fDocument = std::move(document);
    UpdateTitle();
    HandOver(fDocument.get());
}

void TavuWnd::OpenDocument(const char* path)
{
    CloseDocument();
    if (fDocument != nullptr)
        return;

    KW_FileStream stream;
    // A nonzero result means the file could not be opened; nothing is changed apart from the
    // earlier close.
    if (stream.Open(path, true) != 0) {
        Alert(this, ALERT_WARNING, String(kCouldNotOpen), String(kLocked), nullptr, kOk, nullptr, nullptr);
        return;
    }
    auto document = std::make_unique<TavuDoc>(&stream);
    // On a read error the document is dropped and the tool windows are given no document; the main
    // pane was already cleared by CloseDocument.
    if (document->HasReadError()) {
        document.reset();
        SetTitle(kTitle);
        for (ToolWindow kind : kHandOverOrder) {
            if (KW_Wnd* window = *ToolWindowSlot(kind))
                fParts->SetToolWindowDocument(kind, window, nullptr);
        }
        Alert(this, ALERT_WARNING, String(kCouldNotOpen), String(kErrorDetails), stream.Error().Text(), kOk,
              nullptr, nullptr);
    } else {
        // The path is set only on a successful read, and the stream is closed in both branches.
        document->SetPath(path);
        fDocument = std::move(document);
        UpdateTitle();
        HandOver(fDocument.get());
    }
    stream.Close();
}

void TavuWnd::SaveDocument()
{
    if (fDocument == nullptr)
        return;
    // Without a path the save is left to the kMsgSaveAs handler, and the title is updated here at
    // once.
    if (!fDocument->HasPath()) {
        PostMessage(kMsgSaveAs);
    } else if (!SaveToPath()) {
        return;
    }
    UpdateTitle();
}

bool TavuWnd::SaveToPath()
{
    // Save returns 0 on success; the file's header text comes from SaveComment.
    if (fDocument->Save(SaveComment().Text()) == 0)
        return true;
    // The system's reason where it names one; else the read-only hint.
    const char* reason = SaveFailureReason(errno);
    Alert(this, ALERT_WARNING, String(kNotSaved), reason != nullptr ? reason : String(kReadOnly), nullptr,
          kOk, nullptr, nullptr);
    return false;
}

void TavuWnd::CloseDocument()
{
    // Only a dirty document brings up the question; a clean one closes at once.
    if (fDocument != nullptr && fDocument->IsDirty()) {
        const int answer = Alert(this, ALERT_QUESTION, String(kSaveChanges), nullptr, nullptr, String(kYes),
                                 String(kNo), String(kCancel));
        if (answer == kAnswerCancel)
            return;
        if (answer == kAnswerYes) {
            SaveDocument();
            // A Yes whose save leaves the document dirty keeps it open, just as Cancel does.
            if (fDocument != nullptr && fDocument->IsDirty())
                return;
        }
    }

    // The tool windows and the main pane let go of the document before it is destroyed.
    SetTitle(kTitle);
    for (ToolWindow kind : kHandOverOrder) {
        if (KW_Wnd* window = *ToolWindowSlot(kind))
            fParts->SetToolWindowDocument(kind, window, nullptr);
    }
    if (fMainPane != nullptr) {
        fMainPane->SetTool(nullptr);
        fMainPane->ClearDocument();
    }
    fDocument.reset();
    fParts->ForgetExportDocument();
    // Its style references may name styles of the closed document.
    if (DefaultStyleShape != nullptr)
        DefaultStyleShape->RemoveStyles();
}

void TavuWnd::SaveAs(const char* path)
{
    KW_String name(path);
    // The extension is added only when it is missing: "scene" is saved as "scene.tavu", while
    // "scene.tavu" stays as it is.
    if (!(KW_Path(path).Extension() == kDocumentExtension)) {
        name.Append(".");
        name.Append(kDocumentExtension);
    }
    // A save that fails leaves the document as it was: its path (the next
    // save goes where the last one went, or asks for a name), its name in
    // the title and its modified state.
    const KW_String previousPath(fDocument->Path());
    const KW_String previousName(fDocument->Name());
    // SaveToPath writes to the document's own path, so the new path is set before the save.
    fDocument->SetPath(name.Text());
    if (SaveToPath()) {
        UpdateTitle();
        return;
    }
    fDocument->SetPath(previousPath.Text());
    fDocument->SetName(previousName.Text());
}

void TavuWnd::AskForName()
{
    // With a path, the dialog starts in the document's folder; otherwise the current folder is
    // left as it is.
    if (fDocument->HasPath())
        KW_CurrentFolder() = KW_Path(fDocument->Path()).Parent();
    KW_App::SaveFileDialog(this, String(kSaveAsTitle), this, kMsgSaveAs, fDocument->Name());
}

// --- Windows ---------------------------------------------------------------------------------------

KW_Wnd** TavuWnd::ToolWindowSlot(ToolWindow kind)
{
    // Actions, and any value outside the enum, fall through to the actions panel's slot.
    switch (kind) {
    case ToolWindow::Layers:
        return &fLayersPanel;
    case ToolWindow::Tools:
        return &fToolPalette;
    case ToolWindow::Timeline:
        return &fTimeline;
    case ToolWindow::Style:
        return &fStylePalette;
    case ToolWindow::Actions:
        break;
    }
    return &fActionsPanel;
}

KW_Wnd* TavuWnd::ToolWindowOf(ToolWindow kind) const
{
    // The const_cast only reuses the slot lookup; the slot is read, never written.
    return *const_cast<TavuWnd*>(this)->ToolWindowSlot(kind);
}

void TavuWnd::HandOver(TavuDoc* document)
{
    // Tool windows are served in kHandOverOrder before the main pane gets the document and the
    // current tool.
    for (ToolWindow kind : kHandOverOrder) {
        if (KW_Wnd* window = *ToolWindowSlot(kind))
            fParts->SetToolWindowDocument(kind, window, document);
    }
    if (fMainPane != nullptr) {
        fMainPane->SetDocument(document);
        fMainPane->SetTool(fCurrentTool);
    }
}

void TavuWnd::UpdateTitle()
{
    if (fDocument == nullptr) {
        SetTitle(kTitle);
        return;
    }
    KW_String title(fDocument->Name());
    title.Append(kTitleSuffix);
    SetTitle(title.Text());
}

void TavuWnd::AddRenderWindow(KW_Wnd* window)
{
    // A null window is ignored.
    if (window != nullptr)
        fRenderWindows.push_back(window);
}

void TavuWnd::AddExportWindow(KW_Wnd* window)
{
    // A null window is ignored.
    if (window != nullptr)
        fExportWindows.push_back(window);
}

KW_String TavuWnd::SaveComment()
{
    KW_String comment(kCreatedIn);
    comment.Append(Tavu::kVersion);
    comment.Append(", ");
    comment.Append(kClosingNotice);
    return comment;
}

void TavuWnd::ForgetWindow(KW_Wnd* window)
{
    for (KW_Wnd** slot :
         {&fBatchWindow, &fLayersPanel, &fToolPalette, &fTimeline, &fStylePalette, &fActionsPanel}) {
        // Every slot holding the window is cleared.
        if (*slot == window)
            *slot = nullptr;
    }
    auto render = std::find(fRenderWindows.begin(), fRenderWindows.end(), window);
    // When a render window goes, the most recently added one left is activated, or the main window
    // when none are left.
    if (render != fRenderWindows.end()) {
        fRenderWindows.erase(render);
        if (fRenderWindows.empty())
            Activate();
        else
            fRenderWindows.back()->Activate();
    }
    auto exportWnd = std::find(fExportWindows.begin(), fExportWindows.end(), window);
    if (exportWnd != fExportWindows.end())
        fExportWindows.erase(exportWnd);
}

void ForgetToolWindow(KW_Wnd* owner, KW_Wnd* window)
{
    // An owner that is not a TavuWnd leaves everything unchanged.
    if (auto* main = dynamic_cast<TavuWnd*>(owner))
        main->ForgetWindow(window);
}
