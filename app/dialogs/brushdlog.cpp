/*
 * Edits a style's brush: a scrolling grid picker lists the brushes (cell 0 stands for no brush),
 * fields set align, jitter and spacing, a box sets steadiness, and a preview draws two tapering
 * curves with the chosen brush. Clicking a cell calls BrushDlog::Select, which redraws the picker,
 * loads that brush's own values into the fields and posts kMsgChanged; that message, also sent by
 * the fields, redraws the preview from the current field values. TransferValues moves values
 * between the style and the controls, showing the angle in degrees (stored in radians) and the
 * spacing in percent (stored as a fraction).
 */
#include "app/dialogs/brushdlog.h"

#include <cmath>
#include <initializer_list>

#include "app/dialogs/dlog_common.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_scrollview.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const float kPi = 3.14159265358979f;
const int kPickerWidth = 352;
const int kPickerHeight = 120;
const int kPreviewWidth = 160;
const int kPreviewHeight = 120;
const int kFieldWidth = 48;
const float kFieldWheelStep = 5.0f;
const int kSpacingRowPadding = 2;
const int kLabelColumnPadding = 4;
const float kMaxAngle = 360.0f;
const float kMaxSpacing = 1000.0f;
const float kPercent = 100.0f;
const int kHighlightAlpha = 128;
const int kPreviewViewMode = 2; // origin at the centre, y up, one unit = half the height
const float kPreviewZoom = 0.9f;
const float kPreviewCurveStep = 2.0f;
const float kStrokeWidth = 24.0f;
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// Counted at each use, so the picker's cells follow the brush list as it stands when drawn or
// clicked.
int BrushCount()
{
    return BrushList().CountItems();
}

// Tints a rectangle of the view (view coordinates) with the highlight.
void Highlight(KW_View* view, KW_Rect cell)
{
    KW_Layer* layer = view->Layer();
    // ClipToVisible narrows the cell to its visible part; without a layer or a visible part
    // nothing is tinted.
    if (layer == nullptr || !view->ClipToVisible(cell))
        return;
    KW_BitmapInfo part;
    // A nonzero result means no sub-bitmap could be had, so the tint is skipped.
    if (layer->Image()->GetSubBitmap(part, cell) != 0)
        return;
    rgb_color c = gColors.TextHighlight;
    // Alpha 128 of 255 tints at about half strength, so the cell's picture still shows through.
    c.a = kHighlightAlpha;
    BitmapTint(&part, ColorToPixel32(c));
}

KW_Rect CellRect(int cell)
{
    // Cells run row by row, kColumns to a row; if kColumns were 4, cell 6 would be column 2 of row
    // 1. The rectangle is inclusive, hence the -1 on right and bottom.
    const int x = (cell % BrushPicker::kColumns) * BrushPicker::kCell;
    const int y = (cell / BrushPicker::kColumns) * BrushPicker::kCell;
    return KW_Rect(x, y, x + BrushPicker::kCell - 1, y + BrushPicker::kCell - 1);
}

} // namespace

// --- BrushPicker --------------------------------------------------------------------

BrushPicker::BrushPicker(BrushDlog* dialog) : KW_View(FOLLOW_LEFT | FOLLOW_TOP), fDialog(dialog)
{
    const KW_Point size = SizeFor(BrushCount());
    KW_View::ResizeTo(size.x, size.y);
}

KW_Point BrushPicker::SizeFor(int brushes)
{
    // One extra cell holds "None", and a negative count is treated as 0. The row count rounds up:
    // with 4 columns, 7 brushes give 8 cells and 2 rows.
    const int cells = (brushes < 0 ? 0 : brushes) + 1;
    const int rows = (cells + kColumns - 1) / kColumns;
    return KW_Point(kColumns * kCell, kCell * rows);
}

void BrushPicker::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    const int n = BrushCount();
    // Cell 0 is filled and labelled here; the loop also starts at 0 so that its grid lines are
    // drawn, and cell n shows brush n - 1.
    KW_Rect none = CellRect(0);
    g->SetColor(kWhite);
    g->FillRect(none);
    g->SetFont(KW_InterfaceFontSlot(kFontSmallRegular));
    g->SetColor(kBlack);
    g->DrawText(KW_GetServices().GetString(8701, "None"), none, TEXT_CENTER, TEXT_CENTER);
    for (int cell = 0; cell <= n; cell++) {
        const KW_Rect r = CellRect(cell);
        if (cell > 0) {
            const BrushImage* brush = BrushList().GetItem(cell - 1);
            KW_Rect fill = r;
            g->SetColor(kWhite);
            g->FillRect(fill);
            if (brush->fPicture.IsValid())
                g->DrawBitmapScaled(brush->fPicture.BitmapInfo(), static_cast<float>(r.left),
                                    static_cast<float>(r.top), static_cast<float>(kCell),
                                    static_cast<float>(kCell), true);
        }
        // Each cell draws only its bottom and right edges; the grid's top and left edges are drawn
        // once below.
        g->SetColor(kBlack);
        g->DrawLine(static_cast<float>(r.left), static_cast<float>(r.bottom), static_cast<float>(r.right),
                    static_cast<float>(r.bottom));
        g->DrawLine(static_cast<float>(r.right), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom));
    }
    const KW_Point size = Size();
    g->DrawLine(0.0f, 0.0f, static_cast<float>(size.x - 1), 0.0f);
    g->DrawLine(0.0f, 0.0f, 0.0f, static_cast<float>(size.y - 1));
    // Drawing ends before the highlight, which tints the layer's image directly after the picture
    // is complete.
    g->EndDraw();
    // Stays 0, highlighting "None", when the dialog has no brush or its brush is not in the list.
    int selected = 0;
    for (int i = 0; i < n; i++) {
        if (BrushList().GetItem(i) == fDialog->Selected())
            selected = i + 1;
    }
    Highlight(this, CellRect(selected));
}

void BrushPicker::MouseDown(KW_Point point, int, int, KW_Message*)
{
    // Clicks left of, above or right of the grid are ignored; clicks below the last cell are
    // rejected by the count check.
    if (point.x < 0 || point.y < 0 || point.x >= kColumns * kCell)
        return;
    const int cell = point.x / kCell + (point.y / kCell) * kColumns;
    if (cell < 0 || cell > BrushCount())
        return;
    // Cell 0 selects no brush; any other cell selects brush cell - 1.
    fDialog->Select(cell == 0 ? nullptr : BrushList().GetItem(cell - 1));
}

// --- BrushPreview -------------------------------------------------------------------

BrushPreview::BrushPreview(BrushDlog* dialog) : KW_View(3), fDialog(dialog)
{
    KW_View::ResizeTo(kPreviewWidth, kPreviewHeight);
    SetPreferredSize(kPreviewWidth, kPreviewHeight);
}

void BrushPreview::Draw()
{
    KW_BitmapInfo* bitmap = Bitmap();
    if (bitmap == nullptr || Size().x != bitmap->width || Size().y != bitmap->height)
        return; // drawn only when wholly visible
    XGraphics g;
    if (g.SetBuffer(bitmap) != 0)
        return;
    BrushImage* brush = fDialog->Selected();
    // The view image is used only when it matches the preview's size; otherwise the render image
    // is the texture.
    if (brush != nullptr && brush->fViewImage.IsValid() && brush->fViewImage.Width() == bitmap->width &&
        brush->fViewImage.Height() == bitmap->height)
        g.SetTexture(brush->fViewImage.BitmapInfo());
    else if (brush != nullptr)
        g.SetTexture(brush->fRenderImage.BitmapInfo());
    const bool align = fDialog->AlignBox()->Value();
    // The same conversions as TransferValues, so the preview shows the fields' values before they
    // are stored.
    const float jitter = fDialog->AngleField()->FloatValue() * kPi / 180.0f;
    const float spacing = fDialog->SpacingField()->FloatValue() / kPercent;

    // Strokes are drawn white on black and the bitmap is inverted afterwards, giving dark strokes
    // on a light ground.
    g.Clear(kBlack);
    g.SetViewMode(kPreviewViewMode);
    g.SetZoom(kPreviewZoom);
    g.SetCurveStep(kPreviewCurveStep);
    g.SetSmoothing(true);
    g.BeginDraw();
    g.SetColor(kWhite);
    // In view mode 2 y spans -1 to 1, so x spans -a to a; for 160 by 120, a is about 1.33. Both
    // curves meet at the origin and their width tapers 0, 24, 0.
    const float a = static_cast<float>(bitmap->width) / static_cast<float>(bitmap->height);
    const KW_Vector2 first[4] = {{-a, 1.0f}, {-a, -1.0f}, {-a / 2.0f, -1.0f}, {0.0f, 0.0f}};
    const KW_Vector2 second[4] = {{0.0f, 0.0f}, {a / 2.0f, 1.0f}, {a, 1.0f}, {a, -1.0f}};
    if (brush != nullptr) {
        g.DrawCurveSegment(first, 0.0f, kStrokeWidth, align, jitter, spacing);
        g.DrawCurveSegment(second, kStrokeWidth, 0.0f, align, jitter, spacing);
    } else {
        g.StrokeBezier(first, 0.0f, kStrokeWidth);
        g.StrokeBezier(second, kStrokeWidth, 0.0f);
    }
    g.EndDraw();
    g.SetSmoothing(false);
    BitmapInvertColors(bitmap);
    // The frame is drawn in pixel units after the inversion, so it keeps the outline colour.
    g.SetViewMode(VIEW_PIXELS);
    g.SetZoom(1.0f);
    g.BeginDraw();
    g.SetColor(gColors.WidgetOutline);
    g.FrameRect(KW_Rect(0, 0, bitmap->width - 1, bitmap->height - 1));
    g.EndDraw();
}

// --- BrushDlog ----------------------------------------------------------------------

BrushDlog::BrushDlog(T_Style* style, KW_Wnd* owner)
    : KW_Dialog(AppString(8700, "Brush Settings"), owner, 3),
      fStyle(style)
{
    // Only a non-empty name is looked up; otherwise fSelected keeps its initial value.
    if (!style->fBrushName.IsEmpty())
        fSelected = FindBrush(style->fBrushName.Text());

    // Every Push must be matched by a Pop, or the later children land in the wrong group.
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    auto* scroller = new KW_ScrollingView(kPickerWidth, kPickerHeight, 3);
    fPicker = new BrushPicker(this);
    scroller->SetContentView(fPicker);
    layout->AddChild(scroller, ALIGN_LEFT, 0);
    fAlign = new KW_CheckBox(AppString(8702, "Align brush with curve"), kMsgChanged, 3);
    layout->AddChild(fAlign, ALIGN_LEFT, 0);

    layout->PushH2(ALIGN_LEFT, kDialogPadding);
    layout->PushV2(ALIGN_LEFT, kLabelColumnPadding);
    layout->AddChild(new KW_StaticText(AppString(8703, "Brush jitter angle"), TEXT_LEFT, 3), ALIGN_LEFT, 0);
    layout->AddChild(new KW_StaticText(AppString(8704, "Brush spacing"), TEXT_LEFT, 3), ALIGN_LEFT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kLabelColumnPadding);
    fAngle = new KW_TextControl(kFieldWidth, "", kMsgChanged, FIELD_UFLOAT, 3);
    fSpacing = new KW_TextControl(kFieldWidth, "", kMsgChanged, FIELD_UFLOAT, 3);
    // Changes in these fields send kMsgChanged, which HandleMessage turns into a preview redraw.
    for (KW_TextControl* field : {fAngle, fSpacing}) {
        field->SetWheelInc(kFieldWheelStep);
        field->SetConstantMessages(true);
    }
    layout->AddChild(fAngle, ALIGN_LEFT, 0);
    layout->PushH2(ALIGN_LEFT, kSpacingRowPadding);
    layout->AddChild(fSpacing, ALIGN_LEFT, 0);
    layout->AddChild(new KW_StaticText("%", TEXT_LEFT, 3), ALIGN_CENTER, 0);
    layout->Pop();
    layout->Pop();
    layout->Pop();

    // Message 0: the steady box does not redraw the preview, which does not depend on it.
    fSteady = new KW_CheckBox(AppString(8705, "Minimize frame-to-frame randomness"), 0, 3);
    layout->AddChild(fSteady, ALIGN_LEFT, 0);
    layout->Pop();

    fPreview = new BrushPreview(this);
    layout->AddChild(fPreview, ALIGN_FILL, 0);
    AddOkCancelRow(layout);
    AddView(layout);
}

void BrushDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgChanged) {
        // The preview is drawn only once it has a layer; the message is consumed here, not passed
        // to the base dialog.
        if (fPreview->Layer() != nullptr) {
            fPreview->Draw();
            fPreview->Refresh();
        }
        return;
    }
    KW_Dialog::HandleMessage(message);
}

void BrushDlog::Select(BrushImage* brush)
{
    fSelected = brush;
    if (fPicker->Layer() != nullptr) {
        fPicker->Draw();
        fPicker->Refresh();
    }
    // Choosing "None" keeps the current field values.
    if (brush != nullptr) {
        fAlign->SetValue(brush->fAlign);
        fAngle->SetValue(brush->fJitter * 180.0f / kPi);
        fSpacing->SetValue(brush->fSpacing * kPercent);
    }
    // The preview is redrawn through the posted message rather than directly.
    PostMessage(kMsgChanged);
}

void BrushDlog::TransferValues(bool toData)
{
    if (!toData) {
        fAlign->SetValue(fStyle->fBrushAlign);
        fAngle->SetValue(fStyle->fBrushJitter * 180.0f / kPi);
        fSpacing->SetValue(fStyle->fBrushSpacing * kPercent);
        // fBrushSteady is the "minimize" setting itself (the renderers seed
        // the brush randomness when it is on): the box shows it as it is.
        fSteady->SetValue(fStyle->fBrushSteady);
        return;
    }
    // No selection stores an empty brush name.
    fStyle->fBrushName = fSelected != nullptr ? fSelected->fName.Text() : "";
    fStyle->fBrushAlign = fAlign->Value();
    fStyle->fBrushJitter = fAngle->FloatValue() * kPi / 180.0f;
    fStyle->fBrushSpacing = fSpacing->FloatValue() / kPercent;
    fStyle->fBrushSteady = fSteady->Value();
}

bool BrushDlog::OnValidate()
{
    // Both checks run before combining, so each field is validated: angle 0 to 360, spacing 0 to
    // 1000 percent (a fraction up to 10).
    const bool angle = Validate(fAngle, 0.0f, kMaxAngle);
    const bool spacing = Validate(fSpacing, 0.0f, kMaxSpacing);
    return angle && spacing;
}
