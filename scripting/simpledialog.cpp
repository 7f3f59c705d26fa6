#include "scripting/simpledialog.h"

#include "scripting/scriptbinding.h"
#include "scripting/tavupackage.h"
#include "ui/core/kw_message.h"
#include "ui/kw_layout.h"
#include "ui/kw_luahost.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_textfield.h"

extern "C" {
#include <lua.h>
}

#include <set>

namespace {

const char kKeyPrefix[] = "KW_SimpleDialog";
const char kTypeName[] = "KW_SimpleDialog";
const int kFollowLeftTop = 3;
// Script message codes run from MSG_BASE to MSG_BASE + this, both included.
const int kScriptMessageSpan = 1000;

// The numbers of the key names of live dialogs; its size is the live count.
std::set<int32_t>& LiveNumbers()
{
    static std::set<int32_t> numbers;
    return numbers;
}

// The live count after the new dialog, or the next number no live dialog
// holds.
int32_t TakeNumber()
{
    std::set<int32_t>& live = LiveNumbers();
    int32_t n = static_cast<int32_t>(live.size()) + 1;
    while (live.count(n) != 0)
        ++n;
    live.insert(n);
    return n;
}

bool IsScriptCode(int what)
{
    return what >= MSG_BASE && what <= MSG_BASE + kScriptMessageSpan;
}

} // namespace

KW_SimpleDialog::KW_SimpleDialog(const char* title)
    : KW_Dialog(title, KW_LuaHost::MainWindow(), kFollowLeftTop),
      fNumber(TakeNumber())
{
    fKeyName = kKeyPrefix;
    fKeyName.Append(static_cast<int>(fNumber));
    fLayout =
        new KW_LayoutView(1, DEFAULT_PADDING, KW_Point(DEFAULT_PADDING, DEFAULT_PADDING), kFollowLeftTop);
    AddView(fLayout);
}

KW_SimpleDialog::~KW_SimpleDialog()
{
    if (fState != nullptr && KW_LuaHost::FromState(fState) != nullptr) {
        Unbind();
        KW_ScriptForgetAddress(fState, this, kTypeName);
    }
    // Deleted by the script while a pop-up button holds it: the button lets
    // go (it deletes its dialog itself only after letting go of it).
    if (PopupButton() != nullptr)
        PopupButton()->DetachDialog();
    LiveNumbers().erase(fNumber);
}

void KW_SimpleDialog::Unbind()
{
    if (LiveHost() != nullptr) {
        lua_State* L = fState;
        lua_getglobal(L, fKeyName.Text());
        // This dialog's value, or one that "delete" made forget this dialog
        // (no other dialog has this key name).
        bool holdsThis = false;
        if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
            void* held = *static_cast<void**>(lua_touserdata(L, -1));
            holdsThis = held == this || held == nullptr;
        }
        lua_pop(L, 1);
        if (holdsThis) {
            lua_pushnil(L);
            lua_setglobal(L, fKeyName.Text());
        }
    }
    fHost = nullptr;
}

int32_t KW_SimpleDialog::LiveCount()
{
    return static_cast<int32_t>(LiveNumbers().size());
}

KW_LuaHost* KW_SimpleDialog::LiveHost() const
{
    if (fHost == nullptr || fState == nullptr)
        return nullptr;
    return KW_LuaHost::FromState(fState) == fHost ? fHost : nullptr;
}

void KW_SimpleDialog::Register(lua_State* L, int index)
{
    fState = L;
    fHost = KW_LuaHost::FromState(L);
    if (fHost == nullptr)
        return;
    lua_pushvalue(L, index);
    lua_setglobal(L, fKeyName.Text());
}

void KW_SimpleDialog::CallScript(const char* callback, bool hasCode, int code, bool* result)
{
    KW_LuaHost* host = LiveHost();
    if (host == nullptr)
        return;
    if (host->BeginMethodCall(fKeyName.Text(), callback) != 0)
        return;
    if (hasCode)
        host->PushInt(code);
    if (result != nullptr) {
        bool answer = true;
        if (host->CallBool(&answer) == 0)
            *result = answer;
    } else {
        host->Call();
    }
}

void KW_SimpleDialog::HandleMessage(KW_Message* message)
{
    const int what = message != nullptr ? message->fWhat : 0;
    if (what == 0)
        return;
    if (IsBound()) {
        CallScript("HandleMessage", true, what, nullptr);
        if (IsScriptCode(what))
            return;
    }
    KW_Dialog::HandleMessage(message);
}

void KW_SimpleDialog::ReleaseScriptOwnership()
{
    if (fState != nullptr && KW_LuaHost::FromState(fState) != nullptr)
        KW_ScriptDisown(fState, this);
}

int KW_SimpleDialog::DoModal()
{
    ReleaseScriptOwnership();
    AddOkCancelRow(fLayout);
    FitToContents();
    return KW_Dialog::DoModal();
}

void KW_SimpleDialog::DoModeless()
{
    ReleaseScriptOwnership();
    FitToContents();
    KW_Dialog::DoModeless();
}

void KW_SimpleDialog::TransferValues(bool ok)
{
    CallScript(ok ? "OnOK" : "UpdateWidgets", false, 0, nullptr);
}

bool KW_SimpleDialog::OnValidate()
{
    bool answer = true;
    CallScript("OnValidate", false, 0, &answer);
    return answer;
}

bool KW_SimpleDialog::ValidateFloat(KW_TextControl* field, float minimum, float maximum)
{
    return Validate(field, minimum, maximum);
}
