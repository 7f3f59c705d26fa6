// The group's render step: one child per render item, in depth order, with
// the child's own off-screen image when it needs one, group masking, and
// compositing by the child's blend mode.
#include "graphics/kw_blend.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"

void GroupLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work,
                            int item, RenderSettings* settings)
{
    if (item < 0 || item >= fDepthList.CountItems())
        return;
    TavuLayer* child = fDepthList.GetItem(item);
    const int groupMask = GetGroupMask();

    // The mask is reset at item 0 before any visibility test, so an invisible first child still
    // starts a fresh mask for the render.
    if (groupMask != 0 && item == 0)
        StartGroupMask(dest->width, dest->height);
    // The visibility channel's stored value is used here, not a lookup at fCurFrame.
    if (!child || !child->IsVisible() || !child->fVisibility.value || child->IsEditOnly())
        return;

    KW_Matrix own;
    // The group's own transform at its current frame places each child.
    GetLayerTransform(fCurFrame, own, doc);
    KW_BaseImage childImage;
    RenderChild(doc, graphics, dest, work, child, own, groupMask != 0, &childImage, settings);
}

void GroupLayer::RenderChild(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work,
                             TavuLayer* child, const KW_Matrix& place, bool masked, KW_BaseImage* childImage,
                             RenderSettings* settings)
{
    KW_BitmapInfo* target = dest;
    // True when the child renders into childImage itself.
    const bool off = child->RenderBegin(doc, graphics, dest, work, childImage, settings);
    // A masked child that draws straight still needs its own image so that its alpha can be masked
    // before it reaches dest; Allocate answers 0 on success.
    if (!off && masked) {
        if (childImage->Allocate(dest->width, dest->height, 32) == 0)
            ClearBitmap(childImage->BitmapInfo());
    }
    // Without a valid image the child draws straight into dest, and the early return below skips
    // masking and blending.
    if (childImage->IsValid())
        target = childImage->BitmapInfo();

    graphics->Push();
    graphics->ApplyMatrix(place);
    XGraphics* aa = settings->aaGraphics;
    // The second graphics object is set aside while the child draws into another image and
    // restored afterwards; otherwise it gets the same placement matrix.
    const bool aaAside = off || masked;
    if (aaAside)
        settings->aaGraphics = nullptr;
    else if (aa) {
        aa->Push();
        aa->ApplyMatrix(place);
    }
    const int items = child->CountRenderItems();
    for (int i = 0; i < items; i++)
        child->RenderItem(doc, graphics, target, work, i, settings);
    if (aa && !aaAside)
        aa->Pop();
    settings->aaGraphics = aa;

    if (!childImage->IsValid()) {
        graphics->Pop();
        return;
    }
    // Either way, the image leaves here un-premultiplied, which is the form MaskChild expects.
    if (off)
        child->RenderEnd(doc, graphics, dest, childImage, work, settings);
    else
        BitmapUnpremultiply(childImage->BitmapInfo());

    if (masked && fMaskImage.IsValid() && !MaskChild(child->MaskingMode(), childImage->BitmapInfo())) {
        // An invisible mask child only shapes the mask.
        graphics->Pop();
        return;
    }

    int offset = 0;
    // An image of another size is blended at -margin on both axes, so a margin of 16 puts its
    // corner at (-16, -16).
    if (childImage->Width() != dest->width || childImage->Height() != dest->height)
        offset = -settings->margin;
    BlendBitmapByMode(child->BlendingMode(), childImage->BitmapInfo(), dest, offset, offset);
    graphics->Pop();
}
