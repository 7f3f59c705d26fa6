// Alert: a small modal message window with an icon for its kind, up to
// three lines of text and up to three buttons. It beeps, waits for the
// user and returns the chosen button: 0, 1 or 2.
//
// Return clicks the first button and Escape the last one; a letter clicks
// the first button whose label begins with it, unless two labels begin
// with the same letter (the alert then has no letter shortcuts). Without
// buttons Return and Escape end the alert with 0. The window manager
// cannot close it while it runs.
//
// Main thread, from an event handler; the owner's window lock is let go
// while the alert runs and taken again before Alert returns.
#ifndef TAVU_UI_KW_ALERT_H
#define TAVU_UI_KW_ALERT_H

#include <cstdint>

#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_Button;

enum {
    ALERT_INFO = 0,
    ALERT_WARNING = 1,
    ALERT_QUESTION = 2
};

// Each text and label may be null (left out).
int Alert(KW_Wnd* owner, int kind, const char* line1, const char* line2, const char* line3,
          const char* label1, const char* label2, const char* label3);

// The alert's window: the buttons' codes -1, -2 and -3 end it with 0, 1
// and 2.
class AlertWnd : public KW_Wnd {
public:
    AlertWnd(const char* title, KW_Rect frame, KW_Wnd* owner);
    void HandleMessage(KW_Message* message) override;
};

// The alert's content, its keys and its background.
class AlertLayer : public KW_Layer {
public:
    AlertLayer(int kind, const char* line1, const char* line2, const char* line3, const char* label1,
               const char* label2, const char* label3);

    void KeyDown(int key, int modifiers) override;
    void Draw() override;

    int Kind() const { return fKind; }
    int CancelCode() const { return fCancelCode; }
    KW_Button* ButtonAt(int index) const;
    // The lower-case letter that clicks the button, -1 for none.
    int ShortcutAt(int index) const;

    static constexpr int kButtons = 3;

private:
    int32_t fKind;
    int32_t fCancelCode = -1;
    KW_Button* fButtons[kButtons] = {};
    int32_t fLetters[kButtons] = {-1, -1, -1};
};

// The built-in icon of an alert kind (info for an unknown kind).
const KW_BitmapInfo* KW_AlertIcon(int kind);

#endif
