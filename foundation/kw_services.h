// KW_Services: the few framework services that the headless core (the
// channels, geometry, document, layers and renderer) calls, behind one small
// interface so that the core builds, links and runs without GTK or a display.
//
// The base class is usable as it stands and gives the safe defaults:
//  - ConsolePrintError: the text as one line on standard error;
//  - GetString: the English default text that the caller passes;
//  - DefaultInterpKind: 1 (smooth), the start-up value of the "DefaultInterp"
//    preference (the interpolation kind of every key a channel creates);
//  - ScriptHost: null (no script interpreter; layer scripts do not run);
//  - AutoNaming: false, the start-up value of the "AutoNaming" preference
//    (new shapes and bones get generated names);
//  - HideControlledBones: false, the start-up value of the editing view's
//    "Hide Controlled Bones" option;
//  - EditShapeStyle: false (no editor: the effect stays as it is).
//
// The application derives from KW_Services once its framework exists
// (console window in red, string table, preferences, Lua host) and installs
// it with KW_SetServices at start-up, before any document is loaded. Tests
// install their own subclass to capture console lines or to change the
// default interpolation kind, and restore the previous one afterwards.
//
// Threads: KW_GetServices may be called from any thread (render workers
// evaluate channels). Install services only while no other thread uses them;
// an implementation whose values change at run time (the preference) must
// read them in a thread-safe way. ConsolePrintError of the application is
// expected to marshal to the main thread itself.
//
// To add a service later: add a virtual function with a safe default here,
// document the default above, and override it in the application.
#ifndef TAVU_FOUNDATION_KW_SERVICES_H
#define TAVU_FOUNDATION_KW_SERVICES_H

class KW_Wnd;
class T_ShapeStyle;
class TavuDoc;
class TavuLayer;
struct rgb_color;

// The operations of the application's Lua interpreter host that the layer
// scripts use, and the making of the object handed to a layer script.
//
// Layer scripts are untrusted: a layer script is a file named inside a
// document, and it runs whenever the layer is evaluated or drawn, so opening
// or rendering a document from elsewhere would run its code. An
// implementation of this service MUST therefore run every file given to
// RunFile in a restricted environment of its own and keep the functions the
// file defines (and the globals CopyGlobal binds and BeginGlobalCall finds)
// in that environment:
//  - no os.execute, io.popen, package.loadlib / require of C modules,
//    loadlib, the debug library;
//  - no way out of the environment: no getfenv / setfenv, and no dofile,
//    loadfile, load or loadstring unless wrapped so that the chunk they make
//    gets the restricted environment too (in Lua 5.1 such chunks would run
//    in the full global environment);
//  - no writing, renaming or removing files (no io.open for writing,
//    io.output, os.remove, os.rename, os.tmpname); os.exit is absent too;
//  - pure libraries (string, table, math) and the script classes of the
//    document model stay available.
// The user's own tool and menu scripts, which the user installs, run in the
// host's full environment and never through this service.
//
// Until the application has a script host, KW_Services::ScriptHost answers
// null ("no host") and layers evaluate without their scripts.
class KW_ScriptHostService {
public:
    virtual ~KW_ScriptHostService();

    // The scripts of each document run in a restricted environment of their
    // own (one document's scripts cannot change what another's see) under a
    // memory budget counted over all their calls.
    //
    // Runs a layer script file in the document's restricted environment
    // (above): 0, or -5 when it cannot be run.
    virtual int RunFile(TavuDoc* doc, const char* path) = 0;
    // Binds the global newName to the value of the global name, both of the
    // document's environment: 0, -4 when name does not exist, -5 on an error.
    virtual int CopyGlobal(TavuDoc* doc, const char* name, const char* newName) = 0;
    // Saves the stack top and pushes the error handler and the global
    // function of the document's environment: 0, or -3 when the global is
    // not a function.
    virtual int BeginGlobalCall(TavuDoc* doc, const char* name) = 0;
    // Pushes an object as a script object of the named type; it counts as an
    // argument of the prepared call.
    virtual void PushObject(void* object, const char* typeName) = 0;
    // Calls the prepared function with the pushed arguments and no result,
    // then restores the saved stack top.
    virtual void Call() = 0;
    // A collector step when the interpreter's block count reached its threshold.
    virtual void CollectGarbage() = 0;
    // The script interface object for a document with no view, its layer
    // member set to the given layer; freed by DeleteScriptInterface.
    virtual void* NewScriptInterface(TavuDoc* doc, TavuLayer* layer) = 0;
    virtual void DeleteScriptInterface(void* scriptInterface) = 0;
    // The document goes: its scripts' environment and counts go with it.
    virtual void ForgetDocument(TavuDoc* doc);
};

class KW_Services {
public:
    KW_Services() {}
    virtual ~KW_Services();

    KW_Services(const KW_Services&) = delete;
    KW_Services& operator=(const KW_Services&) = delete;

    // One line in red in the script console (index errors given by scripts).
    virtual void ConsolePrintError(const char* text);
    // The string-table text of the id, or defaultText when the table has none.
    // The result stays valid at least as long as defaultText does.
    virtual const char* GetString(int id, const char* defaultText);
    // The process-wide default interpolation kind (0..8) of new keys.
    virtual int DefaultInterpKind();
    // The application's script host; null when there is none.
    virtual KW_ScriptHostService* ScriptHost();
    // Whether new shapes and bones are named automatically.
    virtual bool AutoNaming();
    // Whether the editing view hides bones driven by control parents or
    // dynamics after frame 0.
    virtual bool HideControlledBones();
    // Runs the modal editor dialog of a shape effect (T_ShapeStyle::EditDialog
    // calls it) for the document: the dialog edits a copy and writes it back
    // into the effect only when the user confirms. True when confirmed.
    virtual bool EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                                float lineWidth, KW_Wnd* owner, TavuDoc* doc);
};

// The services of base with another script host (null: none): what the
// application installs over the services in place before with its script
// host, and what a command-line render reads a document under, so that no
// layer script runs while it is read.
class KW_ServicesWithScriptHost : public KW_Services {
public:
    KW_ServicesWithScriptHost(KW_Services& base, KW_ScriptHostService* host) : fBase(base), fHost(host) {}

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

// The installed services; the built-in defaults when none is installed.
KW_Services& KW_GetServices();
// Installs services (not owned; must outlive their use). Null restores the
// built-in defaults. Returns the services installed before (null when those
// were the defaults), so that a caller can put them back.
KW_Services* KW_SetServices(KW_Services* services);

#endif
