/*
 * Finds, loads and calls the application's Lua scripts, and gives documents' layer scripts a
 * service over the host's sandbox. Utility scripts are only run; menu and tool scripts are each
 * wrapped in a Script object bound to the global table that the file names in ScriptName. Every
 * Script call follows one order: BeginMethodCall on the table and function, push the arguments,
 * then Call, and a missing table or function is silently skipped. LoadAllScripts unloads first,
 * runs the utility, menu and tool folders in that order, then hands each script its preferences;
 * UnloadAllScripts saves them while deleting the scripts. Tool scripts come first from the tool
 * list file, which sets their group, colour, button style and shortcut; then every other .lua file
 * in the tool folder is added.
 */
#include "scripting/scripthost.h"

#include "foundation/kw_filestream.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "scripting/scriptbinding.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scriptprefs.h"
#include "scripting/tavupackage.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_cursor.h"
#include "ui/kw_dirlister.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_luasandbox.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

const char* const kScriptsFolder = "scripts";
const char* const kUtilityFolder = "utility";
const char* const kMenuFolder = "menu";
const char* const kToolFolder = "tool";
const char* const kToolListFile = "_tool_list.txt";
const char* const kOtherGroup = "Other";
const char* const kScriptNameGlobal = "ScriptName";
const rgb_color kNotFoundRed = {255, 0, 0, 255};
// Applied to a colour read from the tool list, for example 200 becomes 220.
const float kListColorFactor = 1.1f;
// Darkens a button's colour relative to its group colour, for example 220 becomes 154.
const float kButtonColorFactor = 0.7f;
const int kNoImageSizeLimit = 0;

bool IsLuaFile(const KW_Path& path)
{
    return path.Extension() == "lua";
}

// Text up to, not including, the last '.'; the whole text without one.
KW_String WithoutExtension(const KW_String& path)
{
    const char* text = path.Text();
    const char* dot = std::strrchr(text, '.');
    // For example "scripts/tool/pen.lua" gives "scripts/tool/pen".
    return dot != nullptr ? path.Left(static_cast<int32_t>(dot - text)) : path;
}

// The layer-script service over the host's sandbox. Each document's
// scripts get their native limits (scriptlimits.h), named to the bindings
// for the length of every call; a layer script of a document does not run
// while another of its calls runs (an evaluation that a script starts - a
// layer or group brought up to date, a layer copied or created - does not
// run the scripts again, which could otherwise call each other without end).
class LayerScriptService : public KW_ScriptHostService {
public:
    explicit LayerScriptService(KW_LuaSandbox& sandbox) : fSandbox(sandbox) {}

    int RunFile(TavuDoc* doc, const char* path) override { return fSandbox.RunFile(doc, path); }
    int CopyGlobal(TavuDoc* doc, const char* name, const char* newName) override
    {
        return fSandbox.CopyGlobal(doc, name, newName);
    }
    // A call runs in a layer scope (scriptbinding.h): what it is handed,
    // the interface object first, is forgotten when it returns.
    int BeginGlobalCall(TavuDoc* doc, const char* name) override
    {
        KW_ScopedLock<KW_LuaHost> lock(&fSandbox.Host());
        // operator[] makes the entry, with calls at zero, on a document's first call. While the
        // document's call is still running, -3 comes back before the sandbox is touched, and no
        // scope is opened.
        if (fDocuments[doc].calls > 0)
            return -3;
        const int result = fSandbox.BeginGlobalCall(doc, name);
        // Only a call the sandbox accepted opens a scope. Call always closes one, and closing at
        // depth zero leaves the depth at zero.
        if (result == 0)
            KW_ScriptBeginLayerScope(fSandbox.Host().State());
        return result;
    }
    void PushObject(void* object, const char* typeName) override { fSandbox.PushObject(object, typeName); }
    void Call() override
    {
        // Held over the whole call, so fPending and the document's limits cannot change while the
        // script runs.
        KW_ScopedLock<KW_LuaHost> lock(&fSandbox.Host()); // beyond the call's own
        lua_State* L = fSandbox.Host().State();
        // Taken and cleared. A later Call made without a new interface then runs without any
        // document's limits and leaves every call count alone.
        Document* document = fPending;
        fPending = nullptr;
        // The former limits come back after the call, so a nested call restores those of the call
        // around it.
        ScriptLimits* former = SetCurrentScriptLimits(L, document != nullptr ? &document->limits : nullptr);
        if (document != nullptr) {
            // Raised before the script runs. An evaluation that the script starts and that reaches
            // BeginGlobalCall for the same document is then refused with -3.
            document->calls++;
            document->limits.BeginCall(document->doc);
        }
        fSandbox.Call();
        if (document != nullptr) {
            document->limits.EndCall(document->doc);
            document->calls--;
        }
        SetCurrentScriptLimits(L, former);
        // At the outermost scope this forgets the references handed to the script and restores the
        // classes' own identity tables.
        KW_ScriptEndLayerScope(L);
    }
    void CollectGarbage() override { fSandbox.CollectGarbage(); }
    void* NewScriptInterface(TavuDoc* doc, TavuLayer* layer) override
    {
        auto* si = new ScriptInterface(doc, nullptr);
        si->fLayer = layer;
        // Called under the host's lock (between BeginGlobalCall and Call).
        Document& document = fDocuments[doc];
        document.doc = doc;
        // Without a layer, the limits are set for an empty script text.
        document.limits.SetScript(layer != nullptr ? layer->LayerScript() : "", fSandbox.Host().State());
        si->fLimits = &document.limits;
        fPending = &document;
        return si;
    }
    void DeleteScriptInterface(void* scriptInterface) override
    {
        delete static_cast<ScriptInterface*>(scriptInterface);
    }
    void ForgetDocument(TavuDoc* doc) override
    {
        KW_ScopedLock<KW_LuaHost> lock(&fSandbox.Host());
        fSandbox.ForgetDocument(doc);
        fDocuments.erase(doc);
    }

private:
    struct Document {
        TavuDoc* doc = nullptr;
        ScriptLimits limits;
        int calls = 0; // layer-script calls of the document running now
    };

    KW_LuaSandbox& fSandbox;
    // An entry is made by BeginGlobalCall or NewScriptInterface and removed only by
    // ForgetDocument.
    std::map<const TavuDoc*, Document> fDocuments;
    Document* fPending = nullptr; // of the interface made for the prepared call
};

} // namespace

rgb_color ScaleToolColor(rgb_color color, float factor)
{
    auto scale = [factor](uint8_t c) {
        // Rounds and clamps to 0..255: 240 × 1.1 = 264 becomes 255. Alpha is kept unscaled.
        return static_cast<uint8_t>(std::min(255, std::max(0, KW_RoundHalfAway(c * factor))));
    };
    return rgb_color{scale(color.r), scale(color.g), scale(color.b), color.a};
}

// --- Script --------------------------------------------------------------------------

Script::~Script() = default;

template <class PushArgs> bool Script::CallMethod(const char* function, PushArgs push, bool collect)
{
    // A spacer has no host and so makes no call; false also means the call was skipped.
    if (fHost == nullptr || fTableName.IsEmpty())
        return false;
    if (fHost->BeginMethodCall(fTableName.Text(), function) != 0)
        return false; // no such table or function: not an error
    push();
    fHost->Call();
    // LoadPrefs and SavePrefs pass false; the calls that hand over interface and event objects
    // collect afterwards.
    if (collect)
        fHost->CollectGarbage();
    return true;
}

void Script::ReadInfoString(const char* function, KW_String& out)
{
    // Callers check fHost. out stays unchanged when the function is missing or does not return a
    // string.
    if (fHost->BeginMethodCall(fTableName.Text(), function) != 0)
        return;
    KW_String result;
    if (fHost->CallString(result) == 0)
        out = result;
}

int Script::LoadInfo(const char* tableName)
{
    fTableName.Set(tableName);
    if (fHost == nullptr)
        return 0;
    ReadInfoString("Name", fName);
    ReadInfoString("Version", fVersion);
    ReadInfoString("Description", fDescription);
    ReadInfoString("Creator", fCreator);
    return 0;
}

bool Script::IsEnabled(ScriptInterface* si)
{
    // Enabled by default: no host, no table, no IsEnabled function or a failed call all give true.
    if (fHost == nullptr || fTableName.IsEmpty())
        return true;
    if (fHost->BeginMethodCall(fTableName.Text(), "IsEnabled") != 0)
        return true;
    fHost->PushObject(si, "ScriptInterface");
    bool enabled = true;
    bool answer = true;
    if (fHost->CallBool(&answer) == 0)
        enabled = answer;
    fHost->CollectGarbage();
    return enabled;
}

void Script::LoadPrefs(ScriptPrefs* prefs)
{
    // LoadPrefs and SavePrefs are called with the same prefs object, which is built over the user
    // settings in LoadAllScripts and UnloadAllScripts.
    CallMethod(
        "LoadPrefs", [&] { fHost->PushObject(prefs, "ScriptPrefs"); }, false);
}

void Script::SavePrefs(ScriptPrefs* prefs)
{
    CallMethod(
        "SavePrefs", [&] { fHost->PushObject(prefs, "ScriptPrefs"); }, false);
}

// --- MenuScript ------------------------------------------------------------------------

int MenuScript::LoadInfo(const char* tableName)
{
    const int result = Script::LoadInfo(tableName);
    if (fHost != nullptr)
        ReadInfoString("UILabel", fUILabel);
    return result;
}

void MenuScript::Run(ScriptInterface* si)
{
    CallMethod(
        "Run", [&] { fHost->PushObject(si, "ScriptInterface"); }, true);
}

// --- ToolScript ------------------------------------------------------------------------

ToolScript::~ToolScript() = default;

int ToolScript::LoadInfo(const char* tableName)
{
    const int result = Script::LoadInfo(tableName);
    if (fHost != nullptr)
        ReadInfoString("UILabel", fUILabel);
    return result;
}

void ToolScript::Run(ScriptInterface* si)
{
    CallMethod(
        "Run", [&] { fHost->PushObject(si, "ScriptInterface"); }, true);
}

void ToolScript::MouseCallback(const char* function, ScriptInterface* si, MouseEvent* event)
{
    CallMethod(
        function,
        [&] {
            fHost->PushObject(si, "ScriptInterface");
            fHost->PushObject(event, "MouseEvent");
        },
        true);
}

void ToolScript::OnMouseDown(ScriptInterface* si, MouseEvent* event)
{
    MouseCallback("OnMouseDown", si, event);
}

void ToolScript::OnMouseMoved(ScriptInterface* si, MouseEvent* event)
{
    MouseCallback("OnMouseMoved", si, event);
}

void ToolScript::OnMouseUp(ScriptInterface* si, MouseEvent* event)
{
    MouseCallback("OnMouseUp", si, event);
}

void ToolScript::OnKeyDown(ScriptInterface* si, KeyEvent* event)
{
    CallMethod(
        "OnKeyDown",
        [&] {
            fHost->PushObject(si, "ScriptInterface");
            fHost->PushObject(event, "KeyEvent");
        },
        true);
}

void ToolScript::DrawMe(ScriptInterface* si, TavuView* view)
{
    CallMethod(
        "DrawMe",
        [&] {
            fHost->PushObject(si, "ScriptInterface");
            fHost->PushObject(view, "TavuView");
        },
        true);
}

void ToolScript::DoLayout(ScriptInterface* si, KW_LayoutView* layout)
{
    CallMethod(
        "DoLayout",
        [&] {
            fHost->PushObject(si, "ScriptInterface");
            fHost->PushObject(layout, "KW_LayoutView");
        },
        true);
}

void ToolScript::UpdateWidgets(ScriptInterface* si)
{
    CallMethod(
        "UpdateWidgets", [&] { fHost->PushObject(si, "ScriptInterface"); }, true);
    // TAVU.RunUpdateTable runs after the script's own UpdateWidgets, even when the table has no
    // such function. Only a missing host or table skips it.
    if (fHost == nullptr || fTableName.IsEmpty())
        return;
    if (fHost->BeginMethodCall("TAVU", "RunUpdateTable") != 0)
        return;
    fHost->PushObject(si, "ScriptInterface");
    fHost->Call();
    fHost->CollectGarbage();
}

void ToolScript::HandleMessage(ScriptInterface* si, TavuView* view, int message)
{
    CallMethod(
        "HandleMessage",
        [&] {
            fHost->PushObject(si, "ScriptInterface");
            fHost->PushObject(view, "TavuView");
            fHost->PushInt(message);
        },
        true);
}

// --- ScriptHost ------------------------------------------------------------------------

ScriptHost::ScriptHost(KW_Message* userSettings) : fUserSettings(userSettings)
{
    fScriptRoot = AppFolder();
    fScriptRoot.Append(kScriptsFolder);
    // The packages are opened on the host's state before the sandbox is built over this host. The
    // service holds a reference to the sandbox, so it is made after the sandbox.
    OpenKWPackages();
    OpenTavuPackage(State());
    fSandbox = std::make_unique<KW_LuaSandbox>(*this);
    fLayerScripts = std::make_unique<LayerScriptService>(*fSandbox);
}

ScriptHost::~ScriptHost()
{
    // Scripts save their preferences while the state still exists. The service goes before the
    // sandbox it refers to.
    UnloadAllScripts();
    fLayerScripts.reset();
    fSandbox.reset();
}

MenuScript* ScriptHost::MenuScriptAt(int i) const
{
    return i >= 0 && i < fMenuScripts.CountItems() ? static_cast<MenuScript*>(fMenuScripts.GetItem(i))
                                                   : nullptr;
}

ToolScript* ScriptHost::ToolScriptAt(int i) const
{
    return i >= 0 && i < fToolScripts.CountItems() ? static_cast<ToolScript*>(fToolScripts.GetItem(i))
                                                   : nullptr;
}

void ScriptHost::LoadAllScripts()
{
    UnloadAllScripts();
    LoadUtilityScripts();
    LoadMenuScripts();
    LoadToolScripts();
    // Unloading raises the generation too, so each LoadAllScripts raises it by two.
    ++fGeneration;
    ScriptPrefs prefs(fUserSettings);
    for (int i = 0; i < CountMenuScripts(); i++)
        MenuScriptAt(i)->LoadPrefs(&prefs);
    for (int i = 0; i < CountToolScripts(); i++)
        ToolScriptAt(i)->LoadPrefs(&prefs); // spacers have no table: skipped
}

void ScriptHost::UnloadAllScripts()
{
    ++fGeneration;
    ScriptPrefs prefs(fUserSettings);
    while (fMenuScripts.CountItems() > 0) {
        // Removed from the end one at a time. The unique_ptr deletes each script after SavePrefs.
        std::unique_ptr<MenuScript> script(
            static_cast<MenuScript*>(fMenuScripts.RemoveItem(fMenuScripts.CountItems() - 1)));
        script->SavePrefs(&prefs);
    }
    while (fToolScripts.CountItems() > 0) {
        std::unique_ptr<ToolScript> script(
            static_cast<ToolScript*>(fToolScripts.RemoveItem(fToolScripts.CountItems() - 1)));
        script->SavePrefs(&prefs);
    }
}

void ScriptHost::LoadUtilityScripts()
{
    KW_Path folder = fScriptRoot;
    folder.Append(kUtilityFolder);
    KW_DirLister lister(folder.Text());
    for (const char* name = lister.NextName(); name != nullptr; name = lister.NextName()) {
        KW_Path path = folder;
        path.Append(name);
        // Utility files are run and not kept, and need no ScriptName. Entries that are not .lua
        // files are ignored.
        if (IsLuaFile(path))
            RunFile(path.Text());
    }
}

void ScriptHost::LoadMenuScripts()
{
    KW_Path folder = fScriptRoot;
    folder.Append(kMenuFolder);
    KW_DirLister lister(folder.Text());
    for (const char* name = lister.NextName(); name != nullptr; name = lister.NextName()) {
        KW_Path path = folder;
        path.Append(name);
        if (IsLuaFile(path)) {
            if (MenuScript* script = LoadMenuScript(path))
                fMenuScripts.AddItem(script);
        } else {
            // Every entry that is not a .lua file is handed on as a submenu folder.
            LoadMenuFolder(path);
        }
    }
}

void ScriptHost::LoadMenuFolder(const KW_Path& folder)
{
    const KW_String leaf = folder.Leaf().IsEmpty() ? KW_String(folder.Text()) : folder.Leaf();
    KW_String subMenu;
    // The submenu name is the leaf with its slashes removed, for example "Colour\Tools" gives
    // "ColourTools".
    for (const char* c = leaf.Text(); *c != 0; c++) {
        if (*c != '/' && *c != '\\')
            subMenu.Append(*c);
    }
    KW_DirLister lister(folder.Text());
    for (const char* name = lister.NextName(); name != nullptr; name = lister.NextName()) {
        KW_Path path = folder;
        path.Append(name);
        if (!IsLuaFile(path))
            continue; // folders inside a submenu folder are not entered
        if (MenuScript* script = LoadMenuScript(path)) {
            script->fSubMenu = subMenu;
            fMenuScripts.AddItem(script);
        }
    }
}

bool ScriptHost::RunScriptFile(const KW_Path& path, KW_String& tableName)
{
    // Cleared first: a file that does not set it is reported instead of
    // being bound to the table of the file run before it.
    SaveTop();
    lua_pushnil(State());
    lua_setglobal(State(), kScriptNameGlobal);
    RestoreTop();
    if (RunFile(path.Text()) != 0)
        return false; // reported through "_ALERT"
    // After the clearing above, this fails when the file left ScriptName unset or set it to
    // something that is not a string.
    if (GetGlobalString(kScriptNameGlobal, tableName) != 0) {
        KW_String line = path.Leaf().IsEmpty() ? KW_String(path.Text()) : path.Leaf();
        line.Append(": ScriptName not found");
        ConsolePrint(line.Text(), kNotFoundRed);
        return false;
    }
    return true;
}

MenuScript* ScriptHost::LoadMenuScript(const KW_Path& path)
{
    KW_String tableName;
    if (!RunScriptFile(path, tableName))
        return nullptr;
    // Keeps the stack balanced across the info calls that LoadInfo makes.
    SaveTop();
    auto script = std::make_unique<MenuScript>(this);
    script->fPath = path;
    const int loaded = script->LoadInfo(tableName.Text());
    RestoreTop();
    // A failed LoadInfo deletes the script through the unique_ptr.
    return loaded == 0 ? script.release() : nullptr;
}

ToolScript* ScriptHost::LoadToolScript(const KW_Path& path)
{
    KW_String tableName;
    if (!RunScriptFile(path, tableName))
        return nullptr;
    SaveTop();
    auto script = std::make_unique<ToolScript>(this);
    script->fColor = gColors.WidgetFill;
    script->fPath = path;
    const int loaded = script->LoadInfo(tableName.Text());
    RestoreTop();
    if (loaded != 0)
        return nullptr;

    // The images sit beside the script: pen.lua looks for pen.png and pen_cursor.png. A missing
    // icon leaves fIcon freed, and a cursor is made only when its image loads.
    const KW_String base = WithoutExtension(path);
    KW_String iconPath = base;
    iconPath.Append(".png");
    if (LoadImage(iconPath.Text(), &script->fIcon, kNoImageSizeLimit) != 0)
        script->fIcon.Free();
    KW_String cursorPath = base;
    cursorPath.Append("_cursor.png");
    if (LoadImage(cursorPath.Text(), &script->fCursorImage, kNoImageSizeLimit) == 0)
        script->fCursor =
            std::make_unique<KW_Cursor>(script->fCursorImage.BitmapInfo(), kCursorHotSpot, kCursorHotSpot);
    else
        script->fCursorImage.Free();
    return script.release();
}

void ScriptHost::LoadToolScripts()
{
    KW_Path folder = fScriptRoot;
    folder.Append(kToolFolder);
    KW_Path listPath = folder;
    listPath.Append(kToolListFile);

    KW_FileStream list;
    // Without a list file only the folder pass below runs, so every tool lands in the Other group.
    if (list.Open(listPath.Text(), true) == 0) {
        rgb_color color = gColors.WidgetFill;
        KW_String group;
        KW_String token;
        // Entries are "tool file key", "button file key", "spacer", "group name" and "color r g b
        // a", with the first word in any case. Any other word is skipped. A missing operand stops
        // the reading, and entries read so far are kept.
        while (!list.AtEnd() && list.ReadToken(token)) {
            token.ToLower();
            if (token == "tool" || token == "button") {
                const bool button = token == "button";
                KW_String file;
                KW_String key;
                if (!list.ReadToken(file))
                    break;
                KW_Path path = folder;
                path.Append(file);
                // The file token is used as it stands, so "pen" gives folder/pen.lua.
                static_cast<KW_String&>(path).Append(".lua"); // the file token plus ".lua", no "/"
                // The key is read before loading, so an entry cut off at its end loads nothing.
                if (!list.ReadToken(key))
                    break;
                ToolScript* script = LoadToolScript(path);
                // A script that fails to load is left out; the current group and colour stay for
                // the entries after it.
                if (script == nullptr)
                    continue;
                script->fButton = button;
                script->fGroup = group;
                script->fColor = button ? ScaleToolColor(color, kButtonColorFactor) : color;
                // Only a one-character key becomes a shortcut, lower-cased: "P" gives 'p'. Longer
                // keys give none.
                if (key.Length() == 1)
                    script->fShortcut = std::tolower(static_cast<unsigned char>(key.Text()[0]));
                fToolScripts.AddItem(script);
            } else if (token == "spacer") {
                // A spacer has a null host, so every call on it does nothing.
                auto* spacer = new ToolScript(nullptr);
                spacer->fSpacer = true;
                spacer->fGroup = group;
                spacer->fColor = color;
                fToolScripts.AddItem(spacer);
            } else if (token == "group") {
                if (!list.ReadToken(group))
                    break;
            } else if (token == "color") {
                KW_String operands[4];
                bool complete = true;
                for (KW_String& operand : operands)
                    complete = complete && list.ReadToken(operand);
                if (!complete)
                    break;
                int values[4] = {};
                bool numbers = true;
                // Each operand is parsed in base 10 and clamped to 0..255. If any operand is not
                // wholly a number, the colour becomes the widget fill instead. For example "300 -5
                // 100 255" gives 255,0,100,255, and after × 1.1 it is 255,0,110,255.
                for (int i = 0; i < 4; i++) {
                    char* end = nullptr;
                    const long v = std::strtol(operands[i].Text(), &end, 10);
                    numbers = numbers && end != operands[i].Text() && *end == 0;
                    values[i] = static_cast<int>(std::min(255L, std::max(0L, v)));
                }
                const rgb_color read = {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                                        static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3])};
                color = ScaleToolColor(numbers ? read : gColors.WidgetFill, kListColorFactor);
            }
        }
    }

    // The second pass adds the .lua files that the list did not name; a file counts as listed when
    // its full path equals a loaded tool's path.
    KW_DirLister lister(folder.Text());
    for (const char* name = lister.NextName(); name != nullptr; name = lister.NextName()) {
        KW_Path path = folder;
        path.Append(name);
        if (!IsLuaFile(path))
            continue;
        bool listed = false;
        for (int i = 0; i < CountToolScripts() && !listed; i++)
            listed = ToolScriptAt(i)->fPath == path;
        if (listed)
            continue;
        if (ToolScript* script = LoadToolScript(path)) {
            script->fGroup.Set(kOtherGroup);
            // Unlisted tools are plain tools: no button style or shortcut, and the unscaled widget
            // fill.
            script->fColor = gColors.WidgetFill;
            fToolScripts.AddItem(script);
        }
    }
}
