// The main window's commands: what the main pane passes up (the File,
// Import, Export, Window and Help menus), the tool palette's buttons, the
// channel codes of new keys and the replies of the file dialogs.
//
// A command that needs a file arrives twice: first without a value, which
// opens the framework's modal file dialog with the window as its handler,
// then, when the user confirms, from the dialog with "path" = the chosen
// file (while the dialog still runs).
#include <string>

#include "app/app_strings.h"
#include "app/dialogs/aboutscripts.h"
#include "app/dialogs/aboutwnd.h"
#include "app/dialogs/animdlog.h"
#include "app/dialogs/animwnd.h"
#include "app/dialogs/batchwnd.h"
#include "app/dialogs/genericprogress.h"
#include "app/dialogs/insertlayerdlog.h"
#include "app/dialogs/prefsdlog.h"
#include "app/dialogs/projdlog.h"
#include "app/dialogs/renderwnd.h"
#include "app/dialogs/scriptdocs.h"
#include "app/mainlayer.h"
#include "app/panels/actionwnd.h"
#include "app/panels/layerwnd.h"
#include "app/panels/stylewnd.h"
#include "app/panels/timelinewnd.h"
#include "app/panels/toolwnd.h"
#include "app/scriptstartup.h"
#include "app/commandcodes.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "scripting/tavupackage.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"
#include "ui/kw_platformimage.h"

namespace {

// The ranges the window passes on or forwards.
const int kFirstChannelKey = 10000;
// Channel codes 10000 through 10063, 64 in all, are the codes of new keys that are passed to the
// timeline.
const int kLastChannelKey = 10063;
const int kFirstTool = 3500;
// Tool buttons use codes 3500 through 3699, so the palette can hold 200 tools. Code 3500 + j
// selects the script host's tool j.
const int kLastTool = 3699;
// Script messages run from MSG_BASE to MSG_BASE + 1000, inclusive. This range is tested only after
// the channel and tool ranges.
const int kLastScriptMessage = MSG_BASE + 1000;

// The export window's margin around the document and its distance from the
// usable screen's edges; the batch window's frame.
const int kExportMargin = 32;
// Example: a 3000 x 2000 document on a 1920 x 1080 screen gets a frame of 3032 x 2032. That frame
// is cut to 1824 x 984.
const int kExportScreenGap = 96;
// The batch window's frame is 399 x 299. ShowBatchWindow centres it on the usable screen.
const KW_Rect kBatchFrame(0, 0, 399, 299);

// The help page's name is resolved against the application folder and opened as a URL.
const char* const kHelpPage = "help.html";
const char* const kOk = "OK"; // a fixed text
const char* const kStructureTitle = "Select Structure File";

struct Text {
    int id;
    const char* defaultText;
};
const Text kOpenTitle = {1500, "Open"};
const Text kImportTitle = {1502, "Import"};
const Text kImageTitle = {1503, "Select Image"};
const Text kMovieTitle = {1504, "Select Movie"};
const Text kVectorProgress = {1505, "Import Vector File"};
const Text kTracingTitle = {1506, "Select Tracing Image"};
const Text kCouldNotOpen = {1507, "Could not open file."};
const Text kLocked = {1508, "Does another application have it locked?"};
const Text kErrorDetails = {1509, "Error details:"};

const char* String(const Text& text)
{
    return AppString(text.id, text.defaultText);
}

// The window that the Window command of the code opens and closes.
bool WindowCommandKind(int code, ToolWindow* kind)
{
    // For any code that is not a Window command this returns false and leaves *kind untouched. The
    // caller must not read kind then.
    switch (code) {
    case kCmdWindowTools:
        *kind = ToolWindow::Tools;
        return true;
    case kCmdWindowLayers:
        *kind = ToolWindow::Layers;
        return true;
    case kCmdWindowTimeline:
        *kind = ToolWindow::Timeline;
        return true;
    case kCmdWindowStyle:
        *kind = ToolWindow::Style;
        return true;
    case kCmdWindowActions:
        *kind = ToolWindow::Actions;
        return true;
    default:
        return false;
    }
}

// The text after the last '/' of the path, the whole path without one.
KW_String FileNameOf(const char* path)
{
    // Example: "/models/cube.obj" gives "cube.obj", and "cube.obj" gives itself. A path that ends
    // in '/' gives an empty name.
    const std::string text(path);
    const size_t slash = text.rfind('/');
    return KW_String(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
}

} // namespace

bool TavuWnd::HandleCommand(KW_Message* message)
{
    const int code = message->fWhat;
    const char* path = nullptr;
    // Only a file dialog's reply carries "path". A message with no path, or with a null path, is
    // the first arrival of a file command.
    const bool hasPath = message->FindString("path", &path) && path != nullptr;

    // A new-key code is always consumed, even when no timeline is open. It then does nothing.
    if (code >= kFirstChannelKey && code <= kLastChannelKey) {
        if (auto* timeline = dynamic_cast<TimelineWnd*>(fTimeline))
            timeline->NewKeyframe(code);
        return true;
    }
    if (code >= kFirstTool && code <= kLastTool) {
        SelectTool(message);
        return true;
    }
    // Script messages go to the main pane unchanged. With no pane they are still reported as
    // handled.
    if (code >= MSG_BASE && code <= kLastScriptMessage) {
        if (fMainPane != nullptr)
            fMainPane->DispatchMessage(message);
        return true;
    }
    ToolWindow kind;
    if (WindowCommandKind(code, &kind)) {
        ToggleToolWindow(kind);
        return true;
    }

    switch (code) {
    case kCmdNew:
        NewDocument();
        return true;
    case kCmdOpen:
        // The second arrival, from the dialog, opens the chosen file. OpenDocument closes any
        // document that was opened in the meantime.
        if (hasPath) {
            OpenDocument(path);
        } else {
            // The dialog only opens if the document really closed. When the user cancels the
            // unsaved-changes question, fDocument stays set and nothing more happens.
            CloseDocument();
            if (fDocument == nullptr)
                KW_App::OpenFileDialog(this, String(kOpenTitle), this, kCmdOpen);
        }
        return true;
    case kCmdClose:
        CloseDocument();
        return true;
    case kCmdSave:
        SaveDocument();
        return true;
    case kCmdProjectSettings:
        if (fDocument == nullptr)
            return true;
        // On OK the timeline is given the same document again so it picks up the changed project
        // settings. The three posts follow in either case.
        if ((new ProjDlog(fDocument.get(), this))->DoModal() == MSG_OK && fTimeline != nullptr)
            fParts->SetToolWindowDocument(ToolWindow::Timeline, fTimeline, fDocument.get());
        PostMessage(kMsgRedraw);
        PostMessage(kMsgDocumentChanged);
        PostMessage(kMsgUpdate);
        return true;
    case kCmdPreview:
    case kCmdRender:
        StopPlayback();
        if (fDocument != nullptr) {
            // One class serves both commands: true makes a render window, false makes a preview
            // window.
            auto* window = new RenderWnd(fDocument.get(), code == kCmdRender, this);
            // The window is listed before its modal run so that ForgetWindow can remove it when it
            // deletes itself on closing.
            AddRenderWindow(window);
            // The window deletes itself when it closes.
            window->DoModal();
        }
        return true;
    case kCmdExport:
        StopPlayback();
        // Export needs an open document, but playback is stopped either way.
        if (fDocument != nullptr)
            ExportAnimation();
        return true;
    case kCmdBatchExport:
        StopPlayback();
        ShowBatchWindow();
        return true;
    case kCmdImportObject:
    case kCmdImportImage:
    case kCmdImportMovie:
    case kCmdImportIllustrator:
    case kCmdImportEps:
    case kCmdImportTracing:
    case kCmdImport3D:
        // All import commands need an open document. Without one they are still reported as
        // handled.
        if (fDocument == nullptr)
            return true;
        if (hasPath)
            ImportFile(code, path);
        else
            AskForImport(code);
        return true;
    case kCmdImportSoundtrack:
        if (fMainPane != nullptr)
            fMainPane->PostMessage(kMsgSetSoundtrack);
        return true;
    case kCmdPreferences:
        (new PrefsDlog(this))->DoModal();
        PostMessage(kMsgRedraw);
        PostMessage(kMsgDocumentChanged);
        return true;
    case kCmdArrange:
        ArrangeAll();
        return true;
    case kCmdHelp: {
        KW_Path page = AppFolder();
        page.Append(kHelpPage);
        OpenURL(page.Text());
        return true;
    }
    case kCmdAboutScripts:
        (new AboutScripts(this))->DoModal();
        return true;
    case kCmdScriptDocs:
        if (hasPath)
            GenerateScriptDocs(path);
        else
            KW_App::OpenFileDialog(this, kStructureTitle, this, kCmdScriptDocs);
        return true;
    case kCmdQuit:
        // Quit is asked of the application only when OkToClose accepts. OkToClose first closes the
        // document and the export and batch windows.
        if (OkToClose()) {
            if (KW_App* app = KW_Application())
                app->Quit();
        }
        return true;
    case kCmdAbout:
        ShowAboutBox(this);
        return true;
    default:
        return false;
    }
}

void TavuWnd::SelectTool(KW_Message* message)
{
    ScriptHost* host = GetScriptHost();
    // A missing script host or an index with no tool yields null, and the button is then ignored.
    ToolScript* tool = host != nullptr ? host->ToolScriptAt(message->fWhat - kFirstTool) : nullptr;
    if (tool == nullptr)
        return;
    if (tool->fButton) {
        // The pane runs a button script; the current tool stays.
        if (fMainPane != nullptr)
            fMainPane->DispatchMessage(message);
        return;
    }
    // Only a real tool becomes current. The pane is told as well so that it draws with it.
    fCurrentTool = tool;
    if (fMainPane != nullptr)
        fMainPane->SetTool(tool);
}

void TavuWnd::StopPlayback()
{
    if (fMainPane != nullptr)
        fMainPane->PostMessage(kMsgStopPlayback);
}

void TavuWnd::ToggleToolWindow(ToolWindow kind)
{
    KW_Wnd** slot = ToolWindowSlot(kind);
    // The slot is cleared before Close, so the window already counts as closed while Close and its
    // ForgetWindow call run.
    if (KW_Wnd* window = *slot) {
        *slot = nullptr;
        window->Close();
        return;
    }
    *slot = fParts->CreateToolWindow(kind, this, fDocument.get());
    // Only the tool palette needs its button states refreshed. A null from CreateToolWindow fails
    // the cast and leaves the slot empty.
    if (auto* palette = dynamic_cast<ToolWnd*>(*slot))
        palette->UpdateToolStates();
}

void TavuWnd::ArrangeAll()
{
    // The main window is placed first, then each open tool window. Closed ones are null and fail
    // their cast.
    Arrange();
    if (auto* layers = dynamic_cast<LayerWnd*>(fLayersPanel))
        layers->SetDefaultPlacement();
    if (auto* tools = dynamic_cast<ToolWnd*>(fToolPalette))
        tools->SetDefaultPlacement();
    if (auto* timeline = dynamic_cast<TimelineWnd*>(fTimeline))
        timeline->SetDefaultPlacement();
    if (auto* style = dynamic_cast<StyleWnd*>(fStylePalette))
        style->SetDefaultPlacement();
    if (auto* actions = dynamic_cast<ActionWnd*>(fActionsPanel))
        actions->SetDefaultPlacement();
}

void TavuWnd::ExportAnimation()
{
    auto* settings = new RenderSettings;
    // On Cancel the settings are deleted here. On OK they go to the new export window along with
    // the document.
    if ((new AnimDlog(fDocument.get(), settings, this))->DoModal() != MSG_OK) {
        delete settings;
        return;
    }
    AddExportWindow(
        new AnimWnd(ExportWindowFrame(fDocument->Width(), fDocument->Height(), UsableScreenRect()),
                    fDocument.get(), settings, this));
}

KW_Rect TavuWnd::ExportWindowFrame(int documentWidth, int documentHeight, KW_Rect screen)
{
    KW_Rect r(0, 0, documentWidth + kExportMargin, documentHeight + kExportMargin);
    const int usableWidth = screen.Width();
    const int usableHeight = screen.Height();
    // Example: an 800 x 600 document on a 1920 x 1080 screen gets 832 x 632. That is within the
    // 1824 x 984 limit, so only centring moves it.
    if (r.right > usableWidth - kExportScreenGap)
        r.right = usableWidth - kExportScreenGap;
    if (r.bottom > usableHeight - kExportScreenGap)
        r.bottom = usableHeight - kExportScreenGap;
    r.Offset(usableWidth / 2 - r.Width() / 2, usableHeight / 2 - r.Height() / 2);
    return r;
}

void TavuWnd::ShowBatchWindow()
{
    // Only one batch window exists at a time, and a second command just shows it again.
    if (fBatchWindow != nullptr) {
        fBatchWindow->Show();
        return;
    }
    const KW_Rect screen = UsableScreenRect();
    KW_Rect frame = kBatchFrame;
    frame.Offset(screen.Width() / 2 - kBatchFrame.Width() / 2,
                 screen.Height() / 2 - kBatchFrame.Height() / 2);
    SetBatchWindow(new BatchWnd(frame, this));
}

void TavuWnd::AskForImport(int code)
{
    // Each reply comes back with the code given here. HandleCommand then sees it with "path" and
    // calls ImportFile.
    switch (code) {
    case kCmdImportObject:
    case kCmdImportIllustrator:
    case kCmdImport3D:
        KW_App::OpenFileDialog(this, String(kImportTitle), this, code);
        break;
    case kCmdImportEps:
        // Both vector imports reply with the same code.
        KW_App::OpenFileDialog(this, String(kImportTitle), this, kCmdImportIllustrator);
        break;
    case kCmdImportImage:
        KW_App::OpenFileDialog(this, String(kImageTitle), this, code);
        break;
    case kCmdImportMovie:
        KW_App::OpenFileDialog(this, String(kMovieTitle), this, code);
        break;
    case kCmdImportTracing:
        KW_App::OpenFileDialog(this, String(kTracingTitle), this, code);
        break;
    default:
        break;
    }
}

void TavuWnd::ImportFile(int code, const char* path)
{
    // The MIME supertype decides whether an image, movie or tracing file is accepted. A file of
    // the wrong type is skipped without an alert.
    const KW_String supertype = KW_Path(path).MimeSupertype();
    switch (code) {
    case kCmdImportObject:
        ImportObject(path);
        break;
    case kCmdImportImage:
    case kCmdImportMovie:
        // An image command needs "image" and a movie command needs "video". Both add the file
        // through the layers panel, so nothing happens while that panel is closed.
        if (supertype == (code == kCmdImportImage ? "image" : "video")) {
            if (auto* layers = dynamic_cast<LayerWnd*>(fLayersPanel))
                layers->AddImageLayer(path);
        }
        break;
    case kCmdImportIllustrator:
    // Eps is listed here too, though its dialog replies as Illustrator. A message that carries Eps
    // with a path still imports.
    case kCmdImportEps:
        ImportVectorFile(path);
        break;
    case kCmdImportTracing:
        if (supertype == "image" && fMainPane != nullptr) {
            if (TavuView* canvas = fMainPane->CurrentCanvas())
                canvas->SetTracingImage(path);
        }
        break;
    case kCmdImport3D:
        Import3DModel(path);
        break;
    default:
        break;
    }
}

void TavuWnd::ImportObject(const char* path)
{
    KW_FileStream stream;
    // Open returns nonzero on failure, and the user is told the file may be locked by another
    // application.
    if (stream.Open(path, true) != 0) {
        Alert(this, ALERT_WARNING, String(kCouldNotOpen), String(kLocked), nullptr, kOk, nullptr, nullptr);
        return;
    }
    // The file is read as a whole document, which serves only as the source of the layers offered
    // in the insert dialog.
    auto source = std::make_unique<TavuDoc>(&stream);
    if (source->HasReadError()) {
        source.reset();
        // The source is deleted before the alert. The alert shows the stream's error text as its
        // details.
        Alert(this, ALERT_WARNING, String(kCouldNotOpen), String(kErrorDetails), stream.Error().Text(), kOk,
              nullptr, nullptr);
        return;
    }
    // The stream is closed before the modal dialog runs, so the file is not held open during it.
    stream.Close();
    (new InsertLayerDlog(fDocument.get(), source.get(), this))->DoModal();
    // The source document is deleted as soon as the dialog returns, whether the user inserted
    // anything or not.
    source.reset();
    fDocument->UpdateCurFrame();
    PostMessage(kMsgRedraw);
}

void TavuWnd::ImportVectorFile(const char* path)
{
    // The progress panel is added to the window's layers before the import.
    // GenericProgressCallback reports to it while ImportEPS runs.
    auto* progress = new GenericProgress(String(kVectorProgress), this);
    if (fMainPane != nullptr)
        fMainPane->Refresh();
    AddLayer(progress);
    // The import reports its end, which takes the panel away.
    fDocument->ImportEPS(path, GenericProgressCallback);
    // After the import the current frame is recomputed, and the document and layer views are told
    // of the change.
    fDocument->UpdateCurFrame();
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgLayersChanged);
}

void TavuWnd::Import3DModel(const char* path)
{
    TavuLayer* current = fDocument->CurrentLayer();
    // The new layer is named after the file's last path component and keeps the path as its source
    // mesh.
    auto layer = std::make_unique<Mesh3DLayer>();
    layer->SetSourceMesh(path);
    layer->SetName(FileNameOf(path).Text());
    // The pointer is kept because release() hands ownership away in each branch below.
    Mesh3DLayer* added = layer.get();
    // The layer goes next to the current layer inside that layer's parent group. At the top level
    // it goes next to the current layer, and with no current layer it is added to the document.
    if (current != nullptr && current->Parent() != nullptr)
        current->Parent()->InsertLayer(layer.release(), current, true);
    else if (current != nullptr)
        fDocument->InsertLayer(layer.release(), current, true);
    else
        fDocument->AddLayer(layer.release()); // on top
    // The new layer becomes current, gets the document's current frame, and marks the document
    // dirty so that closing asks to save.
    fDocument->SetCurrentLayer(added);
    added->SetCurFrame(0);
    added->SetCurFrame(fDocument->CurrentFrame());
    fDocument->SetDirty();
    fDocument->UpdateCurFrame();
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgLayersChanged);
}
