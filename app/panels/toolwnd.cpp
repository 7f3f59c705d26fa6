/*
 * Builds the tool palette window from a replaceable global tool list. ToolLayer cuts the list into
 * runs of entries that share a group name and builds one toolbar per run. For each run it renders
 * four pictures, one per button state, each holding a grid of cells kColumns wide, and draws the
 * group's name in a label strip above its bar. Each button posts kFirstMessage plus its tool's
 * index in the list. ToolWnd::HandleMessage maps that message back to the tool to keep radio
 * buttons in step, and UpdateToolStates sets each button's enabled state from the list for the
 * current document. When no bar still has an enabled selection, UpdateToolStates picks a new one.
 */
#include "app/panels/toolwnd.h"

#include <algorithm>

#include "app/app_drawing.h"
#include "app/app_strings.h"
#include "app/tavuwnd.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_toolbar.h"

namespace {

// Replaced by the tool layer's size as soon as the constructor has built it.
const KW_Rect kInitialFrame(32, 32, 287, 159);
const int kPlacementInset = 3;
const int kEmptySize = 32;
const int kCornerRadius = 3;
const float kCurveStep = 1.0f;
const int kNoIconInset = 6;
const int kDisabledFade = 192;
const int kLabelGap = 2;
const rgb_color kPressedFill = {255, 255, 102, 255};
const rgb_color kNoIconCross = {255, 0, 0, 255};
const rgb_color kNoIconMark = {0, 0, 0, 255};

// State indices into fPictures and DrawCell's switch; kStates (4) is the count.
enum {
    kNormal = 0,
    kPressed,
    kDisabled,
    kHighlighted,
    kStates
};

// gToolList is never null: it points at this empty list whenever no list is installed.
ToolScriptList gEmptyToolList;
ToolScriptList* gToolList = &gEmptyToolList;

rgb_color Scaled(const KW_ColorVector& c, float f)
{
    return (c * f).AsColorStruct();
}

// Ceiling division by kColumns: a count of 0 gives 0 rows, and any count from 1 to kColumns gives
// 1.
int GroupRows(int count)
{
    return (count + ToolLayer::kColumns - 1) / ToolLayer::kColumns;
}

void TintRect(KW_BaseImage& image, KW_Rect r, rgb_color color)
{
    KW_BitmapInfo part;
    // The cell is tinted only when the sub-bitmap can be taken (result 0).
    if (image.GetSubBitmap(part, r) == 0)
        TintWhitePixels(&part, color);
}

// One cell of one state at (x, y) of the group picture.
void DrawCell(KW_BaseImage& image, const ToolScriptEntry& tool, int state, int x, int y)
{
    KW_Graphics g(image.BitmapInfo());
    g.BeginDraw();
    g.SetCurveStep(kCurveStep);
    const KW_ColorVector c(tool.color);
    // The cell rectangle is inclusive, so right and bottom are one less than x plus the cell width
    // and y plus the cell height.
    KW_Rect r(x, y, x + ToolLayer::kCellWidth - 1, y + ToolLayer::kCellHeight - 1);

    g.SetSmoothing(true);
    switch (state) {
    case kNormal:
        // A rounded gradient running from 1.1 to 0.9 times the tool colour.
        g.FillGradientRect(r, kCornerRadius, true, Scaled(c, 1.1f), Scaled(c, 0.9f));
        break;
    case kPressed:
        g.SetColor(kPressedFill);
        g.FillRoundRect(r, kCornerRadius);
        break;
    case kDisabled:
        g.SetColor(tool.color);
        g.FillRoundRect(r, kCornerRadius);
        break;
    default:
        g.SetColor(Scaled(c, 1.1f));
        g.FillRoundRect(r, kCornerRadius);
        break;
    }
    // An inner highlight, one pixel in, at 1.5 times the colour for every state except disabled;
    // the dark outer frame at 0.5 is drawn for all states.
    if (state != kDisabled) {
        g.SetColor(Scaled(c, 1.5f));
        g.FrameRoundRect(KW_Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), kCornerRadius);
    }
    g.SetColor(Scaled(c, 0.5f));
    g.FrameRoundRect(r, kCornerRadius);

    // A pressed cell's icon or cross moves one pixel right and down.
    const int shift = state == kPressed ? 1 : 0;
    // With an icon the whole cell is tinted afterwards; without one, only the inset square around
    // the cross.
    KW_Rect tinted = r;
    if (tool.icon != nullptr && tool.icon->IsValid()) {
        const KW_BitmapInfo* icon = tool.icon->BitmapInfo();
        if (state == kDisabled)
            g.BlendBitmapFaded(icon, static_cast<float>(x), static_cast<float>(y), -kDisabledFade, false);
        else
            g.BlendBitmap(icon, static_cast<float>(x + shift), static_cast<float>(y + shift), false);
    } else {
        // No icon: a red cross and a question mark.
        tinted = KW_Rect(r.left + kNoIconInset + shift, r.top + kNoIconInset + shift,
                         r.right - kNoIconInset + shift, r.bottom - kNoIconInset + shift);
        g.SetColor(kNoIconCross);
        g.DrawLine(static_cast<float>(tinted.left), static_cast<float>(tinted.top),
                   static_cast<float>(tinted.right), static_cast<float>(tinted.bottom));
        g.DrawLine(static_cast<float>(tinted.left), static_cast<float>(tinted.bottom),
                   static_cast<float>(tinted.right), static_cast<float>(tinted.top));
        g.SetSmoothing(false);
        g.SetColor(kNoIconMark);
        g.SetPenWidth(1);
        g.SetFont(KW_InterfaceFontSlot(kFontLargeBold));
        g.DrawText("?", tinted, TEXT_CENTER, TEXT_CENTER);
    }
    g.SetSmoothing(false);
    g.EndDraw();
    // White pixels in the tinted area become 1.25 times the tool colour; this runs after EndDraw
    // because it writes the bitmap directly.
    if (state != kDisabled)
        TintRect(image, tinted, Scaled(c, 1.25f));
}

} // namespace

// --- The tool list seam --------------------------------------------------------------

ToolScriptList::~ToolScriptList() = default;

// The base list is empty: no tools, null for any index, and every tool enabled.
int ToolScriptList::CountTools() const
{
    return 0;
}

const ToolScriptEntry* ToolScriptList::Tool(int /*index*/) const
{
    return nullptr;
}

bool ToolScriptList::IsEnabled(int /*index*/, TavuDoc* /*doc*/)
{
    return true;
}

ToolScriptList& GetToolScriptList()
{
    return *gToolList;
}

ToolScriptList* SetToolScriptList(ToolScriptList* list)
{
    // Returns the list that was installed before, or null when that was the empty default. Passing
    // null reinstalls the empty default.
    ToolScriptList* previous = gToolList == &gEmptyToolList ? nullptr : gToolList;
    gToolList = list != nullptr ? list : &gEmptyToolList;
    return previous;
}

KW_String ToolTipText(const ToolScriptEntry& tool)
{
    // A label "Brush" with shortcut 'b' becomes "Brush (B)"; a zero shortcut leaves the label
    // alone.
    KW_String tip(tool.label);
    if (tool.shortcut != 0) {
        KW_String key;
        key.Set(tool.shortcut);
        key.ToUpper();
        tip.Append(" (");
        tip.Append(key);
        tip.Append(")");
    }
    return tip;
}

void TintWhitePixels(KW_BitmapInfo* bitmap, rgb_color color)
{
    // Only 32-bit bitmaps with pixel data are changed.
    if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->depth != 32)
        return;
    for (int y = 0; y < bitmap->height; y++) {
        // Rows are stepped by bytesPerRow rather than width times 4, which allows padded rows.
        uint8_t* p = bitmap->bits + static_cast<ptrdiff_t>(y) * bitmap->bytesPerRow;
        for (int x = 0; x < bitmap->width; x++, p += 4) {
            // Only pixels whose first three bytes are all 255 are recoloured, and they are made
            // fully opaque.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                p[0] = color.r;
                p[1] = color.g;
                p[2] = color.b;
                p[3] = 255;
            }
        }
    }
}

// --- ToolLayer -----------------------------------------------------------------------

ToolLayer::ToolLayer(const ToolScriptList& tools) : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP)
{
    // Tools past kMaxTools are left out, which matches the range ToolWnd::HandleMessage accepts.
    const int n = std::min(tools.CountTools(), kMaxTools);
    int first = 0;
    while (first < n) {
        // A group is a run of entries with the same group name.
        const KW_String& name = tools.Tool(first)->group;
        int end = first + 1;
        // Groups are contiguous runs, so a group name that appears again after another group
        // starts a second bar.
        while (end < n && tools.Tool(end)->group == name)
            end++;
        BuildGroup(tools, first, end - first);
        first = end;
    }
    // Bars are stacked downward, so the last bar's frame plus a 2-pixel margin gives the layer's
    // size; with no bars the layer is 32 by 32.
    if (fToolBars.empty()) {
        ResizeTo(kEmptySize, kEmptySize);
    } else {
        const KW_Rect last = fToolBars.back()->Frame();
        ResizeTo(last.right + 2, last.bottom + 2);
    }
}

ToolLayer::~ToolLayer() = default;

const KW_BaseImage& ToolLayer::Picture(int group, int state) const
{
    // Indexed state first, then group; both indices must name a built picture.
    return *fPictures[state][static_cast<size_t>(group)];
}

void ToolLayer::BuildGroup(const ToolScriptList& tools, int first, int count)
{
    const int rows = GroupRows(count);
    KW_BaseImage* pictures[kStates];
    // One picture per state for each group, cleared to the dialog background; fPictures owns them,
    // and the raw pointers are used for drawing and for the bar.
    for (int s = 0; s < kStates; s++) {
        auto image = std::make_unique<KW_BaseImage>();
        image->Allocate(kColumns * kCellWidth, rows * kCellHeight, 32);
        KW_Graphics g(image->BitmapInfo());
        g.Clear(gColors.DialogBackground);
        pictures[s] = image.get();
        fPictures[s].push_back(std::move(image));
    }
    for (int j = 0; j < count; j++) {
        const ToolScriptEntry& tool = *tools.Tool(first + j);
        // A spacer keeps its grid position but gets neither a drawn cell nor a button.
        if (tool.spacer)
            continue;
        for (int s = 0; s < kStates; s++)
            DrawCell(*pictures[s], tool, s, (j % kColumns) * kCellWidth, (j / kColumns) * kCellHeight);
    }
    fGroupNames.push_back(tools.Tool(first)->group);

    // The bar draws from the bitmaps of the pictures that the layer keeps in fPictures.
    auto* bar = new KW_ToolBar(pictures[kNormal]->BitmapInfo(), pictures[kPressed]->BitmapInfo(),
                               pictures[kDisabled]->BitmapInfo(), pictures[kHighlighted]->BitmapInfo(),
                               FOLLOW_LEFT | FOLLOW_TOP);
    bar->SetActOnPress(true);
    bar->SetGrid(kColumns, rows);
    for (int j = 0; j < count; j++) {
        const ToolScriptEntry& tool = *tools.Tool(first + j);
        if (tool.spacer)
            continue;
        const KW_String tip = ToolTipText(tool);
        // The message uses the tool's overall index (first + j), so ToolWnd can map it back with
        // Tool(k). Entries with button set become push buttons; all others are radio buttons.
        bar->SetButton(j % kColumns, j / kColumns, kFirstMessage + first + j, tip.Text(),
                       tool.button ? TOOL_PUSH : TOOL_RADIO);
    }
    KW_Font* font = KW_InterfaceFontSlot(kFontSmallRegular);
    const int labelHeight = font != nullptr ? font->LineHeight() : 0;
    // Each bar sits one pixel below the previous bar, plus the label height and kLabelGap, which
    // leaves room for the group label drawn in Draw.
    const int top = fToolBars.empty() ? 0 : fToolBars.back()->Frame().bottom + 1;
    bar->MoveTo(1, top + labelHeight + kLabelGap);
    AddView(bar);
    fToolBars.push_back(bar);
}

void ToolLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        g->Clear(gColors.WidgetFill);
        KW_Font* font = KW_InterfaceFontSlot(kFontSmallRegular);
        const int labelHeight = font != nullptr ? font->LineHeight() : 0;
        const int right = Size().x - 1;
        for (size_t i = 0; i < fToolBars.size(); i++) {
            // The label strip ends kLabelGap above the bar's top and is one line tall. fGroupNames
            // lines up with fToolBars because BuildGroup appends to both.
            const int bottom = fToolBars[i]->Frame().top - kLabelGap;
            const KW_Rect strip(0, bottom - (labelHeight - 1), right, bottom);
            g->SetFont(font);
            g->SetColor(gColors.Text);
            g->DrawText(fGroupNames[i].Text(), strip, TEXT_CENTER, TEXT_CENTER);
            DrawBeveledFrame(g, strip, true);
        }
    }
    // The base Draw runs after the labels so the child toolbars paint over the cleared background.
    KW_Layer::Draw();
}

// --- ToolWnd -------------------------------------------------------------------------

ToolWnd::ToolWnd(KW_Wnd* owner, TavuDoc* doc)
    : KW_Wnd(AppString(4400, "Tools"), kInitialFrame, false, WINDOW_PALETTE, owner),
      fDocument(doc)
{
    // The palette shows the list that is installed when the window is built; nothing here rebuilds
    // it later.
    fContent = new ToolLayer(GetToolScriptList());
    const KW_Point size = fContent->Size();
    ResizeTo(size.x, size.y);
    AddLayer(fContent);
    SetDefaultPlacement();
    SetLocationKey("ToolWnd");
    Show();
}

ToolWnd::~ToolWnd() = default;

void ToolWnd::SetDefaultPlacement()
{
    const KW_Rect usable = UsableScreenRect();
    MoveTo(usable.left + kPlacementInset, usable.top + kPlacementInset);
}

void ToolWnd::WindowClosed()
{
    Hide();
    ForgetToolWindow(Owner(), this);
}

void ToolWnd::HandleMessage(KW_Message* message)
{
    const int what = message->fWhat;
    // 1006 is swallowed here and never reaches the base window.
    if (what == 1006)
        return;
    // Maps a tool button's message back to its index in the list. A radio tool's message is passed
    // to every bar, because the bar holding it is not looked up here.
    const int k = what - ToolLayer::kFirstMessage;
    if (k >= 0 && k < ToolLayer::kMaxTools) {
        const ToolScriptEntry* tool = GetToolScriptList().Tool(k);
        if (tool != nullptr && !tool->button && fContent != nullptr) {
            for (int t = 0; t < fContent->CountToolBars(); t++)
                fContent->ToolBar(t)->SelectRadio(what);
        }
    }
    KW_Wnd::HandleMessage(message);
}

void ToolWnd::UpdateToolStates()
{
    if (fContent == nullptr)
        return;
    // Without a document every button of every bar is disabled.
    if (fDocument == nullptr) {
        for (int t = 0; t < fContent->CountToolBars(); t++)
            fContent->ToolBar(t)->DisableAll();
        return;
    }
    ToolScriptList& tools = GetToolScriptList();
    const int n = std::min(tools.CountTools(), ToolLayer::kMaxTools);
    if (n == 0 || fContent->CountToolBars() == 0)
        return;
    bool anySelectionEnabled = false;
    int t = 0;
    KW_String group(tools.Tool(0)->group);
    // Walks the list in order and moves to the next bar whenever the group name changes, mirroring
    // how the constructor cut the groups. Before moving on, it records whether the bar just left
    // still has an enabled selection.
    for (int k = 0; k < n; k++) {
        const ToolScriptEntry* tool = tools.Tool(k);
        if (tool->group != group) {
            anySelectionEnabled = anySelectionEnabled || fContent->ToolBar(t)->IsSelectionEnabled();
            group = tool->group;
            t++;
        }
        if (t >= fContent->CountToolBars())
            break; // the list grew since the palette was built
        fContent->ToolBar(t)->SetEnabled(ToolLayer::kFirstMessage + k, tools.IsEnabled(k, fDocument));
    }
    // The last bar reached is checked after the loop, since no group change follows it.
    if (t < fContent->CountToolBars())
        anySelectionEnabled = anySelectionEnabled || fContent->ToolBar(t)->IsSelectionEnabled();
    if (anySelectionEnabled)
        return;
    // No bar kept an enabled selection, so the bars are asked in order to SelectFirstEnabled until
    // one succeeds.
    for (int i = 0; i < fContent->CountToolBars(); i++) {
        if (fContent->ToolBar(i)->SelectFirstEnabled())
            return;
    }
}
