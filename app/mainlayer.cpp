#include "app/mainlayer.h"

#include <memory>

#include "app/app_drawing.h"
#include "app/app_strings.h"
#include "app/panels/statusbar.h"
#include "app/popups.h"
#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_sound_player.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_cursor.h"
#include "ui/kw_menubar.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_textfield.h"
#include "ui/kw_toolbar.h"

namespace {

// The built-in pictures' sizes.
const int kLayoutCellWidth = 17;
const int kLayoutCellHeight = 15;
const int kLayoutCells = 4;
const int kGridPictureWidth = 20;
const int kGridPictureHeight = 15;
const int kPlayPictureWidth = 24;
const int kPlayPictureHeight = 18;

// Gaps of the control strip's layout.
const int kControlGap = 17;     // between the groups at the strip's right end
const int kLayerButtonGap = 16; // between the current layer button and the grid
const int kControlTop = 3;      // the top of the controls that are as high as the strip allows
const int kPlaybackGap = 2;     // between two playback buttons
const int kGridFieldGap = 5;    // between the grid picture and the grid size field
const int kGridWidthsExtra = 4; // added to the grid controls' widths

const int kLayoutTipKey = 3201;   // the tool tips of the layout buttons: 3201 to 3204
const int kPlaybackTipKey = 3206; // the tool tips of the playback buttons: 3206 to 3211

const char* const kLayoutTips[kLayoutCells] = {"Single view", "Side-by-side", "Over-under", "Four-way"};
const char* const kPlaybackTips[MainLayer::kPlaybackButtons] = {"Rewind", "Step Back",    "Stop",
                                                                "Play",   "Step Forward", "Jump To End"};

const PixelRgba kInk = {40, 40, 40, 255};
const PixelRgba kFaintInk = {150, 150, 150, 255};
const PixelRgba kFace = {225, 225, 225, 255};
const PixelRgba kPressedFace = {170, 170, 170, 255};
const PixelRgba kHighlightFace = {200, 215, 240, 255};
const PixelRgba kPaper = {250, 250, 250, 255};

// The four states of the whole layout bar: each cell a small screen split as
// its layout splits the canvas area.
std::unique_ptr<PixelCanvas> DrawLayoutBar(PixelRgba face, PixelRgba ink)
{
    auto image = std::make_unique<PixelCanvas>(kLayoutCellWidth * kLayoutCells, kLayoutCellHeight);
    for (int cell = 0; cell < kLayoutCells; cell++) {
        const int left = cell * kLayoutCellWidth;
        const int right = left + kLayoutCellWidth - 1;
        const int bottom = kLayoutCellHeight - 1;
        image->Fill(left, 0, right, bottom, face);
        image->Frame(left, 0, right, bottom, ink);
        image->Fill(left + 3, 3, right - 3, bottom - 3, kPaper);
        image->Frame(left + 3, 3, right - 3, bottom - 3, ink);
        const int midX = (left + right) / 2;
        const int midY = bottom / 2;
        if (cell == 1 || cell == 3)
            image->Line(midX, 3, midX, bottom - 3, ink);
        if (cell == 2 || cell == 3)
            image->Line(left + 3, midY, right - 3, midY, ink);
    }
    return image;
}

std::unique_ptr<PixelCanvas> DrawGridPicture()
{
    auto image = std::make_unique<PixelCanvas>(kGridPictureWidth, kGridPictureHeight);
    image->Fill(1, 1, kGridPictureWidth - 2, kGridPictureHeight - 2, kPaper);
    for (int x = 1; x < kGridPictureWidth - 1; x += 4)
        image->Line(x, 1, x, kGridPictureHeight - 2, kFaintInk);
    for (int y = 1; y < kGridPictureHeight - 1; y += 4)
        image->Line(1, y, kGridPictureWidth - 2, y, kFaintInk);
    image->Frame(0, 0, kGridPictureWidth - 1, kGridPictureHeight - 1, kInk);
    return image;
}

// A triangle pointing right (or left) with its flat side at x, spanning
// height 2 * half + 1 around the middle row.
void Triangle(PixelCanvas& image, int x, int middle, int half, bool pointsRight)
{
    for (int i = 0; i <= half; i++) {
        const int reach = half - i;
        const int tip = pointsRight ? x + reach : x - reach;
        const int from = pointsRight ? x : tip;
        const int to = pointsRight ? tip : x;
        image.Line(from, middle - i, to, middle - i, kInk);
        image.Line(from, middle + i, to, middle + i, kInk);
    }
}

// The symbols of the playback buttons (the button draws its own face).
std::unique_ptr<PixelCanvas> DrawPlaybackButton(int index)
{
    auto canvas = std::make_unique<PixelCanvas>(kPlayPictureWidth, kPlayPictureHeight);
    PixelCanvas& image = *canvas;
    const int bottom = kPlayPictureHeight - 1;
    const int middle = bottom / 2;
    const int half = 4;
    switch (index) {
    case 0: // Rewind: a bar and two triangles pointing left
        image.Fill(6, middle - half, 7, middle + half, kInk);
        Triangle(image, 12, middle, half, false);
        Triangle(image, 17, middle, half, false);
        break;
    case 1: // Step Back: a triangle pointing left and a bar
        Triangle(image, 13, middle, half, false);
        image.Fill(15, middle - half, 16, middle + half, kInk);
        break;
    case 2: // Stop: a square
        image.Fill(8, middle - half, 15, middle + half - 1, kInk);
        break;
    case 3: // Play: a triangle pointing right
        Triangle(image, 9, middle, half + 1, true);
        break;
    case 4: // Step Forward: a bar and a triangle pointing right
        image.Fill(7, middle - half, 8, middle + half, kInk);
        Triangle(image, 10, middle, half, true);
        break;
    default: // Jump To End: two triangles pointing right and a bar
        Triangle(image, 6, middle, half, true);
        Triangle(image, 11, middle, half, true);
        image.Fill(16, middle - half, 17, middle + half, kInk);
        break;
    }
    return canvas;
}

} // namespace

// --- The strips -----------------------------------------------------------------------------

CtrlView::CtrlView(bool edgeAtBottom, int followFlags) : KW_View(followFlags), fEdgeAtBottom(edgeAtBottom) {}

void CtrlView::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    const KW_Rect bounds = Bounds();
    KW_Rect fill = bounds;
    g->FillGradientRect(fill, 0, true, gColors.BoxGradient1, gColors.BoxGradient2);
    // Two rows along the edge: the outline outside, the shadow inside.
    const int edgeY = fEdgeAtBottom ? bounds.bottom : bounds.top;
    const int shadowY = fEdgeAtBottom ? bounds.bottom - 1 : bounds.top + 1;
    g->SetColor(gColors.WidgetOutline);
    g->DrawHLine(bounds.left, bounds.right, edgeY);
    g->SetColor(gColors.WidgetShadow);
    g->DrawHLine(bounds.left, bounds.right, shadowY);
    KW_View::Draw(); // the controls on top
}

// --- Construction ---------------------------------------------------------------------------

MainLayer::MainLayer(KW_Rect frame)
    : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM),
      fPlayTiming(std::make_unique<PlaybackTiming>())
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
    const int width = frame.Width();
    const int height = frame.Height();

    BuildMenuBar();

    // The status bar along the bottom.
    KW_Font* font = KW_RegularFont();
    const int lineHeight = font != nullptr ? font->LineHeight() : 0;
    const int statusHeight = lineHeight + lineHeight / 4;
    fStatusBar = new StatusBar(KW_Rect(0, height - statusHeight, width - 1, height - 1));
    AddView(fStatusBar);

    // The tool options strip under the menu bar.
    fToolStrip = new CtrlView(true, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    AddView(fToolStrip);
    fToolStrip->MoveTo(0, fMenuBar->Frame().bottom + 1);
    fToolStrip->ResizeTo(width, KW_Button::StandardHeight() + 8);

    // The control strip above the status bar.
    fControlStrip = new CtrlView(false, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    AddView(fControlStrip);
    const int stripHeight = KW_PopupDialog::StandardHeight() + 4;
    fControlStrip->ResizeTo(width, stripHeight);
    fControlStrip->MoveTo(0, fStatusBar->Frame().top - stripHeight);
    BuildControlStrip();

    ClearDocument();
}

MainLayer::~MainLayer()
{
    // The play timer must not post to a pane that is gone.
    if (fPlaying)
        fPlayTiming->RemoveTimer(Window(), fPlayTimer);
}

void MainLayer::BuildControlStrip()
{
    const int followRight = FOLLOW_TOP | FOLLOW_RIGHT;
    const int W = fControlStrip->Size().x;
    const int H = fControlStrip->Size().y;

    // Display quality.
    fQualityButton = new KW_PopupDialog(AppString(3200, "Display Quality"), false, 0, 0, followRight);
    fQualityButton->SetDialog(new DisplayPopup(this));
    fControlStrip->AddChild(fQualityButton);
    fQualityButton->MoveTo((W - 1) - fQualityButton->Size().x, kControlTop);

    // Canvas layouts.
    fLayoutPictures[0] = DrawLayoutBar(kFace, kInk);
    fLayoutPictures[1] = DrawLayoutBar(kPressedFace, kInk);
    fLayoutPictures[2] = DrawLayoutBar(kFace, kFaintInk);
    fLayoutPictures[3] = DrawLayoutBar(kHighlightFace, kInk);
    fLayoutBar = new KW_ToolBar(fLayoutPictures[0]->Info(), fLayoutPictures[1]->Info(),
                                fLayoutPictures[2]->Info(), fLayoutPictures[3]->Info(), followRight);
    fLayoutBar->SetGrid(kLayoutCells, 1);
    for (int i = 0; i < kLayoutCells; i++)
        fLayoutBar->SetButton(i, 0, kMsgLayoutSingle + i, AppString(kLayoutTipKey + i, kLayoutTips[i]),
                              TOOL_RADIO);
    fLayoutBar->SelectRadio(kMsgLayoutSingle);
    fControlStrip->AddChild(fLayoutBar);
    fLayoutBar->MoveTo(fQualityButton->Frame().left - fLayoutBar->Size().x - kControlGap,
                       H / 2 - kLayoutCellHeight / 2);

    // Grid.
    fGridImage = DrawGridPicture();
    fGridPicture = new KW_StaticPicture(fGridImage->Info(), "", followRight);
    fGridCheck = new KW_CheckBox("", kMsgGrid, followRight);
    fGridField = new KW_TextControl(0, "0000", kMsgGrid, FIELD_UINT, followRight);
    fControlStrip->AddChild(fGridCheck);
    fControlStrip->AddChild(fGridPicture);
    fControlStrip->AddChild(fGridField);
    const int gridWidth =
        fGridCheck->Size().x + fGridPicture->Size().x + fGridField->Size().x + kGridWidthsExtra;
    fGridCheck->MoveTo(fLayoutBar->Frame().left - gridWidth - kControlGap, kControlTop);
    fGridPicture->MoveTo(fGridCheck->Frame().right + 1, H / 2 - kGridPictureHeight / 2 + 1);
    fGridField->MoveTo(fGridPicture->Frame().right + kGridFieldGap, kControlTop);
    fGridCheck->SetValue(gRunSettings.GridOn);
    fGridField->SetValue(gRunSettings.GridSize);

    // Current layer.
    fLayerButton = new KW_PopupDialog(AppString(3205, "Current Layer"), false, 0, 0, followRight);
    fLayerButton->SetDialog(new ::LayerPopup(this));
    fControlStrip->AddChild(fLayerButton);
    fLayerButton->MoveTo(fGridCheck->Frame().left - fLayerButton->Size().x - kLayerButtonGap, kControlTop);

    // Playback.
    int x = 1;
    int y = 0;
    for (int i = 0; i < kPlaybackButtons; i++) {
        fPlayPictures[i] = DrawPlaybackButton(i);
        auto* button =
            new KW_Button(fPlayPictures[i]->Info(), AppString(kPlaybackTipKey + i, kPlaybackTips[i]),
                          kMsgRewind + i, false, FOLLOW_LEFT | FOLLOW_TOP);
        fControlStrip->AddChild(button);
        if (i == 0)
            y = H / 2 - button->Size().y / 2 + 1;
        button->MoveTo(x, y);
        x = button->Frame().right + kPlaybackGap;
        fPlayButtons[i] = button;
    }

    fQualityPopup = fQualityButton;
    fLayerPopup = fLayerButton;
    fJumpToEndButton = fPlayButtons[kPlaybackButtons - 1];
}

KW_Button* MainLayer::PlaybackButton(int index) const
{
    return index >= 0 && index < kPlaybackButtons ? fPlayButtons[index] : nullptr;
}

// --- The document ---------------------------------------------------------------------------

void MainLayer::EnableDocumentControls(bool enabled)
{
    KW_View* controls[] = {fQualityButton, fLayoutBar, fGridCheck, fGridPicture, fGridField, fLayerButton};
    for (KW_View* view : controls) {
        if (view != nullptr)
            view->Enable(enabled);
    }
    for (KW_Button* button : fPlayButtons) {
        if (button != nullptr)
            button->Enable(enabled);
    }
}
