// Building blocks of the Layer Settings pages (layerdlog.cpp and
// layerdlog_pages.cpp): labels, check boxes, number fields, pages and
// titled groups with the dialog's paddings.
#ifndef TAVU_APP_LAYERDLOG_BUILD_H
#define TAVU_APP_LAYERDLOG_BUILD_H

#include "app/app_strings.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace layerdlog_build {

const int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
const int kFollowBoth = 3;
const int kFieldWidth = 48;
const int kPadding = 8;
const int kIndent = 16;

inline KW_Point Inset()
{
    return KW_Point(8, 8);
}

inline KW_StaticText* Label(int id, const char* text)
{
    return new KW_StaticText(AppString(id, text), ALIGN_LEFT, kFollow);
}

inline KW_CheckBox* Box(int id, const char* text, int message = 0)
{
    return new KW_CheckBox(AppString(id, text), message, kFollow);
}

inline KW_TextControl* Field(int kind)
{
    return new KW_TextControl(kFieldWidth, "", 0, kind, kFollow);
}

// A page: a vertical layout with the dialog's padding and inset.
inline KW_LayoutView* NewPage()
{
    return new KW_LayoutView(1, kPadding, Inset(), kFollowBoth);
}

// A titled group box holding a vertical layout, added to the page; answers
// the layout.
inline KW_LayoutView* AddGroup(KW_LayoutView* page, int title, const char* titleText)
{
    auto* box = new KW_Box(AppString(title, titleText), kFollow);
    auto* inner = new KW_LayoutView(1, kPadding, Inset(), kFollowBoth);
    box->AddChild(inner);
    page->AddChild(box, ALIGN_FILL, 0);
    return inner;
}

} // namespace layerdlog_build

#endif
