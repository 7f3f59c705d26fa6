/*
 * Builds the Installed Scripts dialog: a scrolling list of the tool scripts and the menu scripts,
 * followed by an OK button. ScriptListRows flattens the two lists into headings, group separators,
 * name rows and detail rows, and AboutScriptsView::Draw draws those rows top to bottom. The lists
 * come through one module-wide pointer that SetInstalledScripts replaces; when it is null, an
 * empty default is used. Draw reads the lists again on every call. The constructor reads them only
 * once, to size the content view, so scripts added later can run past that height.
 */
#include "app/dialogs/aboutscripts.h"

#include "app/dialogs/dlog_common.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_layout.h"
#include "ui/kw_scrollview.h"

namespace {

const int kListWidth = 700;
const int kListHeight = 300;
// Rows the view has room for beyond three per script.
const int kSpareScripts = 16;
// Name, creator and description: each script shown adds exactly these three rows, and the content
// height is estimated from that.
const int kRowsPerScript = 3;
// The separator line stops this many pixels short of each side of its row.
const int kSeparatorInset = 8;
const int kSeparatorThickness = 2;
// Details are indented by this many row heights.
const int kDetailIndentRows = 2;

// Used whenever no provider is installed; the base-class methods return empty lists, so the dialog
// shows only the two headings.
const InstalledScripts sNoScripts;
// Not owned; SetInstalledScripts swaps it.
InstalledScripts* sScripts = nullptr;

// Both font helpers measure 0 for a null font, so a missing font gives empty rows instead of a
// crash.
int LineHeight(KW_Font* font)
{
    return font != nullptr ? font->LineHeight() : 0;
}

int TextWidth(KW_Font* font, const char* text)
{
    return font != nullptr ? font->StringWidth(text) : 0;
}

// Builds a row with only kind and text set; version stays empty and icon stays null unless the
// caller sets them.
ScriptListRow Row(ScriptListRow::Kind kind, const KW_String& text)
{
    ScriptListRow row;
    row.kind = kind;
    row.text = text;
    return row;
}

// One list: its heading, then each script's rows.
void AddListRows(std::vector<ScriptListRow>* rows, const char* heading,
                 const std::vector<ScriptListing>& scripts)
{
    // Every list gets its heading row, even when it has no scripts.
    rows->push_back(Row(ScriptListRow::kHeading, KW_String(heading)));
    // Starts empty, so scripts with no group directly under the heading get no separator. Example
    // groups "", "", "Paint", "Paint", "": a separator comes before the third script and another,
    // with no text, before the fifth.
    KW_String lastGroup;
    for (const ScriptListing& s : scripts) {
        if (s.spacer)
            continue;
        if (s.group != lastGroup) {
            lastGroup = s.group;
            rows->push_back(Row(ScriptListRow::kSeparator, s.group));
        }
        ScriptListRow name = Row(ScriptListRow::kName, s.name);
        name.version = s.version;
        // An icon whose bitmap has no pixel data is dropped, so Draw only has to test for null.
        if (s.icon != nullptr && s.icon->bits != nullptr)
            name.icon = s.icon;
        rows->push_back(name);
        rows->push_back(Row(ScriptListRow::kDetail, s.creator));
        rows->push_back(Row(ScriptListRow::kDetail, s.description));
    }
}

} // namespace

InstalledScripts::~InstalledScripts() = default;

std::vector<ScriptListing> InstalledScripts::ToolScripts() const
{
    return {};
}

std::vector<ScriptListing> InstalledScripts::MenuScripts() const
{
    return {};
}

// Returns the provider it replaced, so a caller can put it back later.
InstalledScripts* SetInstalledScripts(InstalledScripts* scripts)
{
    InstalledScripts* previous = sScripts;
    sScripts = scripts;
    return previous;
}

// Never returns null; it falls back to the empty default.
const InstalledScripts& GetInstalledScripts()
{
    return sScripts != nullptr ? *sScripts : sNoScripts;
}

std::vector<ScriptListRow> ScriptListRows(const std::vector<ScriptListing>& tools,
                                          const std::vector<ScriptListing>& menus)
{
    std::vector<ScriptListRow> rows;
    AddListRows(&rows, AppString(4601, "Tool Scripts"), tools);
    AddListRows(&rows, AppString(4602, "Menu Scripts"), menus);
    return rows;
}

AboutScriptsView::AboutScriptsView(int followFlags) : KW_View(followFlags) {}

AboutScriptsView::~AboutScriptsView() = default;

void AboutScriptsView::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    KW_Font* regular = KW_RegularFont();
    KW_Font* bold = KW_BoldFont();
    KW_Font* large = KW_InterfaceFontSlot(kFontLargeBold);
    const KW_Rect bounds = Bounds();
    g->Clear(gColors.DialogBackground);

    const InstalledScripts& scripts = GetInstalledScripts();
    // The row starts with bottom one pixel above the top, so the first step below puts the first
    // row's top at bounds.top.
    KW_Rect row(bounds.left, bounds.top, bounds.right, bounds.top - 1);
    for (const ScriptListRow& r : ScriptListRows(scripts.ToolScripts(), scripts.MenuScripts())) {
        // Headings are as tall as the large bold font; every other kind of row uses the regular
        // font's height.
        const int height = LineHeight(r.kind == ScriptListRow::kHeading ? large : regular);
        // Each row begins on the pixel after the previous row ends. With a 15-pixel regular line,
        // rows run 0..14, 15..29 and so on.
        row.top = row.bottom + 1;
        row.bottom = row.top + height - 1;
        switch (r.kind) {
        case ScriptListRow::kHeading: {
            // The heading is a filled band in the highlight colour, with its text centred on the
            // band in the highlighted-text colour.
            KW_Rect fill = row;
            g->SetColor(gColors.TextHighlight);
            g->FillRect(fill);
            g->SetFont(large);
            g->SetColor(gColors.HighlightedText);
            g->DrawText(r.text.Text(), row, TEXT_CENTER, TEXT_CENTER);
            break;
        }
        case ScriptListRow::kSeparator: {
            // A band kSeparatorThickness pixels high, centred on the row. Example: top 40 and
            // height 15 give middle 47, so the line covers rows 46 to 47.
            const int middle = row.top + row.Height() / 2;
            KW_Rect line(row.left + kSeparatorInset, middle - kSeparatorThickness / 2,
                         row.right - kSeparatorInset,
                         middle - kSeparatorThickness / 2 + kSeparatorThickness - 1);
            g->SetColor(gColors.TextHighlight);
            g->FillRect(line);
            // A group with an empty name gets only the line.
            if (!r.text.IsEmpty()) {
                // Two spaces widen the background box so the line stops short of both sides of the
                // centred name.
                KW_String padded(r.text);
                padded.Append("  ");
                const int width = TextWidth(bold, padded.Text());
                const int left = row.left + (row.Width() - width) / 2;
                KW_Rect box(left, row.top, left + width - 1, row.bottom);
                // Painting the dialog background over the line makes a gap, and the group name is
                // drawn inside it.
                g->SetColor(gColors.DialogBackground);
                g->FillRect(box);
                g->SetFont(bold);
                g->SetColor(gColors.TextHighlight);
                g->DrawText(r.text.Text(), row, TEXT_CENTER, TEXT_CENTER);
            }
            break;
        }
        case ScriptListRow::kName: {
            KW_Rect text = row;
            // The icon is blended at the row's top-left corner, and the name starts just past the
            // icon's width.
            if (r.icon != nullptr) {
                g->BlendBitmap(r.icon, static_cast<float>(row.left), static_cast<float>(row.top), false);
                text.left += r.icon->width;
            }
            g->SetColor(gColors.Text);
            g->SetFont(bold);
            g->DrawText(r.text.Text(), text, TEXT_LEFT, TEXT_CENTER);
            // The version starts after the width of the name plus a tab, which puts a gap after
            // the bold name.
            KW_String tabbed(r.text);
            tabbed.Append('\t');
            text.left += TextWidth(bold, tabbed.Text());
            g->SetFont(regular);
            g->DrawText(r.version.Text(), text, TEXT_LEFT, TEXT_CENTER);
            break;
        }
        case ScriptListRow::kDetail: {
            KW_Rect text = row;
            // Details are indented by two row heights; a 15-pixel row gives a 30-pixel indent.
            text.left += kDetailIndentRows * row.Height();
            g->SetColor(gColors.Text);
            g->SetFont(regular);
            g->DrawText(r.text.Text(), text, TEXT_LEFT, TEXT_CENTER);
            break;
        }
        }
    }
    g->EndDraw();
}

AboutScripts::AboutScripts(KW_Wnd* owner) : KW_Dialog(AppString(4600, "Installed Scripts"), owner, 3)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    fScrollView = new KW_ScrollingView(kListWidth, kListHeight, 3);
    const InstalledScripts& scripts = GetInstalledScripts();
    // Spacers are counted as well, although no rows are drawn for them.
    const int count = static_cast<int>(scripts.ToolScripts().size() + scripts.MenuScripts().size());
    // Estimated height: three regular rows for each script plus kSpareScripts more, plus the two
    // headings. Example: 4 scripts, 15-pixel rows and a 20-pixel large font give (4 + 16) × 3 × 15
    // + 2 × 20 = 940.
    const int height = (count + kSpareScripts) * kRowsPerScript * LineHeight(KW_RegularFont()) +
                       2 * LineHeight(KW_InterfaceFontSlot(kFontLargeBold));
    auto* list = new AboutScriptsView(3);
    // The content is as wide as the scroll view's visible area, so it scrolls only vertically.
    list->ResizeTo(fScrollView->VisibleBounds().Width(), height);
    fScrollView->SetContentView(list);
    // Called after the content view is sized and set, so the scroll bars match that height.
    fScrollView->UpdateScrollBars();
    layout->AddChild(fScrollView, ALIGN_FILL, 0);
    layout->PushH2(ALIGN_RIGHT, kDialogPadding);
    auto* ok = new KW_Button(AppString(100, "OK"), MSG_OK, kDialogButtonMinWidth, true, 3);
    layout->AddChild(ok, ALIGN_LEFT, 0);
    layout->Pop();
    AddView(layout);
    // OK is the only button, so it fills both default-button roles.
    SetDefaultButtons(ok, ok);
}

AboutScripts::~AboutScripts() = default;
