// KW_StaticText: a one-line label in the "Text" colour (also when
// disabled), placed horizontally by its text alignment (TEXT_LEFT,
// TEXT_RIGHT or TEXT_CENTER) and centred vertically. Its size is the text's
// width + 4 by StandardHeight in the regular interface font.
#ifndef TAVU_UI_KW_STATICTEXT_H
#define TAVU_UI_KW_STATICTEXT_H

#include <cstdint>

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_StaticText : public KW_BaseWidget {
public:
    KW_StaticText(const char* text, int alignment, int followFlags);
    ~KW_StaticText() override;

    void DrawWidget(KW_Graphics* graphics) override;

    const char* Text() const { return fText.Text(); }
    int TextAlignment() const { return fTextAlignment; }
    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    KW_String fText;
    int32_t fTextAlignment;
};

#endif
