// BrushDlog: the Brush Settings dialog. It edits the brush of one style:
// which brush of the global brush list paints its lines (or none), whether
// the brush turns with the curve, its jitter angle (shown in degrees), its
// spacing (shown in percent of the brush size) and whether its randomness
// stays the same from frame to frame. BrushPicker shows the loaded brushes
// as a grid of 32 x 32 cells, ten to a row, cell 0 being "None";
// BrushPreview paints an S stroke with the edited settings.
//
// The style palette runs it modally; the style changes only in the OK
// transfer. Main thread, under the dialog window's lock.
#ifndef TAVU_APP_BRUSHDLOG_H
#define TAVU_APP_BRUSHDLOG_H

#include "ui/kw_dialog.h"
#include "ui/kw_view.h"

class BrushDlog;
class BrushImage;
class KW_CheckBox;
class KW_TextControl;
class T_Style;

class BrushPicker : public KW_View {
public:
    static constexpr int kCell = 32;
    static constexpr int kColumns = 10;

    explicit BrushPicker(BrushDlog* dialog);
    void Draw() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    // The picker's size for n loaded brushes.
    static KW_Point SizeFor(int brushes);

private:
    BrushDlog* fDialog;
};

class BrushPreview : public KW_View {
public:
    explicit BrushPreview(BrushDlog* dialog);
    void Draw() override;

private:
    BrushDlog* fDialog;
};

class BrushDlog : public KW_Dialog {
public:
    static constexpr int kMsgChanged = 8701;

    BrushDlog(T_Style* style, KW_Wnd* owner);

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool toData) override;
    bool OnValidate() override;

    BrushImage* Selected() const { return fSelected; }
    // Selects a brush (null for none) as a click on its cell does: its own
    // settings fill the fields, the picker and preview are redrawn.
    void Select(BrushImage* brush);
    BrushPicker* Picker() const { return fPicker; }
    BrushPreview* Preview() const { return fPreview; }
    KW_CheckBox* AlignBox() const { return fAlign; }
    KW_TextControl* AngleField() const { return fAngle; }
    KW_TextControl* SpacingField() const { return fSpacing; }
    KW_CheckBox* SteadyBox() const { return fSteady; }

private:
    T_Style* fStyle;                 // not owned
    BrushImage* fSelected = nullptr; // of the global brush list
    BrushPicker* fPicker = nullptr;  // the views belong to the dialog
    KW_CheckBox* fAlign = nullptr;
    KW_TextControl* fAngle = nullptr;
    KW_TextControl* fSpacing = nullptr;
    KW_CheckBox* fSteady = nullptr;
    BrushPreview* fPreview = nullptr;
};

#endif
