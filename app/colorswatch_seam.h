// A plain colour swatch for the settings pages until the framework's colour
// swatch (KW_ColorSwatch, with its picker) is available: it shows and holds
// one colour and posts nothing. The pages only use SetColor and Color, so the
// framework's swatch replaces it through the alias below.
#ifndef TAVU_APP_COLORSWATCH_SEAM_H
#define TAVU_APP_COLORSWATCH_SEAM_H

#include "foundation/kw_color.h"
#include "ui/kw_basewidget.h"

class PlainColorSwatch : public KW_BaseWidget {
public:
    // alpha: whether the colour's alpha counts (without it alpha is kept at
    // 255).
    PlainColorSwatch(rgb_color color, bool alpha, int message, int width, int height, int followFlags);

    void SetColor(rgb_color color);
    rgb_color Color() const { return fColor; }
    bool HasAlpha() const { return fAlpha; }
    int Message() const { return fMessage; }

    void DrawWidget(KW_Graphics* graphics) override;

private:
    rgb_color fColor;
    bool fAlpha;
    int fMessage;
};

using LayerColorSwatch = PlainColorSwatch;

#endif
