// The application's scripting, started once at start-up: the script
// packages are handed to the Lua host, the script host is built, and it is
// installed where the rest of the program looks for it:
//  - as the layer-script host of the services (KW_ScriptHostService), so
//    that documents evaluate and render with their layer scripts, in the
//    editor and under "tavu -r" alike (no display is needed);
//  - as the tool palette's ToolScriptList and the Installed Scripts
//    dialog's InstalledScripts;
//  - as the grid source of the script interface (the run-time settings).
// Without a display (the command line) the Lua console's lines, layer-script
// refusals among them, go to standard error.
//
// Ownership: the session owns the host and the installed adapters; it puts
// back the services, lists and console sink it replaced when it is
// destroyed (in the reverse order of start-up; destroy it before the
// application's services and the user settings it was given).
//
// Main thread only.
#ifndef TAVU_APP_SCRIPTSTARTUP_H
#define TAVU_APP_SCRIPTSTARTUP_H

#include <memory>

class KW_Message;
class ScriptHost;

class ScriptSession {
public:
    // userSettings: the user settings store of the scripts' preferences
    // (KW_App::UserSettings; not owned).
    explicit ScriptSession(KW_Message* userSettings);
    ~ScriptSession();

    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    ScriptHost& Host() { return *fHost; }
    // Loads (or reloads) every utility, menu and tool script.
    void LoadAllScripts();

private:
    class Parts;
    std::unique_ptr<ScriptHost> fHost;
    std::unique_ptr<Parts> fParts;
};

// Starts the application's scripting (see above); the one session of the
// process while it lives.
std::unique_ptr<ScriptSession> StartScripting(KW_Message* userSettings);

// The running session's script host; null when none.
ScriptHost* GetScriptHost();

#endif
