/*
 * Builds and runs the progress panel that sits in the middle of a window. The constructor centres
 * the panel in the owner's bounds, adds a text label and a bar, and makes the panel
 * gGenericProgress; the destructor clears that pointer. Draw paints a gradient, a bevel and a
 * rounded frame, then the child views. Update moves the bar, and on the end report it takes the
 * panel out of its window and deletes it. GenericProgressCallback reaches the panel only through
 * gGenericProgress.
 */
#include "app/dialogs/genericprogress.h"

#include "ui/core/kw_settings_colors.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_progressbar.h"
#include "ui/kw_statictext.h"
#include "ui/kw_wnd.h"

GenericProgress* gGenericProgress = nullptr;

namespace {
const int kMargin = 16;
const int kBarTop = 32;
// The bar spans the panel less one margin on each side: 400 - 2 * 16 = 368.
const int kBarWidth = GenericProgress::kWidth - 2 * kMargin;
} // namespace

GenericProgress::GenericProgress(const char* text, KW_Wnd* owner) : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP)
{
    gGenericProgress = this;
    // Without an owner, the panel is centred on a rect of its own size, which puts it at or near
    // the origin.
    const KW_Rect bounds = owner != nullptr ? owner->Bounds() : KW_Rect(0, 0, kWidth - 1, kHeight - 1);
    // For owner bounds 800 wide and 600 high: x = 400 - 200 = 200 and y = 300 - 36 = 264.
    MoveTo(bounds.Width() / 2 - kWidth / 2, bounds.Height() / 2 - kHeight / 2);
    ResizeTo(kWidth, kHeight);

    auto* label = new KW_StaticText(text, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    label->MoveTo(kMargin, kMargin);
    AddView(label);
    fBar = new KW_ProgressBar(kBarWidth, FOLLOW_LEFT | FOLLOW_TOP);
    fBar->MoveTo(kMargin, kBarTop);
    AddView(fBar);
}

GenericProgress::~GenericProgress()
{
    if (gGenericProgress == this)
        gGenericProgress = nullptr;
}

void GenericProgress::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        KW_Rect all = Bounds();
        g->FillGradientRect(all, 0, true, gColors.AlertGradient1, gColors.AlertGradient2);

        // The bevel is one pixel inside the gradient: shadow along the bottom and right, highlight
        // along the top and left.
        const KW_Rect r(all.left + 1, all.top + 1, all.right - 1, all.bottom - 1);
        g->SetColor(gColors.WidgetShadow);
        g->DrawLine(r.left, r.bottom, r.right, r.bottom);
        g->DrawLine(r.right, r.top, r.right, r.bottom);
        g->SetColor(gColors.WidgetHighlight);
        g->DrawLine(r.left, r.top, r.right, r.top);
        g->DrawLine(r.left, r.top, r.left, r.bottom);

        g->SetSmoothing(true);
        g->SetColor(gColors.WidgetOutline);
        g->FrameRoundRect(Bounds(), KW_BaseWidget::SmallCornerRadius());
        g->SetSmoothing(false);
    }
    KW_Layer::Draw();
}

void GenericProgress::Update(bool done, float fraction)
{
    fBar->SetValue(fraction);
    if (!done)
        return;
    if (KW_Wnd* window = Window())
        window->RemoveLayer(this);
    // This must be the last step. After it nothing of the panel may be touched, and callers must
    // not use their pointer to it again.
    delete this;
}

void GenericProgressCallback(bool done, float fraction)
{
    // Reports that arrive while the panel is not in a window are dropped, so an end report cannot
    // delete a panel that was made but not yet added.
    if (gGenericProgress != nullptr && gGenericProgress->Window() != nullptr)
        gGenericProgress->Update(done, fraction);
}
