/*
 * Connects the generated KW.GUI bindings to the widget framework: it opens the package,
 * hand-registers SimpleDialogRegister, runs the file choosers through one shared answer handler,
 * builds widgets and checks ownership in the script forms of methods. Each file chooser clears
 * that handler's path, runs the dialog, then returns a pointer into the handler's string.
 */
#include "scripting/kwguipackage.h"

#include "graphics/kw_graphics.h"
#include "scripting/scriptbinding.h"
#include "scripting/simpledialog.h"
#include "ui/core/kw_message.h"
#include "ui/kw_alert.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_divider.h"
#include "ui/kw_dynamictext.h"
#include "ui/kw_layout.h"
#include "ui/kw_luahost.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

extern "C" {
#include <lua.h>
}

// Generated from kwguipackage.pkg.
int tolua_KWGUI_open(lua_State* L);

namespace {

// Widgets follow their parent's left and top edges.
const int kFollowLeftTop = 3;

// The one handler of the file choosers, alive from start-up to exit.
KWi_OpenSaveHandler gOpenSaveHandler;

// Turns a null text from the bindings into the empty text, so the widget constructors are always
// given a string.
const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}

// Enters t[name] (a table, created unless it exists) of the table on top.
void EnterTable(lua_State* L, const char* name)
{
    // With table t on top, pushes t[name]. If that is not a table, it is popped and a new table is
    // pushed; a copy is stored as t[name], and at that moment t sits at -4. The stack ends as t,
    // subtable.
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
}

// KW.GUI.SimpleDialogRegister(dialog): binds the dialog to this interpreter.
int SimpleDialogRegister(lua_State* L)
{
    // Only a KW_SimpleDialog at argument 1 is accepted; anything else is reported and nothing is
    // bound.
    tolua_Error err;
    if (!KW_ScriptIsValue(L, 1, "KW_SimpleDialog", &err)) {
        KW_ScriptError(L, "#ferror in function 'SimpleDialogRegister'.", &err);
        return 0;
    }
    auto* dialog = static_cast<KW_SimpleDialog*>(KW_ScriptToObject(L, 1, nullptr));
    dialog->Register(L, 1);
    return 0;
}

} // namespace

int OpenKWGUIPackage(lua_State* L)
{
    tolua_KWGUI_open(L);
    KW_ScriptInstallOperators(L);
    return 1;
}

void OpenSimpleDialogRegister(lua_State* L)
{
    // Stack: globals, KW, GUI, then the name and the function, which are raw-set into GUI at -3.
    // Popping 3 removes GUI, KW and the globals copy, so the stack is left as it was found.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EnterTable(L, "KW");
    EnterTable(L, "GUI");
    lua_pushstring(L, "SimpleDialogRegister");
    lua_pushcfunction(L, SimpleDialogRegister);
    lua_rawset(L, -3);
    lua_pop(L, 3);
}

// --- Files ------------------------------------------------------------------------------

KWi_OpenSaveHandler::~KWi_OpenSaveHandler() = default;

void KWi_OpenSaveHandler::HandleMessage(KW_Message* message)
{
    const char* path = nullptr;
    // A null message, another code, or an answer without "path" leaves fPath unchanged. The
    // choosers reset it beforehand, so a cancelled chooser reads back as "".
    if (message != nullptr && message->fWhat == kFileChosenMessage && message->FindString("path", &path))
        fPath = path;
}

const char* OpenFile(const char* title)
{
    // Cleared first, so a chooser that sends no answer returns "" rather than the previous call's
    // path.
    gOpenSaveHandler.ResetPath();
    KW_App::OpenFileDialog(KW_LuaHost::MainWindow(), title, &gOpenSaveHandler, kFileChosenMessage);
    return gOpenSaveHandler.Path();
}

const char* SaveFile(const char* title)
{
    gOpenSaveHandler.ResetPath();
    // The result points into the same handler string as OpenFile's, so either call overwrites the
    // other's text.
    KW_App::SaveFileDialog(KW_LuaHost::MainWindow(), title, &gOpenSaveHandler, kFileChosenMessage, "");
    return gOpenSaveHandler.Path();
}

// --- Widget functions -------------------------------------------------------------------

KW_StaticText* KW_ScriptStaticText(const char* text)
{
    return new KW_StaticText(Text(text), TEXT_LEFT, kFollowLeftTop);
}

KW_DynamicText* KW_ScriptDynamicText(const char* text, int width)
{
    return new KW_DynamicText(Text(text), width, TEXT_LEFT, kFollowLeftTop);
}

KW_Divider* KW_ScriptDivider(bool vertical)
{
    return new KW_Divider(vertical, kFollowLeftTop);
}

KW_Button* KW_ScriptButton(const char* label, int msg)
{
    return new KW_Button(Text(label), msg, 0, false, kFollowLeftTop);
}

KW_CheckBox* KW_ScriptCheckBox(const char* label, int msg)
{
    return new KW_CheckBox(Text(label), msg, kFollowLeftTop);
}

KW_RadioButton* KW_ScriptRadioButton(const char* label, int msg)
{
    return new KW_RadioButton(Text(label), msg, kFollowLeftTop);
}

KW_TextControl* KW_ScriptTextControl(int width, const char* text, int msg, int kind)
{
    return new KW_TextControl(width, Text(text), msg, kind, kFollowLeftTop);
}

KW_Menu* KW_ScriptMenu(const char* title)
{
    return new KW_Menu(Text(title));
}

KW_PopupMenu* KW_ScriptPopupMenu(int width, bool radio)
{
    return new KW_PopupMenu(width, radio, kFollowLeftTop);
}

KW_PopupDialog* KW_ScriptPopupDialog(const char* label, bool stayOpen, int msg)
{
    return new KW_PopupDialog(Text(label), stayOpen, msg, 0, kFollowLeftTop);
}

KW_TextList* KW_ScriptTextList(int width, int height, int msg)
{
    // The constructor takes no size, so the list is resized after it is made.
    auto* list = new KW_TextList(msg, kFollowLeftTop);
    list->ResizeTo(width, height);
    return list;
}

KW_ColorSwatch* KW_ScriptColorSwatch(bool withAlpha, int msg)
{
    // Swatches start opaque white, with all four channels at 255, whether or not alpha is
    // editable.
    rgb_color white;
    white.r = white.g = white.b = white.a = 255;
    return new KW_ColorSwatch(white, msg, withAlpha, kFollowLeftTop);
}

KW_AngleWidget* KW_ScriptAngleWidget(int msg)
{
    return new KW_AngleWidget(msg, false, kFollowLeftTop);
}

int KW_ScriptAlert(int kind, const char* line1, const char* line2, const char* line3, const char* button1,
                   const char* button2, const char* button3)
{
    // Only the first label has a fallback; null second and third labels are passed on unchanged.
    return Alert(KW_LuaHost::MainWindow(), kind, line1, line2, line3, button1 != nullptr ? button1 : "OK",
                 button2, button3);
}

// --- Methods with a script form of their own ------------------------------------------

namespace KW_GUIScript {

void Redraw(KW_BaseWidget* widget)
{
    widget->Redraw(true);
}

void AddChild(KW_LayoutView* layout, KW_View* view, int align, int indent)
{
    // Refused silently: a null view, one that has a parent or a pane, and (in the walk up from the
    // layout) the layout itself or any of its ancestors, which would make the tree a cycle.
    if (view == nullptr || view->Parent() != nullptr || view->Layer() != nullptr)
        return;
    for (KW_View* v = layout; v != nullptr; v = v->Parent()) {
        if (v == view)
            return;
    }
    layout->AddChild(view, align, indent);
}

void SetMenu(KW_PopupMenu* button, KW_Menu* menu)
{
    // The old menu's owner is cleared before it is detached, so it passes the Owner check when it
    // is later given to another button.
    if (button->Menu() == menu || (menu != nullptr && menu->Owner() != nullptr))
        return;
    if (button->Menu() != nullptr)
        button->Menu()->SetOwner(nullptr);
    button->DetachMenu();
    button->SetMenu(menu);
}

void SetDialog(KW_PopupDialog* button, KW_Dialog* dialog)
{
    // The former dialog is read before it is detached and deleted only after the new one is set,
    // so the button never holds a destroyed dialog. A null dialog just clears the button.
    if (button->Dialog() == dialog)
        return;
    // Shown in a window or held by another button: it has an owner already.
    if (dialog != nullptr && (dialog->PopupButton() != nullptr || dialog->Window() != nullptr))
        return;
    if (auto* scripted = dynamic_cast<KW_SimpleDialog*>(dialog))
        scripted->ReleaseScriptOwnership();
    // The former dialog goes once it has left the button.
    KW_Dialog* former = button->Dialog();
    button->DetachDialog();
    button->SetDialog(dialog);
    delete former;
}

void SetChecked(KW_Menu* menu, const char* label, bool on)
{
    menu->SetCheckedLabel(Text(label), on);
}

} // namespace KW_GUIScript
