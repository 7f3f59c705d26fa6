// KW_Box: the group box, a rounded frame with a title in the bold interface
// font that holds one content view (its only child) 8 pixels inside the
// frame and a + 8 below the top, a being the font's ascent. It posts
// nothing. With no child or several it sizes and arranges like a plain
// view. The title is cut at the box's width - 16.
#ifndef TAVU_UI_KW_GROUPBOX_H
#define TAVU_UI_KW_GROUPBOX_H

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_Box : public KW_BaseWidget {
public:
    KW_Box(const char* title, int followFlags);
    ~KW_Box() override;

    KW_Point PreferredSize() override;
    void SizeToPreferred() override;
    void ArrangeChildren() override;
    void DrawWidget(KW_Graphics* graphics) override;

    const char* Title() const { return fTitle.Text(); }

private:
    // The only child, null with none or several.
    KW_View* Content() const;
    int Ascent() const;
    int TitleWidth() const;

    KW_String fTitle;
};

#endif
