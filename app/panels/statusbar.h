// StatusBar: the one-line strip along the bottom of the main window's pane.
//
// A message at the left (the current tool's description) and a short info
// text at the right (the playback frame rate, for example). It only draws
// what it is given: setting either text paints the whole bar again and
// copies it to the window. The info is right-aligned; the message is
// clipped 16 pixels before the info, so a long message never runs into it.
//
// Main thread, under the window lock.
#ifndef TAVU_APP_PANELS_STATUSBAR_H
#define TAVU_APP_PANELS_STATUSBAR_H

#include "foundation/kw_string.h"
#include "ui/kw_view.h"

class StatusBar : public KW_View {
public:
    // Placed at the rectangle's top-left corner with its size; follows the
    // left, right and bottom edges.
    explicit StatusBar(KW_Rect frame);

    // Store the text (null as empty), paint, then copy to the window.
    void SetMessage(const char* text);
    void SetInfo(const char* text);
    const char* Message() const { return fMessage.Text(); }
    const char* Info() const { return fInfo.Text(); }

    void Draw() override;

    // The inset of both texts from the bar's ends, and the gap the message
    // keeps from the info.
    static constexpr int kTextInset = 4;
    static constexpr int kInfoGap = 16;

private:
    void Paint();

    KW_String fMessage;
    KW_String fInfo;
};

#endif
