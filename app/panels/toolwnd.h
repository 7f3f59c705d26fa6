// ToolWnd: the tool palette, a small fixed-size window with one labelled
// block per group of the loaded tool scripts, each a grid of four columns of
// picture cells. Pressing a cell posts the tool's message (3500 + its index in
// the tool list) to the main window, which makes the tool current or runs the
// button script; UpdateToolStates lets each script's enable query decide
// which cells are usable.
//
// The tool list comes from the script host through ToolScriptList (below).
// The palette is built once, from the entries present when the window is
// made; all pictures of every cell state are drawn then.
//
// Main thread, under the window lock.
#ifndef TAVU_APP_TOOLWND_H
#define TAVU_APP_TOOLWND_H

#include <memory>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_string.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_ToolBar;
class TavuDoc;

// One loaded tool script as the palette sees it.
struct ToolScriptEntry {
    KW_String label;   // the script's "UILabel"
    KW_String group;   // the group name
    char shortcut = 0; // lower case; 0 for none
    rgb_color color = {255, 255, 255, 255};
    const KW_BaseImage* icon = nullptr; // may be null or without pixels; not owned
    bool spacer = false;                // a "spacer" line: an empty cell
    bool button = false;                // a one-shot script rather than a tool
};

// The script host's list of tool scripts, in the order of "_tool_list.txt"
// followed by the other tool scripts in the group "Other". The base class is
// the empty list; the script host installs its own.
class ToolScriptList {
public:
    virtual ~ToolScriptList();
    virtual int CountTools() const;
    // Null outside the list.
    virtual const ToolScriptEntry* Tool(int index) const;
    // The script's enable query for the document (the host builds the
    // script interface without a view); true when the script has none.
    virtual bool IsEnabled(int index, TavuDoc* doc);
};

// The installed list (the empty one until the script host installs its
// own); Set answers the previous one, null restores the empty list. Not
// owned.
ToolScriptList& GetToolScriptList();
ToolScriptList* SetToolScriptList(ToolScriptList* list);

// The tool-tip of a tool's cell: its label, then " (E)" for the shortcut e.
KW_String ToolTipText(const ToolScriptEntry& tool);

// Sets every pixel whose red, green and blue are all 255 to the colour with
// alpha 255 (32-bit pixels; other depths are left alone).
void TintWhitePixels(KW_BitmapInfo* bitmap, rgb_color color);

class ToolLayer : public KW_Layer {
public:
    static constexpr int kCellWidth = 25;
    static constexpr int kCellHeight = 21;
    static constexpr int kColumns = 4;
    static constexpr int kFirstMessage = 3500;
    static constexpr int kMaxTools = 200; // the main window takes 3500..3699

    explicit ToolLayer(const ToolScriptList& tools);
    ~ToolLayer() override;

    void Draw() override;

    int CountToolBars() const { return static_cast<int>(fToolBars.size()); }
    KW_ToolBar* ToolBar(int i) const { return fToolBars[static_cast<size_t>(i)]; }
    const char* GroupName(int i) const { return fGroupNames[static_cast<size_t>(i)].Text(); }
    // The group pictures by state: 0 normal, 1 pressed, 2 disabled, 3 highlighted.
    const KW_BaseImage& Picture(int group, int state) const;

private:
    void BuildGroup(const ToolScriptList& tools, int first, int count);

    std::vector<std::unique_ptr<KW_BaseImage>> fPictures[4];
    std::vector<KW_ToolBar*> fToolBars; // views of the layer
    std::vector<KW_String> fGroupNames;
};

class ToolWnd : public KW_Wnd {
public:
    ToolWnd(KW_Wnd* owner, TavuDoc* doc);
    ~ToolWnd() override;

    void SetDefaultPlacement();
    void SetDocument(TavuDoc* doc) { fDocument = doc; }
    TavuDoc* Document() const { return fDocument; }
    void UpdateToolStates();

    void HandleMessage(KW_Message* message) override;
    void WindowClosed() override;

    ToolLayer* Content() const { return fContent; }

private:
    TavuDoc* fDocument = nullptr;  // not owned
    ToolLayer* fContent = nullptr; // owned by the window's pane stack
};

#endif
