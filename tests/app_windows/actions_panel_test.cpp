// The Actions panel on the display: its place and buttons, the button and
// menu states by selection, active action and frame, and the commands (new,
// make active, insert, delete, rename) with their undo steps and the
// messages that reach the main window. The name dialog runs modally.
#include <gtest/gtest.h>

#include <string>

#include "app/panels/actionlist.h"
#include "app/panels/actionwnd.h"
#include "graphics/kw_font.h"
#include "tests/app_windows/app_window_test_support.h"
#include "ui/kw_button.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_textfield.h"

using namespace apptest;
using namespace kwtest;

namespace {

// The panel with the name dialog answered by the test and the options
// menu counted instead of shown.
class TestActionWnd : public ActionWnd {
public:
    using ActionWnd::ActionWnd;
    // Answers the name prompt without a dialog. It records the offered text in proposed so tests
    // can check the suggested name. It then either cancels, when answerOk is false, leaving name
    // untouched, or overwrites name with answer and accepts.
    bool AskName(KW_String& name) override
    {
        proposed = name.Text();
        if (!answerOk)
            return false;
        name = answer.c_str();
        return true;
    }
    // Counts requests for the options menu instead of popping it up, so a right click can be
    // checked without a modal menu.
    void ShowOptionsMenu() override { menus++; }
    bool answerOk = true;
    std::string answer = "Jump";
    // Stays empty until AskName runs, so an empty value shows that a command never reached the
    // name prompt.
    std::string proposed;
    int menus = 0;
};

// Each test starts with group layer G holding the actions Walk and Run, the mainline active, and
// frame 5 current, so the list shows three rows: mainline, Walk, Run.
class ActionsPanel : public ::testing::Test {
protected:
    // It shows windows (see DisplayLock).
    const kwtest::DisplayLock shown{kwtest::DisplayLock::kShared};

    void SetUp() override
    {
        // Skips the whole test when no display is available; TearDown then sees a null panel.
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        doc = NewDoc();
        layer = AddLayer(doc.get(), nullptr, LT_GROUP, "G");
        // Activating with true leaves the layer holding these actions (CountPoses is 2 in the
        // tests); activating null returns to the mainline.
        layer->ActivatePose("Walk", true);
        layer->ActivatePose("Run", true);
        layer->ActivatePose(nullptr, true);
        doc->SetCurrentLayer(layer);
        // Frame 5 rather than 0, because inserts are disabled at frame 0.
        doc->SetCurrentFrame(5);
        owner = new LoggingOwner();
        panel = new TestActionWnd(owner, doc.get());
        ASSERT_NE(panel->Content(), nullptr);
        list = panel->Content()->List();
        // Drops whatever the panel sent while being built, so each test sees only the messages its
        // own commands cause.
        owner->messages.clear();
    }

    void TearDown() override
    {
        // Closes the panel and its owner only if SetUp got that far, then pumps events so the
        // windows are really gone before the next test.
        if (panel != nullptr) {
            panel->Close();
            owner->Close();
            Pump(10);
        }
    }

    void Select(int row)
    {
        // Selecting a row alone does not refresh the buttons; the posted update recomputes them,
        // and the tests read the states right after posting.
        list->SelectItem(row);
        panel->PostMessage(ActionWnd::kMsgUpdateButtons);
    }
    // Insert Reference, Insert Copy, Delete Action as "RCD" or "-".
    std::string Buttons() const
    {
        // For example "-CD" means Insert Reference is disabled while Insert Copy and Delete are
        // enabled.
        ActionLayer* c = panel->Content();
        std::string out;
        out += c->InsertReferenceButton()->IsEnabled() ? 'R' : '-';
        out += c->InsertCopyButton()->IsEnabled() ? 'C' : '-';
        out += c->DeleteButton()->IsEnabled() ? 'D' : '-';
        return out;
    }

    std::unique_ptr<TavuDoc> doc;
    TavuLayer* layer = nullptr;
    LoggingOwner* owner = nullptr;
    TestActionWnd* panel = nullptr;
    ActionList* list = nullptr;
};

// Like every text list, the actions list writes a row's text on the
// baseline half the ascent of its font below the row's middle.
TEST_F(ActionsPanel, RowTextSitsOnTheBaselineHalfTheAscentBelowTheRowsMiddle)
{
    // Row 0 is the mainline, so row 1 is the first action.
    ASSERT_STREQ(list->ItemText(1), "Walk");
    KW_Font* font = list->Font();
    ASSERT_NE(font, nullptr);
    // How far the lowest ink of the string lies below its baseline; adding it to the expected
    // baseline gives the row where the drawn text should end.
    const int inkBelowBaseline = InkBelowBaseline(font, "Walk");

    // Draws the pane, then maps the list's origin into the pane's image coordinates so pixel rows
    // can be compared.
    ActionLayer* pane = panel->Content();
    pane->Draw();
    KW_Point origin(0, 0);
    list->ConvertToWindow(origin);
    origin = pane->WindowToLayer(origin);
    const KW_Rect t = list->TextArea();
    const int lineH = list->LineHeight();
    const int rowTop = origin.y + t.top + lineH; // the second row
    // With lineH 16 and ascent 12, the baseline is rowTop + 8 + 6 = rowTop + 14.
    const int baseline = rowTop + lineH / 2 + font->Ascent() / 2;
    const int left = origin.x + t.left + 2;
    // Scans only the columns the string covers, within the row's own height.
    EXPECT_EQ(
        baseline + inkBelowBaseline,
        LowestInkRow(pane->Image(), left, left + font->StringWidth("Walk") - 1, rowTop, rowTop + lineH - 1))
        << "line height " << lineH << ", ascent " << font->Ascent();
}

TEST_F(ActionsPanel, TheWindowTakesItsDefaultPlaceAndButtons)
{
    const KW_Rect usable = UsableScreenRect();
    // Waits for the window to reach its default 128 by 256 size, which is applied through the
    // event loop.
    ASSERT_TRUE(PumpUntil([&] { return panel->Bounds().Width() == 128 && panel->Bounds().Height() == 256; }));
    gint x = 0, y = 0;
    gtk_window_get_position(panel->GtkWindow(), &x, &y);
    // The default place is 368 pixels left of the usable screen's right edge and 288 pixels above
    // its bottom.
    EXPECT_EQ(KW_Point(x, y), KW_Point(usable.right - 368, usable.bottom - 288));
    ActionLayer* content = panel->Content();
    EXPECT_EQ(content->InsertReferenceButton()->Frame().left, content->NewButton()->Frame().right + 3);
    EXPECT_EQ(list->Frame().top, content->NewButton()->Frame().bottom + 1);
    KW_Point smallest, largest;
    panel->SizeLimits(&smallest, &largest);
    // The narrowest width still shows the Delete button, the lowest height is 200, and growth is
    // capped at 8192 each way.
    EXPECT_EQ(smallest, KW_Point(content->DeleteButton()->Frame().right + 1, 200));
    EXPECT_EQ(largest, KW_Point(8192, 8192));

    // Without a document every button is disabled and the list is empty; giving the document back
    // refills all three rows.
    panel->SetDocument(nullptr);
    EXPECT_FALSE(content->NewButton()->IsEnabled());
    EXPECT_EQ(Buttons(), "---");
    EXPECT_EQ(list->CountItems(), 0);
    panel->SetDocument(doc.get());
    EXPECT_TRUE(content->NewButton()->IsEnabled());
    EXPECT_EQ(list->CountItems(), 3);
}

TEST_F(ActionsPanel, ButtonsFollowSelectionActiveActionAndFrame)
{
    struct Case {
        const char* active; // null: the mainline
        int frame;
        int selected;
        const char* buttons;
    };
    // Inserts need a frame above 0 and a selected row that is not the active timeline. Reference
    // inserts only go into the mainline. Delete needs an action row.
    const Case cases[] = {
        {nullptr, 5, 0, "---"}, // the mainline selected and active
        {nullptr, 5, 1, "RCD"}, // an action into the mainline
        {nullptr, 0, 1, "--D"}, // never at frame 0
        {"Walk", 5, 1, "--D"},  // an action never into itself
        {"Walk", 5, 2, "-CD"},  // into another action only as a copy
        {"Walk", 5, 0, "-C-"},  // the mainline into the active action
        {"Walk", 0, 0, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active != nullptr ? c.active : "mainline") + " frame " +
                     std::to_string(c.frame) + " row " + std::to_string(c.selected));
        // Walk already exists, so this only switches the active timeline.
        layer->ActivatePose(c.active, true);
        doc->SetCurrentFrame(c.frame);
        Select(c.selected);
        EXPECT_EQ(Buttons(), c.buttons);
    }
}

TEST_F(ActionsPanel, TheOptionsMenuFollowsTheButtons)
{
    layer->ActivatePose("Walk", true);
    Select(1);
    // The point falls inside the third row, 4 pixels below the list area's top plus two row
    // heights; a right click there selects Run and asks once for the menu.
    list->MouseDown(KW_Point(20, list->ListArea().top + 4 + 2 * list->RowHeight() + 2), MOUSE_RIGHT, 0,
                    nullptr);
    list->MouseUp(KW_Point(20, list->ListArea().top + 4 + 2 * list->RowHeight() + 2), MOUSE_RIGHT, 0,
                  nullptr);
    EXPECT_EQ(panel->menus, 1);
    EXPECT_EQ(list->SelectedIndex(), 2);
    // For Run while Walk is active, the menu matches the "-CD" buttons and adds Make Active and
    // Rename.
    KW_Menu* menu = panel->OptionsMenu();
    EXPECT_TRUE(menu->IsEnabled(ActionWnd::kMsgMakeActive));
    EXPECT_FALSE(menu->IsEnabled(ActionWnd::kMsgInsertReference));
    EXPECT_TRUE(menu->IsEnabled(ActionWnd::kMsgInsertCopy));
    EXPECT_TRUE(menu->IsEnabled(ActionWnd::kMsgRename));
    EXPECT_TRUE(menu->IsEnabled(ActionWnd::kMsgDelete));

    Select(1); // the active action
    // The menu is refreshed here by an explicit call, since Select only posts the button update.
    panel->UpdateOptionsMenu();
    EXPECT_FALSE(menu->IsEnabled(ActionWnd::kMsgMakeActive));
    // On the mainline row Make Active is still allowed because Walk is active, but the mainline
    // cannot be renamed or deleted.
    Select(0);
    panel->UpdateOptionsMenu();
    EXPECT_TRUE(menu->IsEnabled(ActionWnd::kMsgMakeActive));
    EXPECT_FALSE(menu->IsEnabled(ActionWnd::kMsgRename));
    EXPECT_FALSE(menu->IsEnabled(ActionWnd::kMsgDelete));
}

TEST_F(ActionsPanel, NewActionProposesTheNextNumberAndBecomesActiveWithAnUndoStep)
{
    panel->PostMessage(ActionWnd::kMsgNewAction);
    // Two actions exist, so the suggested name is numbered 3; the answer "Jump" is then added and
    // made active.
    EXPECT_EQ(panel->proposed, "Action 3");
    EXPECT_STREQ(layer->CurrentPose(), "Jump");
    EXPECT_EQ(layer->CountPoses(), 3);
    EXPECT_STREQ(list->SelectedText(), "Jump");
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(owner->Received(1006));
    EXPECT_TRUE(owner->Received(1001));
    EXPECT_TRUE(owner->Received(1000));
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    // The layer is fetched again from the document after Undo rather than using the pointer kept
    // in SetUp.
    EXPECT_EQ(doc->Layer(0)->CountPoses(), 2);

    // Cancel changes nothing.
    panel->answerOk = false;
    TavuLayer* restored = doc->Layer(0);
    doc->SetCurrentLayer(restored);
    // Tells the panel the document changed so it works on the restored layer before the canceled
    // command runs.
    panel->PostMessage(ActionWnd::kMsgDocumentChanged);
    panel->PostMessage(ActionWnd::kMsgNewAction);
    EXPECT_EQ(restored->CountPoses(), 2);
}

TEST_F(ActionsPanel, MakeActiveRenameAndDelete)
{
    Select(1);
    panel->PostMessage(ActionWnd::kMsgMakeActive);
    EXPECT_STREQ(layer->CurrentPose(), "Walk");
    EXPECT_TRUE(owner->Received(1006));

    // A double click on the mainline row returns to the main timeline.
    const int y0 = list->ListArea().top + 4 + list->RowHeight() / 2;
    Select(0);
    // Two press and release pairs in a row on the mainline row count as a double click.
    list->MouseDown(KW_Point(20, y0), MOUSE_LEFT, 0, nullptr); // starts the click timer
    list->MouseUp(KW_Point(20, y0), MOUSE_LEFT, 0, nullptr);
    list->MouseDown(KW_Point(20, y0), MOUSE_LEFT, 0, nullptr);
    list->MouseUp(KW_Point(20, y0), MOUSE_LEFT, 0, nullptr);
    EXPECT_STREQ(layer->CurrentPose(), "");

    // Rename and delete need an action row.
    panel->answer = "Stroll";
    // With the mainline selected, rename never asks for a name, so proposed stays empty.
    panel->PostMessage(ActionWnd::kMsgRename);
    EXPECT_EQ(panel->proposed, "");
    Select(1);
    panel->PostMessage(ActionWnd::kMsgRename);
    EXPECT_EQ(panel->proposed, "Walk");
    // Walk is pose 0, shown as list row 1.
    EXPECT_STREQ(layer->PoseName(0), "Stroll");
    EXPECT_STREQ(list->ItemText(1), "Stroll");

    Select(0);
    // Delete on the mainline row is ignored and both actions remain.
    panel->PostMessage(ActionWnd::kMsgDelete);
    EXPECT_EQ(layer->CountPoses(), 2);
    layer->ActivatePose("Run", true);
    // Refreshes the panel after Run became active outside it.
    panel->PostMessage(ActionWnd::kMsgDocumentChanged);
    Select(2);
    panel->PostMessage(ActionWnd::kMsgDelete);
    EXPECT_EQ(layer->CountPoses(), 1);
    EXPECT_STREQ(layer->CurrentPose(), ""); // the active action went: back to the mainline
    EXPECT_EQ(list->CountItems(), 2);
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(doc->Layer(0)->CountPoses(), 2);
}

TEST_F(ActionsPanel, InsertsHappenOnlyWhereTheButtonsAllow)
{
    // Walk moves the layer at its frame 3.
    layer->ActivatePose("Walk", true);
    // Gives Walk a translation key at its frame 3, so the action has content to insert.
    layer->fTranslation.SetValue(3, KW_Vector3(1.0f, 0.0f, 0.0f));
    layer->ActivatePose(nullptr, true);
    Select(1);
    panel->PostMessage(ActionWnd::kMsgInsertReference);
    EXPECT_TRUE(owner->Received(1006));
    EXPECT_TRUE(owner->Received(1001));
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(layer->fTranslation.HasKey(5));
    // Inserting at frame 5 puts a key there on the mainline with the pose interpolation type.
    EXPECT_EQ(layer->fTranslation.GetKeyInterpType(5), INTERP_POSE);

    // At frame 0 a posted insert does nothing.
    owner->messages.clear();
    doc->SetCurrentFrame(0);
    // A posted command is checked against the same rule as the buttons, so at frame 0 nothing
    // happens and no message is sent.
    panel->PostMessage(ActionWnd::kMsgInsertCopy);
    EXPECT_FALSE(owner->Received(1006));
}

} // namespace

// The name dialog: the proposed text, quotes stripped, empty names refused.
TEST(ActionNameDialog, QuotesAreStrippedAndEmptyNamesRefused)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    KW_String name("Action 3");
    std::string shown;
    std::string afterRefusal;
    bool stillOpen = false;
    // Runs these steps in order while the dialog is modal. The first enters only quotes, which
    // strip to an empty name and are refused. The second runs only if the dialog is still open.
    ModalScript steps({[&](KW_Wnd* w) {
                           auto* d = static_cast<NewActionDlog*>(w->LayerAt(0));
                           shown = d->NameField()->Value();
                           d->NameField()->SetValue("\"\"");
                           w->KeyDown(KEY_RETURN, 0);
                       },
                       [&](KW_Wnd* w) {
                           auto* d = static_cast<NewActionDlog*>(w->LayerAt(0));
                           stillOpen = true;
                           // After the refusal the field shows the original proposal again.
                           afterRefusal = d->NameField()->Value();
                           d->NameField()->SetValue("Big \"Wave\"");
                           w->KeyDown(KEY_RETURN, 0);
                       }});
    // The dialog writes the accepted name back into name, with the quotes removed.
    auto* dialog = new NewActionDlog(&name, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(shown, "Action 3");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterRefusal, "Action 3");
    EXPECT_STREQ(name.Text(), "Big Wave");
}
