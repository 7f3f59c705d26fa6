// AboutScripts: the modal Installed Scripts dialog. It lists the scripts
// the application has loaded, first the tool scripts, then the menu
// scripts, each with its name, version, creator and description, grouped
// under their tool group or submenu, in a scrolling view 700 x 300.
//
// The lists come from InstalledScripts, which the application's script
// host provides (SetInstalledScripts); the default lists nothing. They are
// read as they stand each time the list is drawn. Main thread, under the
// window lock.
#ifndef TAVU_APP_ABOUTSCRIPTS_H
#define TAVU_APP_ABOUTSCRIPTS_H

#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"
#include "ui/kw_dialog.h"
#include "ui/kw_view.h"

class KW_ScrollingView;

// One loaded script as the dialog shows it.
struct ScriptListing {
    KW_String name;
    KW_String version;
    KW_String description;
    KW_String creator;
    KW_String group;                     // tool group, or the menu script's submenu
    bool spacer = false;                 // a tool script that is an empty place
    const KW_BitmapInfo* icon = nullptr; // a tool script's icon (not owned), may have no pixels
};

// The loaded scripts, in the host's order.
class InstalledScripts {
public:
    virtual ~InstalledScripts();
    virtual std::vector<ScriptListing> ToolScripts() const;
    virtual std::vector<ScriptListing> MenuScripts() const;
};

// Installs the lists the dialog shows (not owned; null for none); returns
// the previous one.
InstalledScripts* SetInstalledScripts(InstalledScripts* scripts);
const InstalledScripts& GetInstalledScripts();

// The rows of the list, top to bottom.
struct ScriptListRow {
    enum Kind {
        kHeading,   // "Tool Scripts" / "Menu Scripts": a row as high as the large bold font
        kSeparator, // a group's line, with its name when it has one
        kName,      // the name in bold, then the version, after the icon
        kDetail,    // creator or description, indented by two rows
    };
    Kind kind = kHeading;
    KW_String text;                      // heading, group name, script name or detail
    KW_String version;                   // kName only
    const KW_BitmapInfo* icon = nullptr; // kName only, null without pixels
};

// What the list shows for these scripts: spacers are skipped, and a
// separator comes before each change of group (none while the group is
// still the empty one each list starts with).
std::vector<ScriptListRow> ScriptListRows(const std::vector<ScriptListing>& tools,
                                          const std::vector<ScriptListing>& menus);

class AboutScriptsView : public KW_View {
public:
    explicit AboutScriptsView(int followFlags);
    ~AboutScriptsView() override;
    void Draw() override;
};

class AboutScripts : public KW_Dialog {
public:
    explicit AboutScripts(KW_Wnd* owner);
    ~AboutScripts() override;

    KW_ScrollingView* ScrollView() const { return fScrollView; }

private:
    KW_ScrollingView* fScrollView = nullptr; // owned by the view tree
};

#endif
