// The group's editing-view drawing, which the render job also uses for its
// draft frames (mode 4) and for SWF output (mode 5).
#include "lib_tavu/grouplayer.h"

#include "foundation/kw_matrix.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

const int kLayerMaskingFlag = 0x40;

} // namespace

void GroupLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                      RenderSettings* settings)
{
    if (graphics == nullptr || drawMode == nullptr)
        return;
    const int incoming = *drawMode;
    if (incoming == kDrawOnionCurrentOnly && currentLayer == this)
        *drawMode = kDrawOnion;

    bool pushedMask = false;
    if ((gPrefs.QualityFlags & kLayerMaskingFlag) && (fQualityFlags & kLayerMaskingFlag)) {
        if (fGroupMask == 1 || fGroupMask == 2) {
            graphics->PushMask(fGroupMask == 1);
            pushedMask = true;
        }
    }

    RunLayerScript();
    PrepareDraw(doc);
    graphics->Push();
    KW_Matrix m;
    GetLayerTransform(fCurFrame, m, doc);
    graphics->ApplyMatrix(m);

    if (*drawMode == kDrawOverlay) {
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

    graphics->Pop();
    if (pushedMask)
        graphics->PopMask();
    if (*drawMode == kDrawOnion)
        *drawMode = incoming;
}

void GroupLayer::DrawChildInPass(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                                 RenderSettings* settings, TavuLayer* child)
{
    const bool output = *drawMode == kDrawOutput || *drawMode == kDrawSwf;
    const bool isCurrent = child == currentLayer;
    if (isCurrent && *drawMode != kDrawOnion && *drawMode != kDrawOnionCurrentOnly) {
        if (!child->IsGroupType() && *drawMode != kDrawOutput)
            *drawMode = kDrawCurrent;
    }
    bool candidate = child->IsVisible();
    if (!output && child->IsRenderOnly() && !isCurrent)
        candidate = false;
    if (output && child->IsEditOnly())
        candidate = false;
    if (candidate && (child->fVisibility.GetValue(child->CurrentFrame()) || isCurrent))
        child->Draw(doc, graphics, drawMode, currentLayer, settings);
    if (isCurrent && *drawMode != kDrawOutput && *drawMode != kDrawOnion &&
        *drawMode != kDrawOnionCurrentOnly)
        *drawMode = kDrawAbove;
}

void GroupLayer::DrawOriginCross(XGraphics* graphics)
{
    if (!DrawsConstructionCurves())
        return;
    const bool smoothing = graphics->Smoothing();
    graphics->SetColor(gPrefs.TavuColInac);
    graphics->SetSmoothing(true);
    graphics->DrawOriginMarker(0.0f, 0.0f);
    graphics->SetSmoothing(smoothing);
}

void GroupLayer::DrawChildOverlays(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                                   RenderSettings* settings)
{
    for (int i = 0; i < CountLayers(); i++) {
        TavuLayer* child = Layer(i);
        if (child == nullptr || !(child == currentLayer || child->IsGroupType()))
            continue;
        child->Draw(doc, graphics, drawMode, currentLayer, settings);
        if (child == currentLayer)
            DrawCurrentChildOverlay(doc, graphics, child);
    }
}
