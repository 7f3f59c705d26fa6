// The main pane's document and canvases: attaching a document and letting it
// go, the four canvas layouts, the dividers between the canvases (drawing,
// dragging, keeping them usable when the window shrinks), the current
// canvas and its display quality bits, and files dropped on the window.
#include <algorithm>
#include <memory>

#include "app/app_drawing.h"
#include "app/app_strings.h"
#include "app/mainlayer.h"
#include "app/panels/actionwnd.h"
#include "app/panels/layerwnd.h"
#include "app/panels/statusbar.h"
#include "app/panels/timelinewnd.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_path.h"
#include "graphics/kw_sound_player.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_alert.h"
#include "ui/kw_cursor.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_slider.h"
#include "ui/kw_textfield.h"
#include "ui/kw_toolbar.h"

namespace {

// The canvas area without canvases.
const rgb_color kNoCanvasGrey = {119, 119, 119, 255};

// A divider drag keeps the pointer this far from the area's edges.
const int kDragMargin = 64;

// Codes the pane posts or passes on here.
const int32_t kMsgShowLayersPanel = 3252; // Window > Layers
const int32_t kMsgImportObj = 3127;       // Import > OBJ 3D Model with "path"

// The answers of the question about a dropped image.
enum {
    kUseAsTracingImage = 0,
    kUseAsImageLayer = 1,
};

// Which canvases each layout uses.
int CanvasCount(int layout)
{
    switch (layout) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

// The divider cursors' pictures: a double arrow along one axis or both,
// black strokes with a white outline, hot spot at the centre.
const int kCursorSide = 16;
const int kCursorHot = 7;

std::unique_ptr<PixelCanvas> DrawDividerCursor(bool horizontalArrow, bool verticalArrow)
{
    auto image = std::make_unique<PixelCanvas>(kCursorSide, kCursorSide);
    const PixelRgba black = {0, 0, 0, 255};
    const PixelRgba white = {255, 255, 255, 255};
    const int c = kCursorHot;
    const int reach = 6;
    // Outline first (grown by one pixel), then the strokes.
    for (int pass = 0; pass < 2; pass++) {
        const PixelRgba ink = pass == 0 ? white : black;
        const int grow = pass == 0 ? 1 : 0;
        if (horizontalArrow) {
            image->Fill(c - reach - grow, c - grow, c + reach + grow, c + grow, ink);
            for (int i = 1; i <= 3; i++) {
                image->Fill(c - reach + i - grow, c - i - grow, c - reach + i + grow, c + i + grow, ink);
                image->Fill(c + reach - i - grow, c - i - grow, c + reach - i + grow, c + i + grow, ink);
            }
        }
        if (verticalArrow) {
            image->Fill(c - grow, c - reach - grow, c + grow, c + reach + grow, ink);
            for (int i = 1; i <= 3; i++) {
                image->Fill(c - i - grow, c - reach + i - grow, c + i + grow, c - reach + i + grow, ink);
                image->Fill(c - i - grow, c + reach - i - grow, c + i + grow, c + reach - i + grow, ink);
            }
        }
    }
    return image;
}

} // namespace

// --- The document -----------------------------------------------------------------------------

void MainLayer::SetDocument(TavuDoc* document)
{
    // A null document takes the same path as closing one, so callers can detach the document by
    // passing nullptr.
    if (document == nullptr) {
        ClearDocument();
        return;
    }
    // Marks only the first layout button as selected, matching the single-canvas layout chosen
    // below; it relies on the layout button codes following kMsgLayoutSingle one after another.
    for (int i = 0; i < kMaxCanvases; i++)
        fLayoutBar->SetSelected(kMsgLayoutSingle + i, i == 0);

    // The document must be stored before SetViewLayout runs, because SetViewLayout creates
    // canvases only when fDocument is set; in the other order the pane would stay empty.
    fDocument = document;
    fMeasuredRate = document->Fps();
    fEndFrame = document->EndFrame();
    fLayerFlat = false;
    SetViewLayout(1);
    EnableDocumentControls(true);

    // Any previous soundtrack is dropped first, so a new document whose soundtrack is missing,
    // empty or fails to load is left with no player at all.
    fSoundtrack.reset();
    const char* soundtrack = document->Soundtrack(false);
    if (soundtrack != nullptr && soundtrack[0] != '\0') {
        auto player = std::make_unique<KW_SoundPlayer>(soundtrack);
        if (player->IsLoaded())
            fSoundtrack = std::move(player);
    }

    // Draw repaints the divider area for the new single canvas; LayersChanged then tells the tool
    // windows and redraws the canvas.
    Draw();
    Refresh();
    LayersChanged();
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgFrameChanged);
}

void MainLayer::ClearDocument()
{
    // Playback is stopped and the canvases are removed even when no document is attached; the
    // repaint below happens only when a document was actually let go.
    PostMessage(kMsgStopPlayback);
    if (fStatusBar != nullptr) {
        fStatusBar->SetMessage("");
        fStatusBar->SetInfo("");
    }
    DeleteCanvases();
    EnableDocumentControls(false);
    if (fDocument != nullptr) {
        fDocument = nullptr;
        // An empty pane keeps an end frame of 1.
        fEndFrame = 1;
        fSoundtrack.reset();
        Draw();
        Refresh();
    }
    PostMessage(kMsgUpdate);
}

// Does nothing without a document; otherwise it posts an update, tells the timeline and action
// tool windows that are open, and redraws each canvas.
void MainLayer::LayersChanged()
{
    if (fDocument == nullptr)
        return;
    PostMessage(kMsgUpdate);
    // Tool windows are reached only when the layer sits in a TavuWnd; in any other window only the
    // update message and the redraw happen.
    if (auto* main = dynamic_cast<TavuWnd*>(Window())) {
        for (ToolWindow kind : {ToolWindow::Timeline, ToolWindow::Actions}) {
            if (KW_Wnd* window = main->ToolWindowOf(kind))
                window->PostMessage(kMsgDocumentChanged);
        }
    }
    RedrawCanvases();
}

void MainLayer::RedrawCanvases()
{
    // Slots past the layout's canvas count are null, so each entry is checked.
    for (TavuView* canvas : fCanvases) {
        if (canvas != nullptr)
            canvas->DrawMe();
    }
}

// --- Canvases ---------------------------------------------------------------------------------

TavuView* MainLayer::Canvas(int entry) const
{
    // An index outside 0..kMaxCanvases-1 gives null rather than reading past the array.
    return entry >= 0 && entry < kMaxCanvases ? fCanvases[entry] : nullptr;
}

// The area runs from the row under the tool strip to the row above the control strip, falling back
// to the layer's own edges when a strip is absent.
KW_Rect MainLayer::CanvasArea() const
{
    const KW_Rect bounds = Bounds();
    const int top = fToolStrip != nullptr ? fToolStrip->Frame().bottom + 1 : bounds.top;
    const int bottom = fControlStrip != nullptr ? fControlStrip->Frame().top - 1 : bounds.bottom;
    return KW_Rect(bounds.left, top, bounds.right, bottom);
}

void MainLayer::DeleteCanvases()
{
    // Each canvas is detached from the layer before it is deleted, and its slot is nulled so every
    // later null check sees it as gone.
    for (TavuView*& canvas : fCanvases) {
        if (canvas == nullptr)
            continue;
        RemoveView(canvas);
        delete canvas;
        canvas = nullptr;
    }
    // fCurrentCanvas pointed into the deleted set, so it must be cleared too.
    fCurrentCanvas = nullptr;
}

void MainLayer::SetViewLayout(int layout)
{
    // x and y are the last column of the left canvases and the last row of the upper ones, two
    // short of the middle. With the middle at column 400 and a five-column gap, the left canvas
    // ends at 398, the gap covers 399 to 403 and the right canvas starts at 404.
    const KW_Rect a = CanvasArea();
    const int x = a.left + a.Width() / 2 - 2;
    const int y = a.top + a.Height() / 2 - 2;
    // The layout is stored before the early return, so it is kept even when no canvas is made.
    fLayout = layout;
    DeleteCanvases();
    // Without a document the area stays empty: only the layout is kept.
    if (fDocument == nullptr)
        return;

    // A canvas gets FOLLOW_RIGHT only when its right edge is the area's right edge, and
    // FOLLOW_BOTTOM only when its bottom is the area's bottom.
    struct Placement {
        KW_Rect frame;
        int follow;
    };
    const int gapAfter = kDividerGap + 1; // from a canvas's last column to the next one's first
    Placement placements[kMaxCanvases];
    switch (layout) {
    case 1:
        placements[0] = {a, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM};
        break;
    case 2:
        placements[0] = {KW_Rect(a.left, a.top, x, a.bottom), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM};
        placements[1] = {KW_Rect(x + gapAfter, a.top, a.right, a.bottom),
                         FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM};
        break;
    case 3:
        placements[0] = {KW_Rect(a.left, a.top, a.right, y), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT};
        placements[1] = {KW_Rect(a.left, y + gapAfter, a.right, a.bottom),
                         FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM};
        break;
    case 4:
        placements[0] = {KW_Rect(a.left, a.top, x, y), FOLLOW_LEFT | FOLLOW_TOP};
        placements[1] = {KW_Rect(x + gapAfter, a.top, a.right, y), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT};
        placements[2] = {KW_Rect(a.left, y + gapAfter, x, a.bottom),
                         FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM};
        placements[3] = {KW_Rect(x + gapAfter, y + gapAfter, a.right, a.bottom),
                         FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM};
        break;
    // An unknown layout leaves no canvases and no current canvas.
    default:
        return;
    }
    const int count = CanvasCount(layout);
    for (int i = 0; i < count; i++) {
        // The canvases are created with new and owned by the layer until DeleteCanvases deletes
        // them.
        fCanvases[i] = new TavuView(placements[i].frame, fDocument, placements[i].follow, layout > 1);
        AddView(fCanvases[i]);
    }
    // The first canvas becomes current and focused, and every canvas starts with the pane's
    // current tool.
    fCurrentCanvas = fCanvases[0];
    fCurrentCanvas->SetFocused(true);
    for (int i = 0; i < count; i++)
        fCanvases[i]->SetTool(fTool);
}

// Unlike SetViewLayout, this repaints the pane, so a layout chosen by the user shows at once.
void MainLayer::ChooseViewLayout(int layout)
{
    SetViewLayout(layout);
    Draw();
    Refresh();
}

// With no canvas, the stored preference answers instead.
int MainLayer::QualityFlags() const
{
    return fCurrentCanvas != nullptr ? fCurrentCanvas->QualityFlags() : gPrefs.QualityFlags;
}

void MainLayer::SetQualityFlags(int flags)
{
    if (fCurrentCanvas != nullptr)
        fCurrentCanvas->SetQualityFlags(flags);
    else
        gPrefs.QualityFlags = flags;
    // A single canvas, or none, also saves its flags as the preference; with two or more canvases
    // only the current canvas changes.
    if (fCanvases[1] == nullptr)
        gPrefs.QualityFlags = flags;
}

// --- Drawing ----------------------------------------------------------------------------------

void MainLayer::Draw()
{
    // Without graphics only the base layer draws.
    KW_Graphics* g = GetGraphics();
    if (g == nullptr) {
        KW_Layer::Draw();
        return;
    }
    TavuView* const* c = fCanvases;
    // Grey marks an area with no canvases; otherwise the widget fill becomes the background that
    // shows through the unpainted middle line of each gap.
    g->Clear(c[0] != nullptr ? gColors.WidgetFill : kNoCanvasGrey);
    if (c[0] != nullptr) {
        const KW_Rect f0 = c[0]->Frame();
        // The five lines of a gap: outline, highlight, fill, shadow, outline.
        const rgb_color* gapColors[kDividerGap] = {&gColors.WidgetOutline, &gColors.WidgetHighlight, nullptr,
                                                   &gColors.WidgetShadow, &gColors.WidgetOutline};
        // The lines stop at the right canvas's first column, so a gap squeezed narrower than
        // kDividerGap shows only its leftmost lines; the null fill entry is skipped and keeps the
        // background.
        if (fLayout == 2 && c[1] != nullptr) {
            for (int i = 0; i < kDividerGap && f0.right + 1 + i < c[1]->Frame().left; i++) {
                if (gapColors[i] == nullptr)
                    continue;
                g->SetColor(*gapColors[i]);
                g->DrawVLine(f0.top, f0.bottom, f0.right + 1 + i);
            }
        } else if (fLayout == 3 && c[1] != nullptr) {
            // The same five lines run across the stacked layout, stopping at the lower canvas's
            // top row.
            for (int i = 0; i < kDividerGap && f0.bottom + 1 + i < c[1]->Frame().top; i++) {
                if (gapColors[i] == nullptr)
                    continue;
                g->SetColor(*gapColors[i]);
                g->DrawHLine(f0.left, f0.right, f0.bottom + 1 + i);
            }
        } else if (fLayout == 4) {
            // In the grid each canvas gets a one-pixel outline and a second ring bevelled by
            // quadrant: upper-left all highlight, lower-right all shadow, and the other two split
            // between shadow and highlight.
            for (int i = 0; i < kMaxCanvases; i++) {
                if (c[i] == nullptr)
                    continue;
                KW_Rect inner = c[i]->Frame();
                inner.Inset(-1, -1);
                g->SetColor(gColors.WidgetOutline);
                g->FrameRect(inner);
                KW_Rect outer = c[i]->Frame();
                outer.Inset(-2, -2);
                switch (i) {
                case 0:
                    g->SetColor(gColors.WidgetHighlight);
                    g->FrameRect(outer);
                    break;
                case 1:
                    g->SetColor(gColors.WidgetShadow);
                    g->DrawVLine(outer.top, outer.bottom, outer.left);
                    g->SetColor(gColors.WidgetHighlight);
                    g->DrawHLine(outer.left, outer.right, outer.bottom);
                    break;
                case 2:
                    g->SetColor(gColors.WidgetShadow);
                    g->DrawHLine(outer.left, outer.right, outer.top);
                    g->SetColor(gColors.WidgetHighlight);
                    g->DrawVLine(outer.top, outer.bottom, outer.right);
                    break;
                default:
                    g->SetColor(gColors.WidgetShadow);
                    g->FrameRect(outer);
                    break;
                }
            }
        }
    }
    // The base layer draws after the background so the canvases paint over it.
    KW_Layer::Draw();
}

// --- Dividers -----------------------------------------------------------------------------------

int MainLayer::DividersAt(KW_Point point) const
{
    // Bit 1 is the gap between the left and right canvases, bit 2 the gap between the upper and
    // lower ones, and a grid crossing gives 3. The tests are strict: with canvas 0 ending at 398
    // and canvas 1 starting at 404, only x from 399 to 403 hits.
    if (fCanvases[0] == nullptr || fLayout <= 1 || !CanvasArea().Contains(point))
        return 0;
    const KW_Rect f0 = fCanvases[0]->Frame();
    int dividers = 0;
    if ((fLayout == 2 || fLayout == 4) && fCanvases[1] != nullptr && f0.right < point.x &&
        point.x < fCanvases[1]->Frame().left)
        dividers |= 1;
    // The lower canvas is the second one when stacked and the third one in the grid.
    TavuView* below = fLayout == 3 ? fCanvases[1] : fLayout == 4 ? fCanvases[2] : nullptr;
    if (below != nullptr && f0.bottom < point.y && point.y < below->Frame().top)
        dividers |= 2;
    return dividers;
}

void MainLayer::MoveDividers(int dividers, KW_Point point)
{
    MoveDividersIn(dividers, point, CanvasArea());
}

void MainLayer::MoveDividersIn(int dividers, KW_Point point, const KW_Rect& a)
{
    TavuView* const* c = fCanvases;
    // gx is the new divider position, two left of the pointer, capped at kDragMargin from the
    // right edge. With the area spanning 0 to 800, a pointer at 300 gives gx 298; at 790 it gives
    // 734; any pointer within the first 64 columns snaps to kMinCanvasSide.
    if ((dividers & 1) != 0 && (fLayout == 2 || fLayout == 4) && c[0] != nullptr && c[1] != nullptr) {
        const int gx = point.x < a.left + kDragMargin ? a.left + kMinCanvasSide
                                                      : std::min(a.right - kDragMargin, point.x) - 2;
        const int rightLeft = gx + kDividerGap;
        const int rightWidth = a.right - rightLeft + 1;
        const int leftWidth = gx - a.left;
        if (fLayout == 2) {
            c[0]->ResizeTo(leftWidth, a.Height());
            c[1]->MoveTo(rightLeft, a.top);
            c[1]->ResizeTo(rightWidth, a.Height());
        } else {
            c[0]->ResizeTo(leftWidth, c[0]->Frame().Height());
            c[1]->MoveTo(rightLeft, a.top);
            c[1]->ResizeTo(rightWidth, c[1]->Frame().Height());
            if (c[2] != nullptr)
                c[2]->ResizeTo(leftWidth, c[2]->Frame().Height());
            if (c[3] != nullptr) {
                c[3]->MoveTo(rightLeft, c[3]->Frame().top);
                c[3]->ResizeTo(rightWidth, c[3]->Frame().Height());
            }
        }
    }
    TavuView* below = fLayout == 3 ? c[1] : fLayout == 4 ? c[2] : nullptr;
    if ((dividers & 2) != 0 && (fLayout == 3 || fLayout == 4) && c[0] != nullptr && below != nullptr) {
        // The same rule works on rows: the pointer minus two, capped kDragMargin above the bottom,
        // or kMinCanvasSide below the top near the upper edge.
        const int gy = point.y < a.top + kDragMargin ? a.top + kMinCanvasSide
                                                     : std::min(a.bottom - kDragMargin, point.y) - 2;
        const int lowerTop = gy + kDividerGap;
        const int lowerHeight = a.bottom - lowerTop + 1;
        const int upperHeight = gy - a.top;
        if (fLayout == 3) {
            c[0]->ResizeTo(a.Width(), upperHeight);
            c[1]->MoveTo(a.left, lowerTop);
            c[1]->ResizeTo(a.Width(), lowerHeight);
        } else {
            c[0]->ResizeTo(c[0]->Frame().Width(), upperHeight);
            if (c[1] != nullptr)
                c[1]->ResizeTo(c[1]->Frame().Width(), upperHeight);
            c[2]->MoveTo(a.left, lowerTop);
            c[2]->ResizeTo(c[2]->Frame().Width(), lowerHeight);
            if (c[3] != nullptr) {
                c[3]->MoveTo(c[3]->Frame().left, lowerTop);
                c[3]->ResizeTo(c[3]->Frame().Width(), lowerHeight);
            }
        }
    }
}

// Builds each of the three cursors once and caches it; the image it is made from is kept in the
// matching slot beside it.
KW_Cursor* MainLayer::DividerCursor(int dividers)
{
    if (dividers < 1 || dividers > 3)
        return nullptr;
    const int index = dividers - 1; // 0 left-right, 1 up-down, 2 four-way
    if (fDividerCursors[index] == nullptr) {
        // Bit pattern 1 gives a left-right arrow, 2 an up-down arrow, and 3 both.
        fDividerCursorImages[index] = DrawDividerCursor(dividers != 2, dividers != 1);
        fDividerCursors[index] =
            std::make_unique<KW_Cursor>(fDividerCursorImages[index]->Info(), kCursorHot, kCursorHot);
    }
    return fDividerCursors[index].get();
}

void MainLayer::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A press inside a gap starts a drag and is not passed on, so the canvases never see it.
    const int dividers = DividersAt(point);
    if (dividers != 0) {
        fDragging = true;
        fDragDividers = dividers;
        return;
    }
    KW_Layer::MouseDown(point, button, modifiers, message);
    KW_View* focus = FocusView();
    // After the base handling, a press that moved the focus onto another canvas makes that canvas
    // current and redraws all of them.
    if (focus == nullptr || focus == fCurrentCanvas)
        return;
    for (TavuView* canvas : fCanvases) {
        if (canvas != nullptr && canvas == focus) {
            fCurrentCanvas = canvas;
            RedrawCanvases();
            return;
        }
    }
}

void MainLayer::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_Wnd* window = Window();
    // The cursor changes only while no button is held, so during a drag it is not replaced as the
    // pointer leaves the gap.
    if (window != nullptr && !window->IsMouseDown(0)) {
        const int dividers = DividersAt(point);
        if (dividers != 0)
            window->SetCursor(DividerCursor(dividers));
    }
    if (!fDragging) {
        KW_Layer::MouseMoved(point, modifiers, message);
        return;
    }
    // Each move during a drag resizes the canvases and repaints the gaps around them.
    MoveDividers(fDragDividers, point);
    Draw();
    Refresh();
}

void MainLayer::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A release that ends a divider drag is not passed to the base layer.
    if (fDragging) {
        fDragging = false;
        return;
    }
    KW_Layer::MouseUp(point, button, modifiers, message);
}

// Once the base layer has resized, a right or lower canvas squeezed under kDragMargin pulls its
// divider back to the farthest allowed spot.
void MainLayer::WindowResized(KW_Point oldSize, KW_Point newSize)
{
    KW_Layer::WindowResized(oldSize, newSize);
    if (fLayout < 2 || fCanvases[0] == nullptr || fCanvases[1] == nullptr)
        return;
    const int top = fToolStrip != nullptr ? fToolStrip->Frame().bottom + 1 : 0;
    const int stripTop = fControlStrip != nullptr ? fControlStrip->Frame().top : Size().y;
    // The bounds come from the new size, less the slider's thickness above the control strip.
    const KW_Rect b(0, top, newSize.x - 1, stripTop - 1 - KW_Slider::Thickness());
    // A target kDragMargin in from the corner lands on MoveDividersIn's cap. With a new width of
    // 600, b.right is 599, target.x is 535 and the divider settles at 533.
    const KW_Point target(b.right - kDragMargin, b.bottom - kDragMargin);
    switch (fLayout) {
    case 2:
        if (fCanvases[1]->Frame().Width() < kDragMargin)
            MoveDividersIn(1, target, b);
        // The stacked and side-by-side layouts also get their shared side stretched to the new
        // bounds; the grid only has its dividers moved.
        fCanvases[0]->ResizeTo(fCanvases[0]->Frame().Width(), b.Height());
        fCanvases[1]->ResizeTo(fCanvases[1]->Frame().Width(), b.Height());
        break;
    case 3:
        if (fCanvases[1]->Frame().Height() < kDragMargin)
            MoveDividersIn(2, target, b);
        fCanvases[0]->ResizeTo(b.Width(), fCanvases[0]->Frame().Height());
        fCanvases[1]->ResizeTo(b.Width(), fCanvases[1]->Frame().Height());
        break;
    case 4:
        if (fCanvases[1]->Frame().Width() < kDragMargin)
            MoveDividersIn(1, target, b);
        if (fCanvases[2] != nullptr && fCanvases[2]->Frame().Height() < kDragMargin)
            MoveDividersIn(2, target, b);
        break;
    default:
        break;
    }
}

// --- Dropped files ----------------------------------------------------------------------------

void MainLayer::FileDropped(const char* path, KW_Point, int)
{
    // A null or empty path is ignored.
    if (path == nullptr || path[0] == '\0')
        return;
    auto* main = dynamic_cast<TavuWnd*>(Window());
    // The layers panel is opened by a posted message when it is missing; the lambda looks the
    // panel up at the moment of use, and gives null outside a TavuWnd or without the panel.
    if (main != nullptr && main->ToolWindowOf(ToolWindow::Layers) == nullptr)
        PostMessage(kMsgShowLayersPanel);
    auto layersPanel = [main]() -> LayerWnd* {
        return main != nullptr ? dynamic_cast<LayerWnd*>(main->ToolWindowOf(ToolWindow::Layers)) : nullptr;
    };

    const KW_Path file(path);
    const KW_String kind = file.MimeSupertype();
    // Only an image dropped on a pane with a current canvas brings up the question; an image with
    // no canvas falls through and is opened as a document.
    if (kind == "image" && fCurrentCanvas != nullptr) {
        const int answer =
            Alert(Window(), ALERT_QUESTION, AppString(3214, "How would you like to use this image?"), nullptr,
                  nullptr, AppString(3215, "Tracing Image"), AppString(3216, "New Image Layer"),
                  AppString(101, "Cancel"));
        // The answers follow the order of the buttons; any other answer, such as Cancel, drops the
        // image.
        if (answer == kUseAsTracingImage) {
            // The alert let the window go: the canvas may have gone with the document.
            if (fCurrentCanvas != nullptr)
                fCurrentCanvas->SetTracingImage(path);
        } else if (answer == kUseAsImageLayer) {
            if (LayerWnd* layers = layersPanel())
                layers->AddImageLayer(path);
        }
        return;
    }
    // A video is added to the layers panel without a question, but only when a document is open.
    if (kind == "video" && fDocument != nullptr) {
        if (LayerWnd* layers = layersPanel())
            layers->AddImageLayer(path);
        return;
    }
    // An .obj file is dispatched at once as an import carrying the path, and only when a document
    // is open.
    if (file.Extension() == "obj" && fDocument != nullptr) {
        KW_Message import(kMsgImportObj);
        import.AddString("path", path);
        DispatchMessage(&import);
        return;
    }
    // Anything not handled above is opened as a document.
    if (main != nullptr)
        main->OpenDocument(path);
}
