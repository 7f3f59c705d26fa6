#include "ui/kw_app.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <gtk/gtk.h>

#include "foundation/kw_thread.h"
#include "graphics/kw_audio_output.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_font.h"
#include "graphics/kw_image_codec.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
// --- windows (added by the window framework) ---
#include "ui/kw_cursor.h"
#include "ui/kw_gdklock.h"
#include "ui/kw_luaconsole.h"
// --- end windows ---

namespace {

bool sHasDisplay = false;
KW_App* sApp = nullptr;
bool sMainLoopRunning = false;

KW_Font* sFontSlots[kInterfaceFontSlots] = {};
KW_Font* sRegularFont = nullptr;
KW_Font* sBoldFont = nullptr;
KW_Font* sItalicFont = nullptr;

// Puts a new font into a slot, deleting the old one; a current font that
// pointed at the old one follows to the new one.
void ReplaceSlot(int slot, KW_Font* font)
{
    KW_Font* old = sFontSlots[slot];
    sFontSlots[slot] = font;
    KW_Font** current[] = {&sRegularFont, &sBoldFont, &sItalicFont};
    for (KW_Font** c : current) {
        if (*c == old)
            *c = font;
    }
    delete old;
}

} // namespace

int KW_InitToolkit(int* argc, char*** argv, bool displayOptional)
{
#if !GLIB_CHECK_VERSION(2, 32, 0)
    g_thread_init(nullptr);
#endif
    // --- windows (added by the window framework): GDK's lock is our own
    // recursive lock, so that the window lock can take it with a time-out.
    KW_InstallGdkLock();
    // --- end windows ---
    gdk_threads_init();
    sHasDisplay = gtk_init_check(argc, argv) != FALSE;
    // GTK has set the user's locale; numbers in files stay in the C form.
    std::setlocale(LC_NUMERIC, "C");
    if (sHasDisplay) {
        // Beep sounds the display's bell.
        KW_SetBeepFunction([] { gdk_beep(); });
        return 1;
    }
    return displayOptional ? 0 : -1;
}

bool KW_HasDisplay()
{
    return sHasDisplay;
}

bool KW_InitGlobals(bool sound)
{
    KW_PreInit();
    std::srand((unsigned)std::time(nullptr));
    BuildAlphaTables();
    // --- windows (added by the window framework): the built-in cursors,
    // which need the display.
    if (sHasDisplay)
        MakeBuiltinCursors();
    // --- end windows ---
    InitImageCodecs();
    if (KW_InitFreeType() != 0)
        return false;
    for (int i = 0; i < kInterfaceFontSlots; i++)
        sFontSlots[i] = KW_Font::BuiltInFont(i);
    sRegularFont = sFontSlots[kFontSmallRegular];
    sBoldFont = sFontSlots[kFontSmallBold];
    sItalicFont = sFontSlots[kFontSmallItalic];
    // Without a sound device this fails quietly: players then load nothing
    // and play nothing, and the program runs on without sound.
    if (sound)
        InitAudio();
    return true;
}

void KW_FreeGlobals()
{
    ShutdownAudio();
    sRegularFont = sBoldFont = sItalicFont = nullptr;
    for (int i = 0; i < kInterfaceFontSlots; i++) {
        delete sFontSlots[i];
        sFontSlots[i] = nullptr;
    }
    KW_DoneFreeType();
    FreeImageCodecs();
    // --- windows (added by the window framework) ---
    FreeBuiltinCursors();
    // --- end windows ---
}

KW_Font* KW_InterfaceFontSlot(int slot)
{
    return slot >= 0 && slot < kInterfaceFontSlots ? sFontSlots[slot] : nullptr;
}

KW_Font* KW_RegularFont()
{
    return sRegularFont;
}

KW_Font* KW_BoldFont()
{
    return sBoldFont;
}

KW_Font* KW_ItalicFont()
{
    return sItalicFont;
}

void OpenURL(const char* url)
{
    // The page goes to the browser as one argument as it is: no command line
    // is parsed, so nothing in the text can add arguments of its own.
    gchar* argv[] = {const_cast<gchar*>("firefox"), const_cast<gchar*>(url ? url : ""), nullptr};
    g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

KW_App* KW_Application()
{
    return sApp;
}

bool KW_MainLoopRunning()
{
    return sMainLoopRunning;
}

KW_App::KW_App(const char* name, const char* version, bool localise)
    : fName(name),
      fVersion(version),
      fLocalise(localise),
      fQuitRequested(false),
      fLock(KW_CreateMutex("App Lock"))
{
    sApp = this;
}

KW_App::~KW_App()
{
    KW_DestroyMutex(fLock);
    fLock = nullptr;
    if (sApp == this)
        sApp = nullptr;
}

void KW_App::HandleMessage(KW_Message*) {}

void KW_App::OnStart(const char*) {}

void KW_App::OnQuit() {}

bool KW_App::Lock(int milliseconds)
{
    return KW_LockMutex(fLock, milliseconds);
}

void KW_App::Unlock()
{
    KW_UnlockMutex(fLock);
}

const char* KW_App::GetString(int32_t id, const char* defaultText)
{
    return fStrings.GetString(id, defaultText);
}

void KW_App::SetString(int32_t id, const char* text)
{
    fStrings.SetString(id, text);
}

void KW_App::LoadStrings()
{
    KW_String file(fName);
    file.Append('.');
    file.Append(fVersion.Left(3));
    file.Append(".strings");
    KW_Path path = AppFolder();
    path.Append(file);
    fStrings.Load(path.Text());
}

void KW_App::LoadFonts()
{
    long smallSize = 8;
    long largeSize = 10;
    fUserSettings.FindLong("SmallFontSize", &smallSize);
    fUserSettings.FindLong("LargeFontSize", &largeSize);

    struct Style {
        const char* key;
        int smallSlot;
        int largeSlot;
        KW_Font** current;
    };
    const Style styles[] = {
        {"RegularFont", kFontSmallRegular, kFontLargeRegular, &sRegularFont},
        {"BoldFont", kFontSmallBold, kFontLargeBold, &sBoldFont},
        {"ItalicFont", kFontSmallItalic, kFontLargeItalic, &sItalicFont},
    };
    for (const Style& style : styles) {
        const char* file;
        if (!fUserSettings.FindString(style.key, &file))
            continue;
        KW_Path path = FontsFolder();
        path.Append(file);
        KW_Font* face = KW_Font::OpenFontFile(path.Text());
        if (face == nullptr)
            continue;
        face->SetCharSize((int)smallSize, 96);
        KW_Font* smallFont = face->ToBitmapFont();
        face->SetCharSize((int)largeSize, 96);
        KW_Font* largeFont = face->ToBitmapFont();
        delete face;
        // A size that cannot be converted keeps the font it had.
        if (smallFont != nullptr)
            ReplaceSlot(style.smallSlot, smallFont);
        if (largeFont != nullptr)
            ReplaceSlot(style.largeSlot, largeFont);
        *style.current = sFontSlots[style.smallSlot];
    }

    bool large = false;
    if (fUserSettings.FindBool("UseLargeFonts", &large) && large) {
        sRegularFont = sFontSlots[kFontLargeRegular];
        sBoldFont = sFontSlots[kFontLargeBold];
        sItalicFont = sFontSlots[kFontLargeItalic];
    }
}

void KW_App::LoadColors()
{
    KW_LoadInterfaceColors(fUserSettings);
}

void KW_App::SaveColors()
{
    KW_SaveInterfaceColors(&fUserSettings);
}

void KW_App::Run()
{
    fUserSettingsFile = UserSettingsPath(fName.Text());
    LoadSettingsFile(&fUserSettings, fUserSettingsFile.Text());
    fAppSettingsFile = AppSettingsPath(fName.Text());
    LoadSettingsFile(&fAppSettings, fAppSettingsFile.Text());
    if (fLocalise)
        LoadStrings();
    LoadFonts();
    LoadColors();

    KW_Path startDocument;
    OnStart(startDocument.Text());

    // The loop needs the toolkit; without a display only a run that quits
    // inside OnStart (rendering from the command line) is possible.
    if (!fQuitRequested && sHasDisplay) {
        sMainLoopRunning = true;
        gtk_main();
        sMainLoopRunning = false;
    } else if (!fQuitRequested) {
        std::fprintf(stderr, "%s: no display to run on.\n", fName.Text());
        fQuitRequested = true;
    }

    OnQuit();
    SaveColors();

    const KW_Path* files[] = {&fUserSettingsFile, &fAppSettingsFile};
    const KW_Message* stores[] = {&fUserSettings, &fAppSettings};
    for (int i = 0; i < 2; i++) {
        if (SaveSettingsFile(stores[i], files[i]->Text()) < 0)
            std::fprintf(stderr, "%s: the settings could not be saved to %s.\n", fName.Text(),
                         files[i]->Text());
    }
}

void KW_App::Quit()
{
    fQuitRequested = true;
    CloseLuaConsole();
    if (sMainLoopRunning) {
        gtk_main_quit();
        sMainLoopRunning = false;
    }
}
