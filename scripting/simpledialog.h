// KW_SimpleDialog: a dialog built by a script. The script fills its layout
// with widgets (KW.GUI's widget functions) and the dialog forwards its hooks
// to functions of the script object: "UpdateWidgets" when it is shown,
// "OnValidate" before an acceptance, "OnOK" on acceptance and
// "HandleMessage" for every message with a non-zero code. Codes from
// MSG_BASE to MSG_BASE + 1000 stop at the script; the rest go on to the
// dialog's own handling (MSG_OK and MSG_CANCEL end a modal dialog).
//
// Binding: Register stores the host of the calling interpreter and sets the
// global named by the key name ("KW_SimpleDialog<n>") to the dialog's script
// value; the dialog reaches its callbacks through that global. An unbound
// dialog calls no callback, accepts every validation and hands its messages
// on unchanged.
//
// Key names: <n> starts at the number of live dialogs (the new one
// included) and skips numbers that a live dialog holds, so two live dialogs
// never share a key name (and their global) whatever the order in which
// they are destroyed.
//
// Ownership: like every KW_Dialog, the window of DoModal / DoModeless owns
// and deletes it; a pop-up button owns the dialog it pops up. When the
// dialog is destroyed while the interpreter that made or bound it is still
// open, its script value forgets it (later use raises the nil-self error),
// it leaves the script-owned objects (so the collector never destroys it a
// second time; showing it or giving it to a button already takes the
// script's ownership away) and its global becomes nil. Main thread only.
#ifndef TAVU_SCRIPTING_SIMPLEDIALOG_H
#define TAVU_SCRIPTING_SIMPLEDIALOG_H

#include "foundation/kw_string.h"
#include "ui/kw_dialog.h"

#include <cstdint>

struct lua_State;
class KW_LayoutView;
class KW_LuaHost;
class KW_TextControl;

class KW_SimpleDialog : public KW_Dialog {
public:
    // Owned by the interpreter host's main window; vertical layout with
    // spacing and inset DEFAULT_PADDING as its only top-level view.
    explicit KW_SimpleDialog(const char* title);
    ~KW_SimpleDialog() override;

    // Calls "HandleMessage"; script codes stop there.
    void HandleMessage(KW_Message* message) override;
    // Adds the OK / Cancel row, then runs the dialog in its modal window,
    // which deletes it before this returns MSG_OK or MSG_CANCEL.
    int DoModal() override;
    // Shows the dialog in a window of its own (no OK / Cancel row).
    void DoModeless() override;
    // "OnOK" when ok, else "UpdateWidgets".
    void TransferValues(bool ok) override;
    // The boolean "OnValidate" returns; true for any other result.
    bool OnValidate() override;

    KW_LayoutView* GetLayout() const { return fLayout; }
    // Range check of a number field (KW_Dialog::Validate).
    bool ValidateFloat(KW_TextControl* field, float minimum, float maximum);

    // Binds the dialog to the interpreter of L, whose value at index is the
    // dialog's script value. Unbound when no host owns L.
    void Register(lua_State* L, int index);
    // Clears the global (when it holds this dialog) and forgets the host:
    // no more callbacks.
    void Unbind();
    // The interpreter that holds the dialog's script value (set when a
    // script creates it); the destructor makes that value forget it.
    void SetScriptState(lua_State* L) { fState = L; }
    // A window or a pop-up button owns the dialog from now on: the script's
    // collector must not destroy it (called when it is shown or given to a
    // button).
    void ReleaseScriptOwnership();

    const char* KeyName() const { return fKeyName.Text(); }
    bool IsBound() const { return LiveHost() != nullptr; }
    // Number of KW_SimpleDialog objects alive.
    static int32_t LiveCount();

private:
    // The host while its interpreter is still open, else null.
    KW_LuaHost* LiveHost() const;
    // Calls the callback with self (and the code, when hasCode); answers the
    // boolean result through result when asked and given.
    void CallScript(const char* callback, bool hasCode, int code, bool* result);

    KW_LuaHost* fHost = nullptr;
    KW_String fKeyName;
    KW_LayoutView* fLayout = nullptr; // a top-level view of this pane
    lua_State* fState = nullptr;
    int32_t fNumber = 0;
};

#endif
