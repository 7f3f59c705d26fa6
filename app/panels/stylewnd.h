// StyleWnd: the style palette, a floating tool window that shows and edits
// one style at a time: the defaults for new shapes (DefaultStyleShape), the
// own style of the first selected shape of the current vector layer, or a
// named style of the document. It edits the fill and line colours, the line
// width, the three shape effects, the brush and the two applied named
// styles, keeps the document's list of named styles (New, Delete, Delete
// Unused) and copies and pastes styles.
//
// Its pane, StyleLayer, draws the brush pad and the swatch image (one image
// of the "swatches" folder, or any image file) and picks the fill or line
// colour from a click on it.
//
// The main window builds it with the document (or none), hands it every new,
// opened or closed document (SetDocument), calls FrameChanged when the
// current frame changes and SetDefaultPlacement on request, and forwards the
// document-changed message 1006. When it closes it hides and calls
// ForgetToolWindow on its owner. Its placement is kept under
// "StyleWnd_location".
//
// Process-wide state (main thread only): the defaults shape, built by the
// first palette of the run and kept until exit; DefaultStyleShape points at
// it; MeshLayer::PaletteStyle names the named style shown; the swatch menu
// and the swatch image are shared by every palette of the run.
#ifndef TAVU_APP_STYLEWND_H
#define TAVU_APP_STYLEWND_H

#include <functional>
#include <initializer_list>
#include <memory>

#include "foundation/kw_bitmap.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class BrushImage;
class KW_CheckBox;
class KW_ColorSwatch;
class KW_DynamicText;
class KW_Menu;
class KW_PadView;
class KW_PopupMenu;
class KW_ShortButton;
class KW_TextControl;
class KW_View;
class StyleWnd;
class T_Shape;
class T_Style;
class TavuDoc;

// Reports a colour key that the palette made (channel id 10024 fill, 10026
// line) so that the timeline shows it; the script host's interface does this
// in the application. Without a hook installed the palette posts the id to
// its owner (the main window hands 10000..10063 to the timeline).
using StyleKeyframeHook = std::function<void(TavuDoc* doc, int channelId)>;
void SetStyleKeyframeHook(StyleKeyframeHook hook);

// The modal Brush Settings run of the palette; tests replace it. Answers
// true on OK. The default builds a BrushDlog on the style and runs it.
using StyleBrushDialogRunner = std::function<bool(T_Style* style, KW_Wnd* owner)>;
void SetStyleBrushDialogRunner(StyleBrushDialogRunner runner);

// The shared swatch menu: built from the swatches folder by the first call
// of the run (answering true then), owned here and shown by every palette's
// swatch popup, which must detach it before it is deleted.
bool AttachSwatchMenu(KW_PopupMenu* popup);
void DetachSwatchMenu(KW_PopupMenu* popup);
// Builds the menu from that folder for the tests (replacing an earlier one,
// which must not be attached) and answers it; loads the first image found
// into the swatch image while that is empty.
KW_Menu* BuildSwatchMenu(const char* folder);

// The shared swatch image (empty until one was loaded).
KW_BaseImage& SwatchImage();
// Loads an image file into the swatch image; on failure the old image stays
// and the answer is false.
bool LoadSwatchImage(const char* path);

class StyleLayer : public KW_Layer {
public:
    explicit StyleLayer(StyleWnd* window);

    void Draw() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    bool UsesTabNavigation() override { return true; }

    // Where the swatch image is shown, in pane coordinates; sets the
    // window's display scale.
    KW_Rect SwatchRect();
    void DrawSwatchImage();
    bool BrushPressed() const { return fBrushPressed; }

private:
    StyleWnd* fWindow;
    bool fBrushPressed = false;
};

class StyleWnd : public KW_Wnd {
public:
    // Message codes of the palette's controls.
    enum {
        kMsgName = 8001,
        kMsgEnableFill = 8002,
        kMsgFillColor = 8003,
        kMsgEffect1Edit = 8004,
        kMsgEffect2Edit = 8005,
        kMsgEnableOutline = 8006,
        kMsgLineColor = 8007,
        kMsgLineWidth = 8008,
        kMsgLineEffectEdit = 8009,
        kMsgDefined = 8010,
        kMsgBrush = 8011,
        kMsgNewStyle = 8012,
        kMsgDeleteStyle = 8013,
        kMsgDeleteUnused = 8014,
        kMsgCopy = 8015,
        kMsgPaste = 8016,
        kMsgCustomSwatch = 8017,
        kMsgDefaults = 8100,
        kMsgFirstShape = 8101,
        kMsgLastShape = 8199,
        kMsgNoStyle = 8200,
        kMsgFirstStyle = 8201,
        kMsgLastStyle = 8299,
        kMsgApplied1None = 8300,
        kMsgApplied1Last = 8399,
        kMsgApplied2None = 8400,
        kMsgApplied2Last = 8499,
        kMsgFirstSwatch = 8500,
        kMsgLastSwatch = 8599,
    };
    static constexpr int kNoDocumentHeight = 240;
    static constexpr float kMinWidth = 0.25f;
    static constexpr float kMaxWidth = 64.0f;

    StyleWnd(KW_Wnd* owner, TavuDoc* doc);
    ~StyleWnd() override;

    void SetDocument(TavuDoc* doc);
    void FrameChanged();
    void SetDefaultPlacement();
    void UpdateFromSelection();
    // Null shows the defaults (ShowShape keeps a shown named style).
    void ShowShape(T_Shape* shape);
    void ShowStyle(T_Style* style);
    void DrawBrushPreview();

    void HandleMessage(KW_Message* message) override;
    void WindowCreated() override;
    void WindowClosed() override;
    // Return in one of the palette's fields commits it and gives the canvas
    // the keyboard back; it is used up here and never reaches the main
    // window, where it would deselect everything.
    void KeyDown(int key, int modifiers) override;

    // What the palette shows, and its controls (for the main window's
    // refresh and the tests).
    TavuDoc* Document() const { return fDocument; }
    T_Shape* ShownShape() const { return fShape; }
    T_Style* ShownStyle() const { return fStyle; }
    BrushImage* ShownBrush() const { return fBrush; }
    T_Shape* CopiedShape() const { return fCopiedShape.get(); }
    T_Style* CopiedStyle() const { return fCopiedStyle.get(); }
    StyleLayer* Content() const { return fContent; }
    KW_Menu* ShapesMenu() const;
    KW_Menu* StylesMenu() const;
    KW_Menu* AppliedMenu(int which) const; // 0 or 1
    KW_Menu* EffectMenu(int slot) const;   // 0, 1 or 2 (line)
    KW_PopupMenu* EffectPopup(int slot) const { return fEffectMenu[slot]; }
    KW_ShortButton* EffectButton(int slot) const { return fEffectEdit[slot]; }
    KW_DynamicText* Title() const { return fTitle; }
    KW_TextControl* NameField() const { return fNameField; }
    KW_TextControl* WidthField() const { return fWidthField; }
    KW_CheckBox* EnableFill() const { return fEnableFill; }
    KW_CheckBox* EnableOutline() const { return fEnableOutline; }
    KW_CheckBox* FillDefined() const { return fFillDefined; }
    KW_CheckBox* LineDefined() const { return fLineDefined; }
    KW_CheckBox* WidthDefined() const { return fWidthDefined; }
    KW_ColorSwatch* FillSwatch() const { return fFillSwatch; }
    KW_ColorSwatch* LineSwatch() const { return fLineSwatch; }
    KW_ShortButton* DefaultsButton() const { return fDefaultsButton; }
    KW_ShortButton* CopyButton() const { return fCopyButton; }
    KW_ShortButton* PasteButton() const { return fPasteButton; }
    KW_PadView* BrushPad() const { return fBrushPad; }
    KW_View* SwatchArea() const { return fSwatchArea; }
    KW_Menu* SwatchMenu() const;
    float SwatchScale() const { return fSwatchScale; }
    void SetSwatchScale(float scale) { fSwatchScale = scale; }

private:
    int DocHeight() const;
    bool IsDefaults() const;
    void ShowDefaults();
    void ShowNamedStyle(T_Style* style);
    void Edit(bool prepUndo);
    void PrepareUndo();
    void DocumentChanged();
    void FillStyleMenus();
    void FillShapesMenu();
    void SetColor(bool fill);
    void SetWidth();
    void SetDefined();
    void EditEffect(int slot);
    void RunBrushDialog();
    void NewStyle();
    void DeleteStyle();
    void DeleteUnused();
    void RenameStyle();
    void RenameShape();
    void Copy();
    void Paste();
    void ChooseShape(int what);
    void ChooseStyle(int what);
    void ChooseApplied(int which, int what);
    void EffectChosen(int what);
    void SwatchChosen(KW_Message* message);
    void ClearEffect(int slot);

    TavuDoc* fDocument = nullptr;         // not owned
    T_Shape* fShape = nullptr;            // not owned
    T_Style* fStyle = nullptr;            // not owned
    BrushImage* fBrush = nullptr;         // of the global brush list
    KW_PopupMenu* fShapesPopup = nullptr; // the views below belong to the pane
    KW_PopupMenu* fStylesPopup = nullptr;
    KW_DynamicText* fTitle = nullptr;
    KW_TextControl* fNameField = nullptr;
    KW_PopupMenu* fAppliedPopup[2] = {};
    KW_CheckBox* fEnableFill = nullptr;
    KW_ColorSwatch* fFillSwatch = nullptr;
    KW_CheckBox* fFillDefined = nullptr;
    KW_PopupMenu* fEffectMenu[3] = {}; // effect 1, effect 2, line effect
    KW_ShortButton* fEffectEdit[3] = {};
    int fEffectIndex[3] = {};
    KW_CheckBox* fEnableOutline = nullptr;
    KW_ColorSwatch* fLineSwatch = nullptr;
    KW_CheckBox* fLineDefined = nullptr;
    KW_TextControl* fWidthField = nullptr;
    KW_CheckBox* fWidthDefined = nullptr;
    KW_PadView* fBrushPad = nullptr;
    KW_ShortButton* fDefaultsButton = nullptr;
    KW_ShortButton* fCopyButton = nullptr;
    KW_ShortButton* fPasteButton = nullptr;
    std::unique_ptr<T_Shape> fCopiedShape;
    std::unique_ptr<T_Style> fCopiedStyle;
    KW_PopupMenu* fSwatchPopup = nullptr;
    KW_View* fSwatchArea = nullptr;
    float fSwatchScale = 1.0f;
    StyleLayer* fContent = nullptr; // owned by the window's pane stack
};

#endif
