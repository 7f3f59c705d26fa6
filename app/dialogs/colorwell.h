// ColorWell: a colour swatch of the dialogs: a framed box filled with its
// colour that, when clicked, lets the user pick a new colour and posts its
// message.
//
// The picking itself goes through ColorWellChooser, so that the dialogs do
// not care how it asks. The default is GTK's colour selection dialog, run
// modally over the well's window; the framework's own colour picker can
// take its place with SetColorWellChooser. In live-update mode the chooser
// reports each intermediate colour through ColorWell::ChangeLive, which
// stores it and posts the message every time; a chooser that is cancelled
// gives the old colour back the same way.
//
// Main thread, under the window lock, like every view.
#ifndef TAVU_APP_COLORWELL_H
#define TAVU_APP_COLORWELL_H

#include "foundation/kw_color.h"
#include "ui/kw_basewidget.h"

class ColorWell;

class ColorWellChooser {
public:
    virtual ~ColorWellChooser() = default;
    // Asks for a colour starting at *color (alpha only when withAlpha);
    // true with *color set when one was chosen.
    virtual bool Choose(ColorWell* well, rgb_color* color, bool withAlpha) = 0;
};

// Installs the chooser every well uses (not owned; null puts back the GTK
// colour selection); returns the previous one (null for that default).
ColorWellChooser* SetColorWellChooser(ColorWellChooser* chooser);

// The default chooser: GTK's colour selection dialog, modal and transient
// for the well's window. Alpha is offered when the well has it.
class GtkColorWellChooser : public ColorWellChooser {
public:
    bool Choose(ColorWell* well, rgb_color* color, bool withAlpha) override;
    // The colour selection dialog while one is open (for tests), else null.
    static void* OpenDialog();
};

class ColorWell : public KW_BaseWidget {
public:
    ColorWell(rgb_color color, int message, bool withAlpha, int followFlags);
    ~ColorWell() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Stores the colour (opaque unless the well has alpha) and redraws;
    // posts nothing.
    void SetValue(rgb_color color);
    rgb_color Value() const { return fColor; }
    void SetLiveUpdate(bool on) { fLiveUpdate = on; }
    bool IsLiveUpdate() const { return fLiveUpdate; }
    bool HasAlpha() const { return fWithAlpha; }
    int Message() const { return fMessage; }

    // A colour reported while the chooser is open: stored, and the message
    // posted in live-update mode.
    void ChangeLive(rgb_color color);
    // What a click does: the chooser, then the new colour and the message.
    void Pick();

private:
    rgb_color fColor;
    int32_t fMessage;
    bool fWithAlpha;
    bool fLiveUpdate = false;
};

#endif
