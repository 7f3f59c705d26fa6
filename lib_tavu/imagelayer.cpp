/*
 * Reads and writes an image layer's block, and draws the layer into a render target, the editing
 * view and SWF output. Pixels() gives either the document cache's shared 32-bit pixels or the
 * layer's own fImage; each drawing path first checks those pixels suit it (32-bit for rendering,
 * the view's depth for the editing view), reloads them if not, and only then derives any negative
 * shape component from the pixel size. A plain image is drawn as one textured quad. When it is
 * warped or seen in perspective, DrawGrid cuts it into triangles, and three callables decide how
 * points are placed, reported and drawn in each path.
 */
#include "lib_tavu/imagelayer.h"

#include <cmath>
#include <vector>

#include "foundation/kw_iostream.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster.h"
#include "lib_tavu/block_lines.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/layerraster.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "swf/swf_api.h"
#include "ui/core/kw_settings_prefs.h"

using namespace block_lines;

namespace {

// Passed with the check numbers below to SetReadError, so a read error names the check that failed
// in this layer block.
const char* const kCodeFile = "lib_tavu/imagelayer";

// Read checks of the layer block.
enum {
    // Each value identifies one failed read in Read: the block's next keyword, the image path, the
    // movie-alpha flag, and the shape's width and height.
    kCheckEnd = 51,
    kCheckImage = 65,
    kCheckAviAlpha = 69,
    kCheckShapeWidth = 73,
    kCheckShapeHeight = 74
};

// Grid cells per side for images seen in perspective or warped.
const int kRenderGridCells = 40;
// 40 cells per side give 41 x 41 points and 3200 triangles per render; the view's 20 give 800
// triangles.
const int kViewGridCells = 20;

// Corners whose depths differ by no more than this lie in a plane facing
// the viewer.
const float kFlatDepthTolerance = 1e-6f;

// How strongly a tracing image is tinted toward the background.
const int kTintAlpha = 0xC0;

// SWF: a clipped bitmap fill.
const uint8_t kSwfClippedBitmapFill = 0x41;

// Used in DrawSwf to flip a mirrored clip by half a turn and to turn radians into degrees.
const float kPi = 3.14159265358979f;

// Pixels that far out of the target are as good as off it; rounding keeps
// within the int range.
const float kPixelLimit = 1e8f;

// Clamps to plus or minus kPixelLimit before rounding, so the int conversion stays in range.
int SaturatedRound(float v)
{
    // Written as a negated comparison so NaN also lands here and comes out as the negative limit.
    if (!(v > -kPixelLimit))
        return -(int)kPixelLimit;
    // Values above the limit come out as the positive limit.
    if (v > kPixelLimit)
        return (int)kPixelLimit;
    // Values within the limits are rounded half away from zero.
    return KW_RoundHalfAway(v);
}

// Puts a layer point (through the graphics object's current matrix) into
// view units of a drawing target: rounded to whole pixels of the target
// (shifted by -margin, times factor) first. false behind the eye.
bool PlacePoint(const KW_Matrix& current, const KW_Vector3& point, int margin, int factor,
                const KW_BitmapInfo* target, float* view)
{
    // Homogeneous layer point; the w component of 1 lets the matrix's perspective row take effect.
    float p[4] = {point.x, point.y, point.z, 1.0f};
    current.TransformHomo(p);
    // A w of zero, negative or NaN means the point is at or behind the eye, so it cannot be
    // placed.
    if (!(p[3] > 0.0f))
        return false;
    // Snaps to the draw target's pixel grid. Example with margin 0 and factor 2: 10.3 becomes
    // 20.6, then 21.
    const int px = SaturatedRound((p[0] / p[3] - (float)margin) * (float)factor);
    const int py = SaturatedRound((p[1] / p[3] - (float)margin) * (float)factor);
    // Both view axes are divided by half the height, so a unit means the same length across and
    // down. Example with a 200 x 100 target: pixel (150, 25) gives view (1.0, 0.5).
    const float halfW = (float)target->width / 2.0f;
    const float halfH = (float)target->height / 2.0f;
    view[0] = ((float)px - halfW) / halfH;
    view[1] = (halfH - (float)py) / halfH;
    return true;
}

// The grid point (u, v) of the image rectangle, deformed by the skeleton
// in the parent's space when there is one.
KW_Vector3 GridPoint(float u, float v, float w, float h, T_Skeleton* skeleton, const KW_Matrix& L,
                     const KW_Matrix& inverse)
{
    // u and v run 0 to 1 from the top-left corner; y is flipped so v = 0 is the top edge (h/2).
    KW_Vector3 p(-w / 2.0f + w * u, h / 2.0f - h * v, 0.0f);
    if (skeleton)
        WarpInParentSpace(p, skeleton, L, inverse);
    return p;
}

// Draws a grid of cells x cells over the image, two triangles per cell.
// place puts a layer point into a vertex's x and y (false when it cannot);
// placed is told the vertices that could be placed before anything is
// drawn; draw draws a polygon record.
template <class Place, class Placed, class DrawPoly>
void DrawGrid(int cells, float w, float h, T_Skeleton* skeleton, const KW_Matrix& L, Place place,
              Placed placed, DrawPoly draw)
{
    // The inverse of the layer matrix is computed once and reused by every grid point's warp.
    KW_Matrix inverse = L;
    inverse.Invert();
    const int n = cells + 1;
    // Every grid point is placed before any triangle is drawn, so that placed can see the whole
    // extent first (RenderItem clears by it).
    std::vector<float> xy((size_t)n * n * 2);
    std::vector<char> ok((size_t)n * n);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const size_t k = (size_t)j * n + i;
            float v[RV_COUNT] = {};
            ok[k] = place(
                GridPoint((float)i / (float)cells, (float)j / (float)cells, w, h, skeleton, L, inverse), v);
            xy[2 * k] = v[RV_X];
            xy[2 * k + 1] = v[RV_Y];
        }
    placed(xy, ok);
    // Copies a placed point into an output vertex; u and v follow the grid position, so the
    // texture spans the whole image once.
    auto vertex = [&](int i, int j, float* out) {
        const size_t k = (size_t)j * n + i;
        out[RV_X] = xy[2 * k];
        out[RV_Y] = xy[2 * k + 1];
        out[RV_U] = (float)i / (float)cells;
        out[RV_V] = (float)j / (float)cells;
        return ok[k] != 0;
    };
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            // A cell is given up from its first point that cannot be placed.
            KW_RasterPoly first;
            first.mode = RASTER_TEXTURE_SMOOTH;
            first.count = 3;
            if (!vertex(i, j, first.vertices[0]) || !vertex(i + 1, j + 1, first.vertices[1]) ||
                !vertex(i + 1, j, first.vertices[2]))
                continue;
            // Copied before draw, so the shared vertices stay as they were placed even if draw
            // changes the record.
            KW_RasterPoly second = first;
            draw(&first);
            if (!vertex(i, j + 1, second.vertices[2]))
                continue;
            draw(&second);
        }
    }
}

// The pixel bounds (of a drawing target of that size) of the view-unit
// points that could be placed; false when there are none.
bool PlacedBounds(const std::vector<float>& xy, const std::vector<char>& ok, const KW_BitmapInfo* target,
                  float bounds[4])
{
    // Reverses the view-unit mapping of PlacePoint (x times half height plus half width; y
    // mirrored) to get back to target pixels.
    const float halfW = (float)target->width / 2.0f, halfH = (float)target->height / 2.0f;
    bool any = false;
    for (size_t k = 0; k < ok.size(); k++) {
        if (!ok[k])
            continue;
        const float x = xy[2 * k] * halfH + halfW, y = halfH - xy[2 * k + 1] * halfH;
        // The first placed point seeds all four bounds; later points only widen them.
        if (!any) {
            bounds[0] = bounds[2] = x;
            bounds[1] = bounds[3] = y;
            any = true;
        }
        bounds[0] = std::fmin(bounds[0], x);
        bounds[1] = std::fmin(bounds[1], y);
        bounds[2] = std::fmax(bounds[2], x);
        bounds[3] = std::fmax(bounds[3], y);
    }
    return any;
}

// The built-in placeholder: a light panel with a dark frame and a red
// cross, opaque.
void PaintPlaceholder(KW_BitmapInfo* b)
{
    // Assumes 4 bytes per pixel in r, g, b, a order, as MakePlaceholder allocates at 32 bits.
    for (int y = 0; y < b->height; y++) {
        uint8_t* row = b->bits + (intptr_t)y * b->bytesPerRow;
        for (int x = 0; x < b->width; x++) {
            uint8_t* p = row + x * 4;
            // The 2-pixel frame wins over the cross where they meet.
            const bool frame = x < 2 || y < 2 || x >= b->width - 2 || y >= b->height - 2;
            // The diagonals of the panel, about two pixels wide.
            const float fx = (float)x / (float)(b->width - 1), fy = (float)y / (float)(b->height - 1);
            // With the 65-pixel width, span is about 0.031 against steps of 1/64 in fx, which
            // gives the cross width.
            const float span = 2.0f / (float)b->width;
            const bool cross = std::fabs(fx - fy) < span || std::fabs(fx + fy - 1.0f) < span;
            const rgb_color c = frame ? MakeColor(64, 64, 64, 255)
                                      : (cross ? MakeColor(200, 0, 0, 255) : MakeColor(230, 230, 230, 255));
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

} // namespace

ImageLayer::ImageLayer()
{
    // IsWarped only reports true with this value and a bone-type parent.
    fParentBone = -3;
}

ImageLayer::~ImageLayer()
{
    // The clip goes first, then the shape, fill and bitmap it was built from in DrawSwf.
    destroySWFMovieClip(fSwfClip);
    destroySWFShape(fSwfShape);
    destroySWFFill(fSwfFill);
    destroySWFBitmap(fSwfBitmap);
}

int ImageLayer::LayerType() const
{
    return LT_IMAGE;
}

void ImageLayer::SetCurFrame(int frame)
{
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}

int ImageLayer::CountRenderItems()
{
    return 1;
}

bool ImageLayer::IsWarped() const
{
    // Both conditions must hold: a parent that is bone-type and a parent bone still at -3.
    return fParent && fParent->IsBoneType() && fParentBone == -3;
}

bool ImageLayer::IsFlat()
{
    return TavuLayer::IsFlat() && !IsWarped();
}

void ImageLayer::SetSourceImage(const char* path)
{
    fImagePath = path;
    // Both pixel holders are let go, so the next draw finds Pixels() invalid and reloads from the
    // new path.
    fImage.Free();
    fShared.reset();
    // Back to negative, so ApplyDefaultSize derives the size again from the new file's pixels.
    fShape.Set(-1.0f, -1.0f);
}

void ImageLayer::SetShape(float width, float height)
{
    fShape.Set(width, height);
}

void ImageLayer::GetShape(float* width, float* height) const
{
    if (width)
        *width = fShape.x;
    if (height)
        *height = fShape.y;
}

int ImageLayer::LoadImage(KW_BaseImage* image)
{
    // Calls the codec's global LoadImage; the scope operator avoids calling this member again.
    const int result = ::LoadImage(fImagePath.Text(), image, 0);
    // Alpha is forced opaque before tinting, so the tint blends over solid pixels. This is why
    // tinted pixels are kept out of the shared cache, whose pixels are never written.
    if (result == 0 && fTinted) {
        BitmapSetAlpha(image->BitmapInfo(), 255);
        rgb_color tint = gPrefs.TavuColBack;
        tint.a = kTintAlpha;
        BitmapTint(image->BitmapInfo(), ColorToPixel32(tint));
    }
    return result;
}

void ImageLayer::LoadPixels()
{
    fShared.reset();
    fImage.Free();
    // The cache is used only for untinted layers with a document. If the cache fails, the
    // placeholder goes into fImage and the failed result is not kept.
    if (!fTinted && fDocument) {
        int result = 0;
        fShared = fDocument->Images()->Load(fImagePath.Text(), &result);
        if (fShared)
            return;
    } else if (LoadImage(&fImage) == 0) {
        return;
    }
    MakePlaceholder(&fImage);
}

void ImageLayer::LoadPixelsAtDepth(int depth)
{
    // Any depth other than 8, 15 or 16 is loaded 32-bit, the same as for rendering.
    if (depth != 8 && depth != 15 && depth != 16) {
        LoadPixels();
        return;
    }
    fShared.reset();
    fImage.Free();
    // The 32-bit source is held only until this method returns. After conversion the layer keeps
    // just its converted fImage, so the cache entry expires once no other layer holds it.
    std::shared_ptr<const KW_BaseImage> shared;
    KW_BaseImage loaded;
    if (!fTinted && fDocument) {
        int result = 0;
        shared = fDocument->Images()->Load(fImagePath.Text(), &result);
        if (!shared)
            MakePlaceholder(&loaded);
    } else if (LoadImage(&loaded) != 0) {
        MakePlaceholder(&loaded);
    }
    const KW_BaseImage* source = shared ? shared.get() : &loaded;
    // If even the placeholder could not be allocated, fImage stays freed and Pixels() stays
    // invalid.
    if (source->IsValid())
        ConvertImageToDepth(source->BitmapInfo(), &fImage, depth);
}

int ImageLayer::MakePlaceholder(KW_BaseImage* image)
{
    const int result = image->Allocate(kPlaceholderWidth, kPlaceholderHeight, 32);
    // The picture is painted only if the allocation succeeded; the allocation's result is passed
    // back either way.
    if (result == 0)
        PaintPlaceholder(image->BitmapInfo());
    return result;
}

void ImageLayer::ApplyDefaultSize(TavuDoc* doc, bool both)
{
    // Needs loaded pixels, because the size is derived from their width and height.
    if (!doc || !Pixels()->IsValid())
        return;
    int docWidth = 0, docHeight = 0;
    doc->GetShape(&docWidth, &docHeight);
    if (docHeight <= 0)
        return;
    // Nothing to do once both components are set.
    if (!(fShape.x < 0.0f || fShape.y < 0.0f))
        return;
    const float pw = (float)Pixels()->Width(), ph = (float)Pixels()->Height();
    // The document's height spans 2 layer units. Example: 800 x 600 pixels in a document 480 high
    // gives a height of 2 * 600 / 480 = 2.5 and a width of 2.5 * 800 / 600, about 3.33. If only
    // the width is negative and both is false, the stored height is kept and only the width
    // follows from it.
    if (both || fShape.y < 0.0f)
        fShape.y = 2.0f * ph / (float)docHeight;
    fShape.x = fShape.y * pw / ph;
}

bool ImageLayer::InPerspective(TavuDoc* doc, const KW_Matrix& current) const
{
    if (!doc || !doc->Is3DAllowed())
        return false;
    // The corners of the shape rectangle, in the z = 0 plane.
    const float w = fShape.x / 2.0f, h = fShape.y / 2.0f;
    KW_Vector3 corners[4] = {KW_Vector3(-w, h, 0), KW_Vector3(w, h, 0), KW_Vector3(w, -h, 0),
                             KW_Vector3(-w, -h, 0)};
    for (KW_Vector3& c : corners)
        current.Transform(c);
    // Any corner whose depth differs from the first by more than the tolerance means perspective.
    // The negated test also treats a NaN depth as perspective.
    for (int i = 1; i < 4; i++)
        if (!(std::fabs(corners[i].z - corners[0].z) <= kFlatDepthTolerance))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The layer block

void ImageLayer::Write(KW_IoStream* s)
{
    // The lines follow this order, though Read accepts the keywords in any order.
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();
    WriteLine(s, "### image layer values");
    WritePathLine(s, "image", fImagePath.Text());
    WriteBoolLine(s, "avi_alpha", fAviAlpha);
    BeginLine(s, "shape");
    s->WriteFloat(fShape.x);
    s->WriteSpace();
    s->WriteFloat(fShape.y);
    s->WriteNewline();
    s->Unindent();
    WriteLine(s, "}");
}

bool ImageLayer::Read(KW_IoStream* s)
{
    // Poses are cleared before the keywords are read.
    ClearPoses();
    KW_String token;
    for (;;) {
        // Reading runs until the block's closing keyword; a failed token read ends it with false.
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        if (token == "image") {
            KW_String path;
            if (!s->ReadPath(path)) {
                s->SetReadError(kCodeFile, kCheckImage);
                return false;
            }
            // Pixels are dropped only when the path really changes, so reading the same file again
            // keeps what is loaded.
            if (path != fImagePath.Text()) {
                fImage.Free();
                fShared.reset();
            }
            fImagePath = path;
        } else if (token == "avi_alpha") {
            if (!s->ReadBool(fAviAlpha)) {
                s->SetReadError(kCodeFile, kCheckAviAlpha);
                return false;
            }
        } else if (token == "shape") {
            if (!s->ReadFloat(fShape.x)) {
                s->SetReadError(kCodeFile, kCheckShapeWidth);
                return false;
            }
            if (!s->ReadFloat(fShape.y)) {
                s->SetReadError(kCodeFile, kCheckShapeHeight);
                return false;
            }
        } else if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Rendering

void ImageLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* /*work*/,
                            int /*item*/, RenderSettings* settings)
{
    if (!graphics || !target)
        return;
    // Every return after this Push pops again, so the graphics matrix stack stays balanced.
    graphics->Push();
    KW_Matrix L;
    GetLayerTransform(fCurFrame, L, doc);
    graphics->ApplyMatrix(L);

    // Pixels loaded at a view depth (not 4 bytes per pixel) are replaced by 32-bit ones before
    // rendering.
    if (!Pixels()->IsValid() || Pixels()->BytesPerPixel() != 4)
        LoadPixels();
    ApplyDefaultSize(doc, true);
    if (!Pixels()->IsValid()) {
        graphics->Pop();
        return;
    }

    // The margin applies only when the graphics object and the target differ in size and settings
    // are given.
    const int margin =
        (graphics->Width() == target->width && graphics->Height() == target->height) || !settings
            ? 0
            : settings->margin;
    // Drawing goes to the supersampler's target, which may be larger by factor; PlacePoint scales
    // into it.
    Supersampler super(settings, target);
    KW_BitmapInfo* drawTarget = super.DrawTarget();
    const int factor = super.Factor();

    KW_Raster raster;
    raster.SetBuffer(drawTarget, nullptr);
    raster.SetTexture(Pixels()->BitmapInfo());
    // Read after ApplyMatrix, so it includes the layer transform L.
    const KW_Matrix current = graphics->CurrentTransform();
    auto place = [&](const KW_Vector3& p, float* v) {
        float view[2];
        if (!PlacePoint(current, p, margin, factor, drawTarget, view))
            return false;
        v[RV_X] = view[0];
        v[RV_Y] = view[1];
        return true;
    };
    auto draw = [&](KW_RasterPoly* poly) { raster.DrawPolygonSmooth(poly); };

    // Only the part of the work image that the image covers is cleared and
    // reduced.
    auto placed = [&](const std::vector<float>& xy, const std::vector<char>& ok) {
        // Only the pixel box of the placed points is cleared. When none could be placed, an empty
        // box (right and bottom below left and top) is passed.
        float bounds[4];
        if (PlacedBounds(xy, ok, drawTarget, bounds))
            super.Clear(bounds[0], bounds[1], bounds[2], bounds[3]);
        else
            super.Clear(0.0f, 0.0f, -1.0f, -1.0f);
    };
    const float w = fShape.x, h = fShape.y;
    if (IsWarped() || InPerspective(doc, current)) {
        // The skeleton is fetched only for warping; perspective alone passes null, and the grid
        // points stay on the flat rectangle.
        T_Skeleton* skeleton = IsWarped() ? DeformingSkeleton(this, doc) : nullptr;
        DrawGrid(kRenderGridCells, w, h, skeleton, L, place, placed, draw);
    } else {
        KW_RasterPoly quad;
        quad.mode = RASTER_TEXTURE_SMOOTH;
        quad.count = 4;
        // Each row holds x, y, u, v, going clockwise from the top-left corner.
        const float corners[4][4] = {
            {-w / 2, h / 2, 0, 0}, {w / 2, h / 2, 1, 0}, {w / 2, -h / 2, 1, 1}, {-w / 2, -h / 2, 0, 1}};
        std::vector<float> xy(8);
        std::vector<char> ok(4);
        for (int k = 0; k < 4; k++) {
            ok[k] = place(KW_Vector3(corners[k][0], corners[k][1], 0.0f), quad.vertices[k]);
            xy[2 * k] = quad.vertices[k][RV_X];
            xy[2 * k + 1] = quad.vertices[k][RV_Y];
            quad.vertices[k][RV_U] = corners[k][2];
            quad.vertices[k][RV_V] = corners[k][3];
        }
        placed(xy, ok);
        // A quad is drawn only if all four corners were placed. placed still runs first, so the
        // supersampler is cleared either way.
        if (ok[0] && ok[1] && ok[2] && ok[3])
            draw(&quad);
    }
    // The graphics state is popped before Finish, which brings the supersampled pixels into the
    // target.
    graphics->Pop();
    super.Finish();
}

// ---------------------------------------------------------------------------
// Editing view

void ImageLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                      RenderSettings* settings)
{
    if (!graphics || !drawMode)
        return;
    const int mode = *drawMode;
    // In SWF output a layer that is not flat is left out entirely.
    if (settings && settings->swfMovie && !IsFlat())
        return;
    if (mode == DM_ONION_CURRENT_ONLY && currentLayer != this)
        return;
    // The script runs before the transform is read, so its changes are part of this frame's
    // matrix.
    RunLayerScript();
    graphics->Push();
    KW_Matrix L;
    GetLayerTransform(fCurFrame, L, doc);
    graphics->ApplyMatrix(L);

    const int depth = graphics->Depth();
    // The depth this view needs is its own depth for 8, 15 or 16 and 32 otherwise. Pixels of
    // another depth are loaded again.
    if (!Pixels()->IsValid() || Pixels()->Depth() != (depth == 8 || depth == 15 || depth == 16 ? depth : 32))
        LoadPixelsAtDepth(depth);
    // Unlike rendering, this keeps an already set height when only the width is negative.
    ApplyDefaultSize(doc, false);

    const int display = gPrefs.QualityFlags;
    const float w = fShape.x, h = fShape.y;
    if (mode == DM_OVERLAY || mode == DM_ONION || mode == DM_ONION_CURRENT_ONLY) {
        if (DrawsConstructionCurves()) {
            // Antialiasing must be on both in the display preferences and in the layer's own
            // quality flags. The previous smoothing state is put back afterwards.
            const bool smoothing = graphics->Smoothing();
            graphics->SetSmoothing((display & kQualityAntialiasing) &&
                                   (fQualityFlags & kQualityAntialiasing));
            graphics->SetColor(gPrefs.TavuColObj);
            graphics->DrawLine(-w / 2, h / 2, w / 2, h / 2);
            graphics->DrawLine(w / 2, h / 2, w / 2, -h / 2);
            graphics->DrawLine(w / 2, -h / 2, -w / 2, -h / 2);
            graphics->DrawLine(-w / 2, -h / 2, -w / 2, h / 2);
            if (mode == DM_OVERLAY) {
                graphics->SetColor(gPrefs.TavuColInac);
                graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
            }
            graphics->SetSmoothing(smoothing);
        }
    } else if (mode == DM_SWF) {
        DrawSwf(doc, graphics);
    } else {
        bool clearsMask = false;
        const int fill = ViewMaskingFillMode(this, &clearsMask);
        if (clearsMask)
            graphics->ClearMask();
        graphics->SetFillMode(fill);
        const bool images = (display & kQualityImages) && (fQualityFlags & kQualityImages);
        const bool smooth = (display & kQualitySmoothImages) && (fQualityFlags & kQualitySmoothImages);
        if (Pixels()->IsValid() && (images || smooth)) {
            graphics->SetTexture(Pixels()->BitmapInfo());
            // Smooth texturing wins when both image flags are set.
            const uint8_t polyMode = smooth ? RASTER_TEXTURE_SMOOTH : RASTER_TEXTURE_KEYED;
            // Vertices stay in layer units and this never fails, so every grid cell is drawn. The
            // grid point's z is dropped.
            auto place = [](const KW_Vector3& p, float* v) {
                v[RV_X] = p.x;
                v[RV_Y] = p.y;
                return true;
            };
            auto draw = [&](KW_RasterPoly* poly) {
                poly->mode = polyMode;
                graphics->FillTexturedPolygon(poly, false);
            };
            if (IsWarped() || InPerspective(doc, graphics->CurrentTransform())) {
                T_Skeleton* skeleton = IsWarped() ? DeformingSkeleton(this, doc) : nullptr;
                DrawGrid(
                    kViewGridCells, w, h, skeleton, L, place,
                    [](const std::vector<float>&, const std::vector<char>&) {}, draw);
            } else {
                KW_RasterPoly quad;
                quad.count = 4;
                const float corners[4][4] = {{-w / 2, h / 2, 0, 0},
                                             {w / 2, h / 2, 1, 0},
                                             {w / 2, -h / 2, 1, 1},
                                             {-w / 2, -h / 2, 0, 1}};
                for (int k = 0; k < 4; k++) {
                    quad.vertices[k][RV_X] = corners[k][0];
                    quad.vertices[k][RV_Y] = corners[k][1];
                    quad.vertices[k][RV_U] = corners[k][2];
                    quad.vertices[k][RV_V] = corners[k][3];
                }
                draw(&quad);
            }
            graphics->SetTexture(nullptr);
        }
        // Back to fill mode 1 after the masking mode chosen above.
        graphics->SetFillMode(1);
    }
    graphics->Pop();
}

// ---------------------------------------------------------------------------
// SWF output

void ImageLayer::DrawSwf(TavuDoc* doc, XGraphics* graphics)
{
    // Draws nothing without a movie, for a layer that is not flat, or before any pixels are
    // loaded.
    if (!doc || !graphics || !graphics->SwfMovie() || !IsFlat() || !Pixels()->IsValid())
        return;
    const float pw = (float)Pixels()->Width(), ph = (float)Pixels()->Height();
    // The clip is built once and reused each frame; it is sized in pixels, and the placement below
    // scales it to layer units.
    if (!fSwfClip) {
        const KW_String mime = fImagePath.MimeType();
        SWF_Bitmap* bitmap = nullptr;
        if (mime == "image/jpeg")
            bitmap = newSWFJpegBitmap_fromPath(fImagePath.Text());
        else if (mime == "image/png")
            bitmap = newSWFDBLBitmapData_fromPngFile(fImagePath.Text());
        // For JPEG or PNG a failed bitmap load builds nothing, so the next call tries again. Other
        // types get a clip without fill.
        if ((mime == "image/jpeg" || mime == "image/png") && !bitmap)
            return; // tried again next time
        fSwfBitmap = bitmap;
        fSwfClip = newSWFMovieClip();
        SWFMovieClip_setNumberOfFrames(fSwfClip, 1);
        fSwfShape = newSWFShape();
        if (fSwfBitmap) {
            fSwfFill = SWFShape_addBitmapFill(fSwfShape, fSwfBitmap, kSwfClippedBitmapFill);
            // The fill is moved to the rectangle's top-left corner, so the bitmap lines up with
            // the centred shape.
            SWFFill_moveTo(fSwfFill, -pw / 2, -ph / 2);
            SWFShape_setRightFill(fSwfShape, fSwfFill);
        }
        SWFShape_movePenTo(fSwfShape, -pw / 2, -ph / 2);
        SWFShape_drawLineTo(fSwfShape, pw / 2, -ph / 2);
        SWFShape_drawLineTo(fSwfShape, pw / 2, ph / 2);
        SWFShape_drawLineTo(fSwfShape, -pw / 2, ph / 2);
        SWFShape_drawLineTo(fSwfShape, -pw / 2, -ph / 2);
        SWFShape_end(fSwfShape);
        SWFMovieClip_add(fSwfClip, fSwfShape);
        SWFMovieClip_labelFrame(fSwfClip, fName.Text());
        SWFMovieClip_nextFrame(fSwfClip);
    }

    const KW_Matrix C = graphics->CurrentTransform();
    auto apply = [&C](KW_Vector2 v) {
        C.Transform(v);
        return v;
    };
    const KW_Vector2 o = apply(fOrigin);
    // ex and ey are the images of the layer's unit x and y vectors at the origin, and give the
    // item's scale, rotation and mirroring.
    const KW_Vector2 ex = apply(KW_Vector2(fOrigin.x + 1.0f, fOrigin.y)) - o;
    const KW_Vector2 ey = apply(KW_Vector2(fOrigin.x, fOrigin.y + 1.0f)) - o;
    const float halfHeight = (float)graphics->Height() / 2.0f;
    const float docHeight = (float)doc->Height();
    // Layer units are converted to pixel scale. Example: a view 400 high (halfHeight 200), ex of
    // length 200, a document 480 high, a shape width of 2 and 640 pixels give 200 / 200 * 480 * 2
    // * 0.5 / 640 = 0.75.
    float scaleX = ex.Mag() / halfHeight * docHeight * fShape.x * 0.5f / pw;
    const float scaleY = ey.Mag() / halfHeight * docHeight * fShape.y * 0.5f / ph;
    float angle = -std::atan2(ex.y, ex.x);
    // A positive cross product of ex and ey means a mirrored mapping. It is shown as a negative x
    // scale turned half a turn further.
    if (ex.x * ey.y - ex.y * ey.x > 0.0f) {
        scaleX = -scaleX;
        angle += kPi;
    }
    SWF_DisplayItem* item = SWFMovie_add(graphics->SwfMovie(), fSwfClip);
    if (!item)
        return;
    SWFDisplayItem_scaleTo(item, scaleX, scaleY);
    // The rotation is given in degrees.
    SWFDisplayItem_rotateTo(item, angle * 180.0f / kPi);
    SWFDisplayItem_moveTo(item, o.x, o.y);
    // The layer alpha is clamped to 0..1 and used as the colour multiplier's alpha.
    const float opacity = fAlpha.value < 0.0f ? 0.0f : (fAlpha.value > 1.0f ? 1.0f : fAlpha.value);
    SWFDisplayItem_setColorMult(item, 1.0f, 1.0f, 1.0f, opacity);
    // The item is recorded in the graphics object's list and count.
    graphics->SwfItems()->AddItem(item);
    graphics->SetSwfItemCount(graphics->SwfItemCount() + 1);
}
