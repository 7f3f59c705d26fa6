// KW_TextControl: the one-line editable text field.
//
// Holds a text, a caret and a selection (the characters between the caret
// and the anchor). Typed characters are filtered by the field's kind
// (FIELD_*): numeric kinds take only digits and, by kind, "-" and "."; a
// refused character beeps. The mouse wheel and a right-button drag (one step
// per 8 pixels) step the number by the wheel increment (Shift doubles,
// Control halves). Numbers read as 0 when the text does not start with one
// and are clamped to plus or minus one million; SetValue(float) prints
// whole numbers without decimals and others with 2 or 4 (C locale).
//
// The field posts its one message when it loses the focus (the commit), on
// a wheel or drag step and on a paste; with constant messages on, also after
// every other key it handles. SetValue and SelectAll post nothing.
//
// The caret blinks through the animated widget's timer (20 frames per
// second) while the field has the focus. sFocused names the focused field
// (the pane keeps Control/Alt with a, c, v and x for it). Main thread, under
// the window lock.
#ifndef TAVU_UI_KW_TEXTFIELD_H
#define TAVU_UI_KW_TEXTFIELD_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_animatedwidget.h"

enum {
    FIELD_TEXT = 0,
    FIELD_INT = 1,
    FIELD_FLOAT = 2,
    FIELD_UINT = 3,
    FIELD_UFLOAT = 4,
    FIELD_NODIGITS = 5
};

class KW_TextControl : public KW_AnimatedWidget {
public:
    // The width is the text's width + 16 unless the given width is larger.
    KW_TextControl(int width, const char* text, int message, int kind, int followFlags);
    ~KW_TextControl() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    bool TakesFocus() override { return true; }
    void FocusChanged(bool focused) override;
    void DrawWidget(KW_Graphics* graphics) override;
    void AnimateFrame(KW_Graphics* graphics, int frame, float seconds, float measuredRate) override;

    // Each puts caret and anchor at the end and redraws; none posts.
    void SetValue(const char* text);
    void SetValue(int value);
    void SetValue(float value);
    const char* Value() const { return fText.Text(); }
    long IntValue() const;
    float FloatValue() const;

    void SetWheelInc(float increment) { fWheelIncrement = increment; }
    float WheelInc() const { return fWheelIncrement; }
    void SetConstantMessages(bool on) { fConstantMessages = on; }
    void SelectAll();

    int Kind() const { return fKind; }
    int Message() const { return fMessage; }
    int Caret() const { return fCaret; }
    int Anchor() const { return fAnchor; }
    int ScrollOffset() const { return fScrollOffset; }
    int BlinkCounter() const { return fBlinkCounter; }
    // The area that holds the text: the bounds inset by the small corner
    // radius horizontally and 3 pixels vertically.
    KW_Rect TextRect() const;

    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

    // The text field that has the keyboard focus, null when none (the
    // pane's record of it).
    static KW_View*& sFocused;

private:
    bool Accepts(int key) const;
    bool HasSelection() const { return fCaret != fAnchor; }
    // Removes the selection and puts the caret at its start.
    void DeleteSelection();
    void ClampCaret();
    int IndexAt(KW_Point point) const;
    int TextWidth(int first, int end) const;
    // The text set by a number; caret and anchor at the end, redrawn.
    void SetText(const KW_String& text);

    int32_t fBlinkCounter = 0;
    int32_t fScrollOffset = 0;
    int32_t fCaret = 0;
    int32_t fAnchor = 0;
    KW_Point fLastDragPoint;
    int32_t fKind;
    float fWheelIncrement;
    int32_t fMessage;
    bool fConstantMessages = false;
    KW_String fText;
};

#endif
