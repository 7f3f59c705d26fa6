// The switch layer's editing-view drawing (also the render job's draft
// frames and SWF output) and its render item: only the shown child takes
// part.
#include "lib_tavu/switchlayer.h"

#include "foundation/kw_matrix.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

void SwitchLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                       RenderSettings* settings)
{
    if (graphics == nullptr || drawMode == nullptr)
        return;
    const int incoming = *drawMode;
    // In onion-current-only mode the switch layer, when it is itself current, is drawn as an
    // ordinary onion skin.
    if (incoming == DM_ONION_CURRENT_ONLY && currentLayer == this)
        *drawMode = DM_ONION;
    // The nested call passes this layer as the current one; the caller's draw mode is restored
    // afterwards.
    if (*drawMode == DM_ONION && ContainsLayer(currentLayer)) {
        // An onion skin of a layer inside: the whole switch layer shows.
        Draw(doc, graphics, drawMode, this, settings);
        *drawMode = incoming;
        return;
    }

    // The bones are reset, the bone matrices rebuilt and the layer script run before the layer
    // transform is pushed.
    ResetBonesForPosing(doc);
    fSkeleton.UpdateBoneMatrix(-1);
    RunLayerScript();
    graphics->Push();
    KW_Matrix m;
    GetLayerTransform(fCurFrame, m, doc);
    graphics->ApplyMatrix(m);

    TavuLayer* shown = ShownChild(currentLayer);
    // In the overlay pass, a child is only entered when it is the current layer or a group that
    // may contain it.
    if (*drawMode == DM_OVERLAY) {
        if (currentLayer == this) {
            DrawOwnOverlay(doc, graphics);
        } else if (shown && (shown == currentLayer || shown->IsGroupType())) {
            shown->Draw(doc, graphics, drawMode, currentLayer, settings);
            if (shown == currentLayer)
                DrawCurrentChildOverlay(doc, graphics, shown);
        }
    } else if (shown) {
        DrawChildInPass(doc, graphics, drawMode, currentLayer, settings, shown);
    }

    // Matches the Push above; the mode changed to onion for a current switch layer is given back
    // here.
    graphics->Pop();
    if (*drawMode == DM_ONION)
        *drawMode = incoming;
}

void SwitchLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work,
                             int item, RenderSettings* settings)
{
    // CountRenderItems reports one item, so only item 0 renders.
    if (item != 0)
        return;
    // No current layer here, so only the keys choose the child.
    TavuLayer* child = ShownChild();
    // A hidden child, one whose visibility key is off at the frame, or an edit-only child renders
    // nothing.
    if (!child || !child->IsVisible() || !child->fVisibility.value || child->IsEditOnly())
        return;
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    KW_BaseImage childImage;
    RenderChild(doc, graphics, dest, work, child, own, false, &childImage, settings);
}
