// KW_App: the application object of the framework, and the process-wide
// start-up and clean-up of the framework's shared services.
//
// The program entry initialises the toolkit (KW_InitToolkit), records the
// main thread, starts the shared services (KW_InitGlobals), lets the
// application shell build its KW_App subclass and call Run, and frees the
// shared services (KW_FreeGlobals).
//
// KW_App owns the two settings stores, the string table and the
// application lock "App Lock". Run loads the user settings (home folder),
// the application settings (program folder), the string table, the
// interface fonts and colours, calls OnStart, runs the GTK main loop unless
// a quit was requested meanwhile, calls OnQuit, stores the interface colours
// and writes both settings files (an empty store writes none).
//
// Main thread only, apart from Lock/Unlock and messages that reach the
// application from worker windows (those arrive under the application lock).
#ifndef TAVU_UI_KW_APP_H
#define TAVU_UI_KW_APP_H

#include <cstdint>

#include "foundation/kw_path.h"
#include "foundation/kw_string.h"
#include "ui/core/kw_handler.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_strings.h"

class KW_Font;
class KW_Wnd;
struct KW_Mutex;

// Initialises GLib's and GDK's thread support and GTK with the program's
// arguments (GTK removes the arguments meant for it), then makes the
// numeric locale "C" again so that numbers in files never follow the
// user's locale. Returns 1 with a display, 0 without one when
// displayOptional is set (rendering from the command line needs none), -1
// without one otherwise.
int KW_InitToolkit(int* argc, char*** argv, bool displayOptional);
// Whether KW_InitToolkit opened a display.
bool KW_HasDisplay();

// The process-wide start-up: seeds the random generator, builds the alpha
// tables and the image codec registry, initialises FreeType, makes the six
// built-in interface fonts and, with sound, initialises sound playback
// (InitAudio; no sound device is no error). Rendering from the command line
// plays nothing and goes without: starting the sound libraries is a good
// part of a short render's time. False when FreeType cannot be initialised:
// the start-up then stops before the fonts and sound, and the program
// cannot run.
bool KW_InitGlobals(bool sound = true);
// The process-wide clean-up: sound playback first (every sound player must
// be gone), then the fonts, FreeType, the codec registry.
void KW_FreeGlobals();

// Interface fonts: six slots (small regular, bold, italic, then large
// regular, bold, italic), owned here, and the three current fonts, each one
// of the slots. Null before KW_InitGlobals.
enum {
    kFontSmallRegular = 0,
    kFontSmallBold,
    kFontSmallItalic,
    kFontLargeRegular,
    kFontLargeBold,
    kFontLargeItalic,
    kInterfaceFontSlots
};
KW_Font* KW_InterfaceFontSlot(int slot); // null outside 0..5
KW_Font* KW_RegularFont();
KW_Font* KW_BoldFont();
KW_Font* KW_ItalicFont();

// Starts the web browser "firefox" with the page or link as its one
// argument, without waiting; a browser that cannot be started is ignored.
void OpenURL(const char* url);

class KW_App : public KW_Handler {
public:
    KW_App(const char* name, const char* version, bool localise);
    ~KW_App() override;

    // Messages that leave the last window arrive here; ignored.
    void HandleMessage(KW_Message* message) override;
    // Called by Run once the settings, strings, fonts and colours are in.
    virtual void OnStart(const char* documentPath);
    // Called by Run after the main loop (or at once when a quit was
    // requested before it started), before the settings are written.
    virtual void OnQuit();

    // The application lock: below 0 waits, 0 tries once, above 0 tries
    // until the time has passed; true when taken.
    bool Lock(int milliseconds);
    void Unlock();

    const char* Name() const { return fName.Text(); }
    const char* Version() const { return fVersion.Text(); }
    KW_Message& UserSettings() { return fUserSettings; }
    KW_Message& AppSettings() { return fAppSettings; }

    void Run();
    // Asks the application to end: closes the Lua console when it is open and
    // ends the main loop when it runs. A second call does not touch the main
    // loop again.
    void Quit();
    bool QuitRequested() const { return fQuitRequested; }

    // String table (main thread).
    const char* GetString(int32_t id, const char* defaultText);
    void SetString(int32_t id, const char* text);
    // Reads "<name>.<first three characters of the version>.strings" from
    // the program's folder; a missing file leaves the table empty.
    void LoadStrings();
    KW_StringTable& Strings() { return fStrings; }

    // The interface fonts from the user settings: "SmallFontSize" (8),
    // "LargeFontSize" (10), font files "RegularFont", "BoldFont",
    // "ItalicFont" in the fonts folder converted at both sizes, and
    // "UseLargeFonts". Never writes the keys.
    void LoadFonts();
    // The interface colours from, and into, the user settings.
    void LoadColors();
    void SaveColors();

    // Modal GTK file selections (implemented in kw_filedialog.cpp). They
    // start in the current folder (KW_CurrentFolder) and return when closed.
    // On OK the current folder becomes the chosen file's folder and the
    // handler gets, before the call returns and under its window's lock, a
    // message of the code with "path" = the chosen file. Cancel sends
    // nothing. The save form proposes the name inside the current folder.
    static void OpenFileDialog(KW_Wnd* owner, const char* title, KW_Handler* handler, int what);
    static void SaveFileDialog(KW_Wnd* owner, const char* title, KW_Handler* handler, int what,
                               const char* name);

    // Where Run loaded the settings files from (empty before Run).
    const KW_Path& UserSettingsFile() const { return fUserSettingsFile; }
    const KW_Path& AppSettingsFile() const { return fAppSettingsFile; }

private:
    KW_String fName;
    KW_String fVersion;
    bool fLocalise;
    bool fQuitRequested;
    KW_Message fUserSettings;
    KW_Message fAppSettings;
    KW_Mutex* fLock;
    KW_StringTable fStrings;
    KW_Path fUserSettingsFile;
    KW_Path fAppSettingsFile;
};

// The application object, null when there is none.
KW_App* KW_Application();
// Whether the GTK main loop of Run is running.
bool KW_MainLoopRunning();

#endif
