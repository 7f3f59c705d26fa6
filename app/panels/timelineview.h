// TimelineView: the content of the timeline tool window. For the document's
// current layer it shows one row per channel group the layer describes
// (ChannelGroupInfo) and one column per frame, with a key symbol wherever a
// channel of the group holds a key, and edits those keys: add, delete,
// interpolate, copy, paste, drag, select all.
//
// The view keeps a per-frame cell cache for every row (key, selected,
// copied, cycle and pose bits; cycle targets and pose ends; interpolation
// kinds) so that drawing and hit testing never walk the channels. The cache
// is rebuilt after edits and on document or layer changes, patched in place
// while keys are dragged or pasted, and grows in steps of kCacheMargin
// frames beyond the frame that needs it (never beyond kMaxCacheLength:
// frames past that are not shown).
//
// Every key operation that changes the document prepares an undo step for
// the current layer (TavuDoc::PrepUndo) and marks the document dirty first,
// then changes the channels, re-evaluates the layer, redraws and posts 1001
// (redraw the canvases) and 1000 (repaint), which travel up to the main
// window. The view also posts 1004 (current frame changed) and 1102 (stop
// playback).
//
// Source files: timelineview.cpp (model, rows, time axis, commands),
// timelinekeys.cpp (key operations), timelinedraw.cpp (drawing, key icons),
// timelinemouse.cpp (mouse input, the typed time, the Keyframes menu),
// timelinegraph.cpp (graph mode: the value scale, the curves, auto zoom).
//
// Main thread only, under the timeline window's lock. The document is not
// owned.
#ifndef TAVU_APP_TIMELINEVIEW_H
#define TAVU_APP_TIMELINEVIEW_H

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_path.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/tavulayer.h"
#include "ui/kw_view.h"

class AnimChannel;
class GraphPopup;
class KW_Menu;
class KW_PopupDialog;
class KW_ScrollBar;
class KW_ShortButton;
class KW_ToolTip;
class OnionPopup;
class KW_StaticText;
class KW_TextControl;
class TavuDoc;

// Messages the timeline posts and handles.
enum {
    MSG_TL_REPAINT = 1000,
    MSG_TL_REDRAW_CANVAS = 1001,
    MSG_TL_FRAME_CHANGED = 1004,
    MSG_TL_DOCUMENT_CHANGED = 1006,
    MSG_TL_FOCUS_CANVAS = 1007,
    MSG_TL_SELECTION_CHANGED = 1008,
    MSG_TL_STOP_PLAYBACK = 1102,
    MSG_TL_COPY = 3133,
    MSG_TL_PASTE = 3134,
    MSG_TL_DELETE = 3135,
    MSG_TL_SELECT_ALL = 3204,
    MSG_TL_TIME_FIELD = 7201,
    MSG_TL_AUTO_ZOOM = 7208,
    MSG_TL_HSCROLL = 7209,
    MSG_TL_VSCROLL = 7210,
    MSG_TL_SETTINGS = 7220,
    MSG_TL_ZOOM_OUT = 7221,
    MSG_TL_ZOOM_IN = 7222,
    MSG_TL_ADD_KEY = 7223,
    MSG_TL_SMOOTH = 7224,
    MSG_TL_EASE = 7225,
    MSG_TL_LINEAR = 7226,
    MSG_TL_STEP = 7227,
    MSG_TL_NOISY = 7228,
    MSG_TL_CYCLE = 7229,
    MSG_TL_EASE_IN = 7230,
    MSG_TL_EASE_OUT = 7231,
    MSG_TL_GRAPH_SHIFT_UP = 7300,
    MSG_TL_GRAPH_SHIFT_DOWN = 7301,
    MSG_TL_GRAPH_ZOOM_IN = 7302,
    MSG_TL_GRAPH_ZOOM_OUT = 7303,
    MSG_TL_GRAPH_AUTO_ZOOM = 7304
};

// Cell flag bits.
enum {
    CELL_KEY = 1,
    CELL_SELECTED = 2,
    CELL_COPIED = 4,
    CELL_CYCLE = 8,
    CELL_POSE = 16
};

class TimelineView : public KW_View {
public:
    static constexpr int kMaxRows = 64;
    static constexpr int kInitialCacheLength = 1024;
    static constexpr int kCacheMargin = 48;
    // Frames at or beyond this are never cached (nor shown).
    static constexpr int kMaxCacheLength = 1 << 18;
    static constexpr uint8_t kNoKind = 255;
    static constexpr int kSlotHeight = 17;
    static constexpr int kIconColumnWidth = 24;
    static constexpr int kOnionStripHeight = 16;
    // Cell numbers below this are fixed cycle targets (-10000 - target).
    static constexpr int kFixedTargetBelow = -9999;
    static constexpr int kFixedTargetBase = -10000;
    // Half the width of the ruler's current-frame marker.
    static constexpr int kMarkerHalfWidth = 4;
    // The frames a typed time can reach.
    static constexpr int kMaxTypedFrame = 100000;
    // Graph mode's value range.
    static constexpr float kMinGraphRange = 0.001f;
    static constexpr float kMaxGraphRange = 10000.0f;
    static constexpr float kDefaultGraphRange = 6.0f;

    // The rows the graph-mode colour table lists.
    struct ChannelColor {
        int id = 0;
        bool graph = false;
        rgb_color color = {0, 0, 0, 255};
    };

    explicit TimelineView(KW_Rect frame);
    ~TimelineView() override;

    // ---- model (timelineview.cpp) -------------------------------------------
    void SetDocument(TavuDoc* document);
    TavuDoc* Document() const { return fDocument; }
    void SetFrame(int frame, bool partial);
    void RebuildRows(bool keepSelection);
    void FillRow(int row, AnimChannel* channel);
    void RefreshSelectionRows();
    void VisibleFrames(int* first, int* last);
    void ScrollToFrame(int frame, bool page);
    void UpdateScrollBars();
    void GrowCache(int length);
    int FrameAtX(KW_Point point) const;
    int RowAtY(KW_Point point) const;
    KW_Rect RowsArea() const;
    // x of a frame (view coordinates), saturated to the int range.
    int FrameX(int64_t frame) const;
    // Zoom: doubles (at most 8) or halves (at least 1) the pixels per frame,
    // keeps the current frame in view and redraws.
    void ZoomIn();
    void ZoomOut();

    // ---- key operations (timelinekeys.cpp) ---------------------------------
    void ShowNewKey(int id);
    void AddKeyframe(int row, int frame);
    void SetKeyInterpolation(int kind, float p1, float p2);
    void DeleteSelectedKeys();
    void CopyKeys();
    void PasteKeys();
    void SelectAllKeys();
    void DragKeys(int from, int to, float delta);
    // The start and end of a key drag by the mouse: the start marks the undo
    // step as pending (the first DragKeys step that moves prepares it), the
    // end rebuilds the rows keeping the selection, redraws and posts 1000.
    void StartKeyDrag(int frame);
    void EndKeyDrag();
    bool IsDraggingKeys() const { return fDraggingKeys; }
    // The start of a drag of the selected cycle keys' targets (Control on a
    // cycle key): prepares the undo step, marks the document dirty and
    // remembers the frame; MoveCycleTargets follows the pointer.
    void StartCycleTargetDrag(int frame);
    void EndCycleTargetDrag() { fDraggingCycleTargets = false; }
    // The interpolation kind of every key in the selected cells (the channels
    // of a row without a key in a cell are passed over); -1 when they differ.
    int CommonInterpolation();
    void AverageNoise(float* amplitude, float* scale);
    void MoveCycleTargets(int frame);

    // ---- drawing (timelinedraw.cpp) -----------------------------------------
    void Draw() override;
    void DrawTimeline(bool partial);
    void DrawRows(KW_BitmapInfo* bitmap, bool partial);
    // Graph mode's scale, curves and keys (timelinegraph.cpp).
    void DrawGraph(KW_BitmapInfo* bitmap, bool partial);
    void DrawKey(KW_Graphics* graphics, int x, int y, int row, int frame);
    // One of the 18 key icons (32-bit RGBA, built on first use): dots of
    // 8 x 8 for the kinds 0 to 4, 7, 8 (and any other value: the smooth dot),
    // arrow heads of 8 x 10 for cycle (5, pointing left) and pose (6, right).
    static const KW_BitmapInfo* KeyIcon(int kind, bool selected);

    // ---- commands ------------------------------------------------------------
    void HandleMessage(KW_Message* message) override;

    // ---- mouse and controls (timelinemouse.cpp) -------------------------------
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    // The frame a typed SMPTE time ("h:m:s:f" down to "f") names at the
    // frame rate; the current frame when the text cannot be read; clamped
    // to 0..kMaxTypedFrame.
    static int TypedFrame(const char* text, float fps, int current);
    // Goes to the time field's frame (7201).
    void GoToTypedTime();
    // Opens the Keyframes menu for a cell; onKey false offers only "Add
    // Keyframe". The point is in view coordinates.
    void OpenKeyMenu(int row, int frame, KW_Point point, bool onKey);
    KW_Menu* KeyframesMenu() const { return fKeyMenu.get(); }
    int MenuRow() const { return fMenuRow; }
    int MenuFrame() const { return fMenuFrame; }
    KW_ToolTip* ToolTip() const { return fToolTip.get(); }
    KW_TextControl* TimeField() const { return fTimeField; }
    KW_PopupDialog* OnionButton() const { return fOnionButton; }
    KW_PopupDialog* GraphButton() const { return fGraphButton; }
    bool IsScrubbing() const { return fScrubbing; }
    bool IsBandSelecting() const { return fBandSelecting; }
    bool IsDraggingCycleTargets() const { return fDraggingCycleTargets; }
    bool IsDraggingOnion() const { return fDraggingOnion; }
    bool UndoPending() const { return fUndoPending; }

    // ---- graph mode (timelinegraph.cpp) ---------------------------------------
    // Turns graph mode on or off (the selection is cleared) and redraws.
    void SetGraphMode(bool on);
    int GraphRowId() const { return fGraphRowId; }
    float GraphRange() const { return fGraphRange; }
    float GraphOffset() const { return fGraphOffset; }
    // The range is clamped to kMinGraphRange..kMaxGraphRange.
    void SetGraphRange(float range);
    void SetGraphOffset(float offset) { fGraphOffset = offset; }
    // Height within the key rows (0 = their top) of a value, and back.
    int GraphY(float value) const;
    float GraphValue(int y) const;
    // Fits range and offset to the current graph row's values.
    void AutoZoom();
    // The colour-table entry of a channel id: its graph flag and colour
    // (off and opaque black when absent).
    ChannelColor ChannelColorOf(int id) const;
    // Sets the graph flag of a channel id's entry (nothing when absent).
    void SetChannelGraphed(int id, bool on);

    // ---- state the other timeline parts and the tests read --------------------
    int ShownFrame() const { return fShownFrame; }
    int PreviousShownFrame() const { return fPreviousShownFrame; }
    int CacheLength() const { return fCacheLength; }
    int RowCount() const { return fRowCount; }
    const ChannelGroupInfo& Row(int row) const { return fRows[row]; }
    // Cell contents; 0 / kNoKind for a row or frame outside the cache.
    uint8_t CellFlags(int row, int frame) const;
    int32_t CellNumber(int row, int frame) const;
    uint8_t CellKind(int row, int frame) const;
    // Sets or clears the selected bit of one cell (mouse selection).
    void SetCellSelected(int row, int frame, bool selected);
    // Soundtrack level of a frame (0..1; -1 = none).
    float Level(int frame) const;
    bool SoundtrackLoaded() const { return fSoundLoaded; }
    int PixelsPerFrame() const { return fPixelsPerFrame; }
    int FirstVisibleFrame() const;
    int VerticalOffset() const { return fVerticalOffset; }
    bool IsGraphMode() const { return fGraphMode; }
    // The text the time field shows.
    const char* TimeText() const;
    // The time field's text for a frame at the frame rate: hours, minutes,
    // seconds and frames as "%02ld:%02ld:%02ld:%02ld" (the frame number when
    // fps is not a positive number).
    static void FormatSmpte(int frame, float fps, char* out, int size);

    // Layout metrics.
    int ScrollThickness() const { return fScrollThickness; }
    int ToolStripHeight() const { return fToolStripHeight; }
    int RulerHeight() const { return fRulerHeight; }
    int SecondsLabelHeight() const { return fSecondsHeight; }
    KW_Rect RulerRect() const;
    KW_Rect OnionStripRect() const;
    KW_Rect KeyRowsRect() const;
    KW_Rect IconColumnRect() const;

private:
    // ---- helpers ---------------------------------------------------------------
    TavuLayer* CurrentLayer() const;
    // Whether row i takes a slot: shown in gChannelShown and, in graph mode,
    // graphable.
    bool RowTakesSlot(int row) const;
    bool HasRow(int row) const { return row >= 0 && row < fRowCount; }
    bool InCache(int frame) const { return frame >= 0 && frame < fCacheLength; }
    // Grows the cache so that the frame can be stored (when it may be).
    void EnsureFrame(int64_t frame);
    // The channels of a row, null ones left out.
    void RowChannels(int row, std::vector<AnimChannel*>* out);
    // The cycle or pose cell number of the key at frame (FillRow's rule).
    static int32_t CycleNumber(int frame, float p1, float p2);
    // Sets the layer's channels to frame 0, then to the current frame.
    void ReevaluateLayer();
    // Prepares an undo step for the layer and marks the document dirty.
    void BeginEdit(TavuLayer* layer);
    // Full repaint, refresh, 1001 and 1000.
    void FinishEdit();
    // DrawTimeline (false) and Refresh.
    void Redraw();
    void SetPixelsPerFrame(int pixels);
    void SetFrameInternal(int frame, bool partial, bool moveOnions);
    void ShowTime(int frame);
    void LoadSoundtrack();
    void SetWindowTitle();
    // Drawing parts (timelinedraw.cpp).
    void DrawRulerAndOnions(KW_Graphics* g, int first, int last, bool forward);
    void DrawRuler(KW_Graphics* g, const KW_Rect& clip, int first, int last);
    void DrawRowsBackground(KW_Graphics* g, int first, int last);
    // DrawKey; with unclipped (the bitmap behind g, drawn in pixels and not
    // clipped) an ellipse that lies wholly inside it is blended straight in.
    void DrawKey(KW_Graphics* g, int x, int y, int row, int frame, KW_BitmapInfo* unclipped);
    void DrawIconColumn();
    void SaveColumnUnderLine(KW_Graphics* g, bool forward, int first, int last);
    void DrawEmptyStrips(KW_Graphics* g);
    int64_t CycleTargetFrame(int32_t number) const;
    // Mouse parts (timelinemouse.cpp).
    void BuildToolStrip();
    void ClickIconColumn(KW_Point point, KW_Message* message);
    void ClickRuler(KW_Point point, int button, int modifiers);
    void ClickOnionStrip(KW_Point point);
    void ClickRows(KW_Point point, int button, int modifiers);
    void StartBand(KW_Point point, int modifiers);
    void DrawBandOutline(KW_Point from, KW_Point to);
    void EndBandInKeys(KW_Point point);
    void ToggleBar(int row, int frame);
    void RunNoiseDialog();
    void RunCycleDialog();
    void RunSettingsDialog();
    // Graph parts (timelinegraph.cpp).
    void ClickGraphIcon(KW_Point point, KW_Message* message);
    // The graph row's index, -1 when the layer does not describe it.
    int GraphRowIndex() const;
    // Whether value-kind channels of the row are shown in degrees.
    bool ShowsDegrees(int row) const;
    // Whether the point hits the key of the graph row at the frame; sets the
    // dragged component.
    bool HitGraphKey(KW_Point point, int row, int frame);
    // Height of the key rows, the value scale's H.
    int KeyRowsHeight() const;
    void DrawGraphOn(KW_Graphics* g, int width);
    void DragGraphKeys(KW_Point point, int modifiers);
    void EndBandInGraph(KW_Point point);
    void GraphCommand(int what);

    // ---- members, in the order of the view's data model -----------------------
    TavuDoc* fDocument = nullptr;
    int fShownFrame = 0;
    int fPreviousShownFrame = -1;
    // Children of the view (owned by the view tree). The tool strip's other
    // controls and the Keyframes menu are added by the mouse-and-controls code.
    KW_StaticText* fTimeLabel = nullptr;
    KW_TextControl* fTimeField = nullptr;
    KW_ScrollBar* fHScroll = nullptr;
    KW_ScrollBar* fVScroll = nullptr;
    KW_PopupDialog* fOnionButton = nullptr;
    KW_PopupDialog* fGraphButton = nullptr;
    // The pop-up dialogs, owned by their buttons.
    OnionPopup* fOnionPopup = nullptr;
    GraphPopup* fGraphPopup = nullptr;
    std::unique_ptr<KW_Menu> fKeyMenu;
    std::unique_ptr<KW_ToolTip> fToolTip;
    // Layout metrics, fixed at construction.
    int fScrollThickness = 0;
    int fToolStripHeight = 0;
    int fRulerHeight = 0;
    int fOnionHeight = kOnionStripHeight;
    int fSecondsHeight = 0;
    int fPixelsPerFrame = 8;
    // Graph mode.
    bool fGraphMode = false;
    int fGraphRowId = -1;
    ChannelColor fColors[kMaxRows];
    // Mouse state.
    bool fScrubbing = false;
    bool fDraggingOnion = false;
    bool fBandSelecting = false;
    bool fDraggingKeys = false;
    bool fComponentX = true;
    bool fComponentZ = false;
    bool fDraggingCycleTargets = false;
    bool fUndoPending = false;
    int fDragFrame = 1;
    int fVerticalOffset = 0;
    int fMenuFrame = 0;
    int fMenuRow = 0;
    int fOnionDragIndex = 0;
    int fCycleDragFrame = 0;
    KW_Point fBandStart;
    KW_Point fBandCurrent;
    float fGraphRange = kDefaultGraphRange;
    float fGraphOffset = 0.0f;
    // Soundtrack.
    bool fSoundLoaded = false;
    KW_Path fSoundPath;
    KW_BaseImage fColumnImage;
    // Where the column image was taken (-1 = holds nothing usable).
    int fColumnFrame = -1;
    int fColumnX = 0;
    int fColumnTop = 0;
    // Cell cache.
    int fCacheLength = kInitialCacheLength;
    int fRowCount = 0;
    ChannelGroupInfo fRows[kMaxRows];
    std::vector<uint8_t> fFlags[kMaxRows];
    std::vector<int32_t> fNumbers[kMaxRows];
    std::vector<uint8_t> fKinds[kMaxRows];
    std::vector<float> fLevels;
    KW_String fTimeText;
    // Drawing into the rows and icon sub-bitmaps.
    KW_Graphics fSubGraphics;
};

#endif
