/*
 * Records which thread is the main one and answers the headless core's service calls from the
 * string table and the preferences. KW_RecordMainThread writes the thread id before it sets the
 * flag, and KW_IsMainThread counts every thread as main until that flag is set.
 */
#include "ui/core/kw_settings_services.h"

#include <atomic>
#include <pthread.h>

#include "ui/core/kw_settings_prefs.h"
#include "ui/core/kw_strings.h"

namespace {

std::atomic<bool> gMainThreadKnown{false};
pthread_t gMainThread;

} // namespace

void KW_RecordMainThread()
{
    gMainThread = pthread_self();
    // The release store comes after the id is written, so a reader whose acquire load sees true
    // also sees the complete id.
    gMainThreadKnown.store(true, std::memory_order_release);
}

bool KW_IsMainThread()
{
    if (!gMainThreadKnown.load(std::memory_order_acquire))
        return true;
    return pthread_equal(gMainThread, pthread_self()) != 0;
}

KW_AppServices::KW_AppServices(KW_StringTable* strings) : fStrings(strings) {}

void KW_AppServices::ConsolePrintError(const char* text)
{
    KW_Services::ConsolePrintError(text);
}

const char* KW_AppServices::GetString(int id, const char* defaultText)
{
    if (fStrings == nullptr || !KW_IsMainThread())
        return defaultText;
    return fStrings->GetString(id, defaultText);
}

bool KW_AppServices::AutoNaming()
{
    return gPrefs.AutoNaming;
}

int KW_AppServices::DefaultInterpKind()
{
    return gPrefs.DefaultInterp.load(std::memory_order_relaxed);
}
