// The group's editing-view drawing, which the render job also uses for its
// draft frames (DM_OUTPUT) and for SWF output (DM_SWF).
#include "lib_tavu/grouplayer.h"

#include "foundation/kw_matrix.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

// Layer masking in the editing view needs this bit in both the global quality preferences and the
// layer's own quality flags.
const int kLayerMaskingFlag = 0x40;

} // namespace

void GroupLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                      RenderSettings* settings)
{
    if (graphics == nullptr || drawMode == nullptr)
        return;
    const int incoming = *drawMode;
    // When this group is itself current, the current-only onion mode becomes the full onion mode
    // for its children; the incoming mode is restored at the end.
    if (incoming == DM_ONION_CURRENT_ONLY && currentLayer == this)
        *drawMode = DM_ONION;

    bool pushedMask = false;
    if ((gPrefs.QualityFlags & kLayerMaskingFlag) && (fQualityFlags & kLayerMaskingFlag)) {
        if (fGroupMask == 1 || fGroupMask == 2) {
            // Show all (1) pushes a full mask and hide all (2) an empty one.
            graphics->PushMask(fGroupMask == 1);
            pushedMask = true;
        }
    }

    RunLayerScript();
    PrepareDraw(doc);
    PushLayerTransform(graphics, doc);

    // The overlay pass walks the children in stacking order; the other passes walk them in depth
    // order.
    if (*drawMode == DM_OVERLAY) {
        if (currentLayer == this) {
            DrawOwnOverlay(doc, graphics);
        } else {
            DrawChildOverlays(doc, graphics, drawMode, currentLayer, settings);
        }
    } else {
        for (int i = 0; i < CountLayers(); i++) {
            TavuLayer* child = LayerByDepth(i);
            if (child != nullptr)
                DrawChildInPass(doc, graphics, drawMode, currentLayer, settings, child);
        }
    }

    // The layer transform is popped before the mask, the reverse of the order they were pushed in.
    graphics->Pop();
    if (pushedMask)
        graphics->PopMask();
    if (*drawMode == DM_ONION)
        *drawMode = incoming;
}

void GroupLayer::DrawChildInPass(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                                 RenderSettings* settings, TavuLayer* child)
{
    const bool output = *drawMode == DM_OUTPUT || *drawMode == DM_SWF;
    const bool isCurrent = child == currentLayer;
    // Onion modes never switch to the current mode, and group kinds keep the incoming mode; in
    // output a non-group current child also keeps the output mode.
    if (isCurrent && *drawMode != DM_ONION && *drawMode != DM_ONION_CURRENT_ONLY) {
        if (!child->IsGroupType() && *drawMode != DM_OUTPUT)
            *drawMode = DM_CURRENT;
    }
    bool candidate = child->IsVisible();
    if (!output && child->IsRenderOnly() && !isCurrent)
        candidate = false;
    if (output && child->IsEditOnly())
        candidate = false;
    // The current layer draws even where its visibility channel is off at its frame.
    if (candidate && (child->fVisibility.GetValue(child->CurrentFrame()) || isCurrent))
        child->Draw(doc, graphics, drawMode, currentLayer, settings);
    // Siblings drawn after the current layer get the above mode.
    if (isCurrent && *drawMode != DM_OUTPUT && *drawMode != DM_ONION && *drawMode != DM_ONION_CURRENT_ONLY)
        *drawMode = DM_ABOVE;
}

void GroupLayer::DrawOriginCross(XGraphics* graphics)
{
    if (DrawsConstructionCurves())
        DrawOriginOverlay(graphics, 0.0f, 0.0f);
}

void GroupLayer::DrawChildOverlays(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                                   RenderSettings* settings)
{
    for (int i = 0; i < CountLayers(); i++) {
        TavuLayer* child = Layer(i);
        // Other children are skipped, but group kinds are entered so that a current layer nested
        // inside them still gets its overlay.
        if (child == nullptr || !(child == currentLayer || child->IsGroupType()))
            continue;
        child->Draw(doc, graphics, drawMode, currentLayer, settings);
        if (child == currentLayer)
            DrawCurrentChildOverlay(doc, graphics, child);
    }
}
