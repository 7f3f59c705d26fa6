#include "app/dialogs/randomthickness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/dialogs/dlog_common.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const int kFieldWidth = 48;
const int kMsgRedraw = 1001;
const float kWheelStep = 1.0f;
const float kDefaultMinimum = 1.0f;
const float kDefaultMaximum = 4.0f;
// Bounds closer than this count as equal: nothing to randomise.
const float kSameBounds = 1e-6f;
// rand() draws lie in [0, 2^31).
const double kRandRange = 2147483648.0;
// The width value that stands for "the style's width".
const float kNoOwnWidth = -1.0f;

// Sets the width at the channel's current frame, then drops the keys that
// hold no width of their own (the channel keeps at least one key).
void StoreWidth(AnimVal& width, float value)
{
    width.value = value;
    width.StoreValue();
    if (width.CountKeys() <= 1)
        return;
    for (int k = width.CountKeys() - 1; k >= 0; k--) {
        const int frame = width.GetKeyWhen(k);
        if (width.GetValue(frame) < 0.0f)
            width.DeleteKey(frame);
    }
    if (width.CountKeys() == 0)
        width.SetValue(0, kNoOwnWidth);
}

} // namespace

float RandomLineWidth(float minimum, float maximum, int r)
{
    // In double: in float the highest draws reach 1.0 and w the maximum,
    // which then rounds above it (1.5..2.5 would give 2.5 pixels).
    const double mid = (static_cast<double>(minimum) + maximum) / 2.0;
    const double half = (static_cast<double>(maximum) - minimum) / 2.0;
    const double w = mid + half * (2.0 * (static_cast<double>(r) / kRandRange) - 1.0);
    const float rounded = static_cast<float>(KW_RoundHalfAwayValue(w));
    return std::max(minimum, std::min(maximum, rounded));
}

bool RandomizeLineWidths(TavuDoc* document, float minimum, float maximum)
{
    if (document == nullptr)
        return false;
    TavuLayer* layer = document->CurrentLayer();
    if (layer == nullptr || layer->LayerType() != LT_VECTOR)
        return false;
    if (std::fabs(maximum - minimum) < kSameBounds)
        return false;

    document->PrepUndo(layer);
    document->SetDirty();
    const float height = static_cast<float>(document->Height());
    T_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* p = mesh->GetPoint(i);
        if (p == nullptr || !p->fSelected)
            continue;
        const float w = RandomLineWidth(minimum, maximum, std::rand());
        StoreWidth(p->fWidth, height > 0.0f ? w / height : w);
    }
    return true;
}

RandomThickness::RandomThickness(TavuDoc* document, KW_Wnd* owner)
    : KW_Dialog(AppString(6600, "Random Line Width"), owner, 3),
      fDocument(document)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    fMinimum = new KW_TextControl(kFieldWidth, "", 0, FIELD_UFLOAT, 3);
    fMaximum = new KW_TextControl(kFieldWidth, "", 0, FIELD_UFLOAT, 3);
    fMinimum->SetWheelInc(kWheelStep);
    fMaximum->SetWheelInc(kWheelStep);
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->PushV2(ALIGN_RIGHT, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(6601, "Minimum width"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->AddChild(new KW_StaticText(AppString(6602, "Maximum width"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    layout->AddChild(fMinimum, ALIGN_LEFT, 0);
    layout->AddChild(fMaximum, ALIGN_LEFT, 0);
    layout->Pop();
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

bool RandomThickness::OnValidate()
{
    // Both run, so that each field shows the bound it crossed.
    bool ok = Validate(fMinimum, 0.0f, kMaxMinimum);
    ok = Validate(fMaximum, fMinimum->FloatValue(), kMaxMaximum) && ok;
    return ok;
}

void RandomThickness::TransferValues(bool ok)
{
    if (!ok) {
        fMinimum->SetValue(kDefaultMinimum);
        fMaximum->SetValue(kDefaultMaximum);
        fMinimum->SelectAll();
        // The window attached the pane before this fill: focus the field now.
        SetInitialFocus(fMinimum);
        fMinimum->SetFocused(true);
        return;
    }
    if (RandomizeLineWidths(fDocument, fMinimum->FloatValue(), fMaximum->FloatValue()))
        PostMessage(kMsgRedraw);
}
