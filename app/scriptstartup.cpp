#include "app/scriptstartup.h"

#include "app/mainlayer.h"

#include "app/dialogs/aboutscripts.h"
#include "app/tavu.h"
#include "app/tavuview_package.h"
#include "app/panels/toolwnd.h"
#include "foundation/kw_services.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptpackages.h"
#include "ui/kw_luaconsole.h"

#include <gdk/gdk.h>

#include <cstdio>
#include <vector>

namespace {

ScriptHost*& CurrentHost()
{
    static ScriptHost* host = nullptr; // the running session's, main thread
    return host;
}

ScriptGrid RunSettingsGrid()
{
    ScriptGrid grid;
    grid.on = gRunSettings.GridOn;
    grid.snapping = gRunSettings.GridSnapping;
    grid.size = gRunSettings.GridSize;
    return grid;
}

// The services in place before, with the script host added.
class ScriptServices : public KW_Services {
public:
    ScriptServices(KW_Services& base, KW_ScriptHostService* host) : fBase(base), fHost(host) {}

    void ConsolePrintError(const char* text) override { fBase.ConsolePrintError(text); }
    const char* GetString(int id, const char* defaultText) override
    {
        return fBase.GetString(id, defaultText);
    }
    int DefaultInterpKind() override { return fBase.DefaultInterpKind(); }
    KW_ScriptHostService* ScriptHost() override { return fHost; }
    bool AutoNaming() override { return fBase.AutoNaming(); }
    bool HideControlledBones() override { return fBase.HideControlledBones(); }
    bool EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                        float lineWidth, KW_Wnd* owner, TavuDoc* doc) override
    {
        return fBase.EditShapeStyle(effect, styleColor, backColor, lineWidth, owner, doc);
    }

private:
    KW_Services& fBase;
    KW_ScriptHostService* fHost; // not owned
};

// The host's tool list as the palette reads it; rebuilt when the host
// reloaded.
class HostToolList : public ToolScriptList {
public:
    explicit HostToolList(ScriptHost& host) : fHost(host) {}

    int CountTools() const override
    {
        Refresh();
        return static_cast<int>(fEntries.size());
    }
    const ToolScriptEntry* Tool(int index) const override
    {
        Refresh();
        return index >= 0 && index < static_cast<int>(fEntries.size()) ? &fEntries[index] : nullptr;
    }
    bool IsEnabled(int index, TavuDoc* doc) override
    {
        ToolScript* script = fHost.ToolScriptAt(index);
        if (script == nullptr || doc == nullptr)
            return true;
        ScriptInterface si(doc, nullptr);
        return script->IsEnabled(&si);
    }

private:
    void Refresh() const
    {
        if (fGeneration == fHost.Generation())
            return;
        fGeneration = fHost.Generation();
        fEntries.clear();
        for (int i = 0; i < fHost.CountToolScripts(); i++) {
            const ToolScript* script = fHost.ToolScriptAt(i);
            ToolScriptEntry entry;
            entry.label = script->fUILabel;
            entry.group = script->fGroup;
            entry.shortcut = static_cast<char>(script->fShortcut);
            entry.color = script->fColor;
            entry.icon = &script->fIcon;
            entry.spacer = script->fSpacer;
            entry.button = script->fButton;
            fEntries.push_back(entry);
        }
    }

    ScriptHost& fHost;
    mutable int fGeneration = -1;
    mutable std::vector<ToolScriptEntry> fEntries;
};

// The host's menu scripts as the main pane's Scripts menu reads them;
// rebuilt when the host reloaded.
class HostMenuList : public MenuScriptList {
public:
    explicit HostMenuList(ScriptHost& host) : fHost(host) {}

    int CountScripts() const override
    {
        Refresh();
        return static_cast<int>(fEntries.size());
    }
    const MenuScriptEntry* Script(int index) const override
    {
        Refresh();
        return index >= 0 && index < static_cast<int>(fEntries.size()) ? &fEntries[index] : nullptr;
    }
    bool IsEnabled(int index, TavuDoc* doc, KW_View*) override
    {
        MenuScript* script = fHost.MenuScriptAt(index);
        if (script == nullptr || doc == nullptr)
            return true;
        ScriptInterface si(doc, nullptr);
        return script->IsEnabled(&si);
    }

private:
    void Refresh() const
    {
        if (fGeneration == fHost.Generation())
            return;
        fGeneration = fHost.Generation();
        fEntries.clear();
        for (int i = 0; i < fHost.CountMenuScripts(); i++) {
            const MenuScript* script = fHost.MenuScriptAt(i);
            MenuScriptEntry entry;
            entry.label = script->fUILabel;
            entry.submenu = script->fSubMenu;
            fEntries.push_back(entry);
        }
    }

    ScriptHost& fHost;
    mutable int fGeneration = -1;
    mutable std::vector<MenuScriptEntry> fEntries;
};

ScriptListing Listing(const Script& script, const KW_String& group)
{
    ScriptListing listing;
    listing.name = script.fName;
    listing.version = script.fVersion;
    listing.description = script.fDescription;
    listing.creator = script.fCreator;
    listing.group = group;
    return listing;
}

class HostInstalledScripts : public InstalledScripts {
public:
    explicit HostInstalledScripts(ScriptHost& host) : fHost(host) {}

    std::vector<ScriptListing> ToolScripts() const override
    {
        std::vector<ScriptListing> list;
        for (int i = 0; i < fHost.CountToolScripts(); i++) {
            const ToolScript* script = fHost.ToolScriptAt(i);
            ScriptListing listing = Listing(*script, script->fGroup);
            listing.spacer = script->fSpacer;
            listing.icon = script->fIcon.BitmapInfo();
            list.push_back(listing);
        }
        return list;
    }
    std::vector<ScriptListing> MenuScripts() const override
    {
        std::vector<ScriptListing> list;
        for (int i = 0; i < fHost.CountMenuScripts(); i++) {
            const MenuScript* script = fHost.MenuScriptAt(i);
            list.push_back(Listing(*script, script->fSubMenu));
        }
        return list;
    }

private:
    ScriptHost& fHost;
};

} // namespace

class ScriptSession::Parts {
public:
    explicit Parts(ScriptHost& host)
        : services(KW_GetServices(), host.LayerScripts()),
          toolList(host),
          menuList(host),
          installed(host)
    {
        previousServices = KW_SetServices(&services);
        previousToolList = SetToolScriptList(&toolList);
        previousMenuList = SetMenuScriptList(&menuList);
        previousInstalled = SetInstalledScripts(&installed);
        previousGrid = SetScriptGridSource(RunSettingsGrid);
        if (gdk_display_get_default() == nullptr) {
            consoleToStderr = true;
            previousSink =
                KW_SetConsoleSink([](const char* text, rgb_color) { std::fprintf(stderr, "%s\n", text); });
        }
    }
    ~Parts()
    {
        if (consoleToStderr)
            KW_SetConsoleSink(previousSink);
        SetScriptGridSource(previousGrid);
        SetInstalledScripts(previousInstalled);
        SetMenuScriptList(previousMenuList);
        SetToolScriptList(previousToolList);
        KW_SetServices(previousServices);
    }

    ScriptServices services;
    HostToolList toolList;
    HostMenuList menuList;
    HostInstalledScripts installed;
    KW_Services* previousServices = nullptr;
    ToolScriptList* previousToolList = nullptr;
    MenuScriptList* previousMenuList = nullptr;
    InstalledScripts* previousInstalled = nullptr;
    ScriptGridSource previousGrid = nullptr;
    bool consoleToStderr = false;
    KW_ConsoleSink previousSink;
};

ScriptSession::ScriptSession(KW_Message* userSettings)
{
    KW_InstallScriptPackages();
    fHost = std::make_unique<ScriptHost>(userSettings);
    OpenTavuViewPackage(fHost->State()); // the canvas class joins the TAVU table
    fParts = std::make_unique<Parts>(*fHost);
    CurrentHost() = fHost.get();
}

ScriptSession::~ScriptSession()
{
    if (CurrentHost() == fHost.get())
        CurrentHost() = nullptr;
    fHost->UnloadAllScripts(); // the scripts save their preferences while everything is in place
    fParts.reset();
    fHost.reset();
}

void ScriptSession::LoadAllScripts()
{
    fHost->LoadAllScripts();
}

std::unique_ptr<ScriptSession> StartScripting(KW_Message* userSettings)
{
    return std::make_unique<ScriptSession>(userSettings);
}

ScriptHost* GetScriptHost()
{
    return CurrentHost();
}
