/*
 * Connects the script host to the program's global lookup points for the life of a ScriptSession.
 * The constructor installs the packages, builds the host, opens the view package in its state, and
 * then builds Parts. Parts swaps in adapters for the services, tool list, menu list,
 * installed-scripts listing and grid source, keeping each previous value. The list adapters read
 * the host lazily, rebuilding cached entries when its generation changes. Destruction unloads the
 * scripts first, then Parts puts the saved values back in reverse order, and only then is the host
 * freed.
 */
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

// A function-local static holding the running session's host, set and cleared by ScriptSession.
ScriptHost*& CurrentHost()
{
    static ScriptHost* host = nullptr; // the running session's, main thread
    return host;
}

// Reads gRunSettings on every call, so scripts see grid changes made after start-up.
ScriptGrid RunSettingsGrid()
{
    ScriptGrid grid;
    grid.on = gRunSettings.GridOn;
    grid.snapping = gRunSettings.GridSnapping;
    grid.size = gRunSettings.GridSize;
    return grid;
}

// Entries made from the host's plug-ins, remade when the host has reloaded
// since they were made (its generation changed).
template <typename Entry> class HostEntries {
public:
    HostEntries(const ScriptHost& host, Entry (*make)(const ScriptHost&, int),
                int (ScriptHost::*count)() const)
        : fHost(host),
          fMake(make),
          fCount(count)
    {}

    int Count() const
    {
        Refresh();
        return static_cast<int>(fEntries.size());
    }
    const Entry* At(int index) const
    {
        Refresh();
        // The pointer stays valid only until a later refresh, because clear() and push_back can
        // move the entries.
        return index >= 0 && index < static_cast<int>(fEntries.size()) ? &fEntries[index] : nullptr;
    }

private:
    void Refresh() const
    {
        // fGeneration starts at -1, so the first Count or At builds the entries unless the host's
        // generation is itself -1.
        if (fGeneration == fHost.Generation())
            return;
        fGeneration = fHost.Generation();
        fEntries.clear();
        // Calls the counting member passed in, either CountToolScripts or CountMenuScripts, so one
        // template serves both lists.
        const int n = (fHost.*fCount)();
        for (int i = 0; i < n; i++)
            fEntries.push_back(fMake(fHost, i));
    }

    const ScriptHost& fHost;
    Entry (*fMake)(const ScriptHost&, int);
    int (ScriptHost::*fCount)() const;
    mutable int fGeneration = -1;
    mutable std::vector<Entry> fEntries;
};

// Whether a plug-in can run on the document (every plug-in can without one).
template <typename PlugIn> bool PlugInEnabled(PlugIn* script, TavuDoc* doc)
{
    // Without a script or a document the plug-in counts as enabled.
    if (script == nullptr || doc == nullptr)
        return true;
    // The interface is built with a null view, so an enable query only has the document to work
    // with.
    ScriptInterface si(doc, nullptr);
    return script->IsEnabled(&si);
}

ToolScriptEntry MakeToolEntry(const ScriptHost& host, int index)
{
    // The script is used without a null check; Refresh only asks for indexes below
    // CountToolScripts.
    const ToolScript* script = host.ToolScriptAt(index);
    ToolScriptEntry entry;
    entry.label = script->fUILabel;
    entry.group = script->fGroup;
    entry.shortcut = static_cast<char>(script->fShortcut);
    entry.color = script->fColor;
    // The icon points into the host's script object and is not copied, so it is usable only while
    // that script is loaded.
    entry.icon = &script->fIcon;
    entry.spacer = script->fSpacer;
    entry.button = script->fButton;
    return entry;
}

MenuScriptEntry MakeMenuEntry(const ScriptHost& host, int index)
{
    const MenuScript* script = host.MenuScriptAt(index);
    MenuScriptEntry entry;
    entry.label = script->fUILabel;
    entry.submenu = script->fSubMenu;
    return entry;
}

// The host's tool list as the palette reads it.
class HostToolList : public ToolScriptList {
public:
    explicit HostToolList(ScriptHost& host)
        : fHost(host),
          fEntries(host, MakeToolEntry, &ScriptHost::CountToolScripts)
    {}

    int CountTools() const override { return fEntries.Count(); }
    const ToolScriptEntry* Tool(int index) const override { return fEntries.At(index); }
    // Goes to the host directly with the palette's index, which agrees with the cached entries as
    // long as the generation has not changed.
    bool IsEnabled(int index, TavuDoc* doc) override { return PlugInEnabled(fHost.ToolScriptAt(index), doc); }

private:
    ScriptHost& fHost;
    HostEntries<ToolScriptEntry> fEntries;
};

// The host's menu scripts as the main pane's Scripts menu reads them.
class HostMenuList : public MenuScriptList {
public:
    explicit HostMenuList(ScriptHost& host)
        : fHost(host),
          fEntries(host, MakeMenuEntry, &ScriptHost::CountMenuScripts)
    {}

    int CountScripts() const override { return fEntries.Count(); }
    const MenuScriptEntry* Script(int index) const override { return fEntries.At(index); }
    // The view argument is ignored; the query is built with no view, as in PlugInEnabled.
    bool IsEnabled(int index, TavuDoc* doc, KW_View*) override
    {
        return PlugInEnabled(fHost.MenuScriptAt(index), doc);
    }

private:
    ScriptHost& fHost;
    HostEntries<MenuScriptEntry> fEntries;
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

    // Built fresh on every call, with no cache and no generation check.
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
            // A menu script's submenu is shown as its group.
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
        // Each setter returns the value it replaces, and the destructor puts those values back.
        previousServices = KW_SetServices(&services);
        previousToolList = SetToolScriptList(&toolList);
        previousMenuList = SetMenuScriptList(&menuList);
        previousInstalled = SetInstalledScripts(&installed);
        previousGrid = SetScriptGridSource(RunSettingsGrid);
        // No default GDK display means the command line; console lines then go to standard error
        // with their colour dropped.
        if (gdk_display_get_default() == nullptr) {
            consoleToStderr = true;
            previousSink =
                KW_SetConsoleSink([](const char* text, rgb_color) { std::fprintf(stderr, "%s\n", text); });
        }
    }
    ~Parts()
    {
        // Restores in the reverse order of the constructor.
        if (consoleToStderr)
            KW_SetConsoleSink(previousSink);
        SetScriptGridSource(previousGrid);
        SetInstalledScripts(previousInstalled);
        SetMenuScriptList(previousMenuList);
        SetToolScriptList(previousToolList);
        KW_SetServices(previousServices);
    }

    // These members are destroyed after the destructor body has run, so the adapters still exist
    // while the previous values are being put back.
    KW_ServicesWithScriptHost services;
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
    // Set last, so GetScriptHost returns the host only once Parts is installed.
    CurrentHost() = fHost.get();
}

ScriptSession::~ScriptSession()
{
    // Cleared only if the global still points at this session's host.
    if (CurrentHost() == fHost.get())
        CurrentHost() = nullptr;
    fHost->UnloadAllScripts(); // the scripts save their preferences while everything is in place
    // Parts goes before the host because its adapters hold references to it.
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
