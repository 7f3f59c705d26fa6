/*
 * Builds and runs a floating tool window that edits one of three things: a shape's own style, a
 * named style in the document, or a shared defaults shape that new shapes take their style from.
 * The constructor lays out the controls. ShowShape, ShowNamedStyle and ShowDefaults then set
 * fShape, fStyle and fBrush, and UpdateFromSelection copies that state into every control. Posted
 * messages return through HandleMessage, which routes fixed ids to the editing methods and id
 * ranges to the chooser methods. Edits mark the document dirty, may take an undo snapshot, and
 * post redraw and document-changed messages; the document-changed message rebuilds the style and
 * shape menus. The defaults shape, the keyframe hook, the brush-dialog runner and a default-colors
 * flag are process-wide and shared by every window.
 */
#include "app/panels/stylewnd.h"

#include <cstdio>

#include "app/app_strings.h"
#include "app/dialogs/brushdlog.h"
#include "app/dialogs/effectmenus.h"
#include "app/panels/defaultstyleshape.h"
#include "app/tavuwnd.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_divider.h"
#include "ui/kw_dynamictext.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_shortbutton.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

// Only the starting frame: the constructor resizes the window to its laid-out contents and
// SetDefaultPlacement then moves it.
const KW_Rect kInitialFrame(32, 32, 287, 159);
// Gaps that SetDefaultPlacement keeps from the right and top edges of the usable screen.
const int kPlacementRightInset = 10;
const int kPlacementTopInset = 3;
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
const int kRowPadding = 8;
const int kGroupPadding = 4;
const int kLayoutInset = 8;
const int kNameMenuWidth = 96;
const int kEffectMenuWidth = 108;
const int kAppliedMenuWidth = 128;
const int kAppliedIndent = 16;
const int kSwatchWidth = 64;
const int kBrushPadSide = 48;
const int kSwatchAreaWidth = 8;
const int kSwatchAreaHeight = 111;
// kRedraw is posted to this window after each edit. kDocumentChanged is handled here by
// DocumentChanged and is also posted to the owner window.
const int kRedraw = 1001;
const int kDocumentChanged = 1006;
// Channel ids given to the keyframe hook, or posted to the owner, after a fill or line color
// changes.
const int kFillColorChannel = 10024;
const int kLineColorChannel = 10026;
// Width shown in the width field when no style is shown.
const int kDefaultWidthText = 1;

// Function-local static, so every StyleWnd shares one hook. It stays empty until
// SetStyleKeyframeHook is called, and while it is empty SetColor posts to the owner instead.
StyleKeyframeHook& KeyframeHook()
{
    static StyleKeyframeHook hook;
    return hook;
}

// Shared in the same way. While it is empty, RunBrushDialog opens a modal BrushDlog itself.
StyleBrushDialogRunner& BrushRunner()
{
    static StyleBrushDialogRunner runner;
    return runner;
}

// The defaults shape of the run; built by the first palette.
std::unique_ptr<T_Shape>& DefaultsShape()
{
    // After the first window creates it, it lives for the rest of the run. SetDocument with a null
    // document strips its styles but keeps the shape.
    static std::unique_ptr<T_Shape> shape;
    return shape;
}

// Set by the first window once it has seeded the defaults colors from the preferences, so later
// windows keep whatever defaults the user has set since.
bool gDefaultColorsSet = false;

// Copies every character except double quotes, in order; null input gives an empty string. For
// example, the text He"llo" becomes Hello.
KW_String WithoutQuotes(const char* text)
{
    KW_String out;
    for (const char* p = text != nullptr ? text : ""; *p != 0; p++) {
        if (*p != '"')
            out.Append(*p);
    }
    return out;
}

// Appends a space and n in decimal, so ("Style", 3) gives "Style 3"; the 32-byte buffer holds any
// long.
KW_String NumberedName(const char* base, long n)
{
    char number[32];
    std::snprintf(number, sizeof(number), " %ld", n);
    KW_String name(base);
    name.Append(number);
    return name;
}

// Returns the current layer only when it is a vector layer. A null document, no current layer or
// another layer type gives null, and callers then do nothing.
MeshLayer* CurrentVectorLayer(TavuDoc* doc)
{
    if (doc == nullptr)
        return nullptr;
    TavuLayer* layer = doc->CurrentLayer();
    return layer != nullptr && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

// Clears the selection flag on every shape of the layer's mesh; it does not redraw.
void DeselectAll(MeshLayer* layer)
{
    T_Mesh* mesh = layer->Mesh();
    for (int i = 0; i < mesh->GetNumShapes(); i++)
        mesh->GetShape(i)->fSelected = false;
}

// The popup gets the menu pointer through SetMenu.
KW_PopupMenu* NewPopup(int width, bool radio, KW_Menu* menu)
{
    auto* popup = new KW_PopupMenu(width, radio, 3);
    popup->SetMenu(menu);
    return popup;
}

// Releases the unique_ptr and passes the raw menu on, so the caller no longer owns it.
KW_PopupMenu* NewPopup(int width, bool radio, std::unique_ptr<KW_Menu> menu)
{
    return NewPopup(width, radio, menu.release());
}

// The label text comes from AppString by id, with the given text as fallback.
KW_StaticText* Label(int id, const char* text)
{
    return new KW_StaticText(AppString(id, text), TEXT_LEFT, 3);
}

// Unchecks every item and checks the one of that message.
void CheckOnly(KW_Menu* menu, int32_t message)
{
    menu->UncheckAll();
    menu->SetChecked(message, true);
}

} // namespace

// Replaces the shared hook for every window. A hook that tests false sends SetColor back to
// posting to the owner.
void SetStyleKeyframeHook(StyleKeyframeHook hook)
{
    KeyframeHook() = std::move(hook);
}

// Replaces the shared runner for every window. A runner that tests false makes RunBrushDialog open
// BrushDlog.
void SetStyleBrushDialogRunner(StyleBrushDialogRunner runner)
{
    BrushRunner() = std::move(runner);
}

// --- StyleWnd -------------------------------------------------------------------------

StyleWnd::StyleWnd(KW_Wnd* owner, TavuDoc* doc)
    : KW_Wnd(AppString(8000, "Style"), kInitialFrame, true, WINDOW_TOOL, owner)
{
    // Only the first window constructed creates the defaults shape; later windows reuse it.
    if (!DefaultsShape())
        DefaultsShape() = std::make_unique<T_Shape>(0);

    // Rows and columns nest through PushH/PushV and Pop. Each push must be popped before the next
    // sibling is added, or later widgets land inside the wrong group.
    auto* layout = new KW_LayoutView(1, kGroupPadding, KW_Point(kLayoutInset, kLayoutInset), 3);
    const KW_Point noInset(0, 0);

    layout->PushH(ALIGN_FILL, kRowPadding, noInset, 3);
    fShapesPopup = NewPopup(kNameMenuWidth, false, new KW_Menu(AppString(8001, "Shapes")));
    fStylesPopup = NewPopup(kNameMenuWidth, false, new KW_Menu(AppString(8002, "Styles")));
    layout->AddChild(fShapesPopup, ALIGN_FILL, 0);
    layout->AddChild(fStylesPopup, ALIGN_FILL, 0);
    layout->Pop();

    fTitle = new KW_DynamicText("...", 0, TEXT_CENTER, 3);
    fTitle->SetFont(KW_InterfaceFontSlot(kFontSmallBold));
    layout->AddChild(fTitle, ALIGN_FILL, 0);
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    layout->PushH(ALIGN_LEFT, kRowPadding, noInset, 3);
    layout->AddChild(Label(8011, "Name"), ALIGN_CENTER, 0);
    // The long placeholder only sets the field's size; it is cleared right after.
    fNameField = new KW_TextControl(0, "Big long name goes here", kMsgName, FIELD_TEXT, 3);
    fNameField->SetValue("");
    layout->AddChild(fNameField, ALIGN_CENTER, 0);
    layout->Pop();
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    fEnableFill = new KW_CheckBox(AppString(8014, "Enable fill"), kMsgEnableFill, 3);
    layout->AddChild(fEnableFill, ALIGN_LEFT, 0);

    // The swatch height is the standard height plus a quarter, using integer division: a standard
    // height of 20 gives 25.
    const int swatchHeight = KW_BaseWidget::StandardHeight() + KW_BaseWidget::StandardHeight() / 4;
    layout->PushH(ALIGN_LEFT, 0, noInset, 3);
    layout->AddChild(Label(8015, "Fill color"), ALIGN_CENTER, 0);
    // All three defined checkboxes post kMsgDefined. SetDefined reads all three at once, so
    // sharing one message loses nothing.
    fFillDefined = new KW_CheckBox("", kMsgDefined, 3);
    layout->AddChild(fFillDefined, ALIGN_CENTER, 0);
    fFillSwatch = new KW_ColorSwatch(gPrefs.TavuColFill, kMsgFillColor, true, 3);
    fFillSwatch->SetPreferredSize(kSwatchWidth, swatchHeight);
    layout->AddChild(fFillSwatch, ALIGN_CENTER, 0);
    layout->Pop();

    // Slots 0 and 1 are the fill effects. Slot 2, built below, is the line effect, and
    // UpdateFromSelection and EffectChosen rely on this numbering.
    const int effectLabels[2] = {8016, 8017};
    const char* effectTexts[2] = {"Effect 1", "Effect 2"};
    const int effectEdits[2] = {kMsgEffect1Edit, kMsgEffect2Edit};
    for (int i = 0; i < 2; i++) {
        layout->PushH(ALIGN_LEFT, kRowPadding, noInset, 3);
        layout->AddChild(Label(effectLabels[i], effectTexts[i]), ALIGN_CENTER, 0);
        fEffectMenu[i] = NewPopup(kEffectMenuWidth, true, BuildFillStyleMenu());
        layout->AddChild(fEffectMenu[i], ALIGN_CENTER, 0);
        fEffectEdit[i] = new KW_ShortButton("...", effectEdits[i], 0, 3);
        layout->AddChild(fEffectEdit[i], ALIGN_CENTER, 0);
        layout->Pop();
    }
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    fEnableOutline = new KW_CheckBox(AppString(8018, "Enable outline"), kMsgEnableOutline, 3);
    layout->AddChild(fEnableOutline, ALIGN_LEFT, 0);

    // A row holding a column of the line-color and line-width rows, with the brush pad to its
    // right.
    layout->PushH(ALIGN_LEFT, kRowPadding, noInset, 3);
    layout->PushV(ALIGN_LEFT, kGroupPadding, noInset, 3);
    layout->PushH(ALIGN_LEFT, 0, noInset, 3);
    layout->AddChild(Label(8019, "Line color"), ALIGN_CENTER, 0);
    fLineDefined = new KW_CheckBox("", kMsgDefined, 3);
    layout->AddChild(fLineDefined, ALIGN_CENTER, 0);
    fLineSwatch = new KW_ColorSwatch(gPrefs.TavuColLine, kMsgLineColor, true, 3);
    fLineSwatch->SetPreferredSize(kSwatchWidth, swatchHeight);
    layout->AddChild(fLineSwatch, ALIGN_CENTER, 0);
    layout->Pop();
    layout->PushH(ALIGN_LEFT, 0, noInset, 3);
    layout->AddChild(Label(8020, "Line width"), ALIGN_CENTER, 0);
    fWidthDefined = new KW_CheckBox("", kMsgDefined, 3);
    layout->AddChild(fWidthDefined, ALIGN_CENTER, 0);
    // The placeholder sizes the field for values like 12.345. The wheel steps by one pixel.
    fWidthField = new KW_TextControl(0, "00.000", kMsgLineWidth, FIELD_UFLOAT, 3);
    fWidthField->SetWheelInc(1.0f);
    fWidthField->SetValue("");
    layout->AddChild(fWidthField, ALIGN_CENTER, 0);
    layout->Pop();
    layout->Pop();
    fBrushPad = new KW_PadView(kBrushPadSide, kBrushPadSide, 3);
    layout->AddChild(fBrushPad, ALIGN_CENTER, 0);
    layout->Pop();

    layout->PushH(ALIGN_LEFT, kRowPadding, noInset, 3);
    layout->AddChild(Label(8023, "Effect"), ALIGN_CENTER, 0);
    fEffectMenu[2] = NewPopup(kEffectMenuWidth, true, BuildLineStyleMenu());
    layout->AddChild(fEffectMenu[2], ALIGN_CENTER, 0);
    fEffectEdit[2] = new KW_ShortButton("...", kMsgLineEffectEdit, 0, 3);
    layout->AddChild(fEffectEdit[2], ALIGN_CENTER, 0);
    layout->Pop();
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    layout->PushV(ALIGN_LEFT, kGroupPadding, noInset, 3);
    layout->AddChild(Label(8012, "Applied styles:"), ALIGN_LEFT, 0);
    // Popup 0 picks the applied fill style and popup 1 the applied line style, as ChooseApplied
    // reads them.
    for (auto& popup : fAppliedPopup) {
        popup = NewPopup(kAppliedMenuWidth, true, new KW_Menu(AppString(8013, "Select Style")));
        layout->AddChild(popup, ALIGN_LEFT, kAppliedIndent);
    }
    layout->Pop();
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    layout->PushH(ALIGN_LEFT, kRowPadding, noInset, 3);
    fDefaultsButton = new KW_ShortButton(AppString(8024, "Defaults"), kMsgDefaults, 0, 3);
    fCopyButton = new KW_ShortButton(AppString(8025, "Copy"), kMsgCopy, 0, 3);
    fPasteButton = new KW_ShortButton(AppString(8026, "Paste"), kMsgPaste, 0, 3);
    layout->AddChild(fDefaultsButton, ALIGN_LEFT, 0);
    layout->AddChild(fCopyButton, ALIGN_LEFT, 0);
    layout->AddChild(fPasteButton, ALIGN_LEFT, 0);
    layout->Pop();
    layout->AddChild(new KW_Divider(false, 3), ALIGN_FILL, 0);

    layout->PushV(ALIGN_FILL, 0, noInset, 3);
    layout->AddChild(Label(8027, "Swatches"), ALIGN_LEFT, 0);
    // Created without a menu; AttachSwatchMenu supplies one and reports whether it built it, and
    // the destructor detaches it again.
    fSwatchPopup = new KW_PopupMenu(kAppliedMenuWidth, true, 3);
    layout->AddChild(fSwatchPopup, ALIGN_FILL, 0);
    layout->Pop();
    fSwatchArea = new KW_PadView(kSwatchAreaWidth, kSwatchAreaHeight, 3);
    fSwatchArea->SetPreferredSize(kSwatchAreaWidth, kSwatchAreaHeight);
    layout->AddChild(fSwatchArea, ALIGN_FILL, 0);

    const bool builtMenu = AttachSwatchMenu(fSwatchPopup);

    // The layout is sized and the window resized to fit it before placement, so
    // SetDefaultPlacement works from the final width.
    fContent = new StyleLayer(this);
    fContent->AddView(layout);
    layout->SizeToPreferred();
    fContent->FitToContents();
    const KW_Point size = fContent->Size();
    ResizeTo(size.x, size.y);
    AddLayer(fContent);
    SetDefaultPlacement();
    SetLocationKey("StyleWnd");

    // When this window built the swatch menu, only its first item is checked. That item's message
    // is posted so the first swatch set loads once messages run; a zero message is not posted.
    if (builtMenu) {
        KW_Menu* swatches = fSwatchPopup->Menu();
        swatches->UncheckAll();
        if (swatches->CountItems() > 0) {
            const int32_t first = swatches->ItemMessage(0);
            swatches->SetChecked(first, true);
            if (first != 0)
                PostMessage(first);
        }
    }

    Show();
    // The document is set before the queued kDocumentChanged is handled, so the menus are filled
    // from this document.
    SetDocument(doc);
    PostMessage(kDocumentChanged);
    // IsDefaults compares against this global, so it must point at the shared defaults shape
    // before ShowDefaults and UpdateFromSelection run.
    DefaultStyleShape = DefaultsShape().get();
    // Only the first window writes the preference colors into key 0 of the defaults fill and line
    // colors.
    if (!gDefaultColorsSet) {
        gDefaultColorsSet = true;
        T_Style& style = DefaultStyleShape->fMyStyle;
        style.fFillCol.SetValue(0, gPrefs.TavuColFill);
        style.fLineCol.SetValue(0, gPrefs.TavuColLine);
    }
    MeshLayer::SetPaletteStyle(nullptr);
    ShowDefaults();
    UpdateFromSelection();
}

StyleWnd::~StyleWnd()
{
    // Undoes the AttachSwatchMenu done in the constructor.
    if (fSwatchPopup != nullptr)
        DetachSwatchMenu(fSwatchPopup);
}

KW_Menu* StyleWnd::ShapesMenu() const
{
    return fShapesPopup->Menu();
}

KW_Menu* StyleWnd::StylesMenu() const
{
    return fStylesPopup->Menu();
}

// which is 0 for the fill style and 1 for the line style; it is not range-checked.
KW_Menu* StyleWnd::AppliedMenu(int which) const
{
    return fAppliedPopup[which]->Menu();
}

// slot ranges over 0 to 2, the same indexing as fEffectMenu and T_Style::fEffects; it is not
// range-checked.
KW_Menu* StyleWnd::EffectMenu(int slot) const
{
    return fEffectMenu[slot]->Menu();
}

KW_Menu* StyleWnd::SwatchMenu() const
{
    return fSwatchPopup->Menu();
}

// Line widths are stored as a fraction of the document height, and this value converts them to and
// from pixels. It falls back to kNoDocumentHeight when there is no document or the height is not
// positive, which keeps SetWidth and NewStyle from dividing by zero.
int StyleWnd::DocHeight() const
{
    return fDocument != nullptr && fDocument->Height() > 0 ? fDocument->Height() : kNoDocumentHeight;
}

// True only while the shared defaults shape is shown; a null fShape never counts.
bool StyleWnd::IsDefaults() const
{
    return fShape != nullptr && fShape == DefaultStyleShape;
}

void StyleWnd::SetDocument(TavuDoc* doc)
{
    // With no document, the defaults shape's style links are removed.
    if (doc == nullptr && DefaultsShape())
        DefaultsShape()->RemoveStyles();
    fDocument = doc;
    MeshLayer::SetPaletteStyle(nullptr);
    // Switches to the defaults unless they are already shown; in that case nothing is refreshed
    // here.
    if (fShape == nullptr || fShape != DefaultsShape().get())
        ShowDefaults();
}

void StyleWnd::FrameChanged()
{
    if (fStyle == nullptr)
        return;
    // A color with two or more keys is animated and may differ on the new frame. With at most one
    // key on both, the shown values cannot change, so the refresh is skipped.
    if (fStyle->fFillCol.CountKeys() >= 2 || fStyle->fLineCol.CountKeys() >= 2)
        UpdateFromSelection();
}

void StyleWnd::SetDefaultPlacement()
{
    const KW_Rect usable = UsableScreenRect();
    const KW_Rect bounds = Bounds();
    // Puts the window at the top right of the usable screen. For example, a right edge of 1920 and
    // a width of 287 give x = 1623.
    MoveTo(usable.right - bounds.Width() - kPlacementRightInset, usable.top + kPlacementTopInset);
}

void StyleWnd::ShowDefaults()
{
    T_Shape* defaults = DefaultsShape().get();
    // Does nothing when the defaults are already shown, which avoids a redundant refresh.
    if (fShape == defaults && fShape != nullptr)
        return;
    ShowShape(defaults);
}

void StyleWnd::ShowShape(T_Shape* shape)
{
    // With a null shape, a named style that is already shown stays and is re-sent as the palette
    // style. Otherwise the defaults shape is shown.
    if (shape == nullptr) {
        if (fShape == nullptr && fStyle != nullptr) {
            MeshLayer::SetPaletteStyle(fStyle);
            return;
        }
        shape = DefaultsShape().get();
    }
    fShape = shape;
    // fStyle points into the shape's own style, so edits go straight to the shape. fBrush is
    // looked up by the style's brush name.
    fStyle = &shape->fMyStyle;
    fBrush = FindBrush(fStyle->fBrushName.Text());
    UpdateFromSelection();
}

void StyleWnd::ShowStyle(T_Style* style)
{
    // A null style clears the palette style and falls back to the defaults.
    if (style == nullptr) {
        MeshLayer::SetPaletteStyle(nullptr);
        ShowDefaults();
        return;
    }
    ShowNamedStyle(style);
}

void StyleWnd::ShowNamedStyle(T_Style* style)
{
    // A null fShape with a non-null fStyle is how every other method recognises the named-style
    // mode.
    fShape = nullptr;
    fStyle = style;
    MeshLayer::SetPaletteStyle(style);
    fBrush = FindBrush(style->fBrushName.Text());
    UpdateFromSelection();
}

// Rebuilds every control for one of three states: a shape (possibly the defaults), a named style,
// or nothing. It must run after each change to fShape, fStyle or the data they point at.
void StyleWnd::UpdateFromSelection()
{
    // Clears the focus first, so no field keeps focus while its value is replaced.
    if (fContent != nullptr)
        fContent->SetFocus(nullptr);
    const int h = DocHeight();
    KW_Menu* styles = StylesMenu();
    styles->SetEnabled(kMsgNewStyle, fDocument != nullptr);
    styles->SetEnabled(kMsgDeleteUnused, fDocument != nullptr && fDocument->CountStyles() > 0);

    // The defaults, or no shape and no style, show DEFAULTS; a shape shows SHAPE; a named style
    // shows STYLE.
    if (IsDefaults() || (fShape == nullptr && fStyle == nullptr))
        fTitle->SetValue(AppString(8010, "DEFAULTS (For new shapes)"));
    else if (fShape != nullptr)
        fTitle->SetValue(AppString(8008, "SHAPE"));
    else
        fTitle->SetValue(AppString(8009, "STYLE"));

    fDefaultsButton->Enable(!IsDefaults());
    DrawBrushPreview();

    // Named-style or empty state: applied styles do not apply, so those popups show None and are
    // disabled. The fill and outline toggles are forced on and locked, since only shapes have
    // them. Copy and Paste are re-enabled below when a style exists.
    if (fShape == nullptr) {
        for (int i = 0; i < 2; i++) {
            CheckOnly(AppliedMenu(i), i == 0 ? kMsgApplied1None : kMsgApplied2None);
            fAppliedPopup[i]->Enable(false);
        }
        fEnableFill->SetValue(true);
        fEnableFill->Enable(false);
        fEnableOutline->SetValue(true);
        fEnableOutline->Enable(false);
        fFillSwatch->Enable(true);
        fLineSwatch->Enable(true);
        fWidthField->Enable(true);
        fCopyButton->Enable(false);
        fPasteButton->Enable(false);
    }

    if (fStyle != nullptr) {
        T_Style* s = fStyle;
        fFillDefined->SetValue(s->fDefineFillCol);
        fLineDefined->SetValue(s->fDefineLineCol);
        fWidthDefined->SetValue(s->fDefineLineWidth);
        fFillSwatch->SetValue(s->fFillCol.value);
        fLineSwatch->SetValue(s->fLineCol.value);
        // Pixel width is the fraction times the document height, rounded to two decimals. For
        // example, 0.00123 × 1000 = 1.23 gives 123 after scaling by 100, so 1.23 is shown.
        fWidthField->SetValue(KW_RoundHalfAwayValue(s->fLineWidth * static_cast<float>(h) * 100.0f) / 100.0f);
        fNameField->Enable(!IsDefaults());

        if (fShape != nullptr) {
            T_Shape* shape = fShape;
            styles->SetEnabled(kMsgDeleteStyle, false);
            fNameField->SetValue(shape->fName.Text());
            T_Style* applied[2] = {shape->fFillStyle, shape->fLineStyle};
            const KW_String* names[2] = {&shape->fFillStyleName, &shape->fLineStyleName};
            for (int i = 0; i < 2; i++) {
                KW_Menu* menu = AppliedMenu(i);
                menu->UncheckAll();
                if (applied[i] != nullptr)
                    menu->SetCheckedLabel(names[i]->Text(), true);
                else
                    menu->SetChecked(i == 0 ? kMsgApplied1None : kMsgApplied2None, true);
            }
            // A property counts as inherited when either applied style defines it.
            auto inherited = [&](bool T_Style::*flag) {
                return (applied[0] != nullptr && applied[0]->*flag) ||
                       (applied[1] != nullptr && applied[1]->*flag);
            };
            const bool fillInherited = inherited(&T_Style::fDefineFillCol);
            const bool lineInherited = inherited(&T_Style::fDefineLineCol);
            const bool widthInherited = inherited(&T_Style::fDefineLineWidth);
            // The shape's own value applies when nothing is inherited, or when its own style sets
            // the defined flag. For example, a fill style that defines the fill color with the own
            // flag off gives fillOwn false, which disables the fill swatch.
            const bool fillOwn = !fillInherited || s->fDefineFillCol;
            const bool lineOwn = !lineInherited || s->fDefineLineCol;
            const bool widthOwn = !widthInherited || s->fDefineLineWidth;
            // A defined checkbox is only useful when an applied style could override that value,
            // so it is enabled only then.
            fFillDefined->Enable(fillInherited);
            fLineDefined->Enable(lineInherited);
            fWidthDefined->Enable(widthInherited);
            // The defaults shape always keeps fill and outline on, and all its values stay
            // editable.
            if (IsDefaults()) {
                fEnableFill->SetValue(true);
                fEnableFill->Enable(false);
                fEnableOutline->SetValue(true);
                fEnableOutline->Enable(false);
                fFillSwatch->Enable(true);
                fLineSwatch->Enable(true);
                fWidthField->Enable(true);
            } else {
                // The fill toggle is enabled only when the shape allows fill. The swatches and
                // width field also require fill or outline to be on.
                fEnableFill->Enable(shape->fFillAllowed);
                fEnableFill->SetValue(shape->fHasFill);
                fFillSwatch->Enable(fillOwn && shape->fHasFill);
                fEnableOutline->Enable(true);
                fEnableOutline->SetValue(shape->fHasOutline);
                fLineSwatch->Enable(lineOwn && shape->fHasOutline);
                fWidthField->Enable(widthOwn && shape->fHasOutline);
            }
            for (auto* popup : fAppliedPopup)
                popup->Enable(true);
        } else {
            styles->SetEnabled(kMsgDeleteStyle, true);
            fNameField->SetValue(s->fName.Text());
            fFillDefined->Enable(true);
            fLineDefined->Enable(true);
            fWidthDefined->Enable(true);
        }

        // Slots 0 and 1 follow the fill toggle and slot 2 the outline toggle. The checked item is
        // kShapeStyleFirstCode plus the effect's type. The edit button is enabled only when an
        // effect exists and its toggle is on.
        for (int slot = 0; slot < T_Style::kEffectSlots; slot++) {
            KW_Menu* menu = EffectMenu(slot);
            menu->UncheckAll();
            const bool on = (slot < 2 ? fEnableFill : fEnableOutline)->Value();
            T_ShapeStyle* effect = s->fEffects[slot];
            if (effect != nullptr) {
                menu->SetChecked(kShapeStyleFirstCode + effect->StyleType(), true);
                fEffectEdit[slot]->Enable(on);
            } else {
                menu->SetChecked(kShapeStylePlainCode, true);
                fEffectEdit[slot]->Enable(false);
            }
            fEffectMenu[slot]->Enable(on);
        }
        fCopyButton->Enable(true);
        // Paste is enabled when anything has been copied; Paste itself checks that the copied kind
        // matches the shown kind.
        fPasteButton->Enable(fCopiedShape != nullptr || fCopiedStyle != nullptr);
    } else {
        // Nothing is shown: the controls are blanked, set to the preference colors and disabled.
        styles->SetEnabled(kMsgDeleteStyle, false);
        fNameField->Enable(false);
        fNameField->SetValue("");
        for (KW_CheckBox* box : {fFillDefined, fLineDefined, fWidthDefined}) {
            box->SetValue(false);
            box->Enable(false);
        }
        fFillSwatch->SetValue(gPrefs.TavuColFill);
        fLineSwatch->SetValue(gPrefs.TavuColLine);
        fWidthField->SetValue(kDefaultWidthText);
        for (int slot = 0; slot < T_Style::kEffectSlots; slot++) {
            CheckOnly(EffectMenu(slot), kShapeStylePlainCode);
            fEffectMenu[slot]->Enable(false);
            fEffectEdit[slot]->Enable(false);
        }
        fCopyButton->Enable(false);
        fPasteButton->Enable(false);
    }
    // Records each effect menu's checked index after the rebuild. EffectChosen compares against
    // these to find which slot the user changed.
    for (int slot = 0; slot < T_Style::kEffectSlots; slot++)
        fEffectIndex[slot] = EffectMenu(slot)->FirstChecked();
    // The refresh is skipped while the content layer is not attached.
    if (fContent != nullptr && fContent->IsAttached())
        fContent->Refresh();
}

// --- Document changed ---------------------------------------------------------------

void StyleWnd::FillStyleMenus()
{
    // Layout: the fixed commands, a separator, None, then one item per document style with message
    // kMsgFirstStyle + i. Styles past kMsgLastStyle get no item. ChooseStyle goes back from a
    // message to a style by the item label.
    KW_Menu* styles = StylesMenu();
    styles->RemoveAllItems();
    styles->AddItem(AppString(8003, "New"), 0, kMsgNewStyle);
    styles->AddItem(AppString(8004, "Delete"), 0, kMsgDeleteStyle);
    styles->AddItem(AppString(8005, "Delete Unused"), 0, kMsgDeleteUnused);
    styles->AddItem(nullptr, 0, 0); // separator
    styles->AddItem(AppString(8006, "<None>"), 0, kMsgNoStyle);
    const int count = fDocument != nullptr ? fDocument->CountStyles() : 0;
    for (int i = 0; i < count && kMsgFirstStyle + i <= kMsgLastStyle; i++)
        styles->AddItem(fDocument->Style(i)->fName.Text(), 0, kMsgFirstStyle + i);
    styles->SetEnabled(kMsgNewStyle, fDocument != nullptr);
    styles->SetEnabled(kMsgDeleteUnused, count > 0);
    styles->SetEnabled(kMsgDeleteStyle, fShape == nullptr && fStyle != nullptr);

    // Each applied menu has its own id range. Its checked label is remembered before clearing and
    // checked again by label afterwards, so the selection survives the rebuild by name.
    const int firsts[2] = {kMsgApplied1None, kMsgApplied2None};
    const int lasts[2] = {kMsgApplied1Last, kMsgApplied2Last};
    for (int m = 0; m < 2; m++) {
        KW_Menu* menu = AppliedMenu(m);
        const char* checked = menu->FirstCheckedLabel();
        const KW_String remembered(checked != nullptr ? checked : "");
        menu->RemoveAllItems();
        menu->AddItem(AppString(8006, "<None>"), 0, firsts[m]);
        for (int i = 0; i < count && firsts[m] + 1 + i <= lasts[m]; i++)
            menu->AddItem(fDocument->Style(i)->fName.Text(), 0, firsts[m] + 1 + i);
        menu->SetCheckedLabel(remembered.Text(), true);
    }
}

void StyleWnd::FillShapesMenu()
{
    KW_Menu* shapes = ShapesMenu();
    shapes->RemoveAllItems();
    // Choosing None posts kMsgDefaults, which ChooseShape treats as showing the defaults.
    shapes->AddItem(AppString(8006, "<None>"), 0, kMsgDefaults);
    MeshLayer* layer = CurrentVectorLayer(fDocument);
    T_Shape* selected = nullptr;
    if (layer != nullptr) {
        T_Mesh* mesh = layer->Mesh();
        // Only named shapes get items, numbered in order from kMsgFirstShape with unnamed ones
        // skipped, so a message is not a mesh index. ChooseShape matches shapes by label.
        int message = kMsgFirstShape;
        for (int i = 0; i < mesh->GetNumShapes(); i++) {
            T_Shape* shape = mesh->GetShape(i);
            if (!shape->fName.IsEmpty() && message <= kMsgLastShape)
                shapes->AddItem(shape->fName.Text(), 0, message++);
            // The first selected shape, named or not, becomes the shown shape.
            if (selected == nullptr && shape->fSelected)
                selected = shape;
        }
    }
    if (selected != nullptr) {
        MeshLayer::SetPaletteStyle(nullptr);
        if (fShape != selected)
            ShowShape(selected);
        return;
    }
    // With nothing selected, the defaults stay put. A shape that was shown but is no longer
    // selected gives way to the defaults, and a shown named style stays and is re-sent as the
    // palette style.
    if (IsDefaults())
        return;
    if (fShape != nullptr || fStyle == nullptr)
        ShowDefaults();
    else
        MeshLayer::SetPaletteStyle(fStyle);
}

void StyleWnd::DocumentChanged()
{
    // The style menus are rebuilt first, so the applied menus already list the current names when
    // FillShapesMenu shows a selected shape and checks them.
    FillStyleMenus();
    FillShapesMenu();
}

// --- Commands -----------------------------------------------------------------------

void StyleWnd::PrepareUndo()
{
    // The current layer's snapshot; without a current layer nothing, since
    // a null layer would empty the history.
    if (fDocument != nullptr && fDocument->CurrentLayer() != nullptr)
        fDocument->PrepUndo(fDocument->CurrentLayer());
}

// Marks the document dirty and optionally takes a current-layer snapshot; with no document it does
// nothing. Color and width edits pass fShape != nullptr, so named-style edits get no layer
// snapshot.
void StyleWnd::Edit(bool prepUndo)
{
    if (fDocument == nullptr)
        return;
    fDocument->SetDirty();
    if (prepUndo)
        PrepareUndo();
}

// Renaming the defaults shape does not dirty the document. The stored, quote-free name is written
// back so the field shows what was kept. Needs a non-null fShape, which HandleMessage checks.
void StyleWnd::RenameShape()
{
    if (!IsDefaults())
        Edit(true);
    fShape->fName = WithoutQuotes(fNameField->Value());
    fNameField->SetValue(fShape->fName.Text());
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
}

void StyleWnd::RenameStyle()
{
    if (fDocument == nullptr)
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(nullptr);
    const KW_String typed = WithoutQuotes(fNameField->Value());
    // An empty name becomes "Style N", where N is the current style count.
    KW_String candidate =
        typed.IsEmpty() ? NumberedName(AppString(8007, "Style"), fDocument->CountStyles()) : typed;
    // Suffixes 2, 3 and so on are tried until no other style holds the name; the style being
    // renamed may keep its own. For example, typing Red while another Red exists gives "Red 2", or
    // "Red 3" if that is taken too.
    for (long n = 2;; n++) {
        T_Style* holder = fDocument->StyleByName(candidate.Text());
        if (holder == nullptr || holder == fStyle)
            break;
        candidate = NumberedName(typed.Text(), n);
    }
    const KW_String oldName(fStyle->fName);
    fStyle->fName = candidate;
    // The document gets both the old and the new name.
    fDocument->RenameStyle(oldName.Text(), candidate.Text());
    fNameField->SetValue(candidate.Text());
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
}

void StyleWnd::SetColor(bool fill)
{
    if (fStyle == nullptr)
        return;
    // A layer snapshot is taken only for shape edits.
    Edit(fShape != nullptr);
    AnimColor& channel = fill ? fStyle->fFillCol : fStyle->fLineCol;
    channel.value = (fill ? fFillSwatch : fLineSwatch)->Value();
    // The new value is set on the animated channel and StoreValue is called on it.
    channel.StoreValue();
    PostMessage(kRedraw);
    if (fDocument == nullptr)
        return;
    // Reports the edited color channel through the shared hook, or else by posting to the owner;
    // nothing is reported without a document.
    const int id = fill ? kFillColorChannel : kLineColorChannel;
    if (KeyframeHook())
        KeyframeHook()(fDocument, id);
    else if (Owner() != nullptr)
        Owner()->PostMessage(id);
}

void StyleWnd::SetWidth()
{
    float value = fWidthField->FloatValue();
    // The negated test also catches NaN, which becomes kMinWidth.
    if (!(value >= kMinWidth))
        value = kMinWidth;
    else if (value > kMaxWidth)
        value = kMaxWidth;
    // The clamped value is written back even when no style is shown.
    fWidthField->SetValue(value);
    if (fStyle == nullptr || fDocument == nullptr)
        return;
    Edit(fShape != nullptr);
    // Stored as a fraction of the document height: 2 pixels on a 500-pixel document gives 0.004.
    fStyle->fLineWidth = value / static_cast<float>(DocHeight());
    PostMessage(kRedraw);
}

void StyleWnd::SetDefined()
{
    if (fStyle == nullptr || fDocument == nullptr)
        return;
    Edit(true);
    // All three flags are read together, because the three checkboxes share one message.
    fStyle->fDefineFillCol = fFillDefined->Value();
    fStyle->fDefineLineCol = fLineDefined->Value();
    fStyle->fDefineLineWidth = fWidthDefined->Value();
    // Refreshed because the defined flags change which controls are enabled.
    UpdateFromSelection();
    PostMessage(kRedraw);
}

void StyleWnd::EditEffect(int slot)
{
    if (fStyle == nullptr || fDocument == nullptr || fStyle->fEffects[slot] == nullptr)
        return;
    Edit(true);
    // Slot 2 is the line effect and gets the line color and pixel width; the fill slots get the
    // fill color and a width of 0.
    const bool line = slot == 2;
    const rgb_color color = line ? fStyle->fLineCol.value : fStyle->fFillCol.value;
    const float width = line ? fStyle->fLineWidth * static_cast<float>(DocHeight()) : 0.0f;
    fStyle->fEffects[slot]->EditDialog(color, fDocument->BackColor(), width, this, fDocument);
}

void StyleWnd::RunBrushDialog()
{
    if (fStyle == nullptr)
        return;
    // Ignored for a non-defaults shape whose outline is off, matching the disabled line controls.
    if (fShape != nullptr && !IsDefaults() && !fShape->fHasOutline)
        return;
    Edit(true);
    // The cached brush images are cleared before the dialog opens.
    fStyle->fBrushRenderImage = nullptr;
    fStyle->fBrushViewImage = nullptr;
    bool ok = false;
    if (BrushRunner()) {
        ok = BrushRunner()(fStyle, this);
    } else {
        auto* dialog = new BrushDlog(fStyle, this);
        ok = dialog->DoModal() == MSG_OK;
    }
    // On OK, the image pointers are reset to the chosen brush's images. On cancel, ResolveBrush is
    // called on the style.
    if (ok) {
        fBrush = FindBrush(fStyle->fBrushName.Text());
        if (fBrush != nullptr) {
            fStyle->fBrushRenderImage = &fBrush->fRenderImage;
            fStyle->fBrushViewImage = &fBrush->fViewImage;
        }
    } else {
        fStyle->ResolveBrush();
    }
    UpdateFromSelection();
    PostMessage(kRedraw);
}

void StyleWnd::NewStyle()
{
    if (fDocument == nullptr)
        return;
    fDocument->SetDirty();
    auto style = std::make_unique<T_Style>(fDocument->CurrentFrame());
    // A new style starts one pixel wide at the current document height.
    style->fLineWidth = 1.0f / static_cast<float>(DocHeight());
    const char* base = AppString(8007, "Style");
    // Numbering starts at the style count plus one and climbs past taken names: with 3 styles and
    // "Style 4" taken, the new style is "Style 5".
    for (long n = fDocument->CountStyles() + 1;; n++) {
        KW_String name = NumberedName(base, n);
        if (fDocument->StyleByName(name.Text()) == nullptr) {
            style->fName = name;
            break;
        }
    }
    // The document receives the released pointer.
    fDocument->AddStyle(style.release());
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
    // Posts the menu message that is style-count steps above kMsgNoStyle; ChooseStyle resolves it
    // by that item's label.
    PostMessage(kMsgNoStyle + fDocument->CountStyles());
    // The name field is selected and focused, so the user can type a name right away.
    fNameField->SelectAll();
    if (fContent != nullptr)
        fContent->SetFocus(fNameField);
}

void StyleWnd::DeleteStyle()
{
    // Works only in the named-style mode.
    if (fDocument == nullptr || fShape != nullptr || fStyle == nullptr)
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(nullptr);
    // The style is freed when this method returns, after the document has dropped it and the
    // window has moved to the defaults.
    std::unique_ptr<T_Style> gone(fStyle);
    fStyle = nullptr;
    fDocument->DeleteStyle(gone.get());
    MeshLayer::SetPaletteStyle(nullptr);
    ShowDefaults();
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
    PostMessage(kRedraw);
}

void StyleWnd::DeleteUnused()
{
    if (fDocument == nullptr)
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(nullptr);
    // Walks backwards, so removing index i does not shift the styles still to be visited.
    for (int i = fDocument->CountStyles() - 1; i >= 0; i--) {
        T_Style* style = fDocument->Style(i);
        if (fDocument->IsStyleUsed(style))
            continue;
        // Clearing both pointers keeps the window off the freed style and makes ShowDefaults
        // rebuild the view.
        if (style == fStyle) {
            fStyle = nullptr;
            fShape = nullptr;
        }
        fDocument->DeleteStyle(style);
        delete style;
    }
    MeshLayer::SetPaletteStyle(nullptr);
    ShowDefaults();
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
}

void StyleWnd::Copy()
{
    // Both buffers are cleared, so only the latest copy's kind can be pasted.
    fCopiedShape.reset();
    fCopiedStyle.reset();
    // A shown shape (the defaults included) copies only its style properties; a named style is
    // copied whole.
    if (fShape != nullptr) {
        fCopiedShape = std::make_unique<T_Shape>(0);
        fCopiedShape->CopyStyleProperties(fShape);
    } else if (fStyle != nullptr) {
        fCopiedStyle = std::make_unique<T_Style>(0);
        *fCopiedStyle = *fStyle;
    }
}

void StyleWnd::Paste()
{
    // Paste goes only shape to shape or named style to named style.
    const bool shapePaste = fShape != nullptr && fCopiedShape != nullptr;
    const bool stylePaste = fShape == nullptr && fStyle != nullptr && fCopiedStyle != nullptr;
    if (!shapePaste && !stylePaste)
        return;
    Edit(true);
    if (shapePaste)
        fShape->CopyStyleProperties(fCopiedShape.get());
    if (fCopiedStyle != nullptr && fStyle != nullptr) {
        // The pasted style keeps its own name.
        const KW_String name(fStyle->fName);
        *fStyle = *fCopiedStyle;
        fStyle->fName = name;
    }
    // The brush is resolved again, since the pasted brush name may differ.
    fStyle->ResolveBrush();
    fBrush = FindBrush(fStyle->fBrushName.Text());
    UpdateFromSelection();
    PostMessage(kRedraw);
}

void StyleWnd::ChooseShape(int what)
{
    // Requires a vector layer; otherwise the choice is ignored.
    MeshLayer* layer = CurrentVectorLayer(fDocument);
    if (layer == nullptr)
        return;
    DeselectAll(layer);
    if (what == kMsgDefaults) {
        ShowDefaults();
    } else {
        const char* label = ShapesMenu()->ItemLabel(what);
        T_Mesh* mesh = layer->Mesh();
        // Selects the first shape whose name equals the item label; when names repeat, later
        // shapes are never chosen.
        for (int i = 0; label != nullptr && i < mesh->GetNumShapes(); i++) {
            T_Shape* shape = mesh->GetShape(i);
            if (shape->fName == label) {
                shape->fSelected = true;
                MeshLayer::SetPaletteStyle(nullptr);
                ShowShape(shape);
                break;
            }
        }
    }
    PostMessage(kRedraw);
    // The owner is told so that other views pick up the new selection.
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
}

void StyleWnd::ChooseStyle(int what)
{
    if (fDocument == nullptr)
        return;
    // Deselects shapes so that FillShapesMenu, run for the posted document-changed message, does
    // not replace the named style with a selected shape.
    if (MeshLayer* layer = CurrentVectorLayer(fDocument)) {
        DeselectAll(layer);
        PostMessage(kRedraw);
    }
    MeshLayer::SetPaletteStyle(nullptr);
    T_Style* style = nullptr;
    if (what != kMsgNoStyle) {
        const char* label = StylesMenu()->ItemLabel(what);
        style = label != nullptr ? fDocument->StyleByName(label) : nullptr;
    }
    // None, or a label that no longer matches a style, shows the defaults.
    if (style != nullptr)
        ShowNamedStyle(style);
    else
        ShowDefaults();
    if (Owner() != nullptr)
        Owner()->PostMessage(kDocumentChanged);
}

void StyleWnd::ChooseApplied(int which, int what)
{
    if (fDocument == nullptr || fShape == nullptr)
        return;
    // which is 0 for the fill style and 1 for the line style. The name and the link are set
    // together, and an unmatched label clears both.
    KW_String& name = which == 0 ? fShape->fFillStyleName : fShape->fLineStyleName;
    T_Style*& link = which == 0 ? fShape->fFillStyle : fShape->fLineStyle;
    const int none = which == 0 ? kMsgApplied1None : kMsgApplied2None;
    if (what == none) {
        name = "";
        link = nullptr;
    } else {
        const char* label = AppliedMenu(which)->ItemLabel(what);
        link = label != nullptr ? fDocument->StyleByName(label) : nullptr;
        name = link != nullptr ? link->fName.Text() : "";
    }
    // Refreshed because the inherited flags change with the applied styles.
    UpdateFromSelection();
    PostMessage(kRedraw);
}

// Needs a non-null fStyle. Resetting the index to 0 matches the first menu item.
void StyleWnd::ClearEffect(int slot)
{
    delete fStyle->fEffects[slot];
    fStyle->fEffects[slot] = nullptr;
    fEffectIndex[slot] = 0;
    fEffectEdit[slot]->Enable(false);
}

// Every effect menu posts codes from the same range, so the message does not say which slot
// changed. Each menu's checked index is compared with fEffectIndex to find it.
void StyleWnd::EffectChosen(int what)
{
    if (fStyle == nullptr)
        return;
    // The snapshot is taken before the loop, even when no slot turns out to change.
    PrepareUndo();
    if (fDocument != nullptr)
        fDocument->SetDirty();
    const int edits[3] = {kMsgEffect1Edit, kMsgEffect2Edit, kMsgLineEffectEdit};
    for (int slot = 0; slot < T_Style::kEffectSlots; slot++) {
        const int checked = EffectMenu(slot)->FirstChecked();
        // The plain code clears each slot that has an effect and whose menu now has index 0
        // checked.
        if (what == kShapeStylePlainCode) {
            if (fStyle->fEffects[slot] != nullptr && checked == 0)
                ClearEffect(slot);
            continue;
        }
        if (checked == fEffectIndex[slot])
            continue;
        const int32_t code = EffectMenu(slot)->FirstCheckedMsg();
        T_ShapeStyle* effect = CreateShapeStyle(code);
        if (effect == nullptr) {
            // The separator or "<plain>": the slot empties.
            if (fStyle->fEffects[slot] != nullptr)
                ClearEffect(slot);
            fEffectIndex[slot] = checked;
            continue;
        }
        // The old effect is freed and replaced. The slot's edit message is posted so its dialog
        // opens at once.
        delete fStyle->fEffects[slot];
        fStyle->fEffects[slot] = effect;
        fEffectIndex[slot] = checked;
        fEffectEdit[slot]->Enable(true);
        PostMessage(edits[slot]);
    }
}

void StyleWnd::HandleMessage(KW_Message* message)
{
    const int what = message->fWhat;
    // Fixed ids are handled first; then the ranges are tested in order, so an id is taken by the
    // first range that holds it.
    switch (what) {
    case kDocumentChanged:
        DocumentChanged();
        return;
    case kMsgName:
        if (fShape != nullptr)
            RenameShape();
        else if (fStyle != nullptr)
            RenameStyle();
        return;
    case kMsgEnableFill:
    case kMsgEnableOutline:
        // Only shapes have fill and outline toggles; in named-style mode the message is ignored.
        if (fShape != nullptr) {
            Edit(true);
            if (what == kMsgEnableFill)
                fShape->fHasFill = fEnableFill->Value();
            else
                fShape->fHasOutline = fEnableOutline->Value();
            PostMessage(kRedraw);
            UpdateFromSelection();
        }
        return;
    case kMsgFillColor:
    case kMsgLineColor:
        SetColor(what == kMsgFillColor);
        return;
    case kMsgEffect1Edit:
        EditEffect(0);
        return;
    case kMsgEffect2Edit:
        EditEffect(1);
        return;
    case kMsgLineEffectEdit:
        EditEffect(2);
        return;
    case kMsgLineWidth:
        SetWidth();
        return;
    case kMsgDefined:
        SetDefined();
        return;
    case kMsgBrush:
        RunBrushDialog();
        return;
    case kMsgNewStyle:
        NewStyle();
        return;
    case kMsgDeleteStyle:
        DeleteStyle();
        return;
    case kMsgDeleteUnused:
        DeleteUnused();
        return;
    case kMsgCopy:
        Copy();
        return;
    case kMsgPaste:
        Paste();
        return;
    case kMsgCustomSwatch:
        SwatchChosen(message);
        return;
    default:
        break;
    }
    // Unmatched ids go to KW_Wnd.
    if (what >= kMsgDefaults && what <= kMsgLastShape) {
        ChooseShape(what);
    } else if (what >= kMsgNoStyle && what <= kMsgLastStyle) {
        ChooseStyle(what);
    } else if (what >= kMsgApplied1None && what <= kMsgApplied1Last) {
        ChooseApplied(0, what);
    } else if (what >= kMsgApplied2None && what <= kMsgApplied2Last) {
        ChooseApplied(1, what);
    } else if (what >= kMsgFirstSwatch && what <= kMsgLastSwatch) {
        SwatchChosen(message);
    } else if (what >= kShapeStylePlainCode && what <= kShapeStyleLastCode) {
        EffectChosen(what);
    } else {
        KW_Wnd::HandleMessage(message);
    }
}

void StyleWnd::WindowCreated() {}

void StyleWnd::KeyDown(int key, int modifiers)
{
    // Return with a focused view goes to the top layer, so the focused field commits its value.
    // Other keys go to KW_Wnd.
    KW_Layer* pane = TopLayer();
    if (key == KEY_RETURN && pane != nullptr && pane->FocusView() != nullptr) {
        // The pane posts 1007: the field loses the focus and sends its value.
        pane->KeyDown(key, modifiers);
        return;
    }
    KW_Wnd::KeyDown(key, modifiers);
}

void StyleWnd::WindowClosed()
{
    // Closing hides the window, then reports it to ForgetToolWindow along with its owner.
    Hide();
    ForgetToolWindow(Owner(), this);
}
