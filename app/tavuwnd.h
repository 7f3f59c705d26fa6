// TavuWnd: the application's one main window.
//
// It owns the open document and carries the main pane as its only pane; it
// opens the floating tool windows (layers panel, tool palette, timeline,
// style palette, actions panel) and keeps track of the render, export and
// batch export windows. Those are top-level windows of their own, deleted
// by the framework when their GTK window goes: the main window only points
// to them, and each one calls ForgetWindow on its owner when it closes.
//
// The document's lifecycle: NewDocument, OpenDocument, SaveDocument and
// CloseDocument work on the window's own document and report through
// alerts; success shows in Document() (set or null) and, for saving, in
// the document's dirty flag. Every document the window creates, opens or
// closes is handed to the open tool windows (layers panel, tool palette,
// timeline, style palette, actions panel, in this order), then to the main
// pane with the current tool.
//
// What the window calls of pieces built elsewhere (the script host, the main
// pane, the tool windows, the export dialog) goes through TavuWndParts.
//
// Main thread only, under the window lock, like every window.
#ifndef TAVU_APP_TAVUWND_H
#define TAVU_APP_TAVUWND_H

#include <memory>
#include <vector>

#include "foundation/kw_path.h"
#include "ui/kw_wnd.h"

class KW_Message;
class MainLayer;
class TavuDoc;
class TavuWnd;
class ToolScript;

// The floating tool windows, in the order in which each is handed the
// document.
enum class ToolWindow {
    Layers,
    Tools,
    Timeline,
    Style,
    Actions,
};
constexpr int kToolWindowKinds = 5;

// The seam between the main window and the pieces of the editor that it
// drives but that live elsewhere. The main window owns one; the operations
// of this base are the application's own wiring (tavuwnd_parts.cpp), which
// does nothing for a piece that is not built yet. Tests pass a subclass.
class TavuWndParts {
public:
    virtual ~TavuWndParts() = default;

    // The script host loads every utility, menu and tool script; called
    // before the main pane is built (the pane lists the menu scripts).
    virtual void LoadAllScripts();
    // The main pane over the frame (window coordinates); the window adds it
    // as its pane. Null leaves the window without one.
    virtual MainLayer* CreateMainPane(KW_Rect frame);
    // A tool window of the kind, owned by the main window, showing the
    // document (or none); it shows itself. Null when the kind cannot be made.
    virtual KW_Wnd* CreateToolWindow(ToolWindow kind, TavuWnd* owner, TavuDoc* document);
    // The open tool window of the kind works on the document (or none) from
    // now on.
    virtual void SetToolWindowDocument(ToolWindow kind, KW_Wnd* window, TavuDoc* document);
    // The export dialog forgets the settings it remembers of the document
    // that is closing, so that the next export starts from its defaults.
    virtual void ForgetExportDocument();
};

class TavuWnd : public KW_Wnd {
public:
    // Builds the window, makes it the script host's main window, gives it
    // its default placement (a stored one wins), names its placement
    // "TavuWnd" and shows it, which runs WindowCreated: the scripts load,
    // the main pane and the tool windows are built and the window starts on
    // a new document (an empty start path) or opens the start path. Null
    // parts: the application's own.
    explicit TavuWnd(const char* startPath, std::unique_ptr<TavuWndParts> parts = nullptr);
    ~TavuWnd() override;

    // Routes the application messages (tavumessages.h) and the Save As
    // command; anything else goes to the framework window's handler.
    void HandleMessage(KW_Message* message) override;
    void WindowCreated() override;
    // The framework's check, then the document closes (asking about
    // unsaved changes), then each export window (last first) and the batch
    // window are asked and closed. False when anything refuses; windows
    // already closed stay closed.
    bool OkToClose() override;
    // Stores the tool windows' placements and closes them, closes the render
    // and export windows, hides the window and asks the application to quit.
    void WindowClosed() override;
    // Largest 8192 x 8192; smallest height 200; smallest width 300 until
    // the main pane has its tool bar, then the width the tool bar needs.
    void SizeLimits(KW_Point* smallest, KW_Point* largest) override;

    // The default placement: the usable screen less 114 pixels at the left,
    // 3 at the top, 256 at the right and 300 at the bottom.
    void Arrange();

    // Closes the open document first (stops when it stays open), then starts
    // a new one from the project defaults with one vector layer, "Layer 1".
    void NewDocument();
    // Closes the open document first (stops when it stays open), then reads
    // the file; a file that cannot be opened or read leaves no document and
    // an alert.
    void OpenDocument(const char* path);
    // Saves to the document's path (asking for a name when it has none); a
    // failed save leaves an alert, the title and the dirty flag.
    void SaveDocument();
    // Asks about unsaved changes (Yes saves, Cancel keeps everything), then
    // hands no document to every window and deletes it.
    void CloseDocument();

    // Called by every tool, render, export and batch window when it closes:
    // each pointer to it is cleared, and it leaves the window lists.
    void ForgetWindow(KW_Wnd* window);

    // The windows the commands open, kept until they close.
    void AddRenderWindow(KW_Wnd* window);
    void AddExportWindow(KW_Wnd* window);
    void SetBatchWindow(KW_Wnd* window) { fBatchWindow = window; }

    // The open document, null when none is open.
    TavuDoc* Document() const { return fDocument.get(); }
    MainLayer* MainPane() const { return fMainPane; }
    KW_Wnd* ToolWindowOf(ToolWindow kind) const;
    ToolScript* CurrentTool() const { return fCurrentTool; }
    int CountRenderWindows() const { return (int)fRenderWindows.size(); }
    int CountExportWindows() const { return (int)fExportWindows.size(); }
    KW_Wnd* BatchWindow() const { return fBatchWindow; }

    // The header comment of saved documents: "Created in Tavu version 5.4, "
    // and a closing notice.
    static KW_String SaveComment();

    // --- Commands (tavuwnd_commands.cpp) ---
    // The File, Import, Export, Window and Help commands, the tool palette's
    // buttons (3500 + j), the tool script's messages, the channel codes of
    // new keys and the file dialogs' replies; false for any other code.
    bool HandleCommand(KW_Message* message);
    // The export window's frame for a document of the size on the usable
    // screen: the document plus a margin, at most the screen less 96 pixels
    // each way, centred.
    static KW_Rect ExportWindowFrame(int documentWidth, int documentHeight, KW_Rect screen);
    // The scripts are reloading: the remembered tool is gone with them.
    void ForgetCurrentTool() { fCurrentTool = nullptr; }

private:
    void SelectTool(KW_Message* message);
    void StopPlayback();
    void ToggleToolWindow(ToolWindow kind);
    void ArrangeAll();
    void ExportAnimation();
    void ShowBatchWindow();
    void AskForImport(int code);
    void ImportFile(int code, const char* path);
    void ImportObject(const char* path);
    void ImportVectorFile(const char* path);
    void Import3DModel(const char* path);
    // --- end of the commands ---

    KW_Wnd** ToolWindowSlot(ToolWindow kind);
    // Each open tool window, in the order of the hand-over, then the main
    // pane with the current tool.
    void HandOver(TavuDoc* document);
    // The document's name followed by " - Tavu", or "Tavu" without one.
    void UpdateTitle();
    // Save As with a chosen name: ".tavu" added unless the name ends in it
    // (any letter case); a failed save leaves the document's path, name and
    // modified state as they were.
    void SaveAs(const char* path);
    // Saves the document to its path; a failure is shown in the alert, with
    // the system's reason where it names one. True when saved.
    bool SaveToPath();
    // The save dialog, proposing the document's name in its folder.
    void AskForName();

    std::unique_ptr<TavuWndParts> fParts;
    KW_Path fStartPath;
    std::unique_ptr<TavuDoc> fDocument;
    MainLayer* fMainPane = nullptr; // owned by the window's pane stack
    KW_Wnd* fLayersPanel = nullptr;
    KW_Wnd* fToolPalette = nullptr;
    KW_Wnd* fTimeline = nullptr;
    ToolScript* fCurrentTool = nullptr; // owned by the script host
    KW_Wnd* fStylePalette = nullptr;
    KW_Wnd* fActionsPanel = nullptr;
    std::vector<KW_Wnd*> fRenderWindows; // render and preview windows
    std::vector<KW_Wnd*> fExportWindows;
    KW_Wnd* fBatchWindow = nullptr;
    bool fForwardingChange = false; // passing a document change to the tool windows
};

// A tool, render, export or batch window calls this when it closes: the owner
// forgets it when the owner is the main window (in tests the owner may be any
// window, or none).
void ForgetToolWindow(KW_Wnd* owner, KW_Wnd* window);

#endif
