// KW_StaticPicture: a picture, alpha-blended at the view's top-left, with
// an optional tool tip that shows at once (delay 0) when the pointer moves
// over it. The view is the picture's size.
//
// A picture given by pointer is not owned (the caller keeps it alive); one
// read from a file (named relative to the program's folder) is owned. A
// file that cannot be read gives no picture and a 1 x 1 view.
#ifndef TAVU_UI_KW_STATICPICTURE_H
#define TAVU_UI_KW_STATICPICTURE_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_tooltip.h"

class KW_StaticPicture : public KW_BaseWidget {
public:
    KW_StaticPicture(KW_BitmapInfo* picture, const char* toolTip, int followFlags);
    KW_StaticPicture(const char* fileName, const char* toolTip, int followFlags);
    ~KW_StaticPicture() override;

    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    const KW_BitmapInfo* Picture() const { return fPicture; }
    KW_ToolTip& ToolTip() { return fToolTip; }

private:
    void SizeToPicture();

    KW_BitmapInfo* fPicture;
    KW_BaseImage fImage;
    KW_String fToolTipText;
    KW_ToolTip fToolTip;
};

#endif
