// KW_ColorPicker: the modal "Color Picker" dialog. The user chooses a colour
// in HSL: a square of saturation across and lightness upwards for the
// current hue, a vertical hue bar, an optional alpha bar, red, green, blue
// (and alpha) number fields, a six-digit hexadecimal field and a preview of
// the new colour over the colour the dialog started with. A press on the
// lower half of the preview goes back to the starting colour.
//
// HSL values are kept in rgb_color form: hue, saturation and lightness
// (each 0..255) in the places of red, green and blue, alpha carried along.
//
// The colour leaves as a KW_Message with the dialog's what code and the
// colour under "color", handed to the target's DispatchMessage: on OK, and
// with live update on after every change and on Cancel (then the starting
// colour, so the target returns to where it was).
//
// KW_ColorSwatch: the colour well that shows a colour (over a checkerboard
// when it is translucent) and opens the picker when clicked; a colour
// message it receives with its own code becomes its colour and goes on up
// the view tree.
//
// The pictures are drawn straight into the pane's image; the number fields,
// hex field and buttons are views of the pane. The picker is deleted with
// its window like every modal dialog. Main thread, under the dialog
// window's lock; live-update messages reach the target synchronously while
// the dialog runs.
#ifndef TAVU_UI_KW_COLORPICKER_H
#define TAVU_UI_KW_COLORPICKER_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_dialog.h"

class KW_Handler;
class KW_TextControl;

class KW_ColorPicker : public KW_Dialog {
public:
    // Inner codes: a number field changed, the hex field changed.
    static constexpr int32_t kNumberMessage = -1000;
    static constexpr int32_t kHexMessage = -1001;

    // Builds the dialog; without alpha the colour's alpha becomes 255.
    KW_ColorPicker(rgb_color colour, bool withAlpha, KW_Handler* target, int message, KW_Wnd* owner);
    ~KW_ColorPicker() override;

    void HandleMessage(KW_Message* message) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void Draw() override;
    void TransferValues(bool ok) override;
    bool OnValidate() override;
    void Finished(int result) override;

    void SetLiveUpdate(bool on) { fLiveUpdate = on; }
    bool LiveUpdate() const { return fLiveUpdate; }

    rgb_color Color() const { return fColor; }
    rgb_color StartingColor() const { return fStartColor; }
    rgb_color HSL() const { return fHSL; }
    bool WithAlpha() const { return fWithAlpha; }

    KW_TextControl* RedField() const { return fRedField; }
    KW_TextControl* GreenField() const { return fGreenField; }
    KW_TextControl* BlueField() const { return fBlueField; }
    KW_TextControl* AlphaField() const { return fAlphaField; }
    KW_TextControl* HexField() const { return fHexField; }

    // The four areas in pane coordinates.
    KW_Rect SquareRect() const { return fSquareRect; }
    KW_Rect HueRect() const { return fHueRect; }
    KW_Rect AlphaRect() const { return fAlphaRect; }
    KW_Rect PreviewRect() const { return fPreviewRect; }

    // The hex text of a colour: "%02X%02X%02X" of red, green and blue.
    static KW_String HexText(const rgb_color& colour);
    // Red, green and blue from a hex text read from its end in pieces of
    // two; a missing or unreadable piece gives 0. Alpha is left alone.
    static void ReadHexText(const char* text, rgb_color* colour);
    // The value at offset along an area of that extent, scaled to
    // 0..maximum, rounded half away from zero and clamped; 0 for an area
    // without extent.
    static int PickValue(int offset, int extent, int scale, int maximum);

private:
    // The four picture descriptors from the pane's image; false without it.
    bool TakePictures();
    void DrawSquare();
    void DrawHueBar();
    void DrawAlphaBar();
    void DrawPreview();
    void DrawSquareMarker();
    void DrawHueMarker();
    void DrawAlphaMarker();
    // Every picture, then the markers.
    void DrawPictures();
    void RefreshPreview();
    // The red, green and blue fields (and alpha with all) show the colour.
    void ShowNumbers(bool all);
    void ShowHex();
    void SendColor(const rgb_color& colour);
    void SendChange();
    // The colour from the HSL, then the pictures that depend on it (the hue
    // bar too when the hue changed), the fields and the preview; sent with
    // live update.
    void HSLChanged(bool hue);
    void PickSquare(KW_Point point);
    void PickHue(KW_Point point);
    void PickAlpha(KW_Point point);
    void RestoreStart();

    rgb_color fColor;
    rgb_color fStartColor;
    rgb_color fHSL;
    rgb_color fStartHSL;
    bool fWithAlpha;
    bool fLiveUpdate = false;
    KW_Handler* fTarget;
    int32_t fMessage;
    KW_TextControl* fRedField = nullptr;   // in the view tree
    KW_TextControl* fGreenField = nullptr; // in the view tree
    KW_TextControl* fBlueField = nullptr;  // in the view tree
    KW_TextControl* fAlphaField = nullptr; // in the view tree, only with alpha
    KW_TextControl* fHexField = nullptr;   // in the view tree
    KW_BitmapInfo fSquarePicture = {};
    KW_BitmapInfo fHuePicture = {};
    KW_BitmapInfo fAlphaPicture = {};
    KW_BitmapInfo fPreviewPicture = {};
    KW_Rect fSquareRect;
    KW_Rect fHueRect;
    KW_Rect fAlphaRect;
    KW_Rect fPreviewRect;
    bool fDraggingSquare = false;
    bool fDraggingHue = false;
    bool fDraggingAlpha = false;
};

class KW_ColorSwatch : public KW_BaseWidget {
public:
    // Without alpha the colour's alpha becomes 255; 48 x 32.
    KW_ColorSwatch(rgb_color colour, int message, bool withAlpha, int followFlags);
    ~KW_ColorSwatch() override;

    void HandleMessage(KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Stores the colour (alpha 255 without alpha) and redraws; posts nothing.
    void SetValue(rgb_color colour);
    rgb_color Value() const { return fColor; }
    void SetLiveUpdate(bool on) { fLiveUpdate = on; }
    bool LiveUpdate() const { return fLiveUpdate; }
    bool WithAlpha() const { return fWithAlpha; }
    int Message() const { return fMessage; }

private:
    rgb_color fColor;
    int32_t fMessage;
    bool fWithAlpha;
    bool fLiveUpdate = false;
};

#endif
