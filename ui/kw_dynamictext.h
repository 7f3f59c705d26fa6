// KW_DynamicText: a one-line label whose text the program replaces while it
// is shown, in the regular interface font. It is as wide as its first text
// (+ 4) or the minimum width, whichever is larger, and keeps that size when
// the text changes. The alignment is a horizontal text mode (TEXT_LEFT,
// TEXT_RIGHT or TEXT_CENTER).
#ifndef TAVU_UI_KW_DYNAMICTEXT_H
#define TAVU_UI_KW_DYNAMICTEXT_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_DynamicText : public KW_BaseWidget {
public:
    KW_DynamicText(const char* text, int minimumWidth, int alignment, int followFlags);
    ~KW_DynamicText() override;

    void DrawWidget(KW_Graphics* graphics) override;

    // Each replaces the text and redraws: as given, "%ld", "%0.2f".
    void SetValue(const char* text);
    void SetValue(int value);
    void SetValue(float value);
    const char* Text() const { return fText.Text(); }
    int Alignment() const { return fAlignment; }

private:
    KW_String fText;
    int32_t fAlignment;
};

#endif
