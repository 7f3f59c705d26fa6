#include "ui/kw_groupbox.h"

#include <algorithm>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"

namespace {

// The content's distance from the frame's sides and bottom (and from the
// title line at the top).
const int kInset = 8;
// The title's distance past the corner radius, and the gap left in the
// outline on each side of it.
const int kTitleIndent = 6;
const int kTitleGap = 4;
// The least margin beside the title when it sets the width.
const int kTitleMargin = 32;

} // namespace

KW_Box::KW_Box(const char* title, int followFlags) : KW_BaseWidget(false, followFlags), fTitle(title)
{
    SetFont(KW_BoldFont());
}

KW_Box::~KW_Box() = default;

KW_View* KW_Box::Content() const
{
    return CountChildren() == 1 ? ChildAt(0) : nullptr;
}

int KW_Box::Ascent() const
{
    return Font() != nullptr ? Font()->Ascent() : 0;
}

int KW_Box::TitleWidth() const
{
    return Font() != nullptr ? Font()->StringWidth(fTitle.Text()) : 0;
}

KW_Point KW_Box::PreferredSize()
{
    const int a = Ascent();
    KW_View* content = Content();
    if (content == nullptr)
        return KW_Point(TitleWidth() + 2 * kInset, a + 2 * kInset);
    const KW_Point size = content->PreferredSize();
    return KW_Point(std::max(size.x + 2 * kInset, TitleWidth() + kTitleMargin), size.y + a + 2 * kInset);
}

void KW_Box::SizeToPreferred()
{
    KW_View* content = Content();
    if (content == nullptr) {
        KW_BaseWidget::SizeToPreferred();
        return;
    }
    content->SizeToPreferred();
    const KW_Point inner = content->PreferredSize();
    content->ResizeTo(inner.x, inner.y);
    const KW_Point outer = PreferredSize();
    ResizeTo(outer.x, outer.y);
    content->MoveTo(kInset, Ascent() + kInset);
}

void KW_Box::ArrangeChildren()
{
    KW_View* content = Content();
    if (content == nullptr) {
        KW_BaseWidget::ArrangeChildren();
        return;
    }
    const KW_Point size = Size();
    content->ResizeTo(size.x - 2 * kInset, size.y - Ascent() - 2 * kInset);
    content->ArrangeChildren();
    content->MoveTo(kInset, Ascent() + kInset);
}

void KW_Box::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const int c = CornerRadius();
    const int a = Ascent();
    const KW_Rect b = Bounds();
    const int w = std::max(0, std::min(TitleWidth(), b.Width() - 2 * kInset));
    const KW_Rect title(b.left + c + kTitleIndent, b.top, b.left + c + kTitleIndent + w - 1, b.bottom);

    const KW_Rect frame(b.left, b.top + a / 2, b.right, b.bottom);
    KW_Rect fill = frame;
    graphics->FillGradientRect(fill, c, true, gColors.BoxGradient1, gColors.BoxGradient2);

    // The 2-pixel outline, drawn under three clips that leave a gap for the
    // title in the top edge.
    const int middle = b.top + b.Height() / 2;
    const KW_Rect clips[3] = {
        KW_Rect(b.left, middle, b.right, b.bottom),
        KW_Rect(b.left, b.top, title.left - kTitleGap - 1, middle - 1),
        KW_Rect(title.right + 1 + kTitleGap, b.top, b.right, middle - 1),
    };
    graphics->SetColor(gColors.BoxOutline);
    graphics->SetSmoothing(true);
    for (const KW_Rect& clip : clips) {
        if (clip.right < clip.left || clip.bottom < clip.top)
            continue;
        graphics->SetClipRect(clip);
        graphics->FrameRoundRect(frame, c);
        graphics->FrameRoundRect(KW_Rect(frame.left + 1, frame.top, frame.right - 1, frame.bottom), c);
        graphics->FrameRoundRect(KW_Rect(frame.left, frame.top + 1, frame.right, frame.bottom - 1), c);
        graphics->FrameRoundRect(KW_Rect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1),
                                 c);
    }
    graphics->ResetClip();
    graphics->SetSmoothing(false);

    if (w > 0) {
        graphics->SetClipRect(title);
        graphics->SetColor(gColors.Text);
        // Vertically centred on the frame's top edge.
        const KW_Rect line(title.left, frame.top - a, title.right, frame.top + a);
        graphics->DrawText(fTitle.Text(), line, TEXT_LEFT, TEXT_CENTER);
        graphics->ResetClip();
    }
}
