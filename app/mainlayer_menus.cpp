// The main pane's menus: the command table, the Scripts menu and the menu
// state.
#include <cstring>

#include "app/commandcodes.h"
#include <string>

#include "app/app_strings.h"
#include "app/mainlayer.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/kw_menu.h"
#include "ui/kw_menubar.h"

// --- The menu scripts' seam -------------------------------------------------------------------

MenuScriptList::~MenuScriptList() = default;

// The base list reports no scripts, so while it is installed ScriptItemCount is 0 and the Scripts
// menu gets no items.
int MenuScriptList::CountScripts() const
{
    return 0;
}

// Returns nullptr for every index. BuildScriptsMenu skips null entries, so a list that overrides
// CountScripts but not this method adds nothing.
const MenuScriptEntry* MenuScriptList::Script(int) const
{
    return nullptr;
}

// Every script item is enabled by default. This is consulted only from UpdateMenusWithDocument.
// Without a document, script items are always disabled.
bool MenuScriptList::IsEnabled(int, TavuDoc*, KW_View*)
{
    return true;
}

namespace {

// This is the fallback list. SetMenuScriptList puts it back whenever it is given nullptr, so
// gMenuScripts is never null and GetMenuScriptList can dereference it without a check.
MenuScriptList gEmptyMenuScripts;
MenuScriptList* gMenuScripts = &gEmptyMenuScripts;

// The command table, menu by menu in display order.
enum RowKind {
    kMenuTitle,   // a menu of the bar: key and title
    kItem,        // key, stored label, message
    kSeparator,   //
    // Only one level of nesting works: BuildMenuBar keeps a single saved parent, so a submenu
    // inside a submenu would not lead back to the top menu.
    kSubmenu,     // a submenu of the current menu: key and label; rows up to kSubmenuEnd go in it
    kSubmenuEnd,  //
    kScriptItems, // the Scripts menu's items
};

// The last character of text encodes the item's keyboard shortcut, and a trailing space means
// none. For example, "NewN" becomes the label "New" with shortcut 'N'. key and text both go to
// AppString. message is 0 for rows that are not items.
struct CommandRow {
    RowKind kind;
    int key;
    const char* text;
    int32_t message;
};

// BuildMenuBar reads this table top to bottom, so row order is menu order. Every row after a
// kMenuTitle belongs to that menu until the next title. Rows between kSubmenu and kSubmenuEnd go
// into the submenu.
const CommandRow kCommandTable[] = {
    {kMenuTitle, 3000, "File", 0},
    {kItem, 3001, "NewN", 3110},
    {kItem, 3002, "Open...O", 3111},
    {kItem, 3003, "CloseW", 3112},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3004, "SaveS", 3113},
    {kItem, 3005, "Save As... ", 3114},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3006, "Project Settings... ", 3115},
    {kSeparator, 0, nullptr, 0},
    {kSubmenu, 3011, "Import", 0},
    {kItem, 3012, "Tavu Object... ", 3120},
    {kItem, 3013, "Image... ", 3121},
    {kItem, 3014, "Movie... ", 3122},
    {kItem, 3015, "Adobe Illustrator File... ", 3123},
    {kItem, 3016, "EPS File... ", 3124},
    {kItem, 3017, "Tracing Image... ", 3125},
    {kItem, 3018, "Soundtrack... ", 3126},
    {kItem, 3019, "OBJ 3D Model... ", 3127},
    {kSubmenuEnd, 0, nullptr, 0},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3007, "PreviewP", 3116},
    {kItem, 3008, "RenderR", 3117},
    {kItem, 3009, "Export Animation...E", 3118},
    {kItem, 3010, "Batch Export...B", 3119},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3020, "QuitQ", kMsgQuit},

    {kMenuTitle, 3030, "Edit", 0},
    {kItem, 3031, "UndoZ", 3130},
    {kItem, 3032, "Redo ", 3131},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3033, "CutX", 3132},
    {kItem, 3034, "CopyC", 3133},
    {kItem, 3035, "PasteV", 3134},
    {kItem, 3036, "Clear ", 3135},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3037, "Select AllA", 3136},
    {kItem, 3038, "Select None ", 3137},
    {kItem, 3039, "Select InverseI", 3138},
    {kItem, 3040, "Select Connected ", 3139},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3041, "Preferences... ", 3140},

    {kMenuTitle, 3045, "Draw", 0},
    {kItem, 3046, "Insert Text...T", 3150},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3047, "Snap To GridG", 3151},
    {kItem, 3048, "Reset Line WidthL", 3152},
    {kItem, 3049, "Random Line Width...D", 3153},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3050, "Raise Shape ", 3154},
    {kItem, 3051, "Lower Shape ", 3155},
    {kItem, 3052, "Raise To Front ", 3156},
    {kItem, 3053, "Lower To Back ", 3157},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3054, "Reset Points ", 3158},
    {kItem, 3055, "Reset All Points ", 3159},

    {kMenuTitle, 3060, "Bone", 0},
    {kItem, 3061, "Release Points ", 3160},
    {kItem, 3063, "Flexi-Bind Points ", 3162},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3064, "Release Layer ", 3163},
    {kItem, 3065, "Flexi-Bind Layer ", 3164},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3066, "Hide Controlled Bones ", 3165},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3067, "Reset Bone ", 3166},
    {kItem, 3068, "Reset All Bones ", 3167},

    {kMenuTitle, 3080, "Animation", 0},
    {kItem, 3081, "Allow Frame Skipping ", 3200},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3082, "Clear Animation From Layer ", 3201},
    {kItem, 3083, "Clear Animation From Document ", 3202},
    {kItem, 3084, "Reset All Layer Channels ", 3203},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3085, "Select All Keyframes ", 3204},
    {kItem, 3086, "Rescale Keyframes... ", 3205},
    {kItem, 3087, "Copy Current Frame... ", 3206},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3088, "Select Soundtrack... ", 3207},
    {kItem, 3089, "Remove Soundtrack ", 3208},
    {kItem, 3090, "Mute SoundtrackM", 3209},

    {kMenuTitle, 3100, "Scripts", 0},
    {kScriptItems, 0, nullptr, 0},

    {kMenuTitle, 3120, "View", 0},
    {kItem, 3121, "Reset ", 3180},
    {kSubmenu, 3122, "Direction", 0},
    {kItem, 3123, "Camera ", 3181},
    {kItem, 3124, "Front ", 3182},
    {kItem, 3125, "Top ", 3183},
    {kItem, 3126, "Right ", 3184},
    {kItem, 3127, "Back ", 3185},
    {kItem, 3128, "Bottom ", 3186},
    {kItem, 3129, "Left ", 3187},
    {kSubmenuEnd, 0, nullptr, 0},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3130, "Disable Grid Snapping ", 3188},
    {kItem, 3131, "NTSC Safe ZonesF", 3189},
    {kItem, 3132, "Show Output OnlyJ", 3190},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3133, "Select Tracing Image...Y", 3191},
    {kItem, 3134, "Show Tracing ImageU", 3192},

    {kMenuTitle, 3140, "Window", 0},
    {kItem, 3141, "Arrange ", 3250},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3142, "Tools ", 3251},
    {kItem, 3143, "Layers ", 3252},
    {kItem, 3144, "Timeline[", 3253},
    {kItem, 3145, "Style]", 3254},
    {kItem, 3146, "ActionsK", 3255},

    {kMenuTitle, 3160, "Help", 0},
    {kItem, 3161, "Help... ", 3290},
    {kSeparator, 0, nullptr, 0},
    {kItem, 3162, "About Tavu... ", kMsgAbout},
    {kItem, 3163, "About Scripts... ", 3291},
};

// The command ranges that need a document (inclusive).
struct CommandRange {
    // Both ends are included: {3112, 3118} covers seven messages.
    int32_t first;
    int32_t last;
};
// These are disabled when there is no document. Messages outside every range, such as New 3110,
// Open 3111, Batch Export 3119, Preferences 3140, and the Window and Help items, are never
// disabled by UpdateMenusWithoutDocument.
const CommandRange kDocumentCommands[] = {
    {3112, 3118}, {3120, 3127}, {3130, 3139}, {3150, 3159}, {3160, 3167}, {3180, 3192}, {3200, 3209},
};

// The Window menu's check marks: the item of each tool window.
struct WindowItem {
    ToolWindow kind;
    int32_t message;
};
// Arrange (3250) has no entry, so it never gets a check mark. Each listed item is checked only
// while its tool window exists.
const WindowItem kWindowItems[] = {
    {ToolWindow::Tools, 3251}, {ToolWindow::Layers, 3252},  {ToolWindow::Timeline, 3253},
    {ToolWindow::Style, 3254}, {ToolWindow::Actions, 3255},
};

// The loop is inclusive, so first == last touches one message and first > last touches none.
void SetRangeEnabled(KW_MenuBar* bar, int32_t first, int32_t last, bool enabled)
{
    for (int32_t m = first; m <= last; m++)
        bar->SetEnabled(m, enabled);
}

// The count is clamped to MainLayer::kMaxMenuScripts so messages kMsgFirstMenuScript + i stay
// within that many slots. Building and updating both call this, so they agree on how many script
// messages exist.
int ScriptItemCount()
{
    const int count = GetMenuScriptList().CountScripts();
    return count < MainLayer::kMaxMenuScripts ? count : MainLayer::kMaxMenuScripts;
}

} // namespace

// This returns whichever list SetMenuScriptList last installed, or the empty fallback.
MenuScriptList& GetMenuScriptList()
{
    return *gMenuScripts;
}

// Passing nullptr reinstalls the empty list. The previous list, possibly the fallback, is returned
// so a caller can put it back later. Script items themselves are added only when BuildMenuBar
// runs.
MenuScriptList* SetMenuScriptList(MenuScriptList* list)
{
    MenuScriptList* previous = gMenuScripts;
    gMenuScripts = list != nullptr ? list : &gEmptyMenuScripts;
    return previous;
}

// --- Building -------------------------------------------------------------------------------

void AddMenuItem(MainLayer*, KW_Menu* menu, const char* storedLabel, int32_t message)
{
    // A null label is treated as empty, so strlen below is never given nullptr.
    if (storedLabel == nullptr)
        storedLabel = "";
    const size_t length = std::strlen(storedLabel);
    // With fewer than two characters there is no room for both a label and a shortcut code, so the
    // text is used whole with no shortcut.
    if (length < 2) {
        menu->AddItem(storedLabel, 0, message);
        return;
    }
    // "Open...O" gives the label "Open..." and shortcut 'O'. "Redo " gives "Redo" with no
    // shortcut. "Timeline[" gives "Timeline" with shortcut '['.
    const char last = storedLabel[length - 1];
    const std::string label(storedLabel, length - 1);
    menu->AddItem(label.c_str(), last == ' ' ? 0 : last, message);
}

// Each script's message is kMsgFirstMenuScript plus its index. Null entries are skipped but still
// use up their index, so message and index stay matched. Items and submenus are inserted
// alphabetically, so on-screen order can differ from index order.
void BuildScriptsMenu(MainLayer*, KW_Menu* menu)
{
    MenuScriptList& scripts = GetMenuScriptList();
    const int count = ScriptItemCount();
    for (int i = 0; i < count; i++) {
        const MenuScriptEntry* script = scripts.Script(i);
        if (script == nullptr)
            continue;
        KW_Menu* target = menu;
        if (!script->submenu.IsEmpty()) {
            target = menu->FindSubmenu(script->submenu.Text());
            if (target == nullptr) {
                // A submenu is created the first time a name appears and found again for later
                // scripts with the same name. It is handed to the menu and not deleted here.
                target = new KW_Menu(script->submenu.Text());
                menu->AddSubmenuAlphabetically(script->submenu.Text(), target);
            }
        }
        target->AddItemAlphabetically(script->label.Text(), 0, kMsgFirstMenuScript + i);
    }
}

// The menu bar is built from kCommandTable in one pass. menu is the menu being filled. When it is
// null, rows are dropped until the next title.
void MainLayer::BuildMenuBar()
{
    fMenuBar = new KW_MenuBar();
    KW_Menu* menu = nullptr;  // the menu being filled
    KW_Menu* outer = nullptr; // its parent while a submenu is being filled
    for (const CommandRow& row : kCommandTable) {
        switch (row.kind) {
        case kMenuTitle:
            menu = new KW_Menu(AppString(row.key, row.text));
            // If the bar refuses a menu, the menu is deleted and menu is set to null, so that
            // menu's items, separators and submenus are all skipped.
            if (!fMenuBar->AddMenu(menu)) {
                delete menu;
                menu = nullptr;
            }
            break;
        case kItem:
            if (menu != nullptr)
                AddMenuItem(this, menu, AppString(row.key, row.text), row.message);
            break;
        case kSeparator:
            if (menu != nullptr)
                menu->AddItem(nullptr, 0, 0);
            break;
        case kSubmenu:
            if (menu != nullptr) {
                // The submenu is created with an empty title. Its visible label comes from the
                // AddSubmenu call that attaches it.
                auto* submenu = new KW_Menu("");
                menu->AddSubmenu(AppString(row.key, row.text), submenu);
                outer = menu;
                menu = submenu;
            }
            break;
        // This returns to the saved parent and clears it, so a second kSubmenuEnd leaves menu
        // unchanged.
        case kSubmenuEnd:
            if (outer != nullptr)
                menu = outer;
            outer = nullptr;
            break;
        case kScriptItems:
            if (menu != nullptr)
                BuildScriptsMenu(this, menu);
            break;
        }
    }
    // The bar is installed only after every row has been processed.
    SetMenuBar(fMenuBar);
}

// --- The menu state -------------------------------------------------------------------------

LayerCounts CountLayerContents(TavuLayer* layer)
{
    // A null layer returns the counts untouched.
    LayerCounts counts;
    if (layer == nullptr)
        return counts;
    // The vector and bone checks are independent, so a layer that passes both gets point, shape
    // and bone counts. Shapes are counted only for vector layers.
    if (layer->LayerType() == LT_VECTOR) {
        T_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        counts.points = mesh->GetNumPoints();
        for (int i = 0; i < counts.points; i++) {
            if (mesh->GetPoint(i)->fSelected)
                counts.selectedPoints++;
        }
        for (int i = 0; i < mesh->GetNumShapes(); i++) {
            if (mesh->GetShape(i)->fSelected)
                counts.selectedShapes++;
        }
    }
    if (layer->IsBoneType()) {
        T_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
        counts.bones = skeleton->GetNumBones();
        for (int i = 0; i < counts.bones; i++) {
            if (skeleton->GetBone(i)->fSelected)
                counts.selectedBones++;
        }
    }
    return counts;
}

// Nothing is done until BuildMenuBar has created fMenuBar. The Window menu is updated in both
// cases, because its check marks depend on the window and not on the document.
void MainLayer::UpdateMenus()
{
    if (fMenuBar == nullptr)
        return;
    UpdateWindowMenu();
    const int scriptItems = ScriptItemCount();
    if (fDocument == nullptr)
        UpdateMenusWithoutDocument(scriptItems);
    else
        UpdateMenusWithDocument(scriptItems);
}

void MainLayer::UpdateWindowMenu()
{
    // If the window is not a TavuWnd, every tool-window item is unchecked.
    auto* window = dynamic_cast<TavuWnd*>(Window());
    for (const WindowItem& item : kWindowItems)
        fMenuBar->SetChecked(item.message, window != nullptr && window->ToolWindowOf(item.kind) != nullptr);
}

// Every document command and every script item is disabled. Frame skipping (3200) falls inside a
// disabled range, but its check still shows the run setting, since that setting does not belong to
// a document.
void MainLayer::UpdateMenusWithoutDocument(int scriptItems)
{
    for (const CommandRange& range : kDocumentCommands)
        SetRangeEnabled(fMenuBar, range.first, range.last, false);
    for (int i = 0; i < scriptItems; i++)
        fMenuBar->SetEnabled(kMsgFirstMenuScript + i, false);
    for (int32_t m :
         {kCmdHideControlledBones, kCmdGridSnapping, kCmdSafeZones, kCmdOutputOnly, kCmdShowTracingImage})
        fMenuBar->SetChecked(m, false);
    fMenuBar->SetChecked(kCmdFrameSkipping, gRunSettings.FrameSkipping);
}

void MainLayer::UpdateMenusWithDocument(int scriptItems)
{
    KW_MenuBar* bar = fMenuBar;
    TavuLayer* layer = fDocument->CurrentLayer();
    const LayerCounts n = CountLayerContents(layer);
    const bool vector = layer != nullptr && layer->LayerType() == LT_VECTOR;
    const bool parentSkeleton =
        layer != nullptr && layer->Parent() != nullptr && layer->Parent()->IsBoneType();
    const bool atFrameZero = fDocument->CurrentFrame() == 0;
    const TavuRunSettings& run = gRunSettings;

    // File.
    SetRangeEnabled(bar, 3112, 3118, true);
    SetRangeEnabled(bar, 3120, 3127, true);

    // Edit.
    bar->SetEnabled(kCmdUndo, fDocument->CanUndo());
    bar->SetEnabled(kCmdRedo, fDocument->CanRedo());
    SetRangeEnabled(bar, 3132, 3135, true);
    // Select All and Select Inverse need at least one point or bone. Select Connected needs
    // something already selected.
    bar->SetEnabled(kCmdSelectAll, n.points > 0 || n.bones > 0);
    bar->SetEnabled(kCmdSelectNone, true);
    bar->SetEnabled(kCmdSelectInverse, n.points > 0 || n.bones > 0);
    bar->SetEnabled(kCmdSelectConnected, n.selectedPoints > 0 || n.selectedBones > 0);

    // View.
    SetRangeEnabled(bar, 3180, 3187, true);
    bar->SetEnabled(kCmdGridSnapping, run.GridOn);
    // The item reads "Disable Grid Snapping", so it is checked when snapping is off. It can be
    // chosen only while the grid is on.
    bar->SetChecked(kCmdGridSnapping, !run.GridSnapping);
    bar->SetEnabled(kCmdSafeZones, true);
    bar->SetChecked(kCmdSafeZones, run.SafeZones);
    bar->SetEnabled(kCmdOutputOnly, true);
    bar->SetChecked(kCmdOutputOnly, run.OutputOnly);
    bar->SetEnabled(kCmdSelectTracingImage, true);
    // Show Tracing Image hides and shows the current canvas's tracing image.
    const bool tracing = fCurrentCanvas != nullptr && fCurrentCanvas->HasTracingImage();
    bar->SetEnabled(kCmdShowTracingImage, tracing);
    bar->SetChecked(kCmdShowTracingImage, fCurrentCanvas != nullptr && fCurrentCanvas->IsTracingImageShown());

    // Animation.
    bar->SetEnabled(kCmdFrameSkipping, true);
    bar->SetChecked(kCmdFrameSkipping, run.FrameSkipping);
    // Ranges are set first. Any single item inside a range that is set afterwards overrides it, so
    // moving these lines changes which rule wins.
    SetRangeEnabled(bar, 3201, 3207, true);
    bar->SetEnabled(kCmdResetLayerChannels, !atFrameZero);
    const char* soundtrack = fDocument->Soundtrack(false);
    // An empty soundtrack string counts as no soundtrack, the same as null.
    const bool hasSoundtrack = soundtrack != nullptr && soundtrack[0] != '\0';
    bar->SetEnabled(kCmdRemoveSoundtrack, hasSoundtrack);
    bar->SetEnabled(kCmdMuteSoundtrack, hasSoundtrack);
    bar->SetChecked(kCmdMuteSoundtrack, run.MuteSoundtrack);

    // Scripts.
    MenuScriptList& scripts = GetMenuScriptList();
    // Each visible script item asks the list, by its index, whether it applies to this document
    // and canvas.
    for (int i = 0; i < scriptItems; i++)
        bar->SetEnabled(kMsgFirstMenuScript + i, scripts.IsEnabled(i, fDocument, fCurrentCanvas));

    // Draw.
    bar->SetEnabled(kCmdInsertText, vector);
    // Snap To Grid needs a vector layer, a visible grid and at least one selected point.
    bar->SetEnabled(kCmdSnapToGrid, vector && run.GridOn && n.selectedPoints > 0);
    // Reset Line Width and Random Line Width need selected points on a vector layer.
    SetRangeEnabled(bar, 3152, 3153, vector && n.selectedPoints > 0);
    // The reset commands are off at frame 0. For example, with 12 points and none selected at
    // frame 5, Reset All Points is on and Reset Points is off.
    bar->SetEnabled(kCmdResetPoints, vector && !atFrameZero && n.selectedPoints > 0);
    bar->SetEnabled(kCmdResetAllPoints, vector && !atFrameZero && n.points > 0);
    // Shape ordering checks only selectedShapes. That is nonzero only for vector layers, so
    // non-vector layers disable it too.
    SetRangeEnabled(bar, 3154, 3157, n.selectedShapes > 0);

    // Bone.
    bar->SetEnabled(kCmdReleasePoints, parentSkeleton && vector && n.selectedPoints > 0);
    bar->SetEnabled(kCmdFlexiBindPoints, parentSkeleton && vector && n.selectedPoints > 0);
    bar->SetEnabled(kCmdReleaseLayer, parentSkeleton);
    bar->SetEnabled(kCmdFlexiBindLayer, parentSkeleton);
    // Hide Controlled Bones is disabled at frame 0, but its check mark always reflects the run
    // setting.
    bar->SetEnabled(kCmdHideControlledBones, !atFrameZero);
    bar->SetEnabled(kCmdResetBone, !atFrameZero && n.selectedBones > 0);
    bar->SetEnabled(kCmdResetAllBones, !atFrameZero && n.bones > 0);
    bar->SetChecked(kCmdHideControlledBones, run.HideControlledBones);
}
