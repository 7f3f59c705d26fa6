/*
 * Edits one shape-style effect in a modal dialog with a live preview. StyleDlog builds a layout
 * with a preview pad on the left and the subclass's controls from BuildControls beside it, and
 * keeps two images for rendering. The number fields, angles, swatches and check boxes post
 * kValueChanged; HandleMessage then validates, transfers the fields into fWork and redraws the
 * preview through RenderStylePreview, which draws an outline or disc in the style colour and runs
 * the effect over it. Lengths are shown in pixels and stored as fractions of the document height.
 * On OK, Finished calls CommitToStyle, and NewStyleDialog picks the dialog class from the effect's
 * dynamic type.
 */
#include "app/dialogs/effectdialogs.h"

#include <algorithm>
#include <cstring>

#include "foundation/kw_memstream.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_message.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_layout.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const int kPadding = 8;
const int kControlPadding = 2;
const int kSpacerWidth = 24;
const int kSpacerHeight = 8;
const int kFieldWidth = 48;
const int kRadioIndent = 16;
// The sample shape lies this far inside the preview on every side.
const int kSampleMargin = 32;
// Line widths below this count as no outline, and the sample shape is filled instead.
const float kThinLine = 1e-6f;
// The handles of a quarter circle: 9 / 32 of the diameter.
const float kQuarterHandle = 9.0f / 32.0f;
const float kPreviewCurveStep = 2.0f;
// Gradient copies pass through a memory stream in the current format.
const int kCopyStreamCapacity = 256;
// Both the write and the read side of a copy use this version.
const int kCopyStreamVersion = 14;

// Number field ranges.
const int kShadedOffsetMin = 1, kShadedOffsetMax = 256;
const int kShadedBlurMin = 0, kShadedBlurMax = 256;
const int kMagnitudeMin = 1, kMagnitudeMax = 128;
const int kSplotchScaleMin = 1, kSplotchScaleMax = 256;
const int kSoftRadiusMin = 1, kSoftRadiusMax = 256;
const int kSpotSizeMin = 2, kSpotSpacingMin = 4, kSpotMax = 1024;
const int kHaloInsetMin = 1, kHaloInsetMax = 30;
const int kHaloBlurMin = 0, kHaloBlurMax = 256;
const int kPenRadiusMin = 1, kPenRadiusMax = 8;

// Every field checked (each one outside its range now shows the bound);
// true when all were inside.
struct FieldRange {
    KW_TextControl* field;
    int minimum;
    int maximum;
};
// The call comes before && valid so that every field is validated even after an earlier one
// failed; with the operands swapped, the later fields would be skipped.
template <size_t N> bool ValidateAll(KW_Dialog* dialog, const FieldRange (&ranges)[N])
{
    bool valid = true;
    for (const FieldRange& r : ranges)
        valid = dialog->ValidateInt(r.field, r.minimum, r.maximum) && valid;
    return valid;
}

} // namespace

void CopyEffect(SS_Gradient& from, SS_Gradient* to)
{
    KW_MemStream stream;
    // If the stream cannot be opened, to is left untouched.
    if (stream.OpenWrite(kCopyStreamCapacity) != 0)
        return;
    // The effect is copied by its own serialisation: written into the stream, rewound, then read
    // into the target.
    stream.SetVersion(kCopyStreamVersion);
    from.Write(&stream);
    stream.Rewind();
    to->Read(&stream);
}

// --- StyleDlog -------------------------------------------------------------------------

StyleDlog::StyleDlog(const char* title, KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor,
                     rgb_color backColor, float lineWidth)
    : KW_Dialog(title, owner, 3),
      fDoc(doc),
      fStyleColor(styleColor),
      fBackColor(backColor),
      fLineWidth(lineWidth)
{
    // The background is kept with zero alpha.
    fBackColor.a = 0;
}

StyleDlog::~StyleDlog() = default;

int StyleDlog::ShownLength(float length, bool atLeastOne) const
{
    // Example: a length of 0.025 in a document 480 pixels high shows as 12. Rounding is half away
    // from zero, and atLeastOne lifts a 0 result to 1. Without a document the height is 0, so
    // every length shows as 0, or 1 with atLeastOne.
    const int height = fDoc != nullptr ? fDoc->Height() : 0;
    const int shown = KW_RoundHalfAway(length * (float)height);
    return atLeastOne ? std::max(shown, 1) : shown;
}

float StyleDlog::StoredLength(const KW_TextControl* field) const
{
    // A document without height stores the number as it is rather than
    // dividing by zero.
    const int height = fDoc != nullptr && fDoc->Height() > 0 ? fDoc->Height() : 1;
    // Typing 12 in a document 480 high stores 0.025, and ShownLength turns that back into 12.
    return (float)field->IntValue() / (float)height;
}

void StyleDlog::BuildLayout()
{
    // The layout is built once; a second call finds the preview pad and returns.
    if (fPreviewView != nullptr)
        return;
    auto* layout = new KW_LayoutView(1, kPadding, KW_Point(kPadding, kPadding), 3);
    layout->PushH(ALIGN_CENTER, kPadding, KW_Point(0, 0), 3);
    layout->PushV(ALIGN_LEFT, kPadding, KW_Point(0, 0), 3);
    // The pad only reserves the area; the preview is drawn into the window image beneath it.
    fPreviewView = new KW_PadView(kPreviewSize, kPreviewSize, 3);
    layout->AddChild(fPreviewView, ALIGN_CENTER, 0);
    layout->Pop();
    layout->AddChild(new KW_PadView(kSpacerWidth, kSpacerHeight, 3), ALIGN_LEFT, 0);
    // The subclass's controls go in the same horizontal row, to the right of the spacer.
    BuildControls(layout);
    layout->Pop();

    AddOkCancelRow(layout);
    AddView(layout);
    // Both images are the size of the preview, 32 bits per pixel.
    fSampleImage.Allocate(kPreviewSize, kPreviewSize, 32);
    fWorkImage.Allocate(kPreviewSize, kPreviewSize, 32);
}

void StyleDlog::BuildControls(KW_LayoutView*) {}

void StyleDlog::CommitToStyle() {}

void StyleDlog::Finished(int result)
{
    // Only OK commits; any other result leaves the style as it was.
    if (result == MSG_OK)
        CommitToStyle();
}

void StyleDlog::HandleMessage(KW_Message* message)
{
    const int what = message != nullptr ? message->fWhat : 0;
    // Both value-changed messages lead to the refresh, and everything else goes to the base
    // dialog.
    if (what != kValueChanged && what != kValueChangedToo) {
        KW_Dialog::HandleMessage(message);
        return;
    }
    // Validation runs first so that the fields are checked against their ranges before they are
    // copied into fWork; the transfer and redraw happen whatever it returns.
    OnValidate();
    TransferValues(true);
    DrawPreview();
    if (fPreviewView != nullptr)
        Refresh(fPreviewView->FrameInLayer());
}

void StyleDlog::Draw()
{
    KW_Dialog::Draw();
    KW_Graphics* g = GetGraphics();
    if (g == nullptr || fPreviewView == nullptr)
        return;
    KW_DrawSunkenFrame(g, fPreviewView->FrameInLayer());
    DrawPreview();
}

void StyleDlog::DrawPreview()
{
    // Nothing is drawn before BuildLayout has run or while the window image is invalid.
    if (fPreviewView == nullptr || !Image()->IsValid())
        return;
    KW_Rect area = fPreviewView->FrameInLayer();
    KW_BitmapInfo part;
    // The preview is rendered straight into the part of the window image under the pad.
    if (Image()->GetSubBitmap(part, area) != 0)
        return;
    RenderStylePreview(&part, &fSampleImage, &fWorkImage, fPreviewEffect, fDoc, fStyleColor, fBackColor,
                       fLineWidth);
}

KW_Rect RenderStylePreview(KW_BitmapInfo* target, KW_BaseImage* sample, KW_BaseImage* work,
                           T_ShapeStyle* effect, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                           float lineWidth)
{
    const int size = StyleDlog::kPreviewSize;
    KW_Rect r(0, 0, size - 1, size - 1);
    r.Inset(kSampleMargin, kSampleMargin);
    // grow is half the line width rounded up, plus one: a width of 5 gives (5 + 1) / 2 + 1 = 4, so
    // the bounds reach 4 pixels beyond the shape on each side.
    const int grow = (KW_SaturateToInt(lineWidth) + 1) / 2 + 1;
    KW_Rect bounds = r;
    bounds.Inset(-grow, -grow);
    // The bounds are returned even without a target, so a caller can learn the covered area
    // without drawing.
    if (target == nullptr || target->bits == nullptr)
        return bounds;
    backColor.a = 0;
    BitmapFill(target, backColor);
    // If either image cannot be allocated, only the background is drawn.
    if (sample->Allocate(size, size, 32) != 0 || work->Allocate(size, size, 32) != 0)
        return bounds;

    XGraphics g;
    g.SetBuffer(sample->BitmapInfo());
    g.SetViewMode(VIEW_PIXELS);
    g.BeginDraw();
    g.SetAntialiasing(true);
    // The shape is drawn white on opaque black, so that its coverage can be turned into alpha
    // below.
    g.Clear(0, 0, 0, 255);
    g.SetSmoothing(true);
    g.SetCurveStep(kPreviewCurveStep);
    g.SetColor(255, 255, 255, 255);
    // A width below kThinLine gives a filled disc; any wider line strokes the outline.
    if (lineWidth < kThinLine) {
        g.FillEllipse(r);
    } else {
        const float left = (float)r.left, top = (float)r.top, right = (float)r.right,
                    bottom = (float)r.bottom;
        const float cx = left + (right - left) * 0.5f;
        const float cy = top + (bottom - top) * 0.5f;
        // The handles sit 9/32 of the width from each end point, which is 0.5625 of the
        // half-width; for a shape 100 pixels wide, kx is 28.125.
        const float kx = (right - left) * kQuarterHandle;
        const float ky = (bottom - top) * kQuarterHandle;
        // The four cubic quarters run left to top, top to right, left to bottom and bottom to
        // right, and together they close the outline.
        const KW_Vector2 quarters[4][4] = {
            {{left, cy}, {left, cy - ky}, {cx - kx, top}, {cx, top}},
            {{cx, top}, {cx + kx, top}, {right, cy - ky}, {right, cy}},
            {{left, cy}, {left, cy + ky}, {cx - kx, bottom}, {cx, bottom}},
            {{cx, bottom}, {cx + kx, bottom}, {right, cy + ky}, {right, cy}},
        };
        for (const auto& quarter : quarters)
            g.StrokeBezier(quarter, lineWidth, lineWidth);
    }

    // White on black becomes the shape: alpha from the red byte, colour the
    // style's.
    for (int y = 0; y < size; y++) {
        uint8_t* p = sample->RowAddress(y);
        for (int x = 0; x < size; x++, p += 4) {
            // Because the sample is grey, any colour byte gives the same coverage, and afterwards
            // every pixel carries the same colour.
            p[3] = p[0];
            p[0] = styleColor.r;
            p[1] = styleColor.g;
            p[2] = styleColor.b;
        }
    }
    if (effect != nullptr) {
        // Apply receives a copy, so whatever it does to the rectangle leaves the returned bounds
        // unchanged.
        KW_Rect handed = bounds;
        effect->Apply(sample->BitmapInfo(), &handed, work->BitmapInfo(), doc, 1.0f);
    }
    // The style colour's own alpha is applied only after the effect, which has worked on the
    // shape's full coverage.
    BitmapRemapAlpha(sample->BitmapInfo(), 0, 255, styleColor.a);

    g.SetBuffer(target);
    g.BeginDraw();
    // The finished sample is blended over the background already filled into the target.
    g.BlendBitmap(sample->BitmapInfo(), 0.0f, 0.0f, false);
    return bounds;
}

// --- Controls ------------------------------------------------------------------------

namespace {

void AddLabel(KW_LayoutView* layout, const char* label)
{
    layout->AddChild(new KW_StaticText(label, TEXT_LEFT, 3), ALIGN_LEFT, 0);
}

} // namespace

KW_TextControl* StyleDlog::AddNumberField(KW_LayoutView* layout, const char* label)
{
    AddLabel(layout, label);
    // Each field posts kValueChanged, so every edit refreshes the preview through HandleMessage.
    auto* field = new KW_TextControl(kFieldWidth, "", kValueChanged, FIELD_UINT, 3);
    layout->AddChild(field, ALIGN_LEFT, 0);
    return field;
}

KW_AngleWidget* StyleDlog::AddAngle(KW_LayoutView* layout, const char* label)
{
    AddLabel(layout, label);
    // The angle control posts the same message, so turning it also redraws the preview.
    auto* angle = new KW_AngleWidget(kValueChanged, true, 3);
    layout->AddChild(angle, ALIGN_LEFT, 0);
    return angle;
}

KW_ColorSwatch* StyleDlog::AddColor(KW_LayoutView* layout, const char* label, rgb_color colour)
{
    AddLabel(layout, label);
    auto* swatch = new KW_ColorSwatch(colour, kValueChanged, true, 3);
    layout->AddChild(swatch, ALIGN_LEFT, 0);
    return swatch;
}

KW_CheckBox* StyleDlog::AddCheck(KW_LayoutView* layout, const char* label)
{
    auto* check = new KW_CheckBox(label, kValueChanged, 3);
    layout->AddChild(check, ALIGN_LEFT, 0);
    return check;
}

// --- Shaded ----------------------------------------------------------------------------

SS_ShadedDlog::SS_ShadedDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                             float lineWidth, SS_Shaded* style)
    : EffectDlog("Shaded", owner, doc, styleColor, backColor, lineWidth, style)
{}

void SS_ShadedDlog::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fAngle = AddAngle(layout, "Light angle");
    fOffset = AddNumberField(layout, "Offset");
    fBlur = AddNumberField(layout, "Blur");
    fColor = AddColor(layout, "Shadow color", fWork.fShadeColor);
    fShadowOnly = AddCheck(layout, "Shadow only");
    layout->Pop();
}

void SS_ShadedDlog::TransferValues(bool ok)
{
    // With ok the controls are copied into fWork; without it the controls are filled from fWork.
    if (ok) {
        fWork.fLightAngle = fAngle->Value();
        fWork.fShadeOffset = StoredLength(fOffset);
        fWork.fShadeBlur = StoredLength(fBlur);
        fWork.fShadeColor = fColor->Value();
        fWork.fShadowOnly = fShadowOnly->Value();
    } else {
        fAngle->SetValue(fWork.fLightAngle);
        // The offset shows at least 1, to match its lower bound of 1, while the blur may show 0.
        fOffset->SetValue(ShownLength(fWork.fShadeOffset, true));
        fBlur->SetValue(ShownLength(fWork.fShadeBlur, false));
        fColor->SetValue(fWork.fShadeColor);
        fShadowOnly->SetValue(fWork.fShadowOnly);
    }
}

bool SS_ShadedDlog::OnValidate()
{
    const FieldRange ranges[] = {{fOffset, kShadedOffsetMin, kShadedOffsetMax},
                                 {fBlur, kShadedBlurMin, kShadedBlurMax}};
    return ValidateAll(this, ranges);
}

// --- Splotchy --------------------------------------------------------------------------

SS_SplotchyDlog::SS_SplotchyDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                                 float lineWidth, SS_Splotchy* style)
    : EffectDlog("Splotchy", owner, doc, styleColor, backColor, lineWidth, style)
{}

void SS_SplotchyDlog::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fMagnitude = AddNumberField(layout, "Magnitude");
    fScale = AddNumberField(layout, "Scale");
    fMonochrome = AddCheck(layout, "Monochrome");
    layout->Pop();
}

void SS_SplotchyDlog::TransferValues(bool ok)
{
    if (ok) {
        // Magnitude is a plain number and is not scaled by the document height.
        fWork.fMagnitude = (int32_t)fMagnitude->IntValue();
        fWork.fSplotchScale = StoredLength(fScale);
        fWork.fMonochrome = fMonochrome->Value();
    } else {
        fMagnitude->SetValue((int)fWork.fMagnitude);
        fScale->SetValue(ShownLength(fWork.fSplotchScale, true));
        fMonochrome->SetValue(fWork.fMonochrome);
    }
}

bool SS_SplotchyDlog::OnValidate()
{
    const FieldRange ranges[] = {{fMagnitude, kMagnitudeMin, kMagnitudeMax},
                                 {fScale, kSplotchScaleMin, kSplotchScaleMax}};
    return ValidateAll(this, ranges);
}

// --- Radius dialogs ------------------------------------------------------------------

template <class Effect, float Effect::*Radius>
RadiusDlog<Effect, Radius>::RadiusDlog(const char* title, const char* label, int minimum, int maximum,
                                       KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                                       float lineWidth, Effect* style)
    : EffectDlog<Effect>(title, owner, doc, styleColor, backColor, lineWidth, style),
      fLabel(label),
      fMinimum(minimum),
      fMaximum(maximum)
{}

template <class Effect, float Effect::*Radius>
void RadiusDlog<Effect, Radius>::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    // this-> is needed because the helpers and fWork come from a dependent base class.
    fRadius = this->AddNumberField(layout, fLabel);
    // A subclass adds more controls here, in the same column and below the radius field.
    BuildMoreControls(layout);
    layout->Pop();
}

template <class Effect, float Effect::*Radius> void RadiusDlog<Effect, Radius>::BuildMoreControls(KW_LayoutView*)
{
}

template <class Effect, float Effect::*Radius> void RadiusDlog<Effect, Radius>::TransferValues(bool ok)
{
    // Radius points to a float member, so one body serves each effect's radius; for SS_Soft it
    // reads and writes fBlurRadius.
    if (ok)
        this->fWork.*Radius = this->StoredLength(fRadius);
    else
        fRadius->SetValue(this->ShownLength(this->fWork.*Radius, true));
}

template <class Effect, float Effect::*Radius> bool RadiusDlog<Effect, Radius>::OnValidate()
{
    // The bounds come from the subclass: 1 to 256 for Soft Edge, 1 to 8 for Sketchy and Angled
    // Pen.
    return this->ValidateInt(fRadius, fMinimum, fMaximum);
}

// The template's members are defined in this file, so each instantiation that is used is named
// here.
template class RadiusDlog<SS_Soft, &SS_Soft::fBlurRadius>;
template class RadiusDlog<SS_Sketchy, &SS_Sketchy::fRoughness>;
template class RadiusDlog<SS_AngledPen, &SS_AngledPen::fPenRadius>;

// --- Soft edge -------------------------------------------------------------------------

SS_SoftDlog::SS_SoftDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                         float lineWidth, SS_Soft* style)
    : RadiusDlog("Soft Edge", "Blur radius", kSoftRadiusMin, kSoftRadiusMax, owner, doc, styleColor, backColor,
                 lineWidth, style)
{}

// --- Spots -----------------------------------------------------------------------------

SS_SpotsDlog::SS_SpotsDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                           float lineWidth, SS_Spots* style)
    : EffectDlog("Spots", owner, doc, styleColor, backColor, lineWidth, style)
{}

void SS_SpotsDlog::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fLength = AddNumberField(layout, "Spot length");
    fWidth = AddNumberField(layout, "Spot width");
    fLengthSpacing = AddNumberField(layout, "Length spacing");
    fWidthSpacing = AddNumberField(layout, "Width spacing");
    fAngle = AddAngle(layout, "Angle");
    fColor = AddColor(layout, "Spot color", fWork.fSpotColor);
    layout->Pop();
}

void SS_SpotsDlog::TransferValues(bool ok)
{
    if (ok) {
        fWork.fSpotLength = StoredLength(fLength);
        fWork.fSpotWidth = StoredLength(fWidth);
        fWork.fLengthSpacing = StoredLength(fLengthSpacing);
        fWork.fWidthSpacing = StoredLength(fWidthSpacing);
        fWork.fSpotAngle = fAngle->Value();
        fWork.fSpotColor = fColor->Value();
    } else {
        fLength->SetValue(ShownLength(fWork.fSpotLength, false));
        fWidth->SetValue(ShownLength(fWork.fSpotWidth, false));
        fLengthSpacing->SetValue(ShownLength(fWork.fLengthSpacing, false));
        fWidthSpacing->SetValue(ShownLength(fWork.fWidthSpacing, false));
        fAngle->SetValue(fWork.fSpotAngle);
        fColor->SetValue(fWork.fSpotColor);
    }
}

bool SS_SpotsDlog::OnValidate()
{
    const FieldRange ranges[] = {{fLength, kSpotSizeMin, kSpotMax},
                                 {fWidth, kSpotSizeMin, kSpotMax},
                                 {fLengthSpacing, kSpotSpacingMin, kSpotMax},
                                 {fWidthSpacing, kSpotSpacingMin, kSpotMax}};
    return ValidateAll(this, ranges);
}

// --- Halo ------------------------------------------------------------------------------

SS_HaloDlog::SS_HaloDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                         float lineWidth, SS_Halo* style)
    : EffectDlog("Halo", owner, doc, styleColor, backColor, lineWidth, style)
{}

void SS_HaloDlog::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fInset = AddNumberField(layout, "Inset radius");
    fBlur = AddNumberField(layout, "Blur radius");
    fColor = AddColor(layout, "Halo color", fWork.fHaloColor);
    fHaloOnly = AddCheck(layout, "Halo only");
    layout->Pop();
}

void SS_HaloDlog::TransferValues(bool ok)
{
    if (ok) {
        fWork.fInsetRadius = StoredLength(fInset);
        fWork.fBlurRadius = StoredLength(fBlur);
        fWork.fHaloColor = fColor->Value();
        fWork.fHaloOnly = fHaloOnly->Value();
    } else {
        fInset->SetValue(ShownLength(fWork.fInsetRadius, false));
        fBlur->SetValue(ShownLength(fWork.fBlurRadius, false));
        fColor->SetValue(fWork.fHaloColor);
        fHaloOnly->SetValue(fWork.fHaloOnly);
    }
}

bool SS_HaloDlog::OnValidate()
{
    const FieldRange ranges[] = {{fInset, kHaloInsetMin, kHaloInsetMax}, {fBlur, kHaloBlurMin, kHaloBlurMax}};
    return ValidateAll(this, ranges);
}

// --- Gradient --------------------------------------------------------------------------

SS_GradientDlog::SS_GradientDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                                 float lineWidth, SS_Gradient* style)
    : EffectDlog("Gradient", owner, doc, styleColor, backColor, lineWidth, style)
{}

int SS_GradientDlog::Frame() const
{
    // Without a document, the gradient is read and written at frame 0.
    return Document() != nullptr ? Document()->CurrentFrame() : 0;
}

void SS_GradientDlog::BuildControls(KW_LayoutView* layout)
{
    const int frame = Frame();
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fAngle = AddAngle(layout, "Angle");
    // The gradient's colours and angle are animated, and the dialog edits their values at the
    // current frame only.
    fColor1 = AddColor(layout, "Color 1", fWork.fColor1.GetValue(frame).AsColorStruct());
    fColor2 = AddColor(layout, "Color 2", fWork.fColor2.GetValue(frame).AsColorStruct());
    fRadial = AddCheck(layout, "Radial gradient");
    layout->Pop();
}

void SS_GradientDlog::TransferValues(bool ok)
{
    const int frame = Frame();
    if (ok) {
        fWork.fGradientAngle.SetValue(frame, fAngle->Value());
        fWork.fColor1.SetValue(frame, fColor1->Value());
        fWork.fColor2.SetValue(frame, fColor2->Value());
        fWork.fRadial = fRadial->Value();
    } else {
        fAngle->SetValue(fWork.fGradientAngle.GetValue(frame));
        fColor1->SetValue(fWork.fColor1.GetValue(frame).AsColorStruct());
        fColor2->SetValue(fWork.fColor2.GetValue(frame).AsColorStruct());
        fRadial->SetValue(fWork.fRadial);
    }
}

// --- Texture ---------------------------------------------------------------------------

SS_TextureDlog::SS_TextureDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                               float lineWidth, SS_Texture* style)
    : EffectDlog("Texture", owner, doc, styleColor, backColor, lineWidth, style)
{}

void SS_TextureDlog::BuildControls(KW_LayoutView* layout)
{
    layout->PushV(ALIGN_LEFT, kControlPadding, KW_Point(0, 0), 3);
    fSelect = new KW_Button("Select Texture...", kSelectTexture, 0, false, 3);
    layout->AddChild(fSelect, ALIGN_LEFT, 0);
    AddLabel(layout, "Fill mode:");
    layout->Indent(kRadioIndent);
    fTile = new KW_RadioButton("Tile", kTile, 3);
    layout->AddChild(fTile, ALIGN_LEFT, 0);
    fStretch = new KW_RadioButton("Stretch", kStretch, 3);
    layout->AddChild(fStretch, ALIGN_LEFT, 0);
    layout->Unindent(kRadioIndent);
    layout->Pop();
}

void SS_TextureDlog::ShowTextureName()
{
    // An empty path leaves the button with its own label.
    if (fWork.fTexturePath.IsEmpty())
        return;
    fSelect->SetLabel(fWork.fTexturePath.Leaf().Text());
    fSelect->Redraw(true);
}

void SS_TextureDlog::TransferValues(bool ok)
{
    // The name is refreshed in both directions, so a newly chosen texture shows after the next
    // transfer.
    ShowTextureName();
    if (ok) {
        // Tile is stored when its button is on, and Stretch otherwise.
        fWork.fFillMode = fTile->Value() ? kTextureTile : kTextureStretch;
    } else if (fWork.fFillMode != kTextureTile) {
        fStretch->SetValue(true);
    } else {
        fTile->SetValue(true);
    }
}

void SS_TextureDlog::HandleMessage(KW_Message* message)
{
    const int what = message != nullptr ? message->fWhat : 0;
    if (what == kTile || what == kStretch) {
        (what == kTile ? fStretch : fTile)->SetValue(false);
        PostMessage(kValueChanged);
        return;
    }
    if (what == kSelectTexture) {
        const char* path = nullptr;
        // The button's own message carries no path and opens the file dialog, which is addressed
        // to this dialog with kSelectTexture; a message that carries a path string stores it
        // instead.
        if (message->FindString("path", &path)) {
            fWork.fTexturePath = path;
            PostMessage(kValueChanged);
        } else {
            KW_App::OpenFileDialog(Window(), "Open", this, kSelectTexture);
        }
        return;
    }
    StyleDlog::HandleMessage(message);
}

// --- Sketchy ---------------------------------------------------------------------------

SS_SketchyDlog::SS_SketchyDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                               float lineWidth, SS_Sketchy* style)
    : RadiusDlog("Sketchy", "Radius", kPenRadiusMin, kPenRadiusMax, owner, doc, styleColor, backColor, lineWidth,
                 style)
{}

// --- Angled pen ------------------------------------------------------------------------

SS_AngledPenDlog::SS_AngledPenDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                                   float lineWidth, SS_AngledPen* style)
    : RadiusDlog("Angled Pen", "Radius", kPenRadiusMin, kPenRadiusMax, owner, doc, styleColor, backColor,
                 lineWidth, style)
{}

void SS_AngledPenDlog::BuildMoreControls(KW_LayoutView* layout)
{
    // The pen angle goes below the radius field in the same column.
    fAngle = AddAngle(layout, "Angle");
}

void SS_AngledPenDlog::TransferValues(bool ok)
{
    // The base handles the radius first, and the pen angle follows in the same direction.
    RadiusDlog::TransferValues(ok);
    if (ok)
        fWork.fPenAngle = fAngle->Value();
    else
        fAngle->SetValue(fWork.fPenAngle);
}

// --- Running ---------------------------------------------------------------------------

std::unique_ptr<StyleDlog> NewStyleDialog(T_ShapeStyle* effect, rgb_color styleColor, rgb_color backColor,
                                          float lineWidth, KW_Wnd* owner, TavuDoc* doc)
{
// Each line tries one effect class with dynamic_cast and returns a new dialog of the class named
// with Dlog appended. The first match wins, so the order decides for an effect that derives from
// more than one listed class.
#define TAVU_STYLE_DIALOG(Effect)                                                                            \
    if (auto* e = dynamic_cast<Effect*>(effect))                                                             \
        return std::make_unique<Effect##Dlog>(owner, doc, styleColor, backColor, lineWidth, e);
    TAVU_STYLE_DIALOG(SS_Shaded)
    TAVU_STYLE_DIALOG(SS_Splotchy)
    TAVU_STYLE_DIALOG(SS_Soft)
    TAVU_STYLE_DIALOG(SS_Spots)
    TAVU_STYLE_DIALOG(SS_Halo)
    TAVU_STYLE_DIALOG(SS_Gradient)
    TAVU_STYLE_DIALOG(SS_Texture)
    TAVU_STYLE_DIALOG(SS_Sketchy)
    TAVU_STYLE_DIALOG(SS_AngledPen)
#undef TAVU_STYLE_DIALOG
    return nullptr;
}

bool RunShapeStyleDialog(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                         float lineWidth, KW_Wnd* owner, TavuDoc* doc)
{
    std::unique_ptr<StyleDlog> dialog = NewStyleDialog(effect, styleColor, backColor, lineWidth, owner, doc);
    // An effect with no matching dialog returns false without showing anything, and only an OK
    // result counts as accepted.
    if (dialog == nullptr)
        return false;
    // The dialog's window owns it from here on.
    return dialog.release()->DoModal() == MSG_OK;
}
