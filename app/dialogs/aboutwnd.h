// The About box: a borderless modal window with the program's picture, its
// version and build time, three lines about the program and a strip in
// which the credits of the libraries it uses scroll upwards, 25 pixels a
// second, starting again from below once the last line has left the top.
// Any click, inside the box or outside it, and any key close it.
//
// The window owns the pane; the pane owns its credit lines and the strip's
// image. Main thread, under the window lock.
#ifndef TAVU_APP_ABOUTWND_H
#define TAVU_APP_ABOUTWND_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "foundation/kw_typedlist.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_Graphics;

class AboutWnd : public KW_Wnd {
public:
    AboutWnd(const char* title, KW_Rect frame, KW_Wnd* owner);
    ~AboutWnd() override;
};

class AboutLayer : public KW_Layer {
public:
    // The message of the scroll timer.
    static constexpr int kScrollMessage = -1004;
    static constexpr float kScrollSeconds = 0.04f;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 225;

    AboutLayer();
    ~AboutLayer() override;

    void HandleMessage(KW_Message* message) override;
    void Attached() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    void Draw() override;

    int ScrollPosition() const { return fScroll; }
    const KW_OwnedList<KW_String>& CreditLines() const { return fCreditLines; }
    const KW_Rect& CreditsRect() const { return fCreditsRect; }
    const KW_BaseImage& CreditsImage() const { return fCreditsImage; }

private:
    // The strip on the layer, from the credit lines at the scroll position.
    void DrawCredits(KW_Graphics* layerGraphics);
    // Ends the modal run with MSG_OK and destroys the window.
    void Close();

    KW_BaseImage fCreditsImage;
    KW_Rect fCreditsRect;
    rgb_color fCreditsBackground = {212, 226, 249, 255};
    int fScroll = 0;
    KW_OwnedList<KW_String> fCreditLines;
};

// "Version 5.4".
KW_String AboutVersionText();
// When the program was built: "Dec 14 2026, 12:54:14".
KW_String AboutBuildText();

// Builds the About box over the owner (which may be null), runs it modally
// and returns the result (MSG_OK).
int ShowAboutBox(KW_Wnd* owner);

#endif
