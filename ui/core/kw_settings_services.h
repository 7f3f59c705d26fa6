// The application's side of the headless core's service seam
// (foundation/kw_services.h), and the record of the main thread.
//
// KW_AppServices answers from the application's state:
//  - GetString: the string table's text (entering the default on first
//    use) on the main thread; off the main thread the table is not touched
//    (it has no lock) and the default text is returned;
//  - DefaultInterpKind: the DefaultInterp preference (gPrefs);
//  - ConsolePrintError: one line on standard error until the script console
//    exists (an application may override it);
//  - ScriptHost: none until the script host exists.
#ifndef TAVU_UI_CORE_KW_SETTINGS_SERVICES_H
#define TAVU_UI_CORE_KW_SETTINGS_SERVICES_H

#include "foundation/kw_services.h"

class KW_StringTable;

// Records the calling thread as the main thread (the program entry does,
// before any window exists).
void KW_RecordMainThread();
// Whether the calling thread is the recorded main thread; true when none
// has been recorded.
bool KW_IsMainThread();

class KW_AppServices : public KW_Services {
public:
    explicit KW_AppServices(KW_StringTable* strings);

    void ConsolePrintError(const char* text) override;
    const char* GetString(int id, const char* defaultText) override;
    int DefaultInterpKind() override;
    bool AutoNaming() override;

private:
    KW_StringTable* fStrings; // not owned
};

#endif
