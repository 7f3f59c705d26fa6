// KW_Divider: an engraved separator line (a shadow line and a highlight line
// beside it), 8 pixels short of each end; 2 x 32 when vertical, else 32 x 2.
#ifndef TAVU_UI_KW_DIVIDER_H
#define TAVU_UI_KW_DIVIDER_H

#include "ui/kw_basewidget.h"

class KW_Divider : public KW_BaseWidget {
public:
    KW_Divider(bool vertical, int followFlags);
    ~KW_Divider() override;

    void DrawWidget(KW_Graphics* graphics) override;
    bool IsVertical() const { return fVertical; }

private:
    bool fVertical = false;
};

#endif
