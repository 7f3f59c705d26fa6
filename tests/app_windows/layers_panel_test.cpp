// The layers panel and its layer list on the display: rows of nested groups,
// selection, visibility and solo, expansion, drag and drop with its effect on
// the undo history, the double click, and the panel's commands.
#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/layerdlog.h"
#include "app/panels/layerpictures.h"
#include "app/panels/layerview.h"
#include "app/panels/layerwnd.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/notelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "tests/app_windows/app_window_test_support.h"
#include "ui/kw_button.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textfield.h"

using namespace apptest;
using namespace kwtest;

namespace {

// The panel with the delete question answered by the test and 5004 (which
// would open the modal settings dialog) recorded instead.
class TestLayerWnd : public LayerWnd {
public:
    using LayerWnd::LayerWnd;
    void HandleMessage(KW_Message* message) override
    {
        if (message->fWhat == kMsgSettings && !openSettings) {
            settingsRequests++;
            return;
        }
        LayerWnd::HandleMessage(message);
    }
    bool ConfirmDelete() override
    {
        questions++;
        return answerYes;
    }
    bool answerYes = true;
    bool openSettings = false;
    int questions = 0;
    int settingsRequests = 0;
};

class LayersPanel : public ::testing::Test {
protected:
    // It shows windows (see DisplayLock).
    const kwtest::DisplayLock shown{kwtest::DisplayLock::kShared};

    void SetUp() override
    {
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        doc = NewDoc();
        // Top level (index 0 first): A, G (a group holding G1, G2), B.
        a = AddLayer(doc.get(), nullptr, LT_VECTOR, "A");
        g = static_cast<GroupLayer*>(AddLayer(doc.get(), nullptr, LT_GROUP, "G"));
        g->Expand(true);
        g1 = AddLayer(doc.get(), g, LT_VECTOR, "G1");
        g2 = AddLayer(doc.get(), g, LT_VECTOR, "G2");
        b = AddLayer(doc.get(), nullptr, LT_VECTOR, "B");
        doc->SetCurrentLayer(b);
        owner = new LoggingOwner();
        panel = new TestLayerWnd(owner, doc.get());
        ASSERT_NE(panel->Content(), nullptr);
        list = panel->Content()->List();
        owner->messages.clear();
    }

    void TearDown() override
    {
        if (panel != nullptr) {
            panel->Close();
            owner->Close();
            Pump(10);
        }
    }

    int Row(int i) const { return i * list->RowHeight() + list->RowHeight() / 2; }
    int NameX() const { return 150; }
    int BoxX() const { return list->Margin() + 8; }
    // Inside the expander of a row at the depth.
    int ExpanderX(int depth) const { return 2 * list->Margin() + 21 + depth * list->IndentStep(); }

    void Click(int x, int y, int modifiers = 0, int button = MOUSE_LEFT)
    {
        list->MouseDown(KW_Point(x, y), button, modifiers, nullptr);
        list->MouseUp(KW_Point(x, y), button, modifiers, nullptr);
    }

    void Drag(int fromY, int toY)
    {
        list->MouseDown(KW_Point(NameX(), fromY), MOUSE_LEFT, 0, nullptr);
        list->MouseMoved(KW_Point(NameX(), toY), 0, nullptr);
        list->MouseUp(KW_Point(NameX(), toY), MOUSE_LEFT, 0, nullptr);
    }

    // The rows' names in display order.
    std::string Rows() const
    {
        std::string out;
        for (int i = 0;; i++) {
            TavuLayer* l = list->LayerAt(KW_Point(10, Row(i)), nullptr);
            if (l == nullptr)
                return out;
            out += (i > 0 ? " " : "") + std::string(l->Name());
        }
    }

    std::unique_ptr<TavuDoc> doc;
    TavuLayer* a = nullptr;
    GroupLayer* g = nullptr;
    TavuLayer* g1 = nullptr;
    TavuLayer* g2 = nullptr;
    TavuLayer* b = nullptr;
    LoggingOwner* owner = nullptr;
    TestLayerWnd* panel = nullptr;
    LayerView* list = nullptr;
};

// --- The list ------------------------------------------------------------------------

TEST_F(LayersPanel, RowsListTheTreeFromTheTopAndFollowExpansion)
{
    EXPECT_EQ(Rows(), "B G G2 G1 A");
    EXPECT_EQ(list->RowRect(g2).top, 2 * list->RowHeight());
    // A point above the list is the first row; below the last row none.
    EXPECT_EQ(list->LayerAt(KW_Point(10, -40), nullptr), b);
    KW_Point row;
    EXPECT_EQ(list->LayerAt(KW_Point(10, Row(7)), &row), nullptr);
    EXPECT_EQ(row.y, 4 * list->RowHeight());
    list->LayerAt(KW_Point(10, Row(2)), &row);
    EXPECT_EQ(row, KW_Point(list->IndentStep(), 2 * list->RowHeight()));

    // A press on the expander collapses the group: its children lose their rows.
    Click(ExpanderX(0), Row(1));
    EXPECT_FALSE(g->IsExpanded());
    EXPECT_EQ(doc->CurrentLayer(), g);
    EXPECT_EQ(Rows(), "B G A");
    const KW_Rect none = list->RowRect(g1);
    EXPECT_EQ(KW_Point(none.left, none.top), KW_Point(-10, -10));
    EXPECT_EQ(KW_Point(none.right, none.bottom), KW_Point(-5, -5));
    EXPECT_TRUE(owner->Received(1005));
    Click(ExpanderX(0), Row(1));
    EXPECT_TRUE(g->IsExpanded());
    EXPECT_EQ(Rows(), "B G G2 G1 A");
    // One spare row below the last.
    list->RedrawRows();
    EXPECT_EQ(list->RowCount(), 5);
    EXPECT_EQ(list->Size().y, 6 * list->RowHeight());
}

TEST_F(LayersPanel, SelectingALayerShowsItAndHidesALoneVisibleSibling)
{
    a->SetVisible(false);
    g->SetVisible(false);
    Click(NameX(), Row(4)); // A: B was the only visible sibling
    EXPECT_EQ(doc->CurrentLayer(), a);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_TRUE(owner->Received(1007));
    EXPECT_TRUE(owner->Received(1005));

    // With two visible siblings nothing else is hidden.
    Click(NameX(), Row(3)); // G1, beside a visible G2
    EXPECT_EQ(doc->CurrentLayer(), g1);
    EXPECT_TRUE(g2->IsVisible());
}

TEST_F(LayersPanel, TheVisibilityBoxTogglesAndAltSolos)
{
    struct Case {
        const char* what;
        bool aVisible, gVisible, bVisible; // before
        int modifiers;
        bool aAfter, gAfter, bAfter;
    };
    const Case cases[] = {
        {"plain click hides", true, true, true, 0, false, true, true},
        {"plain click shows", false, true, true, 0, true, true, true},
        {"alt on a visible layer among visible ones keeps only it", true, true, true, MOD_ALT, true, false,
         false},
        {"alt on the only visible one shows all", true, false, false, MOD_ALT, true, true, true},
        {"alt on a hidden layer shows it", false, true, false, MOD_ALT, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->SetVisible(c.aVisible);
        g->SetVisible(c.gVisible);
        b->SetVisible(c.bVisible);
        owner->messages.clear();
        Click(BoxX(), Row(4), c.modifiers);
        EXPECT_EQ(a->IsVisible(), c.aAfter);
        EXPECT_EQ(g->IsVisible(), c.gAfter);
        EXPECT_EQ(b->IsVisible(), c.bAfter);
        EXPECT_EQ(doc->CurrentLayer(), b); // the selection stays
        EXPECT_TRUE(owner->Received(1001));
    }
    // The box is at the same place for a nested row.
    Click(BoxX(), Row(2));
    EXPECT_FALSE(g2->IsVisible());
}

TEST_F(LayersPanel, DropsPutTheLayerWhereTheIndicatorShows)
{
    struct Case {
        const char* what;
        int fromRow;
        int toY; // in rows: .25 upper half, .75 lower half
        std::string top, group, rows;
    };
    const Case cases[] = {
        {"lower half of an expanded group: its top child", 0, 175, "A G", "G1 G2 B", "G B G2 G1 A"},
        {"upper half of the group: above it, beside it", 4, 125, "G A B", "G1 G2", "B A G G2 G1"},
        {"below the last row: the bottom of the top level", 2, 700, "G2 A G B", "G1", "B G G1 A G2"},
        {"upper half of a child: above it in the group", 0, 325, "A G", "G1 B G2", "G G2 B G1 A"},
        {"lower half of a child: below it in the group", 4, 275, "G B", "G1 A G2", "B G G2 A G1"},
        {"onto itself: nothing", 1, 150, "A G B", "G1 G2", "B G G2 G1 A"},
        {"onto its own child: nothing", 1, 325, "A G B", "G1 G2", "B G G2 G1 A"},
        {"the bottom layer below the last row: nothing", 4, 700, "A G B", "G1 G2", "B G G2 G1 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // a fresh tree and panel for each drop
        owner->messages.clear();
        Drag(Row(c.fromRow), c.toY * list->RowHeight() / 100);
        EXPECT_EQ(Children(doc.get(), nullptr), c.top);
        EXPECT_EQ(Children(doc.get(), g), c.group);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_FALSE(list->IsDragging());
        EXPECT_TRUE(owner->Received(1001)); // every drop repaints
        TearDown();
    }
    panel = nullptr;
}

TEST_F(LayersPanel, AMoveToAnotherGroupEndsTheUndoHistoryAReorderKeepsIt)
{
    // A step of the group, then its children change order: undoing it puts
    // the old order back, with every layer once.
    doc->PrepUndo(g);
    Drag(Row(3), Row(2) - list->RowHeight() / 4); // G1 above G2
    EXPECT_EQ(Children(doc.get(), g), "G2 G1");
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(Children(doc.get(), g), "G1 G2");
    EXPECT_EQ(doc->CountLayers(), 3);

    // Taking a layer out of the group: the group's older step would bring
    // the moved layer back a second time, so the history goes.
    doc->PrepUndo(g);
    list->SetDocument(doc.get());
    Drag(Row(2), Row(6)); // a child below the last row
    EXPECT_EQ(doc->CountLayers(), 4);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(LayersPanel, ASecondPressOnTheCurrentLayerWithinHalfASecondOpensTheSettings)
{
    Click(NameX(), Row(0)); // B is current: starts the timer
    Click(NameX(), Row(0));
    EXPECT_EQ(panel->settingsRequests, 1);

    Click(NameX(), Row(4)); // A becomes current: no double click
    EXPECT_EQ(panel->settingsRequests, 1);
    Click(NameX(), Row(0));
    Pump(600);
    Click(NameX(), Row(0)); // too late
    EXPECT_EQ(panel->settingsRequests, 1);
}

TEST_F(LayersPanel, TheOptionsMenuListsSwitchChildrenAndParticleState)
{
    auto* sw = static_cast<SwitchLayer*>(AddLayer(doc.get(), nullptr, LT_SWITCH, "S"));
    sw->Expand(false);
    AddLayer(doc.get(), sw, LT_VECTOR, "one");
    AddLayer(doc.get(), sw, LT_VECTOR, "two");
    sw->SetValue(0, "two");
    auto* empty = static_cast<SwitchLayer*>(AddLayer(doc.get(), nullptr, LT_SWITCH, "E"));
    empty->Expand(false);
    list->SetDocument(doc.get());
    KW_Menu* menu = list->OptionsMenu();

    Click(NameX(), Row(0), 0, MOUSE_RIGHT); // E: no children, no menu
    EXPECT_EQ(menu->Window(), nullptr);
    Click(NameX(), Row(1), 0, MOUSE_RIGHT);
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_STREQ(menu->ItemLabelAt(1), "two");
    EXPECT_EQ(menu->ItemMessage(1), 5101);
    EXPECT_TRUE(menu->IsChecked(5101));
    EXPECT_FALSE(menu->IsChecked(5100));
    menu->Close();

    // Choosing "one" keys the switch at the current frame, with an undo step.
    owner->messages.clear();
    panel->PostMessage(5100);
    EXPECT_STREQ(sw->GetValue(0), "one");
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(owner->Received(10040));
}

// --- The panel -----------------------------------------------------------------------

TEST_F(LayersPanel, TheWindowTakesItsDefaultPlaceAndButtons)
{
    const KW_Rect usable = UsableScreenRect();
    ASSERT_TRUE(PumpUntil([&] { return panel->Bounds().Width() == 220 && panel->Bounds().Height() == 256; }));
    gint x = 0, y = 0;
    gtk_window_get_position(panel->GtkWindow(), &x, &y);
    EXPECT_EQ(KW_Point(x, y), KW_Point(usable.right - 230, usable.bottom - 288));
    LayerLayer* content = panel->Content();
    EXPECT_EQ(content->DuplicateButton()->Frame().left, content->NewButton()->Frame().right + 3);
    EXPECT_STREQ(content->DeleteButton()->Label(), "Delete Layer"); // the tool-tip text

    panel->SetDocument(nullptr);
    EXPECT_FALSE(content->NewButton()->IsEnabled());
    EXPECT_FALSE(content->SettingsButton()->IsEnabled());
    EXPECT_EQ(list->LayerAt(KW_Point(10, Row(0)), nullptr), nullptr);
    panel->SetDocument(doc.get());
    EXPECT_TRUE(content->DeleteButton()->IsEnabled());
}

TEST_F(LayersPanel, NewLayersGoAboveTheCurrentOneWithTheirKeysAndNames)
{
    doc->PrepUndo(a);
    doc->SetCurrentFrame(12);
    doc->SetCurrentLayer(g1);
    panel->PostMessage(5010);
    TavuLayer* made = doc->CurrentLayer();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->Name(), "Layer 3"); // the group held two
    EXPECT_EQ(Children(doc.get(), g), "G1 Layer 3 G2");
    EXPECT_FALSE(made->fVisibility.GetValue(0));
    EXPECT_FALSE(made->fVisibility.GetValue(11));
    EXPECT_TRUE(made->fVisibility.GetValue(12));
    EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(made)->NoiseAmplitude(), 8.0f / 240.0f);
    EXPECT_FLOAT_EQ(made->fShadingBlur.GetValue(0), 16.0f / 240.0f);
    EXPECT_TRUE(doc->CanUndo()); // no step added or dropped
    EXPECT_TRUE(owner->Received(1005));

    // At frame 0 the layer has no visibility keys; at the top it goes above.
    doc->SetCurrentFrame(0);
    doc->SetCurrentLayer(b);
    panel->PostMessage(5012);
    made = doc->CurrentLayer();
    std::unique_ptr<TavuLayer> fresh(TavuLayer::CreateLayer(LT_GROUP));
    EXPECT_EQ(made->fVisibility.CountKeys(), fresh->fVisibility.CountKeys());
    EXPECT_EQ(made->LayerType(), LT_GROUP);
    EXPECT_TRUE(static_cast<GroupLayer*>(made)->IsExpanded());
    EXPECT_EQ(Children(doc.get(), nullptr), "A G B Layer 4");

    panel->AddImageLayer("/pictures/holiday/beach.png");
    made = doc->CurrentLayer();
    EXPECT_EQ(made->LayerType(), LT_IMAGE);
    EXPECT_STREQ(made->Name(), "beach.png");
    EXPECT_STREQ(static_cast<ImageLayer*>(made)->SourceImage(), "/pictures/holiday/beach.png");

    // A note layer asks for its settings at once.
    panel->PostMessage(5017);
    EXPECT_EQ(doc->CurrentLayer()->LayerType(), LT_NOTE);
    EXPECT_EQ(panel->settingsRequests, 1);
}

TEST_F(LayersPanel, ANewNoteOpensTheSettingsDialogOnItsText)
{
    panel->openSettings = true;
    doc->PrepUndo(a);
    std::string shownTab;
    std::string windowTitle;
    ModalScript steps({[&](KW_Wnd* w) {
                           auto* d = static_cast<LayerDlog*>(w->LayerAt(0));
                           shownTab = d->Tabs()->Label(d->Tabs()->Selected());
                           windowTitle = gtk_window_get_title(w->GtkWindow());
                           d->fNoteText->SetValue("remember the shadow");
                       },
                       [](KW_Wnd* w) { w->KeyDown(KEY_RETURN, 0); }});
    panel->PostMessage(5017);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(shownTab, "Note");
    EXPECT_EQ(windowTitle, "Layer Settings");
    auto* note = static_cast<NoteLayer*>(doc->CurrentLayer());
    EXPECT_STREQ(note->NoteText(), "remember the shadow");
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_TRUE(owner->Received(1001));
}

TEST(LayerNames, ADuplicateCountsTheNumberAfterTheLastBlank)
{
    const char* cases[][2] = {
        {"Layer 1", "Layer 2"}, {"Arm", "Arm 2"},           {"Arm 9", "Arm 10"},
        {"Arm 3b", "Arm 4"},    {"Left arm", "Left arm 2"}, {"Arm ", "Arm  2"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DuplicateLayerName(c[0]).Text(), c[1]) << c[0];
}

TEST_F(LayersPanel, DuplicateCopiesTheLayerAboveItWithoutTouchingUndo)
{
    g->SetName("Arm 3b");
    doc->SetCurrentLayer(g);
    doc->PrepUndo(a);
    panel->PostMessage(5002);
    TavuLayer* copy = doc->CurrentLayer();
    ASSERT_NE(copy, g);
    EXPECT_STREQ(copy->Name(), "Arm 4");
    EXPECT_EQ(Children(doc.get(), nullptr), "A Arm 3b Arm 4 B");
    EXPECT_EQ(Children(doc.get(), static_cast<GroupLayer*>(copy)), "G1 G2");
    EXPECT_EQ(copy->Document(), doc.get());
    EXPECT_TRUE(doc->CanUndo());
}

TEST_F(LayersPanel, DeleteChoosesTheNextLayerAndEmptiesUndo)
{
    // "No" keeps everything.
    panel->answerYes = false;
    doc->SetCurrentLayer(a);
    panel->PostMessage(5003);
    EXPECT_EQ(doc->CountLayers(), 3);
    panel->answerYes = true;

    // The bottom-most top-level layer: the new bottom one is current.
    doc->PrepUndo(a);
    panel->PostMessage(5003);
    EXPECT_EQ(Children(doc.get(), nullptr), "G B");
    EXPECT_EQ(doc->CurrentLayer(), g);
    EXPECT_FALSE(doc->CanUndo());

    // The children of a group one by one, then the group is current.
    doc->SetCurrentLayer(g2);
    panel->PostMessage(5003);
    EXPECT_EQ(doc->CurrentLayer(), g1);
    panel->PostMessage(5003);
    EXPECT_EQ(doc->CurrentLayer(), g);

    // The only top-level layer stays; its button is disabled.
    panel->PostMessage(5003);
    EXPECT_EQ(Children(doc.get(), nullptr), "B");
    const int questions = panel->questions;
    panel->PostMessage(5003);
    EXPECT_EQ(Children(doc.get(), nullptr), "B");
    EXPECT_EQ(panel->questions, questions + 1);
    EXPECT_FALSE(panel->Content()->DeleteButton()->IsEnabled());
}

TEST_F(LayersPanel, ParticlesOnOffKeysTheRunningTrackAtTheLayersFrame)
{
    auto* p = static_cast<ParticleLayer*>(AddLayer(doc.get(), nullptr, LT_PARTICLE, "P"));
    doc->SetCurrentFrame(5);
    doc->SetCurrentLayer(p);
    const bool before = p->RunningTrack()->GetValue(5);
    panel->PostMessage(5030);
    EXPECT_EQ(p->RunningTrack()->GetValue(5), !before);
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(owner->Received(10050));
    EXPECT_TRUE(owner->Received(1000));
}

} // namespace
