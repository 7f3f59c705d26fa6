// Tavu: the application object, with the process-wide run-time settings,
// the brushes loaded at start and the start and quit hooks.
//
// The preferences record is gPrefs (ui/core/kw_settings_prefs.h): OnStart
// reads it from the user settings, OnQuit writes it back. With "-r" as the
// first command-line token OnStart renders a document from the command line
// and quits without opening a window; the program's exit status then tells
// whether the render succeeded. Otherwise it opens the main window (TavuWnd)
// on a new document; the run ends when that window closes. OnQuit closes
// the main window when it is still open.
#ifndef TAVU_APP_TAVU_H
#define TAVU_APP_TAVU_H

#include <memory>

#include "ui/core/kw_settings_services.h"
#include "ui/kw_app.h"

class KW_Cursor;
class PixelCanvas;
class ScriptSession;
class TavuWnd;

// Run-time settings: set by the application's constructor, never stored.
struct TavuRunSettings {
    bool GridOn = false;              // the grid is shown
    bool GridSnapping = true;         // snapping to the grid
    int GridSize = 20;                // grid spacing in pixels
    bool SafeZones = false;           // NTSC safe zones on the canvas
    bool OutputOnly = false;          // show output only
    bool FrameSkipping = false;       // allow frame skipping in playback
    bool MuteSoundtrack = false;      // mute the soundtrack in playback
    bool HideControlledBones = false; // hide controlled bones
};

extern TavuRunSettings gRunSettings;

// What the program says when it needs a display and has none.
extern const char* const kNoDisplayMessage;

// The application's services, with the run-time view options.
class TavuServices : public KW_AppServices {
public:
    using KW_AppServices::KW_AppServices;
    bool HideControlledBones() override;
    // The shape effects' editor dialogs (app/dialogs/effectdialogs.h).
    bool EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                        float lineWidth, KW_Wnd* owner, TavuDoc* doc) override;
};

class Tavu : public KW_App {
public:
    static const char* const kName;    // "Tavu"
    static const char* const kVersion; // "5.4"

    Tavu();
    ~Tavu() override;

    void OnStart(const char* documentPath) override;
    void OnQuit() override;

    // The main window, null while there is none. The window clears it when
    // it closes.
    TavuWnd* MainWindow() const { return fMainWindow; }
    void SetMainWindow(TavuWnd* window) { fMainWindow = window; }
    // Every canvas redraws (message 1001 to the main window); nothing
    // without a main window.
    void PostRedraw();

    // The process's exit status: 0, or 1 when a command-line render failed.
    int ExitStatus() const { return fExitStatus; }

    // The canvas's cursor for a tool without a cursor of its own. Built
    // with the application; without a display it shows as the default
    // pointer.
    KW_Cursor* PlusCursor() const { return fPlusCursor.get(); }

private:
    TavuWnd* fMainWindow;
    TavuServices fServices;
    KW_Services* fPreviousServices;
    int fExitStatus;
    // The script packages and host, started with the application (so that
    // command-line renders run layer scripts too) and ended before the
    // settings are written (the scripts store their preferences then).
    std::unique_ptr<ScriptSession> fScripting;
    std::unique_ptr<KW_Cursor> fPlusCursor;
};

// The application object, null when there is none (or when the framework's
// application object is not a Tavu).
Tavu* GetApp();

// Builds the application object, runs it and destroys it; returns the
// process's exit status.
int RunApplication();

// The picture of the plus cursor: 16 x 16 pixels, four short black bars
// pointing away from the hot spot at (7, 7), with a one-pixel white outline
// and an empty gap at the centre.
const int kPlusCursorHot = 7;
std::unique_ptr<PixelCanvas> DrawPlusCursor();

// The canvas's cursor for a tool without a cursor of its own: the
// application's plus cursor, null without an application.
KW_Cursor* DefaultCanvasCursor();

// Fills the brush list from the "brushes" folder of the program: every entry
// whose file type is an image, in directory order; images that cannot be
// loaded are dropped.
void LoadBrushes();
// FreeBrushes (lib_tavu/t_brush.h) empties it again.

#endif
