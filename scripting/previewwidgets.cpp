/*
 * Two preview panes that scripts can create. The font preview draws sample text in the fill colour
 * new shapes would get, on a white or black background chosen by how bright that colour is. The
 * mesh preview owns a document holding one mesh layer. Scripts can build a shape from the selected
 * segments, fit the view to the points, and draw the layer into the preview's part of the pane's
 * bitmap. Its graphics object gets a target only on the first successful Draw (fHasTarget), so
 * AutoZoom does nothing and DrawPreview only clears and frames until then.
 */
#include "scripting/previewwidgets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/kw_matrix.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_layer.h"

namespace {

const int kScriptFollowFlags = FOLLOW_LEFT + FOLLOW_TOP;
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const float kCurveStep = 2.0f;
const int kPlainDrawMode = 4;
const int kShapeFrame = 0;
// A fill needs more closed segments than this.
const int kMinClosedSegmentsOfFill = 2;
// Where the bounds of the points start, so that any point replaces them.
const float kBoundsStart = 1e6f;

// The fill colour the style palette's shape for new shapes gives (its own
// unless an applied style defines one its own style does not), else the
// preference.
rgb_color NewShapeFillColor()
{
    // With no style palette shape, the preference colour is used as it is.
    if (DefaultStyleShape == nullptr)
        return gPrefs.TavuColFill;
    T_ResolvedStyle resolved;
    DefaultStyleShape->ResolveStyle(&resolved);
    return resolved.fillColor;
}

float Fraction(uint8_t channel)
{
    // Maps a 0–255 channel to 0..1; for example, 128 gives about 0.502.
    return static_cast<float>(channel) / 255.0f;
}

// The segments CreateShape takes: every selected one; for a fill the count
// leaves the dangling ones out.
int CountShapeSegments(T_Mesh* mesh, bool fill)
{
    int count = 0;
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            // Only the count leaves dangling segments out; CreateShape still adds every selected
            // segment as an edge, dangling or not.
            if (curve->IsSegmentSelected(s) && !(fill && curve->IsSegmentDangling(s)))
                count++;
        }
    }
    return count;
}

} // namespace

// --- KW_FontPreview ---------------------------------------------------------------

KW_FontPreview::KW_FontPreview(int width, int height, int followFlags) : KW_View(followFlags)
{
    ResizeTo(width, height);
}

void KW_FontPreview::SetPreviewText(const char* text)
{
    fText.Set(text != nullptr ? text : "");
}

void KW_FontPreview::SetFontName(const char* name)
{
    fFontName.Set(name != nullptr ? name : "");
}

void KW_FontPreview::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    std::unique_ptr<KW_Font> font(OpenFontByFamily(fFontName.Text()));
    const rgb_color text = NewShapeFillColor();
    const float r = Fraction(text.r);
    const float gr = Fraction(text.g);
    const float b = Fraction(text.b);
    // The text colour's brightness is taken as the length of its RGB fractions, from 0 up to about
    // 1.73 for white. Pure red (1,0,0) gives 1, and anything below kLightText gets a white
    // background.
    g->Clear(std::sqrt(r * r + gr * gr + b * b) < kLightText ? kWhite : kBlack);
    const KW_Rect bounds = Bounds();
    if (font != nullptr) {
        const int height = bounds.Height();
        // The size is the height less its floor half, so a 21 px pane gives 11 px text.
        font->SetPixelSize(height - height / 2);
        g->SetFont(font.get());
        g->SetColor(text);
        g->DrawText(fText.Text(), bounds, TEXT_CENTER, TEXT_CENTER);
        g->SetFont(nullptr); // the font goes now; the pane's graphics must not keep it
    }
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(bounds);
}

void KW_FontPreview::Refresh()
{
    // The pane is drawn before the view's own Refresh.
    Draw();
    KW_View::Refresh();
}

// --- KW_MeshPreview ---------------------------------------------------------------

KW_MeshPreview::KW_MeshPreview(int width, int height, int followFlags) : KW_View(followFlags)
{
    ResizeTo(width, height);
    fDoc.SetShape(width, height);
    fLayer = new MeshLayer();
    // If the document refuses the layer, fLayer stays null, so Mesh() returns null, CreateShape
    // returns false and DrawPreview skips the layer.
    if (!fDoc.AddLayer(fLayer)) {
        delete fLayer;
        fLayer = nullptr;
    }
}

KW_MeshPreview::~KW_MeshPreview() = default;

T_Mesh* KW_MeshPreview::Mesh()
{
    return fLayer != nullptr ? fLayer->Mesh() : nullptr;
}

bool KW_MeshPreview::CreateShape(bool fill)
{
    T_Mesh* mesh = Mesh();
    if (mesh == nullptr)
        return false;
    // The dangling flags are set so that IsSegmentDangling can answer, and they are cleared again
    // on every return below.
    mesh->FlagDanglingPoints(true);
    const int count = CountShapeSegments(mesh, fill);
    // A fill needs more than two counted segments: two closed segments are refused, three are
    // accepted.
    if (count == 0 || (fill && count <= kMinClosedSegmentsOfFill)) {
        mesh->FlagDanglingPoints(false);
        return false;
    }
    // The unique_ptr deletes the shape on the early return; AddShape takes it through release().
    auto shape = std::make_unique<T_Shape>(kShapeFrame);
    if (DefaultStyleShape != nullptr)
        shape->CopyStyleProperties(DefaultStyleShape);
    shape->SetCurFrame(kShapeFrame);
    shape->fHasFill = fill;
    shape->fHasOutline = true;
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            if (curve->IsSegmentSelected(s))
                shape->AddEdge(c, s);
        }
    }
    if (shape->GetNumEdges() == 0) {
        mesh->FlagDanglingPoints(false);
        return false;
    }
    for (int i = 0; i < mesh->GetNumShapes(); i++)
        mesh->GetShape(i)->fSelected = false;
    mesh->AddShape(shape.release());
    mesh->FlagDanglingPoints(false);
    return true;
}

void KW_MeshPreview::AutoZoom()
{
    const KW_BitmapInfo* target = fGraphics.BitmapInfo();
    // Nothing is done until Draw has given the graphics object a buffer.
    if (!fHasTarget || target->bits == nullptr || target->height <= 0)
        return;
    fGraphics.SetViewRotation(0.0f);
    // The default bounds are the document's aspect wide and 2 tall: a 200x100 document gives
    // lo(-2,-1) and hi(2,1).
    const float a = static_cast<float>(fDoc.Width()) / static_cast<float>(std::max(1, fDoc.Height()));
    KW_Vector2 lo(-a, -1.0f), hi(a, 1.0f);
    T_Mesh* mesh = Mesh();
    // With fewer than two points, those default bounds are kept.
    if (mesh != nullptr && mesh->GetNumPoints() >= 2) {
        KW_Matrix m;
        fLayer->GetFullTransform(fDoc.CurrentFrame(), m, &fDoc);
        // Points are taken through the layer's full transform at the current frame, so the bounds
        // are in document space.
        lo.Set(kBoundsStart, kBoundsStart);
        hi.Set(-kBoundsStart, -kBoundsStart);
        for (int i = 0; i < mesh->GetNumPoints(); i++) {
            KW_Vector2 v = mesh->GetPoint(i)->fPos;
            m.Transform(v);
            lo.Set(std::min(lo.x, v.x), std::min(lo.y, v.y));
            hi.Set(std::max(hi.x, v.x), std::max(hi.y, v.y));
        }
    }
    // The pan puts the middle of the bounds at the centre.
    fGraphics.SetPan(-(lo.x + hi.x) / 2.0f, -(lo.y + hi.y) / 2.0f);
    const float halfW = (hi.x - lo.x) / 2.0f;
    const float halfH = (hi.y - lo.y) / 2.0f;
    float zoom = kFitZoom;
    // A zero width or height keeps kFitZoom and avoids dividing by zero. Otherwise the tighter of
    // the two fits wins: a 200x100 target (aspect 2) with halfW 4 and halfH 1 gives min(0.5, 1),
    // so kFitZoom × 0.5, but never below kMinZoom.
    if (halfW != 0.0f && halfH != 0.0f) {
        const float aspect = static_cast<float>(target->width) / static_cast<float>(target->height);
        zoom = std::max(kMinZoom, kFitZoom * std::min(aspect / halfW, 1.0f / halfH));
    }
    fGraphics.SetZoom(zoom);
}

void KW_MeshPreview::DrawPreview()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    g->Clear(gPrefs.TavuColBack);
    if (fHasTarget && fLayer != nullptr) {
        // The global quality flags are switched to preview quality only for this layer draw, then
        // restored.
        const int savedQuality = gPrefs.QualityFlags;
        gPrefs.QualityFlags = kPreviewQuality;
        fGraphics.SetViewMode(VIEW_CENTERED);
        fGraphics.BeginDraw();
        fGraphics.SetCurveStep(kCurveStep);
        int drawMode = kPlainDrawMode;
        fLayer->Draw(&fDoc, &fGraphics, &drawMode, nullptr, nullptr);
        fGraphics.EndDraw();
        gPrefs.QualityFlags = savedQuality;
    }
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(Bounds());
}

void KW_MeshPreview::Draw()
{
    KW_BitmapInfo* part = Bitmap();
    // A nonzero SetBuffer result means no target, so nothing is drawn and fHasTarget is left as it
    // was.
    if (part == nullptr || fGraphics.SetBuffer(part) != 0)
        return;
    fHasTarget = true;
    DrawPreview();
}

void KW_MeshPreview::Refresh()
{
    // The pane's image may have been made anew since the last Draw: the
    // graphics object draws into the view's part of the one it has now.
    KW_BitmapInfo* part = fHasTarget ? Bitmap() : nullptr;
    if (part != nullptr)
        fGraphics.SetBuffer(part);
    DrawPreview();
    KW_View::Refresh();
}

// --- Script functions -------------------------------------------------------------

KW_FontPreview* FontPreview(int width, int height)
{
    return new KW_FontPreview(width, height, kScriptFollowFlags);
}

KW_MeshPreview* MeshPreview(int width, int height)
{
    return new KW_MeshPreview(width, height, kScriptFollowFlags);
}
