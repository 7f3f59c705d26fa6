// The editor dialogs of the nine shape effects.
//
// StyleDlog is their base: a modal KW_Dialog with a 180 x 180 live preview
// beside the effect's own controls and the OK and Cancel buttons. A dialog
// keeps a working copy of the document's effect; every control posts
// kValueChanged when its value changes, and the dialog then clamps its
// number fields, copies the controls into the working copy and redraws the
// preview (the sample shape - a disc, or a ring for an outline effect -
// with the working copy applied at scale 1). Only OK writes the working
// copy back into the document's effect (Finished -> CommitToStyle); Cancel
// leaves it untouched.
//
// Lengths are shown in whole pixels of the document height H (nearest, some
// at least 1) and stored as the number / H; angles go to the angle widgets
// in radians. The gradient dialog keys its channels at the document's
// current frame, so confirming it at another frame than 0 animates it.
//
// T_ShapeStyle::EditDialog reaches RunShapeStyleDialog through the
// application's services (KW_Services::EditShapeStyle), which makes the
// dialog of the effect's class and runs it. Like every dialog, one made
// with new is owned by its window once DoModal runs. Main thread, under the
// dialog window's lock.
#ifndef TAVU_APP_EFFECTDIALOGS_H
#define TAVU_APP_EFFECTDIALOGS_H

#include <cstdint>
#include <memory>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "lib_tavu/ss_angledpen.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_halo.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_splotchy.h"
#include "lib_tavu/ss_spots.h"
#include "lib_tavu/ss_texture.h"
#include "ui/kw_dialog.h"

class KW_AngleWidget;
class KW_Button;
class KW_CheckBox;
class KW_ColorSwatch;
class KW_LayoutView;
class KW_RadioButton;
class KW_TextControl;
class KW_View;
class TavuDoc;

class StyleDlog : public KW_Dialog {
public:
    // Posted by every control when its value changes (both redraw the
    // preview).
    static constexpr int32_t kValueChanged = 10200;
    static constexpr int32_t kValueChangedToo = 10201;
    static constexpr int kPreviewSize = 180;

    StyleDlog(const char* title, KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
              float lineWidth);
    ~StyleDlog() override;

    void HandleMessage(KW_Message* message) override;
    // The dialog, the sunken frame around the preview, the preview.
    void Draw() override;
    // Preview and controls beside each other over the button row; once.
    void BuildLayout() override;
    // MSG_OK: CommitToStyle.
    void Finished(int result) override;
    // The effect's own controls, in a column of their own.
    virtual void BuildControls(KW_LayoutView* layout);
    // The working copy into the document's effect.
    virtual void CommitToStyle();

    // The preview area of the pane's image redrawn from the working copy.
    void DrawPreview();
    KW_View* PreviewView() const { return fPreviewView; }
    T_ShapeStyle* PreviewEffect() const { return fPreviewEffect; }

protected:
    void SetPreviewEffect(T_ShapeStyle* effect) { fPreviewEffect = effect; }
    TavuDoc* Document() const { return fDoc; }

    // The pixels of a length L: nearest(L x H), with atLeastOne never below 1.
    int ShownLength(float length, bool atLeastOne) const;
    // A field's number as a length: n / H.
    float StoredLength(const KW_TextControl* field) const;

    // A label over a control, added to the layout; each control posts
    // kValueChanged.
    KW_TextControl* AddNumberField(KW_LayoutView* layout, const char* label);
    KW_AngleWidget* AddAngle(KW_LayoutView* layout, const char* label);
    KW_ColorSwatch* AddColor(KW_LayoutView* layout, const char* label, rgb_color colour);
    KW_CheckBox* AddCheck(KW_LayoutView* layout, const char* label);

private:
    TavuDoc* fDoc;
    rgb_color fStyleColor;
    rgb_color fBackColor;
    float fLineWidth;
    T_ShapeStyle* fPreviewEffect = nullptr; // the derived dialog's working copy
    KW_View* fPreviewView = nullptr;        // owned by the layout
    KW_BaseImage fSampleImage;
    KW_BaseImage fWorkImage;
};

// Draws the preview into target (a 180 x 180 area): background colour with
// alpha 0, then the sample shape (a disc filling (32, 32)-(147, 147), or a
// ring of that line width) in the style colour with the effect applied (none
// when null) at scale 1, its alpha scaled by the style colour's alpha.
// sample and work are the 180 x 180 images it draws in. Returns the bounds
// handed to the effect: the sample rectangle grown by (trunc(lineWidth) + 1)
// / 2 + 1.
KW_Rect RenderStylePreview(KW_BitmapInfo* target, KW_BaseImage* sample, KW_BaseImage* work,
                           T_ShapeStyle* effect, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
                           float lineWidth);

// The working copy of an effect is a plain copy; a gradient's goes through
// the stored form, so that it holds every key and action of its channels.
template <class Effect> void CopyEffect(Effect& from, Effect* to)
{
    *to = from;
}
void CopyEffect(SS_Gradient& from, SS_Gradient* to);

// The part that every effect's dialog shares: the document's effect and
// its working copy (the one the preview applies), copied in at construction
// and back into the document's effect by CommitToStyle.
template <class Effect> class EffectDlog : public StyleDlog {
public:
    EffectDlog(const char* title, KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor,
               float lineWidth, Effect* style)
        : StyleDlog(title, owner, doc, styleColor, backColor, lineWidth),
          fStyle(style)
    {
        CopyEffect(*style, &fWork);
        SetPreviewEffect(&fWork);
    }
    void CommitToStyle() override { CopyEffect(fWork, fStyle); }

protected:
    Effect* fStyle; // the document's effect
    Effect fWork;   // the working copy
};

// The dialog of an effect whose setting is a radius: a length (shown at
// least 1 pixel) kept in member Radius, in a number field under the label,
// checked against minimum .. maximum pixels. Made for the effects below.
template <class Effect, float Effect::*Radius> class RadiusDlog : public EffectDlog<Effect> {
public:
    RadiusDlog(const char* title, const char* label, int minimum, int maximum, KW_Wnd* owner, TavuDoc* doc,
               rgb_color styleColor, rgb_color backColor, float lineWidth, Effect* style);
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    // The radius field, then BuildMoreControls, in one column.
    void BuildControls(KW_LayoutView* layout) override;

protected:
    // Controls below the radius field; none here.
    virtual void BuildMoreControls(KW_LayoutView* layout);

    KW_TextControl* fRadius = nullptr;

private:
    const char* fLabel;
    int fMinimum;
    int fMaximum;
};
extern template class RadiusDlog<SS_Soft, &SS_Soft::fBlurRadius>;
extern template class RadiusDlog<SS_Sketchy, &SS_Sketchy::fRoughness>;
extern template class RadiusDlog<SS_AngledPen, &SS_AngledPen::fPenRadius>;

class SS_ShadedDlog : public EffectDlog<SS_Shaded> {
public:
    SS_ShadedDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                  SS_Shaded* style);
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    KW_AngleWidget* fAngle = nullptr;
    KW_TextControl* fOffset = nullptr;
    KW_TextControl* fBlur = nullptr;
    KW_ColorSwatch* fColor = nullptr;
    KW_CheckBox* fShadowOnly = nullptr;
};

class SS_SplotchyDlog : public EffectDlog<SS_Splotchy> {
public:
    SS_SplotchyDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                    SS_Splotchy* style);
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    KW_TextControl* fMagnitude = nullptr;
    KW_TextControl* fScale = nullptr;
    KW_CheckBox* fMonochrome = nullptr;
};

class SS_SoftDlog : public RadiusDlog<SS_Soft, &SS_Soft::fBlurRadius> {
public:
    SS_SoftDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                SS_Soft* style);
};

class SS_SpotsDlog : public EffectDlog<SS_Spots> {
public:
    SS_SpotsDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                 SS_Spots* style);
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    KW_TextControl* fLength = nullptr;
    KW_TextControl* fWidth = nullptr;
    KW_TextControl* fLengthSpacing = nullptr;
    KW_TextControl* fWidthSpacing = nullptr;
    KW_AngleWidget* fAngle = nullptr;
    KW_ColorSwatch* fColor = nullptr;
};

class SS_HaloDlog : public EffectDlog<SS_Halo> {
public:
    SS_HaloDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                SS_Halo* style);
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    KW_TextControl* fInset = nullptr;
    KW_TextControl* fBlur = nullptr;
    KW_ColorSwatch* fColor = nullptr;
    KW_CheckBox* fHaloOnly = nullptr;
};

class SS_GradientDlog : public EffectDlog<SS_Gradient> {
public:
    SS_GradientDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                    SS_Gradient* style);
    void TransferValues(bool ok) override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    int Frame() const;

    KW_AngleWidget* fAngle = nullptr;
    KW_ColorSwatch* fColor1 = nullptr;
    KW_ColorSwatch* fColor2 = nullptr;
    KW_CheckBox* fRadial = nullptr;
};

class SS_TextureDlog : public EffectDlog<SS_Texture> {
public:
    // The button's and the radio buttons' messages.
    static constexpr int32_t kSelectTexture = -454;
    static constexpr int32_t kTile = -455;
    static constexpr int32_t kStretch = -456;

    SS_TextureDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                   SS_Texture* style);
    // The radio buttons, the button (the file dialog) and its reply ("path").
    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    void BuildControls(KW_LayoutView* layout) override;

private:
    void ShowTextureName();

    KW_Button* fSelect = nullptr;
    KW_RadioButton* fTile = nullptr;
    KW_RadioButton* fStretch = nullptr;
};

class SS_SketchyDlog : public RadiusDlog<SS_Sketchy, &SS_Sketchy::fRoughness> {
public:
    SS_SketchyDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                   SS_Sketchy* style);
};

class SS_AngledPenDlog : public RadiusDlog<SS_AngledPen, &SS_AngledPen::fPenRadius> {
public:
    SS_AngledPenDlog(KW_Wnd* owner, TavuDoc* doc, rgb_color styleColor, rgb_color backColor, float lineWidth,
                     SS_AngledPen* style);
    void TransferValues(bool ok) override;

protected:
    void BuildMoreControls(KW_LayoutView* layout) override;

private:
    KW_AngleWidget* fAngle = nullptr;
};

// The dialog of the effect's class (null for an effect without one); not yet
// shown.
std::unique_ptr<StyleDlog> NewStyleDialog(T_ShapeStyle* effect, rgb_color styleColor, rgb_color backColor,
                                          float lineWidth, KW_Wnd* owner, TavuDoc* doc);
// Runs that dialog modally; true when the user confirmed it (the effect then
// holds the edited values). What the application's services answer for
// KW_Services::EditShapeStyle.
bool RunShapeStyleDialog(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                         float lineWidth, KW_Wnd* owner, TavuDoc* doc);

#endif
