// The main pane: the menu bar's command table (labels, shortcuts, codes),
// the Scripts menu from a list of menu scripts, the menu state by the
// document's state, the geometry of the two strips and their controls, the
// strips' pixels, and commands chosen from a menu or by a Ctrl shortcut
// reaching the window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/statusbar.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_menubar.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_textfield.h"
#include "ui/kw_toolbar.h"

using namespace kwtest;

namespace {

// The window is kWidth by kHeight pixels; its rect runs from 0 to kWidth - 1 and 0 to kHeight - 1.
// The layout tests compare frame widths and bottom rows against these two values.
const int kWidth = 900;
const int kHeight = 500;

// A window that notes the codes its pane passes up.
class RecordingWindow : public KW_Wnd {
public:
    // Bounds are inclusive, so 0..899 by 0..499 gives a 900 by 500 window. Open passes these same
    // bounds to the pane.
    RecordingWindow()
        : KW_Wnd("Main pane", KW_Rect(0, 0, kWidth - 1, kHeight - 1), false, WINDOW_PLAIN, nullptr)
    {}
    // Every message is recorded in arrival order and none is passed on. A test can therefore
    // compare the exact sequence the pane posted, such as {3113, 3253}.
    void HandleMessage(KW_Message* message) override { got.push_back(message->fWhat); }
    std::vector<int32_t> got;
};

// Menu scripts as the script host would list them.
class FakeMenuScripts : public MenuScriptList {
public:
    // The count is the size of the scripts vector, which grows with each Add.
    int CountScripts() const override { return static_cast<int>(scripts.size()); }
    const MenuScriptEntry* Script(int index) const override
    {
        // An index outside 0..count-1 gives nullptr instead of reading past the vector.
        return index >= 0 && index < CountScripts() ? &scripts[index] : nullptr;
    }
    // The document and view are ignored. Only the one index in disabled is off, and the default of
    // -1 matches no index, so every script is enabled.
    bool IsEnabled(int index, TavuDoc*, KW_View*) override { return index != disabled; }
    // Entries are appended, so the order of Add calls is the load order. The menu numbers scripts
    // by that order: in the sorting test, b, a, c get 3300, 3301, 3302.
    void Add(const char* label, const char* submenu)
    {
        MenuScriptEntry e;
        e.label = label;
        e.submenu = submenu;
        scripts.push_back(e);
    }
    std::vector<MenuScriptEntry> scripts;
    // Set this to a script's index to make IsEnabled report it as off; it is read whenever the
    // pane asks.
    int disabled = -1;
};

// Restores the run-time settings and the installed menu scripts.
class MainPaneTest : public ::testing::Test {
protected:
    // The saved copy of gRunSettings and the previous script list are what TearDown puts back.
    // Tests can then change the settings and scripts freely.
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        fSavedSettings = gRunSettings;
        // The fake list is installed before any Open. Scripts added by a test before it calls Open
        // are therefore what the new pane builds its Scripts menu from.
        fSavedScripts = SetMenuScriptList(&fScripts);
    }
    void TearDown() override
    {
        // fWindow stays null in tests that never call Open, and in the main window test, so no
        // window is closed for them.
        if (fWindow != nullptr)
            fWindow->Close();
        // The loop is pumped so the close is processed before the script list and settings are
        // restored.
        Pump(10);
        SetMenuScriptList(fSavedScripts);
        gRunSettings = fSavedSettings;
    }
    // The pane in a window of its own, shown when asked.
    void Open(bool show = false)
    {
        // The test never deletes the window; TearDown closes it. The pane gets the window's full
        // bounds, so its size equals kWidth by kHeight.
        fWindow = new RecordingWindow();
        fPane = new MainLayer(fWindow->Bounds());
        fWindow->AddLayer(fPane);
        // When shown, the window waits until it is mapped at its full size. It then pumps 20 ms so
        // the pane has been laid out and drawn before the test reads frames or pixels.
        if (show) {
            fWindow->MoveTo(40, 40);
            fWindow->Show();
            ASSERT_TRUE(WaitMapped(fWindow, kWidth, kHeight));
            Pump(20);
        }
    }
    // Every menu helper below reads this bar. Pointing fPane at another pane redirects them all.
    KW_MenuBar* Bar() const { return fPane->MenuBar(); }
    KW_Menu* MenuTitled(const char* title) const
    {
        // The search is linear over the bar's menus. It returns the first menu whose title matches
        // exactly, or nullptr when none does.
        for (int i = 0; i < Bar()->CountMenus(); i++) {
            if (std::string(Bar()->Menu(i)->Title()) == title)
                return Bar()->Menu(i);
        }
        return nullptr;
    }
    // The menu of the bar whose items include the code.
    static KW_Menu* Holder(KW_Menu* menu, int32_t message)
    {
        // The search is depth first in item order. Only an item that opens no submenu can match;
        // an item that opens a submenu is searched into instead. The first menu found wins.
        for (int i = 0; i < menu->CountItems(); i++) {
            if (menu->ItemMessage(i) == message && menu->ItemSubmenu(i) == nullptr)
                return menu;
            if (KW_Menu* sub = menu->ItemSubmenu(i)) {
                if (KW_Menu* found = Holder(sub, message))
                    return found;
            }
        }
        return nullptr;
    }
    // Each bar menu is searched in bar order, so a code on two menus resolves to the leftmost one.
    KW_Menu* Holder(int32_t message) const
    {
        for (int i = 0; i < Bar()->CountMenus(); i++) {
            if (KW_Menu* m = Holder(Bar()->Menu(i), message))
                return m;
        }
        return nullptr;
    }
    bool Enabled(int32_t message) const
    {
        KW_Menu* m = Holder(message);
        // A code held by no menu fails the test, printing the code, without stopping it; the
        // function then returns false.
        EXPECT_NE(nullptr, m) << message;
        return m != nullptr && m->IsEnabled(message);
    }
    bool Checked(int32_t message) const
    {
        KW_Menu* m = Holder(message);
        // Unlike Enabled, a code held by no menu just counts as unchecked and raises no failure.
        return m != nullptr && m->IsChecked(message);
    }

    // The lock is created in SetUp after the display check and released when the fixture is
    // destroyed, after TearDown.
    std::unique_ptr<DisplayLock> fDisplayLock;
    TavuRunSettings fSavedSettings;
    MenuScriptList* fSavedScripts = nullptr;
    // This list is installed as the menu script list for the whole test. Tests fill it through Add
    // and disabled.
    FakeMenuScripts fScripts;
    // The window is owned by the toolkit once shown and is closed, not deleted, in TearDown.
    RecordingWindow* fWindow = nullptr;
    MainLayer* fPane = nullptr;
};

// One item of the table: the menu's title, the submenu ("" for none), the
// label, the shortcut (0 for none) and the code.
struct ItemRow {
    const char* menu;
    const char* submenu;
    const char* label;
    // A plain character compared with ItemShortcut; 0 means the item has no shortcut.
    char shortcut;
    int32_t message;
};

TEST_F(MainPaneTest, TheMenuBarHoldsTheCommandTable)
{
    Open();
    const std::vector<std::string> titles = {"File",    "Edit", "Draw",   "Bone", "Animation",
                                             "Scripts", "View", "Window", "Help"};
    // The count is asserted first so that the loop below cannot index titles past its end.
    ASSERT_EQ(static_cast<int>(titles.size()), Bar()->CountMenus());
    for (int i = 0; i < Bar()->CountMenus(); i++)
        EXPECT_EQ(titles[i], Bar()->Menu(i)->Title());

    // These rows are a sample of items, checked one by one; the whole menus are compared as text
    // further down.
    const ItemRow rows[] = {
        {"File", "", "New", 'N', 3110},
        {"File", "", "Open...", 'O', 3111},
        {"File", "", "Save As...", 0, 3114},
        {"File", "Import", "Tavu Object...", 0, 3120},
        {"File", "Import", "OBJ 3D Model...", 0, 3127},
        {"File", "", "Export Animation...", 'E', 3118},
        {"File", "", "Batch Export...", 'B', 3119},
        {"File", "", "Quit", 'Q', -1008},
        {"Edit", "", "Undo", 'Z', 3130},
        {"Edit", "", "Redo", 0, 3131},
        {"Edit", "", "Select Inverse", 'I', 3138},
        {"Edit", "", "Preferences...", 0, 3140},
        {"Draw", "", "Insert Text...", 'T', 3150},
        {"Draw", "", "Random Line Width...", 'D', 3153},
        {"Draw", "", "Reset All Points", 0, 3159},
        {"Bone", "", "Flexi-Bind Points", 0, 3162},
        {"Bone", "", "Reset All Bones", 0, 3167},
        {"Animation", "", "Allow Frame Skipping", 0, 3200},
        {"Animation", "", "Mute Soundtrack", 'M', 3209},
        {"View", "", "Reset", 0, 3180},
        {"View", "Direction", "Camera", 0, 3181},
        {"View", "Direction", "Left", 0, 3187},
        {"View", "", "NTSC Safe Zones", 'F', 3189},
        {"View", "", "Show Tracing Image", 'U', 3192},
        {"Window", "", "Timeline", '[', 3253},
        {"Window", "", "Style", ']', 3254},
        {"Window", "", "Actions", 'K', 3255},
        {"Help", "", "Help...", 0, 3290},
        {"Help", "", "About Tavu...", 0, -1009},
        {"Help", "", "About Scripts...", 0, 3291},
    };
    for (const ItemRow& row : rows) {
        SCOPED_TRACE(row.label);
        KW_Menu* menu = MenuTitled(row.menu);
        ASSERT_NE(nullptr, menu);
        // Submenus are found by name within the menu, and the test expects their own Title to be
        // empty.
        if (row.submenu[0] != '\0') {
            menu = menu->FindSubmenu(row.submenu);
            ASSERT_NE(nullptr, menu);
            EXPECT_STREQ("", menu->Title());
        }
        // Holder returns the first menu holding the code. Equality here therefore also means that
        // no earlier menu in the search holds the same code.
        EXPECT_EQ(menu, Holder(row.message));
        EXPECT_STREQ(row.label, menu->ItemLabel(row.message));
        // The shortcut is checked on every item carrying the code, not just the first.
        for (int i = 0; i < menu->CountItems(); i++) {
            if (menu->ItemMessage(i) == row.message) {
                EXPECT_EQ(row.shortcut, menu->ItemShortcut(i));
            }
        }
    }

    // Whole menus in display order, separators as "-".
    auto Items = [](KW_Menu* menu) {
        // Each item adds its label and a "|", and a separator's empty label shows as "-". The
        // Window menu thus reads "Arrange|-|Tools|...".
        std::string s;
        for (int i = 0; i < menu->CountItems(); i++) {
            const char* label = menu->ItemLabelAt(i);
            s += (label[0] == '\0' ? "-" : label);
            s += "|";
        }
        return s;
    };
    EXPECT_EQ(
        "New|Open...|Close|-|Save|Save As...|-|Project Settings...|-|Import|-|Preview|Render|"
        "Export Animation...|Batch Export...|-|Quit|",
        Items(MenuTitled("File")));
    EXPECT_EQ(
        "Release Points|Flexi-Bind Points|-|Release Layer|Flexi-Bind Layer|-|Hide Controlled Bones|-|"
        "Reset Bone|Reset All Bones|",
        Items(MenuTitled("Bone")));
    EXPECT_EQ("Arrange|-|Tools|Layers|Timeline|Style|Actions|", Items(MenuTitled("Window")));
    EXPECT_EQ(8, MenuTitled("File")->FindSubmenu("Import")->CountItems());
    EXPECT_EQ(7, MenuTitled("View")->FindSubmenu("Direction")->CountItems());
    // The test added no scripts, so the Scripts menu has no items.
    EXPECT_EQ(0, MenuTitled("Scripts")->CountItems());
}

// The help page that Help > Help opens lists every shortcut of the menu
// bar with the menu and the item's label.
TEST_F(MainPaneTest, TheHelpPageListsEveryMenuShortcut)
{
    Open();
    // The page is read from the source tree; TAVU_SOURCE_DIR is a string macro joined to the path
    // at compile time.
    const std::string page = test_support::ReadWholeFile(TAVU_SOURCE_DIR "/data/help.html");
    // An empty result means the file could not be read.
    ASSERT_NE("", page) << "no data/help.html";
    int shortcuts = 0;
    // Only the items of the bar's top-level menus are walked; items inside submenus are not looked
    // up on the page.
    for (int m = 0; m < Bar()->CountMenus(); m++) {
        KW_Menu* menu = Bar()->Menu(m);
        for (int i = 0; i < menu->CountItems(); i++) {
            if (menu->ItemShortcut(i) == 0)
                continue;
            shortcuts++;
            // A table row is expected for each shortcut. File > New with 'N' must appear as
            // "<tr><td><kbd>Ctrl+N</kbd></td><td>File &gt; New</td></tr>".
            const std::string row = std::string("<tr><td><kbd>Ctrl+") + menu->ItemShortcut(i) +
                                    "</kbd></td><td>" + menu->Title() + " &gt; " + menu->ItemLabelAt(i) +
                                    "</td></tr>";
            EXPECT_NE(std::string::npos, page.find(row)) << row;
        }
    }
    // This guards against the walk silently finding few or no shortcuts.
    EXPECT_GT(shortcuts, 20);
}

TEST_F(MainPaneTest, AStoredLabelEndsInItsShortcutOrABlank)
{
    struct Case {
        const char* stored;
        const char* label;
        char shortcut;
    };
    // The cases trace the split. "Timeline[" gives label "Timeline" with '[', and "ab" gives "a"
    // with 'b'. A trailing blank, as in "Redo ", gives no shortcut. The one-letter "x" and the
    // empty string stay whole labels with no shortcut.
    const Case cases[] = {
        {"x", "x", 0}, {"", "", 0}, {"Redo ", "Redo", 0}, {"Timeline[", "Timeline", '['}, {"ab", "a", 'b'},
    };
    KW_Menu menu("m");
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); i++) {
        // Each case adds one item with code 100 + i. The item just added is then at index i,
        // enabled and unchecked.
        AddMenuItem(nullptr, &menu, cases[i].stored, 100 + i);
        EXPECT_STREQ(cases[i].label, menu.ItemLabelAt(i)) << cases[i].stored;
        EXPECT_EQ(cases[i].shortcut, menu.ItemShortcut(i)) << cases[i].stored;
        EXPECT_EQ(100 + i, menu.ItemMessage(i));
        EXPECT_TRUE(menu.IsEnabled(100 + i));
        EXPECT_FALSE(menu.IsChecked(100 + i));
    }
}

TEST_F(MainPaneTest, TheScriptsMenuSortsByLabelAndNumbersByLoadOrder)
{
    // Added in this order, the scripts are numbered b 3300, a 3301, c 3302. The test then checks
    // where sorting puts them.
    fScripts.Add("b", "Z");
    fScripts.Add("a", "");
    fScripts.Add("c", "Z");
    Open();
    KW_Menu* scripts = MenuTitled("Scripts");
    ASSERT_NE(nullptr, scripts);
    ASSERT_EQ(2, scripts->CountItems());
    // The submenu Z is the first root item and the root script a the second. Within Z, b stays
    // before c.
    EXPECT_STREQ("Z", scripts->ItemLabelAt(0));
    KW_Menu* z = scripts->ItemSubmenu(0);
    ASSERT_NE(nullptr, z);
    EXPECT_STREQ("Z", z->Title());
    ASSERT_EQ(2, z->CountItems());
    EXPECT_STREQ("b", z->ItemLabelAt(0));
    EXPECT_EQ(3300, z->ItemMessage(0));
    EXPECT_STREQ("c", z->ItemLabelAt(1));
    EXPECT_EQ(3302, z->ItemMessage(1));
    EXPECT_STREQ("a", scripts->ItemLabelAt(1));
    EXPECT_EQ(3301, scripts->ItemMessage(1));
    // Menu scripts get no Ctrl shortcut.
    EXPECT_EQ(0, scripts->ItemShortcut(1));
}

TEST_F(MainPaneTest, AtMostTwoHundredMenuScriptsGetAnItem)
{
    // 205 scripts with equal labels are added. Only the first kMaxMenuScripts get items, numbered
    // from 3300.
    for (int i = 0; i < 205; i++)
        fScripts.Add("s", "");
    Open();
    KW_Menu* scripts = MenuTitled("Scripts");
    ASSERT_EQ(MainLayer::kMaxMenuScripts, scripts->CountItems());
    // Equal labels keep load order.
    EXPECT_EQ(3300, scripts->ItemMessage(0));
    // Item 199 carrying 3499 means the 200 items take 3300..3499 with no gaps.
    EXPECT_EQ(3499, scripts->ItemMessage(199));
    fPane->UpdateMenus(); // no item beyond 3499 is touched
    EXPECT_FALSE(scripts->IsEnabled(3499));
}

// The codes that need a document.
std::vector<int32_t> DocumentCommands()
{
    // Each pair is an inclusive range. {3130, 3140 - 1} stops at 3139, leaving out 3140, which the
    // next test expects enabled. 3110, 3111, 3119 and 3161 fall outside every range. The ranges
    // give 65 codes.
    std::vector<int32_t> codes;
    for (auto range : {std::pair<int, int>{3112, 3118},
                       {3120, 3127},
                       {3130, 3140 - 1},
                       {3150, 3160 - 1},
                       {3160, 3160},
                       {3162, 3167},
                       {3180, 3192},
                       {3200, 3209}})
        for (int m = range.first; m <= range.second; m++)
            codes.push_back(m);
    return codes;
}

TEST_F(MainPaneTest, WithoutADocumentOnlyTheDocumentFreeCommandsStayEnabled)
{
    // One script is added so that code 3300 exists and can be checked disabled without a document.
    fScripts.Add("s", "");
    // Both settings are on, yet only 3200 shows checked below. The check on 3189 is removed
    // without a document while 3200 follows its setting.
    gRunSettings.FrameSkipping = true;
    gRunSettings.SafeZones = true;
    Open();
    fPane->UpdateMenus();
    for (int32_t m : DocumentCommands())
        EXPECT_FALSE(Enabled(m)) << m;
    EXPECT_FALSE(Enabled(3300));
    // These codes stay enabled with no document.
    for (int32_t m : {3110, 3111, 3119, -1008, 3140, 3250, 3251, 3252, 3253, 3254, 3255, 3290, -1009, 3291})
        EXPECT_TRUE(Enabled(m)) << m;
    EXPECT_FALSE(Checked(3189));
    EXPECT_TRUE(Checked(3200));
    // The document controls of the control strip are disabled too.
    EXPECT_FALSE(fPane->LayoutBar()->IsEnabled());
    EXPECT_FALSE(fPane->PlaybackButton(3)->IsEnabled());
}

// A vector layer with the points (the first ones selected), made current.
MeshLayer* AddVectorLayer(TavuDoc* doc, int points, int selected)
{
    // The layer goes into the document, so the test does not delete it.
    auto* layer = new MeshLayer();
    doc->AddLayer(layer);
    T_Mesh* mesh = layer->Mesh();
    // Points go at (n, 1) for n = 0, 1, 2..., so no two share a place. The loop tops up a mesh to
    // the requested count.
    while (mesh->GetNumPoints() < points) {
        KW_Vector2 at(static_cast<float>(mesh->GetNumPoints()), 1.0f);
        mesh->AddPoint(at, -1, 0);
    }
    // The first `selected` points are selected and the rest cleared. A count above the number of
    // points selects them all.
    for (int i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = i < selected;
    doc->SetCurrentLayer(layer);
    return layer;
}

TEST_F(MainPaneTest, UndoAndRedoFollowTheHistory)
{
    Open();
    TavuDoc doc;
    // One point, none selected, and no undo step yet, so both Undo and Redo start disabled.
    MeshLayer* layer = AddVectorLayer(&doc, 1, 0);
    fPane->SetDocument(&doc);
    fPane->UpdateMenus();
    EXPECT_FALSE(Enabled(3130));
    EXPECT_FALSE(Enabled(3131));
    // PrepUndo records a step, which the assert confirms before the menu is refreshed.
    doc.PrepUndo(layer);
    ASSERT_TRUE(doc.CanUndo());
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3130));
    // Redo is compared with what the document reports rather than a fixed value.
    EXPECT_EQ(doc.CanRedo(), Enabled(3131));
    // The document controls follow the document.
    EXPECT_TRUE(fPane->LayoutBar()->IsEnabled());
    fPane->ClearDocument();
    EXPECT_FALSE(fPane->LayoutBar()->IsEnabled());
}

TEST_F(MainPaneTest, TheDrawAndEditCommandsFollowTheCurrentLayer)
{
    struct Expect {
        int32_t message;
        bool enabled;
    };
    struct Case {
        const char* name;
        // With selected and frame, these fields build each case's document. Only the codes listed
        // in expect are checked.
        int points; // -1: an image layer
        int selected;
        int frame;
        bool gridOn;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {"image layer",
         -1,
         0,
         12,
         true,
         {{3150, false},
          {3151, false},
          {3152, false},
          {3153, false},
          {3158, false},
          {3159, false},
          {3136, false},
          {3138, false},
          {3139, false},
          {3137, true},
          {3154, false}}},
        {"vector layer, nothing selected",
         3,
         0,
         12,
         true,
         {{3150, true},
          {3151, false},
          {3152, false},
          {3158, false},
          {3159, true},
          {3136, true},
          {3139, false}}},
        {"vector layer, points selected",
         3,
         2,
         12,
         true,
         {{3151, true}, {3152, true}, {3153, true}, {3158, true}, {3159, true}, {3139, true}}},
        {"without the grid", 3, 2, 12, false, {{3151, false}, {3152, true}, {3188, false}}},
        {"at frame 0",
         3,
         2,
         0,
         true,
         {{3158, false}, {3159, false}, {3203, false}, {3165, false}, {3152, true}, {3188, true}}},
        {"empty vector layer", 0, 0, 5, true, {{3136, false}, {3159, false}, {3203, true}}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid setting is changed per case; TearDown restores gRunSettings afterwards.
        gRunSettings.GridOn = c.gridOn;
        // Each case gets a fresh document. It is cleared from the pane before it goes out of scope
        // at the end of the iteration.
        TavuDoc doc;
        if (c.points < 0) {
            auto* image = new ImageLayer();
            doc.AddLayer(image);
            doc.SetCurrentLayer(image);
        } else {
            AddVectorLayer(&doc, c.points, c.selected);
        }
        // Frame 0 is what turns off 3158, 3159, 3203 and 3165 in the "at frame 0" case, while 3152
        // stays on.
        doc.SetCurrentFrame(c.frame);
        fPane->SetDocument(&doc);
        fPane->UpdateMenus();
        for (const Expect& e : c.expect)
            EXPECT_EQ(e.enabled, Enabled(e.message)) << e.message;
        fPane->ClearDocument();
    }
}

TEST_F(MainPaneTest, TheBoneCommandsNeedTheParentSkeletonAndAFrameAfterZero)
{
    Open();
    gRunSettings.HideControlledBones = true;
    TavuDoc doc;
    auto* bones = new BoneLayer();
    doc.AddLayer(bones);
    // Two bones are added to the skeleton and only the first is selected. This is what enables
    // 3139 and, from frame 12, 3166.
    T_Bone* bone = bones->Skeleton()->AddBone(0);
    bones->Skeleton()->AddBone(0);
    bone->fSelected = true;
    auto* child = new MeshLayer();
    // The vector layer is put inside the bone layer, which gives it a parent skeleton.
    bones->InsertLayer(child, nullptr, false);
    KW_Vector2 at(1.0f, 1.0f);
    child->Mesh()->AddPoint(at, -1, 0);
    // Every point starts unselected, so the point commands start off for the child.
    for (int i = 0; i < child->Mesh()->GetNumPoints(); i++)
        child->Mesh()->GetPoint(i)->fSelected = false;
    fPane->SetDocument(&doc);

    // The bone layer itself at frame 0: no parent skeleton, no frame.
    doc.SetCurrentLayer(bones);
    doc.SetCurrentFrame(0);
    fPane->UpdateMenus();
    for (int32_t m : {3160, 3162, 3163, 3164, 3165, 3166, 3167})
        EXPECT_FALSE(Enabled(m)) << m;
    EXPECT_TRUE(Checked(3165));
    EXPECT_TRUE(Enabled(3136)); // bones count for Select All
    EXPECT_TRUE(Enabled(3139)); // a selected bone for Select Connected

    // At frame 12 the bone commands follow the bones.
    doc.SetCurrentFrame(12);
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3165));
    EXPECT_TRUE(Enabled(3166));
    EXPECT_TRUE(Enabled(3167));
    bone->fSelected = false;
    fPane->UpdateMenus();
    // With no bone selected, 3166 turns off while the other bone commands stay on.
    EXPECT_FALSE(Enabled(3166));

    // The vector layer inside: the layer commands, and the point ones once a
    // point is selected.
    doc.SetCurrentLayer(child);
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3163));
    EXPECT_TRUE(Enabled(3164));
    EXPECT_FALSE(Enabled(3160));
    child->Mesh()->GetPoint(0)->fSelected = true;
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3160));
    EXPECT_TRUE(Enabled(3162));
    EXPECT_FALSE(Enabled(3167)); // the child has no bones of its own
    fPane->ClearDocument();
}

TEST_F(MainPaneTest, TheViewAnimationAndScriptsItemsFollowSettingsSoundtrackAndScripts)
{
    fScripts.Add("one", "");
    fScripts.Add("two", "Sub");
    // Script two, loaded second and numbered 3301, is reported disabled; script one, 3300, stays
    // enabled.
    fScripts.disabled = 1;
    Open();
    TavuDoc doc;
    AddVectorLayer(&doc, 1, 0);
    doc.SetCurrentFrame(3);
    fPane->SetDocument(&doc);

    gRunSettings.GridOn = true;
    gRunSettings.GridSnapping = false;
    gRunSettings.SafeZones = true;
    gRunSettings.OutputOnly = false;
    gRunSettings.MuteSoundtrack = true;
    // Grid on with snapping off leaves 3188 enabled and checked. Safe zones on checks 3189, and
    // OutputOnly off leaves 3190 unchecked.
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3188));
    EXPECT_TRUE(Checked(3188));
    EXPECT_TRUE(Checked(3189));
    EXPECT_FALSE(Checked(3190));
    EXPECT_FALSE(Enabled(3192)); // the canvas has no tracing image
    // Mute is on in the settings, yet 3208 and 3209 stay disabled while the document has no
    // soundtrack.
    EXPECT_FALSE(Enabled(3208));
    EXPECT_FALSE(Enabled(3209));
    EXPECT_TRUE(Enabled(3300));
    EXPECT_FALSE(Enabled(3301));

    // Once the document names a soundtrack, 3208 and 3209 become enabled and 3209 shows the mute
    // setting as checked.
    doc.SetSoundtrack("/tmp/music.wav");
    gRunSettings.GridSnapping = true;
    fPane->UpdateMenus();
    EXPECT_TRUE(Enabled(3208));
    EXPECT_TRUE(Enabled(3209));
    EXPECT_TRUE(Checked(3209));
    EXPECT_FALSE(Checked(3188));
    fPane->ClearDocument();
}

// Show Tracing Image is there for the current canvas's tracing image:
// enabled once the canvas holds one, checked while the canvas shows it.
TEST_F(MainPaneTest, ShowTracingImageFollowsTheCurrentCanvasAndItsTracingImage)
{
    // Codecs are set up only when no image writer is registered yet, so earlier tests' setup is
    // reused.
    if (CountImageWriters() == 0)
        InitImageCodecs();
    test_support::TempFolder folder;
    const std::string png = folder.Path("sketch.png");
    {
        // The image lives in its own block and is freed once the PNG is written.
        KW_BaseImage sketch;
        // Allocate and SaveImage return 0 on success, which is asserted before the canvas loads
        // the file.
        ASSERT_EQ(0, sketch.Allocate(8, 8, 32));
        sketch.Fill(rgb_color{200, 0, 0, 255});
        ASSERT_EQ(0, SaveImage(png.c_str(), &sketch, PngWriterIndex, 100));
    }
    // The window is shown here, unlike most tests, and the pane must have a current canvas.
    Open(true);
    TavuDoc doc;
    AddVectorLayer(&doc, 1, 0);
    fPane->SetDocument(&doc);
    TavuView* canvas = fPane->CurrentCanvas();
    ASSERT_NE(nullptr, canvas);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled, checked;
    };
    // The steps share the canvas and run in order; each one depends on the state the previous one
    // left. After each action, the loop is pumped 20 ms and the menus are refreshed before 3192 is
    // read.
    const Step steps[] = {
        {"no tracing image", [] {}, false, false},
        {"loaded", [&] { canvas->SetTracingImage(png.c_str()); }, true, true},
        {"hidden", [&] { canvas->ShowTracingImage(false); }, true, false},
        {"shown again", [&] { canvas->ShowTracingImage(true); }, true, true},
        {"no document", [&] { fPane->ClearDocument(); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Pump(20);
        fPane->UpdateMenus();
        EXPECT_EQ(step.enabled, Enabled(3192));
        EXPECT_EQ(step.checked, Checked(3192));
    }
}

// The tool options strip under the menu bar, the control strip above the
// status bar, and the control strip's controls from its right end.
TEST_F(MainPaneTest, TheStripsAndTheirControlsSitWhereTheWindowReadsThem)
{
    Open();
    // A frame's Width counts both ends. A bar from 0 to 899 has width kWidth.
    const KW_Rect bar = Bar()->Frame();
    EXPECT_EQ(0, bar.left);
    EXPECT_EQ(0, bar.top);
    EXPECT_EQ(kWidth, bar.Width());

    const KW_Rect status = fPane->GetStatusBar()->Frame();
    EXPECT_EQ(kHeight - 1, status.bottom);
    EXPECT_EQ(kWidth, status.Width());

    const KW_Rect options = fPane->ToolOptionsStrip()->Frame();
    EXPECT_EQ(bar.bottom + 1, options.top);
    // The options strip is 8 pixels taller than a standard button and sits on the row just below
    // the menu bar.
    EXPECT_EQ(KW_Button::StandardHeight() + 8, options.Height());
    EXPECT_EQ(kWidth, options.Width());
    EXPECT_TRUE(fPane->ToolOptionsStrip()->EdgeAtBottom());

    CtrlView* strip = fPane->ControlStrip();
    const KW_Rect control = strip->Frame();
    EXPECT_EQ(status.top - 1, control.bottom);
    // The control strip is 4 pixels taller than a standard popup and ends on the row just above
    // the status bar.
    EXPECT_EQ(KW_PopupDialog::StandardHeight() + 4, control.Height());
    EXPECT_FALSE(strip->EdgeAtBottom());

    const int W = control.Width();
    const int H = control.Height();
    // Control frames are in the strip's own coordinates. The controls are laid out leftwards from
    // the strip's right end: the quality popup ends 2 pixels from the right, and each next control
    // ends a fixed gap (18, 18, 17) left of the previous one.
    const KW_Rect quality = fPane->QualityPopup()->Frame();
    EXPECT_EQ(W - 2, quality.right);
    EXPECT_EQ(3, quality.top);
    const KW_Rect layouts = fPane->LayoutBar()->Frame();
    EXPECT_EQ(KW_Point(68, 15), layouts.Size());
    EXPECT_EQ(quality.left - 18, layouts.right);
    EXPECT_EQ(H / 2 - 7, layouts.top);
    EXPECT_TRUE(fPane->LayoutBar()->IsSelected(3001));
    const KW_Rect field = fPane->GridSizeField()->Frame();
    EXPECT_EQ(layouts.left - 18, field.right);
    const KW_Rect check = fPane->GridCheckBox()->Frame();
    EXPECT_EQ(check.right + 1, fPane->GridPicture()->Frame().left);
    EXPECT_EQ(KW_Point(20, 15), fPane->GridPicture()->Frame().Size());
    const KW_Rect layer = fPane->LayerPopup()->Frame();
    EXPECT_EQ(check.left - 17, layer.right);
    EXPECT_EQ(3, layer.top);

    // The playback buttons run rightwards from x = 1, each 24 by 18. Each next one starts 2 pixels
    // past the previous one's right edge.
    int x = 1;
    for (int i = 0; i < MainLayer::kPlaybackButtons; i++) {
        SCOPED_TRACE(i);
        KW_Button* button = fPane->PlaybackButton(i);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(x, button->Frame().left);
        EXPECT_EQ(KW_Point(24, 18), button->Frame().Size());
        EXPECT_EQ(H / 2 - 9 + 1, button->Frame().top);
        x = button->Frame().right + 2;
    }
    // Button 5 is the one the pane also hands out as the jump-to-end button.
    EXPECT_EQ(fPane->PlaybackButton(5), fPane->JumpToEndButton());

    // The grid controls show the run-time settings.
    EXPECT_EQ(gRunSettings.GridOn, fPane->GridCheckBox()->Value());
}

TEST_F(MainPaneTest, TheControlsStayAtTheStripsEndsWhenTheWindowWidens)
{
    Open(true);
    const KW_Rect quality = fPane->QualityPopup()->Frame();
    const KW_Rect rewind = fPane->PlaybackButton(0)->Frame();
    fWindow->ResizeTo(kWidth + 100, kHeight + 40);
    // The pane resizes after the window does, so the loop pumps until its width has changed.
    ASSERT_TRUE(PumpUntil([&] { return fPane->Size().x == kWidth + 100; }));
    // The right-hand controls shift by the full 100 pixels. The playback buttons at the left end
    // keep their frames, compared as text so a failure prints both rects.
    EXPECT_EQ(quality.left + 100, fPane->QualityPopup()->Frame().left);
    EXPECT_EQ(Str(rewind), Str(fPane->PlaybackButton(0)->Frame()));
    EXPECT_EQ(kHeight + 40 - 1, fPane->GetStatusBar()->Frame().bottom);
    EXPECT_EQ(fPane->GetStatusBar()->Frame().top - 1, fPane->ControlStrip()->Frame().bottom);
}

TEST_F(MainPaneTest, TheStripsDrawTheirEdgesAndThePlaybackPictures)
{
    Open(true);
    TavuDoc doc;
    fPane->SetDocument(&doc); // the playback buttons enabled
    // The pane draws into its own image, which the checks below read pixel by pixel.
    fPane->Draw();
    KW_PlatformImage* image = fPane->Image();
    ASSERT_NE(nullptr, image);
    auto Pixel = [&](int x, int y) {
        const uint8_t* p = image->PixelAddress(x, y);
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb outline{gColors.WidgetOutline.r, gColors.WidgetOutline.g, gColors.WidgetOutline.b};
    const Rgb fill{gColors.WidgetShadow.r, gColors.WidgetShadow.g, gColors.WidgetShadow.b};
    // The options strip: its edge on its last row, the shadow above.
    const KW_Rect options = fPane->ToolOptionsStrip()->Frame();
    EXPECT_EQ(outline, Pixel(kWidth / 2, options.bottom));
    EXPECT_EQ(fill, Pixel(kWidth / 2, options.bottom - 1));
    // The control strip: its edge on its first row, between the controls.
    const KW_Rect control = fPane->ControlStrip()->Frame();
    // This column is 20 pixels past the last playback button, inside the strip, where its edge
    // shows uncovered.
    const int between = control.left + fPane->PlaybackButton(5)->Frame().right + 20;
    EXPECT_EQ(outline, Pixel(between, control.top));
    EXPECT_EQ(fill, Pixel(between, control.top + 1));
    // The Play button: a dark triangle on the button's light face.
    const KW_Rect play = fPane->PlaybackButton(3)->Frame();
    // The middle row is 8 pixels into the Play button. The face is sampled 3 pixels in from its
    // left and the triangle's ink at 10.
    const int middleY = control.top + play.top + 8;
    const Rgb face = Pixel(control.left + play.left + 3, middleY);
    const Rgb ink = Pixel(control.left + play.left + 10, middleY);
    EXPECT_GT(face.r, 150);
    EXPECT_LT(ink.r, 100);
    fPane->ClearDocument();
}

TEST_F(MainPaneTest, AChosenItemAndACtrlShortcutPostTheirCodes)
{
    Open(true);
    TavuDoc doc;
    T_Mesh* mesh = AddVectorLayer(&doc, 2, 0)->Mesh();
    fPane->SetDocument(&doc);
    fWindow->got.clear(); // what a new document posts
    // With no blink delay, releasing on an item posts its code at once.
    for (int i = 0; i < Bar()->CountMenus(); i++)
        Bar()->Menu(i)->SetBlinkMs(0);

    // Press on the File title, drag to Save, release.
    const KW_Rect title = Bar()->TitleRect(0);
    KW_Message m;
    // A press at the middle of the File title opens the File menu's window, as the check below
    // asserts.
    fWindow->DispatchMouseDown(KW_Point((title.left + title.right) / 2, (title.top + title.bottom) / 2),
                               MOUSE_LEFT, 0, &m);
    KW_Menu* file = Bar()->Menu(0);
    ASSERT_NE(nullptr, file->Window());
    // Index 4 counts the separator: New, Open..., Close, -, Save. Releasing there posts 3113.
    const KW_Rect save = file->ItemRect(4);
    // The item rect is in the menu's coordinates and is converted to window coordinates before the
    // move and release.
    const KW_Point at =
        file->LayerToWindow(KW_Point((save.left + save.right) / 2, (save.top + save.bottom) / 2));
    fWindow->DispatchMouseMoved(at, 0, &m);
    fWindow->DispatchMouseUp(at, MOUSE_LEFT, 0, &m);
    Pump(10);
    EXPECT_EQ(nullptr, file->Window());

    // Ctrl+[ for the timeline; Ctrl+A for Select All, which the pane
    // carries out itself; Ctrl+Z gives nothing without an undo step.
    fPane->KeyDown('[', MOD_CONTROL);
    fPane->KeyDown('a', MOD_CONTROL);
    fPane->KeyDown('z', MOD_CONTROL);
    // Save gives 3113 and Ctrl+[ gives 3253, the Timeline code from the table. Ctrl+A posts
    // nothing but selects both points, and Ctrl+Z posts nothing. The keys are sent in lower case.
    EXPECT_EQ((std::vector<int32_t>{3113, 3253}), fWindow->got);
    EXPECT_TRUE(mesh->GetPoint(0)->fSelected && mesh->GetPoint(1)->fSelected);
    fPane->ClearDocument();
}

// A tool window that the main window forgets when it closes.
class PlainToolWindow : public KW_Wnd {
public:
    // The tool window is 100 by 60 and owned by the main window passed in.
    explicit PlainToolWindow(KW_Wnd* owner) : KW_Wnd("Tool", KW_Rect(0, 0, 99, 59), true, WINDOW_TOOL, owner)
    {}
    // Like the real tool windows, it takes the document-changed message
    // itself rather than passing it back to the main window.
    void HandleMessage(KW_Message* message) override
    {
        if (message->fWhat != 1006)
            KW_Wnd::HandleMessage(message);
    }
    // After the owner forgets the window, ToolWindowOf returns nullptr for it once it has closed.
    void WindowClosed() override { ForgetToolWindow(Owner(), this); }
};

// The real main pane in the main window, with plain tool windows.
class PaneParts : public TavuWndParts {
public:
    // One PlainToolWindow is made for every kind of tool window; the kind and the document are
    // ignored.
    KW_Wnd* CreateToolWindow(ToolWindow, TavuWnd* owner, TavuDoc*) override
    {
        return new PlainToolWindow(owner);
    }
    // Nothing happens when the document changes, so the plain windows hold no document.
    void SetToolWindowDocument(ToolWindow, KW_Wnd*, TavuDoc*) override {}
};

TEST_F(MainPaneTest, InTheMainWindowTheWindowMenuChecksTheOpenToolWindowsAndTheToolBarSetsTheWidth)
{
    // The preferences and the default style shape are reset before the main window is built, and
    // again at the end so later tests start the same.
    gPrefs.SetDefaults();
    DefaultStyleShape = nullptr;
    auto* window = new TavuWnd(nullptr, std::make_unique<PaneParts>());
    MainLayer* pane = window->MainPane();
    ASSERT_NE(nullptr, pane);
    pane->UpdateMenus();
    // The fixture helpers read fPane's bar, so pointing fPane at the main window's pane makes
    // Enabled and Checked read that window's menus.
    fPane = pane;
    const int32_t items[] = {3251, 3252, 3253, 3254, 3255};
    const ToolWindow kinds[] = {ToolWindow::Tools, ToolWindow::Layers, ToolWindow::Timeline,
                                ToolWindow::Style, ToolWindow::Actions};
    // Each Window item is checked exactly when its tool window exists.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(window->ToolWindowOf(kinds[i]) != nullptr, Checked(items[i])) << items[i];
    ASSERT_NE(nullptr, window->ToolWindowOf(ToolWindow::Timeline));
    // The new main window starts with a document, so 3132, Cut, is enabled.
    EXPECT_TRUE(Enabled(3130 + 2)); // a new document: Cut

    window->ToolWindowOf(ToolWindow::Timeline)->Close();
    // Pumping lets the close run, so WindowClosed can drop the timeline from the main window's
    // list.
    Pump(10);
    ASSERT_EQ(nullptr, window->ToolWindowOf(ToolWindow::Timeline));
    pane->UpdateMenus();
    EXPECT_FALSE(Checked(3253));

    // The smallest width spans the strip's controls.
    KW_Point smallest, largest;
    window->SizeLimits(&smallest, &largest);
    // The expected width is the quality popup's right edge plus the span from the layer popup's
    // left to the jump-to-end button's right, plus 8.
    const int expected = pane->QualityPopup()->Frame().right +
                         (pane->JumpToEndButton()->Frame().right - pane->LayerPopup()->Frame().left) + 8;
    EXPECT_EQ(expected, smallest.x);
    EXPECT_GT(smallest.x, 300);

    // fPane is cleared before the main window closes, and fWindow is still null, so TearDown
    // closes nothing here.
    fPane = nullptr;
    window->Close();
    Pump(10);
    gPrefs.SetDefaults();
    DefaultStyleShape = nullptr;
}

} // namespace
