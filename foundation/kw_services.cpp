/*
 * Gives the base services their defaults and keeps the installed services in one atomic pointer.
 * KW_GetServices reads it with acquire order, so services installed by KW_SetServices are seen
 * complete on any thread. When none are installed, it falls back to defaults made on first use.
 */
#include "foundation/kw_services.h"

#include <atomic>
#include <cstdio>

KW_ScriptHostService::~KW_ScriptHostService() {}

void KW_ScriptHostService::ForgetDocument(TavuDoc*) {}

KW_Services::~KW_Services() {}

void KW_Services::ConsolePrintError(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

const char* KW_Services::GetString(int, const char* defaultText)
{
    return defaultText;
}

bool KW_Services::AutoNaming()
{
    return false;
}

bool KW_Services::HideControlledBones()
{
    return false;
}

bool KW_Services::EditShapeStyle(T_ShapeStyle*, const rgb_color&, const rgb_color&, float, KW_Wnd*, TavuDoc*)
{
    return false;
}

int KW_Services::DefaultInterpKind()
{
    return 1;
}

KW_ScriptHostService* KW_Services::ScriptHost()
{
    return nullptr;
}

namespace {

KW_Services& DefaultServices()
{
    static KW_Services defaults;
    return defaults;
}

std::atomic<KW_Services*> gInstalled{nullptr};

} // namespace

KW_Services& KW_GetServices()
{
    KW_Services* s = gInstalled.load(std::memory_order_acquire);
    return s ? *s : DefaultServices();
}

KW_Services* KW_SetServices(KW_Services* services)
{
    // The exchange hands back what was installed before, null for the defaults, so that a caller
    // can put it back.
    return gInstalled.exchange(services, std::memory_order_acq_rel);
}
