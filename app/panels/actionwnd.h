// ActionWnd: the floating Actions panel, where the user manages the named
// actions of the document's current layer: New Action, Insert Reference,
// Insert Copy and Delete Action buttons over the ActionList (row 0 the
// mainline, row k the layer's action k - 1), the Action Options menu on a
// right click and the name dialog (NewActionDlog) for new and renamed
// actions.
//
// The main window builds the panel on its command, hands it every new or
// opened document (null when the document closes) and passes 1006 to it.
// Commands edit the layer after an undo step for it and post 1006 to the
// owner (which passes it to every tool window, this one included), 1001 and
// 1000; what the panel does not handle itself goes on to the owner.
//
// The window owns its content pane (through its panes) and the options
// menu; the document is not owned. Main thread, under the window lock.
#ifndef TAVU_APP_ACTIONWND_H
#define TAVU_APP_ACTIONWND_H

#include <memory>

#include "foundation/kw_string.h"
#include "ui/kw_dialog.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class ActionList;
class KW_Button;
class KW_Menu;
class KW_TextControl;
class TavuDoc;

class ActionLayer : public KW_Layer {
public:
    ActionLayer();
    void Draw() override;

    KW_Button* NewButton() const { return fNewButton; }
    KW_Button* InsertReferenceButton() const { return fInsertReferenceButton; }
    KW_Button* InsertCopyButton() const { return fInsertCopyButton; }
    KW_Button* DeleteButton() const { return fDeleteButton; }
    ActionList* List() const { return fList; }

private:
    // All views are owned through the pane's view tree.
    KW_Button* fNewButton = nullptr;
    KW_Button* fInsertReferenceButton = nullptr;
    KW_Button* fInsertCopyButton = nullptr;
    KW_Button* fDeleteButton = nullptr;
    ActionList* fList = nullptr;
};

class ActionWnd : public KW_Wnd {
public:
    static constexpr int kMsgRepaint = 1000;
    static constexpr int kMsgRedrawCanvas = 1001;
    static constexpr int kMsgDocumentChanged = 1006;
    static constexpr int kMsgNewAction = 5201;
    static constexpr int kMsgInsertReference = 5202;
    static constexpr int kMsgInsertCopy = 5203;
    static constexpr int kMsgDelete = 5204;
    static constexpr int kMsgMakeActive = 5205;
    static constexpr int kMsgUpdateButtons = 5206;
    static constexpr int kMsgOptionsMenu = 5207;
    static constexpr int kMsgRename = 5208;

    ActionWnd(KW_Wnd* owner, TavuDoc* doc);
    ~ActionWnd() override;

    void SetDefaultPlacement();
    void SetDocument(TavuDoc* doc);
    TavuDoc* Document() const { return fDocument; }

    void HandleMessage(KW_Message* message) override;
    void WindowCreated() override;
    void WindowClosed() override;
    void SizeLimits(KW_Point* smallest, KW_Point* largest) override;

    ActionLayer* Content() const { return fContent; }
    KW_Menu* OptionsMenu() const { return fOptionsMenu.get(); }
    // The Action Options menu with its items enabled for the current state.
    void UpdateOptionsMenu();

protected:
    // Runs the name dialog on name; true on OK, name then holds the new
    // name. Tests replace it.
    virtual bool AskName(KW_String& name);
    // Pops up the options menu at the last mouse position. Tests replace it.
    virtual void ShowOptionsMenu();

private:
    // Which commands the current layer, selection and frame allow.
    struct CommandStates {
        bool insertReference = false;
        bool insertCopy = false;
        bool remove = false;
    };
    CommandStates ComputeCommandStates() const;
    void UpdateButtons();
    void EnableButtons(bool enabled);
    void NewAction();
    void InsertAction(bool asReference);
    void DeleteAction();
    void MakeActive();
    void RenameAction();
    // Posts 1006 to the owner, which passes it to every tool window.
    void TellOwnerDocumentChanged();

    TavuDoc* fDocument = nullptr;    // not owned
    ActionLayer* fContent = nullptr; // owned by the window's panes
    std::unique_ptr<KW_Menu> fOptionsMenu;
};

// The name dialog of a new or renamed action. The caller's string receives
// the name without double quotes on OK; an empty name is refused.
class NewActionDlog : public KW_Dialog {
public:
    NewActionDlog(KW_String* name, KW_Wnd* owner);

    void TransferValues(bool ok) override;
    bool OnValidate() override;

    KW_TextControl* NameField() const { return fField; }

private:
    KW_String* fName; // not owned
    KW_String fOriginal;
    KW_TextControl* fField = nullptr; // owned by the view tree
};

#endif
