// MainLayer: the main window's one pane. From top to bottom it holds the
// menu bar (the whole command table and the Scripts menu), the tool options
// strip, the area of the editing canvases, the control strip (display
// quality, canvas layout, grid, current layer and playback controls) and the
// status bar.
//
// The menu bar's items post their command codes; the bar's owner is this
// pane, so a command reaches the pane's handler and, when the pane does not
// take it, the main window. UpdateMenus, which the bar calls before it opens
// a menu or looks up a shortcut, enables and checks the items by the
// document's state.
//
// The Scripts menu lists the menu scripts of the script host through
// MenuScriptList (below); the default list is empty.
//
// Ownership: the pane owns its views (through its view tree), the pictures of
// its picture controls and the menu bar's menus (through the bar). The
// document, the current tool and the canvases' document are not owned.
//
// Main thread, under the window lock.
#ifndef TAVU_APP_MAINLAYER_H
#define TAVU_APP_MAINLAYER_H

#include <cstdint>
#include <memory>

#include "foundation/kw_string.h"
#include "foundation/kw_timer.h"
#include "ui/kw_layer.h"
#include "ui/kw_view.h"

class KW_Button;
class KW_CheckBox;
class KW_Cursor;
class KW_MemStream;
class KW_SoundPlayer;
class KW_Wnd;
class KW_Menu;
class KW_MenuBar;
class KW_PopupDialog;
class KW_StaticPicture;
class KW_TextControl;
class KW_ToolBar;
class PixelCanvas;
class StatusBar;
class TavuDoc;
class TavuLayer;
class TavuView;
class ToolScript;

// Codes the pane's controls and menus post.
enum {
    // The framework's quit and About messages, posted by File > Quit and
    // Help > About Tavu.
    kMsgQuit = -1008,
    kMsgAbout = -1009,
    // The first canvas layout button (single view); the other three follow.
    kMsgLayoutSingle = 3001,
    // The grid check box and the grid size field.
    kMsgGrid = 3005,
    // The first playback button (Rewind); the other five follow.
    kMsgRewind = 1100,
    // Menu script i posts kMsgFirstMenuScript + i.
    kMsgFirstMenuScript = 3300,
};

// One loaded menu script as the Scripts menu sees it.
struct MenuScriptEntry {
    KW_String label;   // the script's menu label
    KW_String submenu; // the submenu it goes in; empty for the Scripts menu itself
};

// The menu scripts of the script host, in load order. The script host
// installs its own list; this base is the empty list.
class MenuScriptList {
public:
    virtual ~MenuScriptList();
    virtual int CountScripts() const;
    // Null outside the list.
    virtual const MenuScriptEntry* Script(int index) const;
    // The script's enable query for the document and the canvas (null for
    // none); true when the script has none.
    virtual bool IsEnabled(int index, TavuDoc* document, KW_View* canvas);
};

// The installed list (the empty one until the script host installs its
// own); Set answers the previous one, null restores the empty list. Not
// owned.
MenuScriptList& GetMenuScriptList();
MenuScriptList* SetMenuScriptList(MenuScriptList* list);

// The view of both strips: the tool options strip under the menu bar (its
// edge at the bottom) and the control strip above the status bar (its edge
// at the top).
class CtrlView : public KW_View {
public:
    CtrlView(bool edgeAtBottom, int followFlags);
    void Draw() override;
    bool EdgeAtBottom() const { return fEdgeAtBottom; }

private:
    bool fEdgeAtBottom;
};

// What the current layer holds, as the menu state reads it: the points and
// selected points and shapes of a vector layer's mesh, the bones and selected
// bones of a bone-type layer's own skeleton (zeros for other layers and for
// no layer).
struct LayerCounts {
    int points = 0;
    int selectedPoints = 0;
    int selectedShapes = 0;
    int bones = 0;
    int selectedBones = 0;
};
LayerCounts CountLayerContents(TavuLayer* layer);

class MainLayer : public KW_Layer {
public:
    static constexpr int kMaxMenuScripts = 200;
    static constexpr int kPlaybackButtons = 6;

    // Placed and sized to the frame (window coordinates); builds the menu
    // bar, the strips and the status bar, with the document controls
    // disabled.
    explicit MainLayer(KW_Rect frame);
    ~MainLayer() override;

    void HandleMessage(KW_Message* message) override;
    bool UsesTabNavigation() override { return true; }
    void UpdateMenus() override;

    // The document the canvases show (not owned), null for none.
    void SetDocument(TavuDoc* document);
    TavuDoc* Document() const { return fDocument; }
    // The current tool script (not owned), null for none; see the commands
    // below.
    void SetTool(ToolScript* tool);
    ToolScript* Tool() const { return fTool; }
    // Forgets the document; the document controls are disabled.
    void ClearDocument();
    // Every canvas draws the document again.
    void RedrawCanvases();
    // The document's layers changed: the controls that list them follow.
    void LayersChanged();

    // The canvas that has the keyboard focus last, null when none.
    TavuView* CurrentCanvas() const { return fCurrentCanvas; }
    // The tool-bar controls whose frames give the window's smallest width:
    // the display quality pop-up, the current-layer pop-up and the last
    // playback button ("Jump To End").
    KW_View* QualityPopup() const { return fQualityPopup; }
    KW_View* LayerPopup() const { return fLayerPopup; }
    KW_View* JumpToEndButton() const { return fJumpToEndButton; }

    KW_MenuBar* MenuBar() const { return fMenuBar; }
    StatusBar* GetStatusBar() const { return fStatusBar; }
    CtrlView* ToolOptionsStrip() const { return fToolStrip; }
    CtrlView* ControlStrip() const { return fControlStrip; }
    KW_ToolBar* LayoutBar() const { return fLayoutBar; }
    KW_CheckBox* GridCheckBox() const { return fGridCheck; }
    KW_StaticPicture* GridPicture() const { return fGridPicture; }
    KW_TextControl* GridSizeField() const { return fGridField; }
    KW_Button* PlaybackButton(int index) const;
    int EndFrame() const { return fEndFrame; }

    // --- Canvas layouts, playback and dropped files (mainlayer_layouts.cpp,
    // mainlayer_playback.cpp) ---
    static constexpr int kMaxCanvases = 4;
    // The 5-pixel gap between two canvases, and the least a divider drag
    // leaves to a canvas.
    static constexpr int kDividerGap = 5;
    static constexpr int kMinCanvasSide = 62;

    // Layout 1 single view, 2 side by side, 3 over-under, 4 four-way (0
    // before the first): the canvases are made anew, entry 0 current.
    void SetViewLayout(int layout);
    int ViewLayout() const { return fLayout; }
    // The layout buttons (3001 to 3004): SetViewLayout, then the pane is
    // drawn and shown.
    void ChooseViewLayout(int layout);
    // Canvas entry 0 to 3 of the layout, null when not in use.
    TavuView* Canvas(int entry) const;
    // From the row under the tool options strip to the row over the control
    // strip, over the pane's width (pane coordinates).
    KW_Rect CanvasArea() const;
    // The current canvas's display quality bits, or the QualityFlags
    // preference without one; setting also sets the preference whenever
    // canvas entry 1 is not in use.
    int QualityFlags() const;
    void SetQualityFlags(int flags);

    // The codes 1004, 1100 to 1106 and 3001 to 3004 carried out; false for
    // any other code (nothing done).
    bool HandleLayoutOrPlayback(int32_t code);
    // 1004: the current frame changed (canvases, timeline, style palette,
    // soundtrack slice, status bar, tool widgets).
    void FrameChanged();
    // The playback buttons 1100 to 1105 and the timer's tick 1106.
    void Rewind();
    void StepBack();
    void StopPlayback();
    void Play();
    void StepForward();
    void JumpToEnd();
    void PlaybackTick();
    bool IsPlaying() const { return fPlaying; }
    float MeasuredRate() const { return fMeasuredRate; }
    int PlayTimer() const { return fPlayTimer; }

    // The document's soundtrack player (owned), null for none. The setter
    // replaces (and deletes) the one there was.
    KW_SoundPlayer* SoundtrackPlayer() const { return fSoundtrack.get(); }
    void SetSoundtrackPlayer(std::unique_ptr<KW_SoundPlayer> player);

    // The window timer and the clock that drive playback. The pane's own
    // uses the window's timers, a monotonic stopwatch and Snooze; tests
    // install one with a clock of their own.
    class PlaybackTiming {
    public:
        virtual ~PlaybackTiming();
        // The id of a timer posting the code to the handler every period
        // (0 when none could be added); removing id 0 does nothing.
        virtual int AddTimer(KW_Wnd* window, float seconds, KW_Handler* handler, int code);
        virtual void RemoveTimer(KW_Wnd* window, int id);
        // The play clock: Start restarts it at 0.
        virtual void StartClock();
        virtual void StopClock();
        virtual float Elapsed();
        virtual void Sleep(int milliseconds);

    private:
        KW_Timer fClock;
    };
    void SetPlaybackTiming(std::unique_ptr<PlaybackTiming> timing);

    // Slots of the pane: the strips' background and the dividers, divider
    // drags, keeping the canvases usable when the window shrinks, dropped
    // files.
    void Draw() override;
    void WindowResized(KW_Point oldSize, KW_Point newSize) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void FileDropped(const char* path, KW_Point point, int modifiers) override;
    // Which dividers a pane point is on: 1 the vertical, 2 the horizontal,
    // 3 both, 0 none.
    int DividersAt(KW_Point point) const;
    // Moves the dividers as a drag to the point does (dividers: 1, 2 or 3).
    void MoveDividers(int dividers, KW_Point point);
    // --- end of canvas layouts and playback ---

    // --- Commands and keys (mainlayer_dispatch.cpp) ---
    // Keys typed while no widget of the pane keeps them: playback stops,
    // Alt+C/V/Delete reach the timeline's keys, a tool's shortcut selects
    // it, the keys of their own meaning act (Space plays, Ctrl+F5 reloads
    // the scripts, the arrows step, Home/Escape fit the view, Tab selects
    // connected points, Return selects none), then the current tool and the
    // menu bar get the key.
    void KeyDown(int key, int modifiers) override;
    // The first tool script of that table name, when its enable query
    // agrees, selected as its shortcut key would select it.
    void SelectToolByName(const char* name);
    // The tool palette's states, the tool's widgets, the playback buttons
    // and the current layer's flatness for the layers panel (message 1000).
    void UpdateControls();
    // Keys the current bone layer's bones (the selected ones only, or all)
    // at the current frame with their frame-0 pose; nothing at frame 0.
    void ResetBones(bool selectedOnly);
    // The point clipboard: one mesh block, not open before the first copy.
    KW_MemStream* PointClipboard() const { return fPointClipboard.get(); }

private:
    void CutOrCopy(bool cut);
    void Paste();
    void InsertText();
    // Select All, None, Inverse or Connected on the mesh, then the skeleton.
    void ApplySelection(int code);
    void ClearLayerAnimation(bool reset);
    void ClearDocumentAnimation();
    void ReshapeSelection(int code);
    void EditPoints(int code);
    void BindSelection(int code);
    void SetSoundtrackFile(KW_Message* message);
    void RemoveSoundtrack();
    void ToggleMute();
    void ReloadScripts();
    // Tool j chosen by its shortcut (or by name).
    void ChooseTool(int index);
    bool HandleKeyOfItsOwn(int key, int modifiers, bool* goesOn);
    void KeyToTool(int key, int modifiers);
    void BuildToolOptions(ToolScript* tool);
    void TellTimeline();
    void PostToToolWindow(int kind, int code);

    std::unique_ptr<KW_MemStream> fPointClipboard;
    // --- end of the commands and keys ---

protected:
    // Views of this pane's tree, not owned here.
    KW_View* fQualityPopup = nullptr;
    KW_View* fLayerPopup = nullptr;
    KW_View* fJumpToEndButton = nullptr;

private:
    void BuildMenuBar();
    void BuildControlStrip();
    // The display quality, layout, grid, current layer and playback controls.
    void EnableDocumentControls(bool enabled);
    void UpdateWindowMenu();
    void UpdateMenusWithoutDocument(int scriptItems);
    void UpdateMenusWithDocument(int scriptItems);

    TavuDoc* fDocument = nullptr;
    int fEndFrame = 1;
    KW_MenuBar* fMenuBar = nullptr;
    StatusBar* fStatusBar = nullptr;
    CtrlView* fControlStrip = nullptr;
    KW_PopupDialog* fQualityButton = nullptr;
    KW_ToolBar* fLayoutBar = nullptr;
    KW_CheckBox* fGridCheck = nullptr;
    KW_StaticPicture* fGridPicture = nullptr;
    KW_TextControl* fGridField = nullptr;
    KW_PopupDialog* fLayerButton = nullptr;
    KW_Button* fPlayButtons[kPlaybackButtons] = {};
    CtrlView* fToolStrip = nullptr;
    int fLayout = 0;
    TavuView* fCanvases[4] = {};
    TavuView* fCurrentCanvas = nullptr;
    ToolScript* fTool = nullptr;

    // The pictures of the layout bar (normal, pressed, disabled,
    // highlighted), the grid picture and the playback buttons; the controls
    // point to them.
    std::unique_ptr<PixelCanvas> fLayoutPictures[4];
    std::unique_ptr<PixelCanvas> fGridImage;
    std::unique_ptr<PixelCanvas> fPlayPictures[kPlaybackButtons];

    // --- Canvas layouts and playback ---
    void DeleteCanvases();
    void MoveDividersIn(int dividers, KW_Point point, const KW_Rect& area);
    KW_Cursor* DividerCursor(int dividers);
    bool fDragging = false;
    int fDragDividers = 0;
    bool fLayerFlat = false;
    bool fPlaying = false;
    int fPlayTimer = 0;
    int fFramesPlayed = 0;
    int fFramesToSkip = 0;
    float fMeasuredRate = 0.0f;
    std::unique_ptr<PlaybackTiming> fPlayTiming;
    std::unique_ptr<KW_SoundPlayer> fSoundtrack;
    // The divider cursors: left-right, up-down, four-way.
    std::unique_ptr<KW_Cursor> fDividerCursors[3];
    std::unique_ptr<PixelCanvas> fDividerCursorImages[3];
    // --- end of canvas layouts and playback ---
};

// Adds an item from its stored label: the last character of a label of two
// or more characters is the shortcut (a blank for none) and the rest the
// label; a shorter label has no shortcut.
void AddMenuItem(MainLayer* pane, KW_Menu* menu, const char* storedLabel, int32_t message);
// Fills the Scripts menu from the installed menu scripts (at most 200), each
// item or submenu placed alphabetically.
void BuildScriptsMenu(MainLayer* pane, KW_Menu* menu);

#endif
