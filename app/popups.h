// The two pop-ups of the main pane's control strip.
//
// DisplayPopup sets the display quality bits of the current canvas, to one
// of five presets or bit by bit, and each change takes effect at once
// (message 1003). LayerPopup shows the current layer's name, visibility,
// editing and rendering switches and its own quality bits, and applies the
// changes when it is dismissed (one undo step, the visibility keyed at the
// current frame), then posts 1001 and 1006.
//
// Both are built once, with the main pane's tool bar, and owned by their
// pop-up buttons; each showing fills the widgets again. While popped up
// they are panes of the main window, so what they post reaches it. The
// main pane is not owned. Main thread, under the window lock.
#ifndef TAVU_APP_POPUPS_H
#define TAVU_APP_POPUPS_H

#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_TextControl;
class MainLayer;

// The display quality check boxes: ten in the display pop-up ("Fast buffer"
// first), nine in the layer pop-up (without it).
constexpr int kQualityBoxes = 10;
constexpr int kLayerDetailBoxes = 9;

// The five presets, in button order: Wireframe, Low, Medium, High, Preview.
constexpr int kQualityPresets = 5;
extern const int kQualityPresetBits[kQualityPresets];

class DisplayPopup : public KW_Dialog {
public:
    // The presets post 4001 to 4005, every check box 4006.
    static constexpr int kMsgFirstPreset = 4001;
    static constexpr int kMsgDetail = 4006;

    explicit DisplayPopup(MainLayer* pane);

    void HandleMessage(KW_Message* message) override;
    // Filling shows the current canvas's bits ("Fast buffer" that of the
    // preference); applying does nothing, every change is applied at once.
    void TransferValues(bool ok) override;

    // The check boxes in their order: 0 "Fast buffer", 1 "Construction
    // curves" ... 8 "Brushes", 9 "Antialiasing"; BoxBit gives each one's bit.
    KW_CheckBox* Box(int index) const
    {
        return index >= 0 && index < kQualityBoxes ? fBoxes[index] : nullptr;
    }
    static int BoxBit(int index);
    int Bits() const { return fBits; }

private:
    MainLayer* fPane;
    int fBits = 0;
    KW_CheckBox* fBoxes[kQualityBoxes] = {};
};

class LayerPopup : public KW_Dialog {
public:
    explicit LayerPopup(MainLayer* pane);

    void TransferValues(bool ok) override;

    KW_TextControl* NameField() const { return fName; }
    KW_CheckBox* VisibleBox() const { return fVisible; }
    KW_CheckBox* HiddenInEditingBox() const { return fRenderOnly; }
    KW_CheckBox* DontRenderBox() const { return fEditOnly; }
    // The detail boxes in their order: 0 "Construction curves" ... 8
    // "Antialiasing", the display pop-up's boxes 1 to 9 (same bits).
    KW_CheckBox* Detail(int index) const
    {
        return index >= 0 && index < kLayerDetailBoxes ? fDetails[index] : nullptr;
    }

private:
    MainLayer* fPane;
    KW_TextControl* fName = nullptr;
    KW_CheckBox* fVisible = nullptr;
    KW_CheckBox* fRenderOnly = nullptr;
    KW_CheckBox* fEditOnly = nullptr;
    KW_CheckBox* fDetails[kLayerDetailBoxes] = {};
};

#endif
