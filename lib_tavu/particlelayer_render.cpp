// The particle layer's editing-view drawing (also the render job's draft
// frames and SWF output) and its render item: each live particle shows its
// child, placed at the particle and set to the particle's own time.
#include <cmath>

#include "foundation/kw_matrix.h"
#include "graphics/kw_blend.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

// Control points of a quarter ellipse, as a fraction of the diameter.
const float kArcControl = 9.0f / 32.0f;

} // namespace

// Takes the document's frame rate only when there is a document and its rate is positive;
// otherwise the previous fFrameRate stays, so a zero or negative rate is never copied in.
void ParticleLayer::CopyFrameRate()
{
    if (fDocument && fDocument->Fps() > 0.0f)
        fFrameRate = fDocument->Fps();
}

ParticleLayer::Placement::Placement(ParticleLayer& layer) : fLayer(layer)
{
    // The placement holds a use of the layer's pool for as long as it lives; a particle count
    // asked for while the pool is in use waits in fWaitingCount until the last placement ends.
    fUse.emplace(layer.fPool);
}

ParticleLayer::Placement::~Placement()
{
    // The use is released first so that InUse reports only other placements; a nested placement
    // still holding the pool, or no waiting count (-1), leaves the resize to later.
    fUse.reset();
    if (fLayer.fPool.InUse() || fLayer.fWaitingCount < 0)
        return;
    const int count = fLayer.fWaitingCount;
    // The request is marked taken before the resize, so it is applied once.
    fLayer.fWaitingCount = -1;
    fLayer.SetNumParticles(count, fLayer.fWaitingPreview);
}

KW_Matrix ParticleLayer::PlaceChild(ParticleRecord& p, int threshold)
{
    TavuLayer* c = p.child;
    // With fOrient the child turns with its velocity: velocity (0, 1) gives angle 0, velocity (1,
    // 0) gives atan2(-1, 0) = -pi/2.
    const float angle = fOrient ? std::atan2(-p.velocity.x, p.velocity.y) : 0.0f;
    const KW_Vector2 o = c->Origin();
    const int t = p.childTime;
    T_Skeleton* skeleton = c->IsBoneType() ? static_cast<BoneLayer*>(c)->Skeleton() : nullptr;
    // A skeleton keeps one pose for the child, but each particle shows the child at its own time.
    // So the child is first set to t - 1, and that particle's saved bone state is loaded past the
    // threshold. It then steps to t from its own pose, and the pose is saved again below.
    if (skeleton) {
        if (t > 0)
            c->SetCurFrame(t - 1);
        if (t > threshold && p.state)
            skeleton->LoadBoneState(p.state.get());
    }

    // The child's own placement puts its origin on the particle and turns it by the angle. It has
    // no emission matrix, which only the returned matrix carries.
    KW_Matrix& place = c->fPlacementMatrix;
    place.Identity();
    place.Translate(p.pos.x, p.pos.y, p.pos.z);
    place.Rotate(2, angle);
    place.Translate(-o.x, -o.y, 0.0f);
    c->SetCurFrame(t);
    if (skeleton) {
        if (!p.state)
            p.state.reset(new KW_MemStream());
        skeleton->SaveBoneState(p.state.get());
    }

    KW_Matrix g;
    // Free-floating particles start from the layer's transform at their emission. Draw and
    // RenderItem cancel the layer's present transform with its inverse, so each particle stays
    // where it was emitted.
    if (fFreeFloating)
        g.Multiply(p.emissionMatrix);
    g.Translate(0.0f, 0.0f, p.pos.z);
    g.Translate(p.pos.x, p.pos.y, 0.0f);
    g.Rotate(2, angle);
    g.Translate(-o.x, -o.y, 0.0f);
    return g;
}

void ParticleLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                         RenderSettings* settings)
{
    if (graphics == nullptr || drawMode == nullptr)
        return;
    CopyFrameRate();
    // The incoming mode is kept so that the onion switch below can be undone when drawing ends.
    const int incoming = *drawMode;
    if (incoming == DM_ONION_CURRENT_ONLY && currentLayer == this)
        *drawMode = DM_ONION;

    RunLayerScript();
    // Pushed before the layer's own transform and popped at the end, so every branch below draws
    // inside it.
    graphics->Push();
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    graphics->ApplyMatrix(own);

    if (*drawMode == DM_OVERLAY) {
        if (currentLayer != this) {
            DrawChildOverlays(doc, graphics, drawMode, currentLayer, settings);
        } else if (DrawsConstructionCurves()) {
            // The emitter outline: four quarter arcs of the ellipse.
            const float rx = fSourceShape.x * 0.5f;
            const float ry = fSourceShape.y * 0.5f;
            const float cx = fSourceShape.x * kArcControl;
            const float cy = fSourceShape.y * kArcControl;
            graphics->SetColor(gPrefs.TavuColObj);
            for (int q = 0; q < 4; q++) {
                const float sx = (q & 1) ? -1.0f : 1.0f;
                const float sy = (q & 2) ? -1.0f : 1.0f;
                const KW_Vector2 arc[4] = {KW_Vector2(-rx * sx, 0.0f), KW_Vector2(-rx * sx, cy * sy),
                                           KW_Vector2(-cx * sx, ry * sy), KW_Vector2(0.0f, ry * sy)};
                graphics->DrawBezier(arc);
            }
            DrawOriginCross(graphics);
        }
    } else {
        TavuLayer* holder = ChildHolding(currentLayer);
        // When a child holds the edited layer, that child is drawn once at the layer's frame with
        // an identity placement, and no particles are drawn.
        if (holder) {
            // The layer being edited shows alone, where it stands.
            holder->SetCurFrame(fCurFrame);
            holder->fPlacementMatrix.Identity();
            DrawChildInPass(doc, graphics, drawMode, currentLayer, settings, holder);
        } else {
            // Final output and SWF skip edit-only children; other modes skip render-only children,
            // except the layer being edited.
            const bool output = *drawMode == DM_OUTPUT || *drawMode == DM_SWF;
            graphics->Push();
            if (fFreeFloating) {
                KW_Matrix inv;
                GetFullTransform(fCurFrame, inv, nullptr);
                inv.Invert();
                graphics->ApplyMatrix(inv);
            }
            // Bone states load only past this threshold: the document's start frame, or 1 without
            // a document, as RenderItem uses.
            const int threshold = doc ? doc->StartFrame() : 1;
            Placement placement(*this);
            for (int i = 0; i < fCount; i++) {
                ParticleRecord& p = fParticles[static_cast<size_t>(i)];
                // After the reset of frame 0 every particle is dead, so frame 0 still draws the
                // preview particles at their start positions.
                if ((!p.alive && fCurFrame != 0) || !p.preview || !HasChild(p))
                    continue;
                TavuLayer* c = p.child;
                if (!c->IsVisible() || (!output && c->IsRenderOnly() && c != currentLayer) ||
                    (output && c->IsEditOnly()) || !c->fVisibility.GetValue(p.childTime))
                    continue;
                // PlaceChild moves the child's frame and placement, so it runs before the child is
                // drawn.
                const KW_Matrix g = PlaceChild(p, threshold);
                graphics->Push();
                graphics->ApplyMatrix(g);
                c->Draw(doc, graphics, drawMode, currentLayer, settings);
                graphics->Pop();
            }
            graphics->Pop();
        }
    }

    graphics->Pop();
    if (*drawMode == DM_ONION)
        *drawMode = incoming;
}

void ParticleLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* work,
                               int item, RenderSettings* settings)
{
    // Only item 0 renders; settings are needed for the anti-aliasing graphics and the
    // reduced-particle choice.
    if (item != 0 || !graphics || !dest || !settings)
        return;
    CopyFrameRate();

    KW_Matrix frame;
    GetLayerTransform(fCurFrame, frame, doc);
    if (fFreeFloating) {
        // Particles stay where they were emitted: the layer's motion since
        // is taken back out.
        KW_Matrix inv;
        GetFullTransform(fCurFrame, inv, nullptr);
        inv.Invert();
        frame.Multiply(inv);
    }
    graphics->Push();
    graphics->ApplyMatrix(frame);
    XGraphics* aa = settings->aaGraphics;
    // The anti-aliasing graphics gets the same matrix and is popped before the main graphics.
    if (aa) {
        aa->Push();
        aa->ApplyMatrix(frame);
    }

    // One image serves every particle and is cleared after each child, so no child's pixels carry
    // into the next.
    KW_BaseImage childImage;
    Placement placement(*this);
    for (int i = 0; i < fCount; i++) {
        ParticleRecord& p = fParticles[static_cast<size_t>(i)];
        // Unlike Draw, dead particles are skipped even at frame 0, and the preview subset limits
        // the render only when reduced particles are asked for.
        if (!p.alive || (settings->reducedParticles && !p.preview) || !HasChild(p))
            continue;
        TavuLayer* c = p.child;
        if (!c->IsVisible() || c->IsEditOnly() || !c->fVisibility.GetValue(p.childTime))
            continue;
        const KW_Matrix g = PlaceChild(p, 1);
        RenderChild(doc, graphics, dest, work, c, g, false, &childImage, settings);
        if (childImage.IsValid())
            ClearBitmap(childImage.BitmapInfo());
    }

    if (aa)
        aa->Pop();
    graphics->Pop();
}
