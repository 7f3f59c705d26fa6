// ScriptHost: the application's Lua interpreter (a KW_LuaHost) with every
// loaded menu and tool script, and the runner of the layer scripts of
// documents.
//
// Scripts are Lua files in three folders under the script root (the data
// folder's "scripts"): "utility" (run once, they define shared globals),
// "menu" (Scripts menu commands; one level of submenu folders) and "tool"
// (palette entries in the order of "_tool_list.txt", then the others in the
// group "Other", with an icon "<name>.png" and a cursor "<name>_cursor.png").
// Each menu or tool file sets the global "ScriptName" to the name of the
// global table it defines; the plug-ins (Script, MenuScript, ToolScript)
// call that table's functions as methods. A missing function is silent; an
// error goes to the Lua console and ends only that call.
//
// A script's index in its list is its identity for the rest of the
// application (menu command 3300 + i, tool command 3500 + j); the lists are
// rebuilt only by LoadAllScripts, so pointers into them must be dropped at a
// reload.
//
// Layer scripts (files named inside documents, so untrusted) never run in
// the host's full environment: LayerScripts() is the KW_ScriptHostService
// that runs them in a KW_LuaSandbox of this host's state. It needs no
// display.
//
// Ownership: the host owns its scripts (the two KW_ArrayLists hold owned
// pointers, freed by UnloadAllScripts), the sandbox and the layer-script
// service. The user settings store is not owned and must outlive the host.
//
// Threads: loading and every plug-in callback run on the main thread; layer
// scripts may run on the thread that evaluates a document (under the Lua lock,
// see kw_luahost.h).
#ifndef TAVU_SCRIPTING_SCRIPTHOST_H
#define TAVU_SCRIPTING_SCRIPTHOST_H

#include "foundation/kw_arraylist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"
#include "ui/kw_luahost.h"

#include <memory>

class KW_Cursor;
class KW_LayoutView;
class KW_LuaSandbox;
class KW_Message;
class KW_ScriptHostService;
class KeyEvent;
class MouseEvent;
class ScriptInterface;
class ScriptPrefs;
class TavuView;

// The program-side object of one loaded script file.
class Script {
public:
    explicit Script(KW_LuaHost* host) : fHost(host) {}
    virtual ~Script();

    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Stores the table name and reads "Name", "Version", "Description" and
    // "Creator" (string results only); always 0.
    virtual int LoadInfo(const char* tableName);

    // The table's "IsEnabled"; true unless it answers a boolean false.
    bool IsEnabled(ScriptInterface* si);
    void LoadPrefs(ScriptPrefs* prefs);
    void SavePrefs(ScriptPrefs* prefs);

    KW_Path fPath;
    KW_String fTableName;
    KW_String fName;
    KW_String fVersion;
    KW_String fDescription;
    KW_String fCreator;
    KW_LuaHost* fHost; // not owned

protected:
    // Calls the table's function with "self" and what push adds; false when
    // the table or function is missing. The collector gets a step after it
    // when collect is set.
    template <class PushArgs> bool CallMethod(const char* function, PushArgs push, bool collect);
    // Stores a string result of the function in out.
    void ReadInfoString(const char* function, KW_String& out);
};

class MenuScript : public Script {
public:
    using Script::Script;
    int LoadInfo(const char* tableName) override;
    void Run(ScriptInterface* si);

    KW_String fUILabel = "<No Label>";
    KW_String fSubMenu;
};

class ToolScript : public Script {
public:
    using Script::Script;
    ~ToolScript() override;
    int LoadInfo(const char* tableName) override;

    void Run(ScriptInterface* si);
    void OnMouseDown(ScriptInterface* si, MouseEvent* event);
    void OnMouseMoved(ScriptInterface* si, MouseEvent* event);
    void OnMouseUp(ScriptInterface* si, MouseEvent* event);
    void OnKeyDown(ScriptInterface* si, KeyEvent* event);
    void DrawMe(ScriptInterface* si, TavuView* view);
    void DoLayout(ScriptInterface* si, KW_LayoutView* layout);
    // The table's "UpdateWidgets", then TAVU:RunUpdateTable when defined.
    void UpdateWidgets(ScriptInterface* si);
    void HandleMessage(ScriptInterface* si, TavuView* view, int message);

    bool fSpacer = false;
    bool fButton = false;
    KW_String fUILabel = "<No Label>";
    KW_String fGroup;
    int fShortcut = 0; // lower-case character code; 0 none
    rgb_color fColor;  // WidgetFill at construction
    KW_BaseImage fIcon;
    KW_BaseImage fCursorImage;
    std::unique_ptr<KW_Cursor> fCursor; // null: no cursor of its own

private:
    void MouseCallback(const char* function, ScriptInterface* si, MouseEvent* event);
};

class ScriptHost : public KW_LuaHost {
public:
    // The cursor's hot spot in a tool's cursor image.
    static constexpr int kCursorHotSpot = 1;

    // settings: the user settings store that ScriptPrefs reads and writes
    // (not owned). Opens the KW packages (once KW_InstallScriptPackages has
    // run) and the TAVU package; loads no script.
    explicit ScriptHost(KW_Message* userSettings);
    ~ScriptHost();

    // The folder holding "utility", "menu" and "tool"; by default the data
    // folder's "scripts".
    void SetScriptRoot(const KW_Path& root) { fScriptRoot = root; }
    const KW_Path& ScriptRoot() const { return fScriptRoot; }

    void LoadAllScripts();
    void UnloadAllScripts();
    void LoadUtilityScripts();
    void LoadMenuScripts();
    void LoadMenuFolder(const KW_Path& folder);
    void LoadToolScripts();
    MenuScript* LoadMenuScript(const KW_Path& path);
    ToolScript* LoadToolScript(const KW_Path& path);

    int CountMenuScripts() const { return fMenuScripts.CountItems(); }
    int CountToolScripts() const { return fToolScripts.CountItems(); }
    // Null outside the lists.
    MenuScript* MenuScriptAt(int i) const;
    ToolScript* ToolScriptAt(int i) const;

    // Counts the rebuilds of the lists (every load and unload), so that
    // views of them know when to rebuild theirs.
    int Generation() const { return fGeneration; }

    // The service that runs layer scripts in this host's sandbox.
    KW_ScriptHostService* LayerScripts() const { return fLayerScripts.get(); }
    KW_LuaSandbox& Sandbox() const { return *fSandbox; }

private:
    // Runs the file and reads "ScriptName"; the table name or false.
    bool RunScriptFile(const KW_Path& path, KW_String& tableName);

    KW_ArrayList fMenuScripts; // MenuScript*, owned
    KW_ArrayList fToolScripts; // ToolScript*, owned
    KW_Message* fUserSettings; // not owned
    KW_Path fScriptRoot;
    int fGeneration = 0;
    std::unique_ptr<KW_LuaSandbox> fSandbox;
    std::unique_ptr<KW_ScriptHostService> fLayerScripts;
};

// A tool list colour: red, green and blue times factor, rounded half away
// from zero and clamped to 0..255; alpha kept.
rgb_color ScaleToolColor(rgb_color color, float factor);

#endif
