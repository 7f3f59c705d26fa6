// The KW.GUI script package: the file choosers, the message record, the 2D
// drawing object, views, widgets and their constants, script dialogs
// (scripting/simpledialog.h) and alerts, registered in the table GUI of the
// table KW.
//
// The bindings are generated from kwguipackage.pkg by tolua++ (conventions in
// scripting/scriptbinding.h). Widgets made by the widget functions are
// references: the layout, pop-up button or dialog they are given to owns
// them; a widget given to no owner is never deleted. Main thread only.
#ifndef TAVU_SCRIPTING_KWGUIPACKAGE_H
#define TAVU_SCRIPTING_KWGUIPACKAGE_H

#include "foundation/kw_color.h"
#include "foundation/kw_string.h"
#include "ui/core/kw_handler.h"

struct lua_State;
class KW_AngleWidget;
class KW_BaseWidget;
class KW_Button;
class KW_CheckBox;
class KW_ColorSwatch;
class KW_Dialog;
class KW_Divider;
class KW_DynamicText;
class KW_LayoutView;
class KW_Menu;
class KW_PopupDialog;
class KW_PopupMenu;
class KW_RadioButton;
class KW_StaticText;
class KW_TextControl;
class KW_TextList;
class KW_View;

// The message code of a file chooser's answer, with the entry "path".
const int kFileChosenMessage = -1000;

// Declares the package's type names, creates KW and KW.GUI unless they exist
// and registers the package in KW.GUI; returns 1. Opened after the KW
// package and before OpenSimpleDialogRegister.
int OpenKWGUIPackage(lua_State* L);

// Adds the function SimpleDialogRegister to KW.GUI (creating KW and GUI
// unless they exist).
void OpenSimpleDialogRegister(lua_State* L);

// Receives the answer of a file chooser: a message kFileChosenMessage with a
// "path" entry replaces the path; every other message is ignored.
class KWi_OpenSaveHandler : public KW_Handler {
public:
    ~KWi_OpenSaveHandler() override;
    void HandleMessage(KW_Message* message) override;

    const char* Path() const { return fPath.Text(); }
    void ResetPath() { fPath = ""; }

private:
    KW_String fPath;
};

// The modal file choosers for scripts, owned by the interpreter host's main
// window: the chosen file's full path, "" when the user cancels or closes
// the chooser. The text stays valid until the next call of either.
const char* OpenFile(const char* title);
const char* SaveFile(const char* title);

// The widget functions of KW.GUI: new widgets following their parent's left
// and top edges (the menu excepted). A null text counts as "".
KW_StaticText* KW_ScriptStaticText(const char* text);
KW_DynamicText* KW_ScriptDynamicText(const char* text, int width);
KW_Divider* KW_ScriptDivider(bool vertical);
KW_Button* KW_ScriptButton(const char* label, int msg);
KW_CheckBox* KW_ScriptCheckBox(const char* label, int msg);
KW_RadioButton* KW_ScriptRadioButton(const char* label, int msg);
KW_TextControl* KW_ScriptTextControl(int width, const char* text, int msg, int kind);
KW_Menu* KW_ScriptMenu(const char* title);
KW_PopupMenu* KW_ScriptPopupMenu(int width, bool radio);
KW_PopupDialog* KW_ScriptPopupDialog(const char* label, bool stayOpen, int msg);
KW_TextList* KW_ScriptTextList(int width, int height, int msg);
KW_ColorSwatch* KW_ScriptColorSwatch(bool withAlpha, int msg);
KW_AngleWidget* KW_ScriptAngleWidget(int msg);

// The script function Alert: the framework's alert owned by the interpreter
// host's main window; a null first button label counts as "OK".
int KW_ScriptAlert(int kind, const char* line1, const char* line2, const char* line3, const char* button1,
                   const char* button2, const char* button3);

// Methods whose script form differs from the native one; each is named as
// the script method, so that its nil-self error names it.
namespace KW_GUIScript {

// Redraws the widget at once and copies it to the window.
void Redraw(KW_BaseWidget* widget);
// Adds the view to the innermost open layout. A view that already has a
// parent or a pane, or that holds the layout, is refused (left as it is):
// two owners would delete it twice.
void AddChild(KW_LayoutView* layout, KW_View* view, int align, int indent);
// The menu the button shows; a menu set before is dropped, not deleted (a
// script may still hold it); setting the same menu again changes nothing,
// and a menu that another button shows is refused.
void SetMenu(KW_PopupMenu* button, KW_Menu* menu);
// The dialog the button pops up (the button owns it); setting the same
// dialog again changes nothing.
void SetDialog(KW_PopupDialog* button, KW_Dialog* dialog);
// Ticks the items with that label (null counts as "").
void SetChecked(KW_Menu* menu, const char* label, bool on);

} // namespace KW_GUIScript

#endif
