/*
 * Implements the colour dialog and the swatch that opens it. The constructor lays out the views
 * and records four pane rectangles. Drawing fetches sub-bitmap descriptors of the pane image for
 * those rectangles, writes pixels straight into them, then draws markers through a graphics object
 * clipped to each area. fHSL holds hue, saturation and lightness in r, g and b: picks in the areas
 * change fHSL and derive fColor, while field edits change fColor and derive fHSL. Changes reach
 * the target only with live update, and Finished sends the final colour. The swatch shows its
 * colour over a checkerboard and opens a picker aimed at itself.
 */
#include "ui/kw_colorpicker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

// The dialog's layout.
const int kOuterPadding = 14;
const int kInnerPadding = 8;
const int kSquareSide = 250;
const int kBarWidth = 20;
const int kPreviewWidth = 80;
const int kPreviewHeight = 48;
const int kFieldWidth = 40;
const float kFieldWheelStep = 5.0f;
// Makes the hex field as wide as six digits.
const char* const kHexWidthText = "DDDDDD";

const int kMaxComponent = 255;
// The hue bar picks 0..254: hue 255 is the same as 0.
const int kMaxPickedHue = 254;
const int kFullSaturation = 255;
const int kMidLightness = 128;
// The square is interpolated in 16.16 fixed point: a value shifted right by 16 gives the whole
// part, and kFixedOne is 1 << 16.
const int kFixedShift = 16;
const float kFixedOne = 65536.0f;
// Checkerboard squares are 8 pixels: bit 3 of the coordinates.
const int kCheckerBit = 8;
const uint8_t kCheckerGrey = 128;
// The alpha bar's checkerboard colours fade from these to white at the top.
const float kAlphaBarBase[3] = {154.0f, 179.0f, 205.0f};
const float kAlphaBarFade[3] = {101.0f, 76.0f, 50.0f};
// The swatch's size.
const int kSwatchWidth = 48;
const int kSwatchHeight = 32;

const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};

int ClampComponent(long v)
{
    // Takes a long so field values out of range still land in 0..255: 300 gives 255 and -5 gives
    // 0.
    return (int)std::min<long>(std::max<long>(v, 0), kMaxComponent);
}

// Position i of count, as a fraction from 0 to 1; 0 when count is 1.
float Fraction(int i, int count)
{
    // For example, i 3 of count 7 gives 0.5. A count of 1 would divide by zero, so it gives 0.
    return count > 1 ? (float)i / (float)(count - 1) : 0.0f;
}

void PutPixel(uint8_t* p, int r, int g, int b)
{
    p[0] = (uint8_t)r;
    p[1] = (uint8_t)g;
    p[2] = (uint8_t)b;
    p[3] = 255;
}

uint8_t* RowOf(const KW_BitmapInfo& bitmap, int y)
{
    // y is widened before the multiply, so the offset is computed at pointer width.
    return bitmap.bits + (intptr_t)y * bitmap.bytesPerRow;
}

bool HasPixels(const KW_BitmapInfo& bitmap)
{
    // Every drawing routine writes four bytes per pixel, so only 4-byte pixels are drawn into.
    return bitmap.bits != nullptr && bitmap.width > 0 && bitmap.height > 0 && bitmap.bytesPerPixel == 4;
}

// The rows first..first+count-1 of the bitmap, sharing its pixels.
KW_BitmapInfo Rows(const KW_BitmapInfo& bitmap, int first, int count)
{
    // The copy keeps width and bytesPerRow; only the start and the height change, so work on it
    // touches just those rows.
    KW_BitmapInfo rows = bitmap;
    rows.bits = RowOf(bitmap, first);
    rows.height = count;
    return rows;
}

} // namespace

// --- KW_ColorPicker --------------------------------------------------------------------

KW_ColorPicker::KW_ColorPicker(rgb_color colour, bool withAlpha, KW_Handler* target, int message,
                               KW_Wnd* owner)
    : KW_Dialog("Color Picker", owner, 3),
      fWithAlpha(withAlpha),
      fTarget(target),
      fMessage(message)
{
    // Alpha is forced opaque before it is stored as the starting colour too, so a Cancel also
    // sends an opaque colour.
    if (!fWithAlpha)
        colour.a = 255;
    fColor = colour;
    fStartColor = colour;
    fHSL = RGBToHSL(colour);
    fStartHSL = fHSL;

    // The nesting opens a row of square, hue bar, optional alpha bar and a column. That column
    // holds the preview, a row with a label column and a field column, and the hex row. Each Pop
    // closes the innermost group.
    auto* layout = new KW_LayoutView(1, kOuterPadding, KW_Point(kOuterPadding, kOuterPadding), 3);
    layout->PushH2(ALIGN_LEFT, kOuterPadding);
    auto* square = new KW_PadView(kSquareSide, kSquareSide, 3);
    layout->AddChild(square, ALIGN_LEFT, 0);
    auto* hue = new KW_PadView(kBarWidth, kSquareSide, 3);
    layout->AddChild(hue, ALIGN_LEFT, 0);
    KW_PadView* alpha = nullptr;
    if (fWithAlpha) {
        alpha = new KW_PadView(kBarWidth, kSquareSide, 3);
        layout->AddChild(alpha, ALIGN_LEFT, 0);
    }
    layout->PushV2(ALIGN_LEFT, kInnerPadding);
    auto* preview = new KW_PadView(kPreviewWidth, kPreviewHeight, 3);
    layout->AddChild(preview, ALIGN_FILL, 0);

    layout->PushH2(ALIGN_FILL, kInnerPadding);
    layout->PushV2(ALIGN_LEFT, kInnerPadding);
    const char* labels[] = {"Red", "Green", "Blue", "Alpha"};
    const int rows = fWithAlpha ? 4 : 3;
    for (int i = 0; i < rows; i++)
        layout->AddChild(new KW_StaticText(labels[i], TEXT_LEFT, 3), ALIGN_LEFT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kInnerPadding);
    // Pointers to the members let the loop store each new field. Without alpha only three are
    // made, and fAlphaField stays nullptr; later code tests for that.
    KW_TextControl** fields[] = {&fRedField, &fGreenField, &fBlueField, &fAlphaField};
    for (int i = 0; i < rows; i++) {
        auto* field = new KW_TextControl(kFieldWidth, "", kNumberMessage, FIELD_UINT, 3);
        field->SetConstantMessages(true);
        field->SetWheelInc(kFieldWheelStep);
        layout->AddChild(field, ALIGN_LEFT, 0);
        *fields[i] = field;
    }
    layout->Pop();
    layout->Pop();

    layout->AddPadding(kInnerPadding);
    layout->AddPadding(kInnerPadding);
    layout->PushH2(ALIGN_CENTER, kInnerPadding);
    layout->AddChild(new KW_StaticText("#", TEXT_LEFT, 3), ALIGN_LEFT, 0);
    fHexField = new KW_TextControl(0, kHexWidthText, kHexMessage, FIELD_TEXT, 3);
    fHexField->SetConstantMessages(true);
    layout->AddChild(fHexField, ALIGN_LEFT, 0);
    layout->Pop();
    layout->Pop(); // the column beside the pictures
    layout->Pop(); // the row of pictures

    AddOkCancelRow(layout);
    AddView(layout);
    FitToContents();
    // The rectangles are read after FitToContents, once the layout has placed the views.
    fSquareRect = square->FrameInLayer();
    fHueRect = hue->FrameInLayer();
    if (alpha != nullptr)
        fAlphaRect = alpha->FrameInLayer();
    fPreviewRect = preview->FrameInLayer();
}

KW_ColorPicker::~KW_ColorPicker() = default;

// --- Values ----------------------------------------------------------------------------

KW_String KW_ColorPicker::HexText(const rgb_color& colour)
{
    // Six digits and the terminator fit in 8 bytes. For example {255,128,0} gives "ff8000", then
    // "FF8000" after ToUpper.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour.r, colour.g, colour.b);
    KW_String hex(text);
    hex.ToUpper();
    return hex;
}

void KW_ColorPicker::ReadHexText(const char* text, rgb_color* colour)
{
    if (colour == nullptr)
        return;
    const int length = text != nullptr ? (int)std::strlen(text) : 0;
    // Pieces are taken from the end in blue, green, red order. "F80" gives blue 0x80, green 0xF
    // and red 0, since the empty last piece fails sscanf. "12345678" reads only "345678".
    uint8_t* components[] = {&colour->b, &colour->g, &colour->r};
    int end = length;
    for (uint8_t* component : components) {
        const int start = std::max(0, end - 2);
        char piece[3] = {0, 0, 0};
        std::memcpy(piece, text + start, (size_t)(end - start));
        unsigned int value = 0;
        if (std::sscanf(piece, "%x", &value) != 1)
            value = 0;
        *component = (uint8_t)(value & 0xFF);
        end = start;
    }
}

int KW_ColorPicker::PickValue(int offset, int extent, int scale, int maximum)
{
    if (extent == 0)
        return 0;
    // Vertical callers pass offset and extent measured from the bottom, both negative, so up is
    // positive. With top 10, bottom 260 and y 60: -200 / -250 * 255 = 204. Offset 125 of 250 gives
    // 127.5, which rounds to 128.
    const int value = KW_RoundHalfAway((double)offset * scale / extent);
    // The clamp covers points dragged outside the area.
    return std::min(std::max(value, 0), maximum);
}

void KW_ColorPicker::ShowNumbers(bool all)
{
    fRedField->SetValue((int)fColor.r);
    fGreenField->SetValue((int)fColor.g);
    fBlueField->SetValue((int)fColor.b);
    // With all false the alpha field keeps its text; the hex and HSL paths change only red, green
    // and blue.
    if (all && fAlphaField != nullptr)
        fAlphaField->SetValue((int)fColor.a);
}

void KW_ColorPicker::ShowHex()
{
    fHexField->SetValue(HexText(fColor).Text());
}

void KW_ColorPicker::TransferValues(bool ok)
{
    // ok reads the fields into fColor, clamped, and derives fHSL. Otherwise the fields are
    // rewritten from fColor and the red field gets focus with its text selected. The hex field
    // follows fColor in both cases.
    if (ok) {
        fColor.r = (uint8_t)ClampComponent(fRedField->IntValue());
        fColor.g = (uint8_t)ClampComponent(fGreenField->IntValue());
        fColor.b = (uint8_t)ClampComponent(fBlueField->IntValue());
        if (fAlphaField != nullptr)
            fColor.a = (uint8_t)ClampComponent(fAlphaField->IntValue());
        fHSL = RGBToHSL(fColor);
    } else {
        ShowNumbers(true);
        fRedField->SelectAll();
        SetFocus(fRedField);
    }
    ShowHex();
}

bool KW_ColorPicker::OnValidate()
{
    // Each call comes before the &&, so every field is checked even after one has failed.
    bool valid = ValidateInt(fRedField, 0, kMaxComponent);
    valid = ValidateInt(fGreenField, 0, kMaxComponent) && valid;
    valid = ValidateInt(fBlueField, 0, kMaxComponent) && valid;
    if (fAlphaField != nullptr)
        valid = ValidateInt(fAlphaField, 0, kMaxComponent) && valid;
    if (valid)
        return true;
    // When a field is invalid, the clamped values are still taken and drawn, and false is
    // returned.
    TransferValues(true);
    DrawPictures();
    return false;
}

void KW_ColorPicker::SendColor(const rgb_color& colour)
{
    if (fTarget == nullptr)
        return;
    KW_Message message(fMessage);
    message.AddColor("color", colour);
    fTarget->DispatchMessage(&message);
}

void KW_ColorPicker::SendChange()
{
    if (fLiveUpdate)
        SendColor(fColor);
}

void KW_ColorPicker::Finished(int result)
{
    // OK sends the final colour whatever the live-update setting. Cancel sends the starting colour
    // only with live update, the only mode in which the target saw the changes. Other results send
    // nothing.
    if (result == MSG_OK)
        SendColor(fColor);
    else if (result == MSG_CANCEL && fLiveUpdate)
        SendColor(fStartColor);
}

void KW_ColorPicker::HandleMessage(KW_Message* message)
{
    // A null message counts as code 0 and goes to the dialog.
    const int what = message != nullptr ? message->fWhat : 0;
    if (what == kNumberMessage) {
        OnValidate();
        TransferValues(true);
    } else if (what == kHexMessage) {
        // Only red, green and blue come from the text, so alpha and the alpha field stay as they
        // were. The hex field is left as typed.
        ReadHexText(fHexField->Value(), &fColor);
        ShowNumbers(false);
        fHSL = RGBToHSL(fColor);
    } else {
        KW_Dialog::HandleMessage(message);
        return;
    }
    // Both inner codes end here: redraw, show the preview, send with live update.
    DrawPictures();
    RefreshPreview();
    SendChange();
}

// --- Pictures --------------------------------------------------------------------------

bool KW_ColorPicker::TakePictures()
{
    KW_PlatformImage* image = Image();
    // Without an image the previous descriptors are kept.
    if (image == nullptr || !image->IsValid())
        return false;
    struct Area {
        KW_Rect rect;
        KW_BitmapInfo* picture;
    } areas[] = {{fSquareRect, &fSquarePicture},
                 {fHueRect, &fHuePicture},
                 {fAlphaRect, &fAlphaPicture},
                 {fPreviewRect, &fPreviewPicture}};
    for (Area& area : areas) {
        *area.picture = KW_BitmapInfo{};
        if (area.picture == &fAlphaPicture && !fWithAlpha)
            continue;
        KW_Rect r = area.rect; // GetSubBitmap clips its rectangle in place
        if (image->GetSubBitmap(*area.picture, r) != 0)
            *area.picture = KW_BitmapInfo{};
    }
    return true;
}

void KW_ColorPicker::DrawHueBar()
{
    const KW_BitmapInfo& pic = fHuePicture;
    if (!HasPixels(pic))
        return;
    for (int i = 0; i < pic.height; i++) {
        // Hue runs from 255 in the top row to 0 in the bottom row. With 251 rows, row 125 gets
        // 127.5, clamped to an int.
        const int t = ClampComponent(KW_SaturateToInt((1.0f - Fraction(i, pic.height)) * kMaxComponent));
        uint8_t r, g, b;
        HSLToRGB(t, kFullSaturation, kMidLightness, &r, &g, &b);
        uint8_t* p = RowOf(pic, i);
        for (int x = 0; x < pic.width; x++, p += 4)
            PutPixel(p, r, g, b);
    }
}

void KW_ColorPicker::DrawSquare()
{
    const KW_BitmapInfo& pic = fSquarePicture;
    if (!HasPixels(pic))
        return;
    uint8_t base[3];
    HSLToRGB(fHSL.r, kFullSaturation, kMidLightness, &base[0], &base[1], &base[2]);
    // With width-1 steps, the last pixel of each row lands on end.
    const int steps = pic.width > 1 ? pic.width - 1 : 1;
    for (int i = 0; i < pic.height; i++) {
        // The left column runs from white at the top (grey 255) to black at the bottom. Each row
        // then steps towards end. With a 0.25 and a base component of 0, grey is 191.25 and end is
        // 255 + 0.5 * (0 - 255) = 127.5.
        const float a = Fraction(i, pic.height);
        const float grey = kMaxComponent - kMaxComponent * a;
        int32_t value[3];
        int32_t step[3];
        for (int c = 0; c < 3; c++) {
            // White at the top, the pure hue in the middle, black at the bottom.
            const float end = a < 0.5f ? kMaxComponent + 2.0f * a * (base[c] - kMaxComponent)
                                       : base[c] - (2.0f * a - 1.0f) * base[c];
            value[c] = (int32_t)(grey * kFixedOne);
            step[c] = (int32_t)((end - grey) / steps * kFixedOne);
        }
        uint8_t* p = RowOf(pic, i);
        for (int x = 0; x < pic.width; x++, p += 4) {
            PutPixel(p, value[0] >> kFixedShift, value[1] >> kFixedShift, value[2] >> kFixedShift);
            for (int c = 0; c < 3; c++)
                value[c] += step[c];
        }
    }
}

void KW_ColorPicker::DrawAlphaBar()
{
    const KW_BitmapInfo& pic = fAlphaPicture;
    if (!fWithAlpha || !HasPixels(pic))
        return;
    for (int i = 0; i < pic.height; i++) {
        // a is 1 at the top, so both checker colours are white (base plus fade is 255 in each
        // channel). At the bottom they are 154, 179 and 205 in P order, and Q rotates the
        // channels.
        const float a = 1.0f - Fraction(i, pic.height);
        int c[3];
        for (int k = 0; k < 3; k++)
            c[k] = ClampComponent(KW_SaturateToInt(a * kAlphaBarFade[k] + kAlphaBarBase[k]));
        const bool oddRow = (i & kCheckerBit) != 0;
        uint8_t* p = RowOf(pic, i);
        for (int x = 0; x < pic.width; x++, p += 4) {
            const bool oddColumn = (x & kCheckerBit) != 0;
            if (oddRow != oddColumn)
                PutPixel(p, c[0], c[1], c[2]); // P
            else
                PutPixel(p, c[1], c[2], c[0]); // Q
        }
    }
}

void KW_ColorPicker::DrawPreview()
{
    const KW_BitmapInfo& pic = fPreviewPicture;
    if (!HasPixels(pic))
        return;
    for (int i = 0; i < pic.height; i++) {
        const bool oddRow = (i & kCheckerBit) != 0;
        uint8_t* p = RowOf(pic, i);
        for (int x = 0; x < pic.width; x++, p += 4) {
            const bool oddColumn = (x & kCheckerBit) != 0;
            // Squares of the same parity are white, the others grey 128.
            const uint8_t v = oddRow == oddColumn ? kMaxComponent : kCheckerGrey;
            PutPixel(p, v, v, v);
        }
    }
    // The top half shows the new colour over the checkerboard and the bottom half the starting
    // colour. Height 48 splits at row 24; with an odd height the extra row goes to the bottom, and
    // a height of 1 is all starting colour.
    const int upper = pic.height / 2;
    if (upper > 0) {
        KW_BitmapInfo top = Rows(pic, 0, upper);
        BitmapTint(&top, ColorToPixel32(fColor));
    }
    KW_BitmapInfo bottom = Rows(pic, upper, pic.height - upper);
    BitmapTint(&bottom, ColorToPixel32(fStartColor));
}

// --- Markers and frames ----------------------------------------------------------------

namespace {

// A graphics object on the pane's image, clipped to the area, for markers.
KW_Graphics* MarkerGraphics(KW_Layer* pane, const KW_Rect& area)
{
    KW_Graphics* g = pane->GetGraphics();
    if (g == nullptr)
        return nullptr;
    // Clipping keeps marker parts that reach past the area, such as the bar discs, inside it.
    g->SetClipRect(area);
    g->SetCurveStep(1.0f);
    g->SetSmoothing(true);
    return g;
}

// A line across the bar at y with a small white disc at each end.
void DrawBarMarker(KW_Graphics* g, const KW_Rect& bar, int y)
{
    g->SetColor(kBlack);
    g->DrawLine((float)bar.left, (float)y, (float)bar.right, (float)y);
    // Each disc spans 7 pixels and reaches 4 pixels past its side of the bar.
    const KW_Rect discs[] = {KW_Rect(bar.left - 4, y - 3, bar.left + 2, y + 3),
                             KW_Rect(bar.right - 2, y - 3, bar.right + 4, y + 3)};
    for (const KW_Rect& disc : discs) {
        g->SetColor(kWhite);
        g->FillEllipse(disc);
        g->SetColor(kBlack);
        g->FrameEllipse(disc);
    }
}

} // namespace

void KW_ColorPicker::DrawSquareMarker()
{
    const KW_Rect& r = fSquareRect;
    KW_Graphics* g = MarkerGraphics(this, r);
    if (g == nullptr)
        return;
    // Saturation maps left to right and lightness bottom to top. In a rectangle with bottom 260,
    // lightness 0 lands on row 260 and 255 on the top row.
    const int x = KW_RoundHalfAway((double)fHSL.g * (r.right - r.left) / kMaxComponent + r.left);
    const int y = KW_RoundHalfAway((double)fHSL.b * (r.bottom - r.top) / -kMaxComponent + r.bottom);
    // A black ring inside a white one keeps the marker visible on light and dark colours.
    g->SetColor(kBlack);
    g->FrameEllipse(KW_Rect(x - 3, y - 3, x + 3, y + 3));
    g->SetColor(kWhite);
    g->FrameEllipse(KW_Rect(x - 4, y - 4, x + 4, y + 4));
    g->ResetClip();
    Refresh(r);
}

void KW_ColorPicker::DrawHueMarker()
{
    const KW_Rect& r = fHueRect;
    KW_Graphics* g = MarkerGraphics(this, r);
    if (g == nullptr)
        return;
    DrawBarMarker(g, r,
                  KW_RoundHalfAway((r.bottom - 1) + (double)fHSL.r * (r.bottom - r.top) / -kMaxComponent));
    g->ResetClip();
    Refresh(r);
}

void KW_ColorPicker::DrawAlphaMarker()
{
    if (!fWithAlpha)
        return;
    const KW_Rect& r = fAlphaRect;
    KW_Graphics* g = MarkerGraphics(this, r);
    if (g == nullptr)
        return;
    DrawBarMarker(g, r, KW_RoundHalfAway(r.bottom + (double)fHSL.a * (r.bottom - r.top) / -kMaxComponent));
    g->ResetClip();
    Refresh(r);
}

void KW_ColorPicker::DrawPictures()
{
    // Descriptors are fetched again on every draw. Pictures come before markers, so a redraw wipes
    // old markers and the new ones sit on top.
    TakePictures();
    DrawSquare();
    DrawHueBar();
    DrawAlphaBar();
    DrawPreview();
    DrawSquareMarker();
    DrawHueMarker();
    DrawAlphaMarker();
}

void KW_ColorPicker::RefreshPreview()
{
    Refresh(fPreviewRect);
}

void KW_ColorPicker::Draw()
{
    // The dialog draws first; the pictures and then the sunken frames go over it.
    KW_Dialog::Draw();
    DrawPictures();
    KW_Graphics* g = GetGraphics();
    KW_DrawSunkenFrame(g, fSquareRect);
    KW_DrawSunkenFrame(g, fHueRect);
    if (fWithAlpha)
        KW_DrawSunkenFrame(g, fAlphaRect);
    KW_DrawSunkenFrame(g, fPreviewRect);
}

// --- Picking ---------------------------------------------------------------------------

void KW_ColorPicker::HSLChanged(bool hue)
{
    // fHSL.a is carried into fColor by the conversion.
    fColor = HSLToRGB(fHSL);
    TakePictures();
    // Only a hue change alters the hue bar's marker. The square is always redrawn: its colours
    // follow the hue, and repainting it erases the old square marker.
    if (hue) {
        DrawHueBar();
        DrawHueMarker();
    }
    DrawSquare();
    DrawSquareMarker();
    ShowNumbers(false);
    ShowHex();
    DrawPreview();
    RefreshPreview();
    SendChange();
}

void KW_ColorPicker::PickSquare(KW_Point point)
{
    const KW_Rect& r = fSquareRect;
    const int s = PickValue(point.x - r.left, r.right - r.left, kMaxComponent, kMaxComponent);
    const int l = PickValue(point.y - r.bottom, r.top - r.bottom, kMaxComponent, kMaxComponent);
    // An unchanged pick returns before any redraw or message, so still drags cost nothing.
    if (s == fHSL.g && l == fHSL.b)
        return;
    fHSL.g = (uint8_t)s;
    fHSL.b = (uint8_t)l;
    HSLChanged(false);
}

void KW_ColorPicker::PickHue(KW_Point point)
{
    const KW_Rect& r = fHueRect;
    // The top gives 254, not 255. With top 10 and bottom 260, y 10 gives -250 / -250 * 254 = 254.
    const int h = PickValue(point.y - r.bottom, r.top - r.bottom, kMaxPickedHue, kMaxPickedHue);
    if (h == fHSL.r)
        return;
    fHSL.r = (uint8_t)h;
    HSLChanged(true);
}

void KW_ColorPicker::PickAlpha(KW_Point point)
{
    const KW_Rect& r = fAlphaRect;
    const int a = PickValue(point.y - r.bottom, r.top - r.bottom, kMaxComponent, kMaxComponent);
    if (a == fHSL.a)
        return;
    // Alpha goes into both colours, and only the alpha bar and preview are redrawn. fAlphaField is
    // touched only with alpha, as it is nullptr otherwise.
    fColor.a = (uint8_t)a;
    fHSL.a = (uint8_t)a;
    TakePictures();
    if (fWithAlpha) {
        DrawAlphaBar();
        DrawAlphaMarker();
        fAlphaField->SetValue(a);
    }
    DrawPreview();
    RefreshPreview();
    SendChange();
}

void KW_ColorPicker::RestoreStart()
{
    fColor = fStartColor;
    fHSL = fStartHSL;
    ShowNumbers(true);
    ShowHex();
    DrawPictures();
    Refresh();
}

void KW_ColorPicker::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Dialog::MouseDown(point, button, modifiers, message);
    KW_Rect lowerPreview = fPreviewRect;
    // The lower half of the preview is the half that shows the starting colour.
    lowerPreview.top += (fPreviewRect.bottom - fPreviewRect.top) / 2;
    if (lowerPreview.Contains(point))
        RestoreStart();
    // Only the pressed area's flag is set. MouseMoved keeps picking in that area while the flag
    // holds, even outside it, with PickValue clamping.
    if (fSquareRect.Contains(point)) {
        fDraggingSquare = true;
        PickSquare(point);
    } else if (fHueRect.Contains(point)) {
        fDraggingHue = true;
        PickHue(point);
    } else if (fWithAlpha && fAlphaRect.Contains(point)) {
        fDraggingAlpha = true;
        PickAlpha(point);
    }
}

void KW_ColorPicker::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_Dialog::MouseMoved(point, modifiers, message);
    if (fDraggingSquare)
        PickSquare(point);
    if (fDraggingHue)
        PickHue(point);
    if (fDraggingAlpha)
        PickAlpha(point);
}

void KW_ColorPicker::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Dialog::MouseUp(point, button, modifiers, message);
    // Every drag ends on release, wherever the pointer is.
    fDraggingSquare = false;
    fDraggingHue = false;
    fDraggingAlpha = false;
}

// --- KW_ColorSwatch --------------------------------------------------------------------

KW_ColorSwatch::KW_ColorSwatch(rgb_color colour, int message, bool withAlpha, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fColor(colour),
      fMessage(message),
      fWithAlpha(withAlpha)
{
    // Without alpha, alpha is forced opaque here and in SetValue.
    if (!fWithAlpha)
        fColor.a = 255;
    ResizeTo(kSwatchWidth, kSwatchHeight);
}

KW_ColorSwatch::~KW_ColorSwatch() = default;

void KW_ColorSwatch::SetValue(rgb_color colour)
{
    if (!fWithAlpha)
        colour.a = 255;
    fColor = colour;
    Redraw(true);
}

void KW_ColorSwatch::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    // The picker opens only when an enabled swatch is released inside its bounds.
    if (!IsEnabled() || !Bounds().Contains(point))
        return;
    // The swatch is the target and its own code the message, so the chosen colour comes back
    // through HandleMessage.
    auto* picker = new KW_ColorPicker(fColor, fWithAlpha, this, fMessage, Window());
    picker->SetLiveUpdate(fLiveUpdate);
    // The picker's window owns it; the colour comes back as messages.
    picker->DoModal();
}

void KW_ColorSwatch::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == fMessage) {
        rgb_color colour = fColor;
        // A message with this code but no "color" is swallowed and not passed on.
        if (!message->FindColor("color", &colour))
            return;
        SetValue(colour);
    }
    KW_BaseWidget::HandleMessage(message);
}

void KW_ColorSwatch::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect b = Bounds();
    const int radius = CornerRadius();
    const uint32_t colour = ColorToPixel32(fColor);
    uint32_t light = ColorToPixel32(kWhite);
    // light and dark are the colour blended over white and over grey 128, the two checker squares.
    BlendPixel32(&light, colour);
    uint32_t dark = ColorToPixel32(rgb_color{kCheckerGrey, kCheckerGrey, kCheckerGrey, 255});
    BlendPixel32(&dark, colour);

    g->SetColor(kBlack);
    // The rounded shape is filled black first. The loop below then replaces exactly-black pixels,
    // so pixels outside the rounded corners keep their colour.
    g->FillRoundRect(b, radius);
    // The rounded shape, now opaque black, takes the checkerboard.
    const uint32_t black = ColorToPixel32(kBlack);
    // The loop covers the whole bitmap of the graphics object, not only b.
    KW_BitmapInfo* image = g->BitmapInfo();
    if (image->bits != nullptr && image->bytesPerPixel == 4) {
        for (int y = 0; y < image->height; y++) {
            uint8_t* p = RowOf(*image, y);
            const bool oddRow = (y & kCheckerBit) != 0;
            for (int x = 0; x < image->width; x++, p += 4) {
                uint32_t pixel;
                std::memcpy(&pixel, p, sizeof pixel);
                if (pixel != black)
                    continue;
                const bool oddColumn = (x & kCheckerBit) != 0;
                pixel = oddRow != oddColumn ? dark : light;
                std::memcpy(p, &pixel, sizeof pixel);
            }
        }
    }
    g->SetSmoothing(true);
    g->SetColor(gColors.WidgetShadow);
    g->FrameRoundRect(b, radius);
    if (IsEnabled()) {
        KW_Rect inner = b;
        // With enabled, an outline inset by one row top and bottom sits just inside the shadow
        // frame.
        inner.Inset(0, 1);
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(inner, radius);
    }
    g->SetSmoothing(false);
}
