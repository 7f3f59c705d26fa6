// KW_TabView: up to kMaxTabs pages under a strip of tabs; a click on a tab
// shows its page. A plain view (no buffer of its own) that owns its pages;
// only the shown page is a child, so only it receives events and draws.
//
// Tabs start at x = 8 and overlap by 2 pixels; each is its label's width in
// the bold interface font + 16 wide and the strip is twice that font's
// ascent high. The page area is the bounds inset by 8, below the strip; a
// page narrower than it is centred. SelectTab posts nothing.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_TABVIEW_H
#define TAVU_UI_KW_TABVIEW_H

#include <cstdint>
#include <memory>

#include "foundation/kw_string.h"
#include "ui/kw_view.h"

class KW_LayoutView;

class KW_TabView : public KW_View {
public:
    static constexpr int kMaxTabs = 12;

    explicit KW_TabView(int followFlags);
    ~KW_TabView() override;

    KW_Point PreferredSize() override;
    // Sizes every page, then the view, and places the shown page again.
    void SizeToPreferred() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void Draw() override;

    // Takes the page; a tab past kMaxTabs is ignored (and its page deleted).
    void AddTab(const char* label, KW_LayoutView* page);
    // Clamped to the tabs; nothing without tabs.
    void SelectTab(int index);

    int Selected() const { return fSelected; }
    int CountTabs() const { return fCount; }
    int StripHeight() const { return fStripHeight; }
    int TabWidth(int index) const;
    // The first column of that tab.
    int TabLeft(int index) const;
    // The tab a press at that point selects, -1 for none.
    int TabAt(KW_Point point) const;
    KW_LayoutView* Page(int index) const;
    const char* Label(int index) const;

private:
    void DrawTab(KW_Graphics* g, int index, bool selected);

    int32_t fSelected = 0;
    int32_t fCount = 0;
    KW_String fLabels[kMaxTabs];
    std::unique_ptr<KW_LayoutView> fPages[kMaxTabs];
    int32_t fTabWidths[kMaxTabs] = {};
    int32_t fStripHeight = 0;
};

#endif
