// The editing canvas's mouse: the routing of presses, motion, the wheel and
// releases to view navigation or to the current tool, the navigation drags
// (pan, zoom, view rotation, orbit of the outside view), the pickers, the
// flood selection and the preview of a shape about to be made.
#include "app/tavuview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/tavu.h"
#include "app/tavumessages.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_wnd.h"

namespace {

// Upper clamp applied only by the zoom box's release, which also uses it for a box with no extent;
// the wheel and drag zoom clamp only from below.
const float kMaxZoom = 10000.0f;
// A notch of the wheel changes the zoom by this fraction.
const float kWheelStep = 0.2f;
// Drag zoom: the zoom grows by this many times the drag's share of the view
// width to the right, and by the smaller factor to the left.
const float kZoomInRate = 3.0f;
const float kZoomOutRate = 1.5f;
const float kPi = 3.14159265f;
// Shift-rotation snaps the running view rotation to multiples of this quarter of pi, that is 45
// degrees.
const float kRotationStep = kPi / 4.0f;
// The orbit's rotation about x stops short of the poles.
const float kMaxOrbitTilt = 1.5607964f;
// Alt-dragging the orbit never brings the outside view's distance below this.
const float kMinOrbitDistance = 0.01f;
// Passed to SetCurveStep before every curve pick and before drawing the flood outline.
const float kPickCurveStep = 10.0f;
// Key of the optional float in the event message; with no message the record's pressure stays 0.
const char* const kPressureField = "pressure";
// The tools that pick bones by their moved matrices at frame 0 too.
const char* const kOffsetBoneToolName = "KW_OffsetBone";
// The bone glyph's shoulders, in bone lengths.
const float kBoneShoulder = 0.075f;
// Starting best distance in PickBone, so only a bone nearer than this can become the nearest.
const float kNoDistance = 1e6f;
// Colour of everything drawn for a pick, and of the flood fill; its nonzero green marks flooded
// pixels in FloodSelect.
const rgb_color kPickWhite = {255, 255, 255, 255};
// Red with zero green, so outline pixels never read as flooded in FloodSelect's green test.
const rgb_color kFloodOutline = {255, 0, 0, 255};
// Preview outline pen widths: 2 when the graphics smooths, 3 when it does not.
const int kPreviewPenSmooth = 2;
const int kPreviewPenSharp = 3;

// The distance from p to the bone from a to b: to the nearer end beyond
// either end, else to the line through both.
float DistanceToBone(const KW_Vector2& p, const KW_Vector2& a, const KW_Vector2& b)
{
    // With a=(0,0), b=(10,0): p=(-3,4) lies behind a, since (-3,4)·(-10,0)=30>0, and gives
    // |p-a|=5; p=(5,3) passes both end tests and gives |10·3-0·5|/10=3.
    if ((p - a).Dot(a - b) > 0.0f)
        return (p - a).Mag();
    if ((p - b).Dot(b - a) > 0.0f)
        return (p - b).Mag();
    const KW_Vector2 along = b - a;
    const float length = along.Mag();
    // A zero-length bone passes both end tests, because both dot products are 0, and so it falls
    // back to the distance to a.
    if (length == 0.0f)
        return (p - a).Mag();
    const KW_Vector2 d = p - a;
    return std::fabs(along.x * d.y - along.y * d.x) / length;
}

} // namespace

// --- Mouse routing -----------------------------------------------------------------

void TavuView::FillMouseRecord(KW_Point point, int modifiers, KW_Message* message)
{
    // The view owns a single record that every event overwrites; the start fields are written only
    // by MouseDown, so moves and the release still carry the press's start.
    MouseEvent* record = fMouseRecord.get();
    record->pt = point;
    record->vec = Point2Vec(point, nullptr);
    record->shiftKey = (modifiers & MOD_SHIFT) != 0;
    record->ctrlKey = (modifiers & MOD_CONTROL) != 0;
    record->altKey = (modifiers & MOD_ALT) != 0;
    // Reset first, so that an event without a message reports no pressure rather than the previous
    // event's.
    record->penPressure = 0.0f;
    if (message != nullptr)
        message->FindFloat(kPressureField, &record->penPressure);
}

// The right button starts navigation: Shift zooms, Control without Shift rotates, and neither
// pans; Shift wins when both are held. Any other button starts a tool drag.
void TavuView::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // Every handler in this group calls SelectOutsideView with this view before anything else,
    // whatever the button.
    if (fDoc != nullptr)
        fDoc->SelectOutsideView(this);
    // Kept for the drag handlers: RotateMoved's Shift snap and OrbitMoved's Alt test read it.
    fModifiers = modifiers;
    if (button == MOUSE_RIGHT) {
        if ((modifiers & MOD_SHIFT) != 0) {
            fZooming = true;
            ZoomDown(point);
        } else if ((modifiers & MOD_CONTROL) != 0) {
            fRotating = true;
            RotateDown(point);
        } else {
            fPanning = true;
            PanDown(point);
        }
        return;
    }
    // Set even when there is no tool or document, so the matching MouseUp still clears it.
    fToolDrag = true;
    if (fTool == nullptr || fDoc == nullptr)
        return;
    ScriptInterface si(fDoc, this);
    FillMouseRecord(point, modifiers, message);
    // The press position becomes the drag's start, which the moves and the release keep because
    // FillMouseRecord leaves these fields alone.
    fMouseRecord->startPt = fMouseRecord->pt;
    fMouseRecord->startVec = fMouseRecord->vec;
    fTool->OnMouseDown(&si, fMouseRecord.get());
}

void TavuView::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    if (fDoc != nullptr)
        fDoc->SelectOutsideView(this);
    fModifiers = modifiers;
    // Only one drag kind is served per move, in the order pan, zoom, rotate, tool; a tool hears
    // moves only between its press and its release.
    if (fPanning) {
        PanMoved(point);
    } else if (fZooming) {
        ZoomMoved(point);
    } else if (fRotating) {
        RotateMoved(point);
    } else if (fToolDrag && fTool != nullptr && fDoc != nullptr) {
        ScriptInterface si(fDoc, this);
        FillMouseRecord(point, modifiers, message);
        fTool->OnMouseMoved(&si, fMouseRecord.get());
    }
}

void TavuView::MouseWheel(float distance, KW_Point, int modifiers, KW_Message*)
{
    if (fDoc != nullptr)
        fDoc->SelectOutsideView(this);
    fModifiers = modifiers;
    // The zoom scales by 1 minus 0.2 per notch: at zoom 2, one notch gives 1.6 and minus one gives
    // 2.4; five notches give a factor of 0, which is clamped up to kMinZoom.
    fGraphics.SetZoom(std::max(kMinZoom, fGraphics.Zoom() * (1.0f - kWheelStep * distance)));
    DrawMe();
}

void TavuView::MouseUp(KW_Point point, int, int modifiers, KW_Message* message)
{
    if (fDoc != nullptr)
        fDoc->SelectOutsideView(this);
    fModifiers = modifiers;
    // A navigation release clears all three navigation flags and never reaches the tool.
    if (fPanning || fZooming || fRotating) {
        if (fPanning)
            PanUp();
        if (fZooming)
            ZoomUp();
        if (fRotating)
            RotateUp();
        fPanning = fZooming = fRotating = false;
        return;
    }
    // A release with no tool press before it is dropped.
    if (!fToolDrag)
        return;
    fToolDrag = false;
    if (fTool == nullptr || fDoc == nullptr)
        return;
    {
        ScriptInterface si(fDoc, this);
        FillMouseRecord(point, modifiers, message);
        fTool->OnMouseUp(&si, fMouseRecord.get());
    }
    // After each tool release the other views are asked to redraw and the window to update.
    PostMessage(kMsgRedrawOthers);
    PostMessage(kMsgUpdate);
}

// --- Navigation ----------------------------------------------------------------------

void TavuView::PanDown(KW_Point pt)
{
    fStartPoint = fLastPoint = pt;
    // The pan at the press; each move adds the whole drag to this, not to the current pan.
    fStartVector = fGraphics.Pan();
}

void TavuView::PanMoved(KW_Point pt)
{
    fLastPoint = pt;
    KW_Vector2 a, b;
    fGraphics.ScreenToWorld(fStartPoint, a);
    fGraphics.ScreenToWorld(fLastPoint, b);
    // The world offset between the press point and the pointer, added to the starting pan.
    const KW_Vector2 pan = fStartVector + (b - a);
    fGraphics.SetPan(pan.x, pan.y);
    DrawMe();
}

void TavuView::PanUp()
{
    DrawMe();
}

void TavuView::ZoomDown(KW_Point pt)
{
    fStartPoint = fLastPoint = pt;
    fStartValue = fGraphics.Zoom();
    // In box mode, with a bitmap to draw into, an empty box at the press point goes to
    // SelectionRect.
    if (gPrefs.ZoomBox && fGraphics.BitmapInfo()->bits != nullptr)
        fGraphics.SelectionRect(KW_Rect(fStartPoint.x, fStartPoint.y, fLastPoint.x, fLastPoint.y));
}

void TavuView::ZoomMoved(KW_Point pt)
{
    if (gPrefs.ZoomBox) {
        // Without a bitmap only the corner is tracked, so ZoomUp still fits the box.
        if (fGraphics.BitmapInfo()->bits == nullptr) {
            fLastPoint = pt;
            return;
        }
        // SelectionRect is called with the box at its old corner and then with the box at the new
        // one, and only then is the view refreshed.
        fGraphics.SelectionRect(KW_Rect(fStartPoint.x, fStartPoint.y, fLastPoint.x, fLastPoint.y));
        fLastPoint = pt;
        fGraphics.SelectionRect(KW_Rect(fStartPoint.x, fStartPoint.y, fLastPoint.x, fLastPoint.y));
        Refresh();
        return;
    }
    fLastPoint = pt;
    const int width = fGraphics.Width();
    // A view with no width would divide by zero below.
    if (width <= 0)
        return;
    // Width 400, start zoom 1: 100 px right gives 1·(1+3·0.25)=1.75; 100 px left gives
    // 1+1.5·(-0.25)=0.625; about 267 px left reaches 0 and is clamped to kMinZoom.
    const float dx = (float)(pt.x - fStartPoint.x);
    const float rate = dx > 0.0f ? kZoomInRate : kZoomOutRate;
    fGraphics.SetZoom(std::max(kMinZoom, fStartValue * (1.0f + rate * dx / (float)width)));
    DrawMe();
}

void TavuView::ZoomUp()
{
    // Drag zoom has already been applied while moving, so only box mode acts on release.
    if (!gPrefs.ZoomBox)
        return;
    KW_Vector2 a, b;
    fGraphics.ScreenToWorld(fStartPoint, a);
    fGraphics.ScreenToWorld(fLastPoint, b);
    // The view is centred on the box's midpoint; the pan is its negation, the same centre
    // RotateMoved takes as minus the pan.
    fGraphics.SetPan(-(a.x + b.x) / 2.0f, -(a.y + b.y) / 2.0f);
    // The box's diagonal spans the view height; a box without extent gives
    // the largest zoom.
    const float diagonal = (b - a).Mag();
    // Corners (0,0) and (0.6,0.8) give a diagonal of 1 and a zoom of 2, with the pan at
    // (-0.3,-0.4).
    const float zoom = diagonal > 0.0f ? 2.0f / diagonal : kMaxZoom;
    fGraphics.SetZoom(std::min(kMaxZoom, std::max(kMinZoom, zoom)));
    DrawMe();
}

void TavuView::RotateDown(KW_Point pt)
{
    fStartPoint = fLastPoint = pt;
    // fStartValue holds the running, unsnapped rotation that each move adds to.
    fStartValue = fGraphics.ViewRotation();
}

void TavuView::RotateMoved(KW_Point pt)
{
    // Both pointer positions are taken about the view centre; rotating b by minus a's angle leaves
    // atan2 of b as the signed angle swept since the last move.
    KW_Vector2 a, b;
    fGraphics.ScreenToWorld(fLastPoint, a);
    fGraphics.ScreenToWorld(pt, b);
    fLastPoint = pt;
    const KW_Vector2 pan = fGraphics.Pan();
    const KW_Vector2 centre(-pan.x, -pan.y);
    a = a - centre;
    b = b - centre;
    b.Rotate(-std::atan2(a.y, a.x));
    fStartValue += std::atan2(b.y, b.x);
    // The snap acts on the running total, so letting go of Shift returns to the unsnapped angle; a
    // total of 0.5 rad is 0.64 steps, which rounds to 1, giving 0.785.
    float rotation = fStartValue;
    if ((fModifiers & MOD_SHIFT) != 0)
        rotation = (float)KW_RoundHalfAway(fStartValue / kRotationStep) * kRotationStep;
    fGraphics.SetViewRotation(rotation);
    DrawMe();
}

void TavuView::RotateUp()
{
    DrawMe();
}

void TavuView::OrbitDown(KW_Point pt)
{
    if (fDoc == nullptr)
        return;
    fStartPoint = fLastPoint = pt;
    // The first orbit turns the outside view on and resets the pan to 0 and the zoom to 1.
    if (!fDoc->IsOutsideViewEnabled()) {
        fDoc->EnableOutsideView(true);
        fGraphics.SetPan(0.0f, 0.0f);
        fGraphics.SetZoom(1.0f);
        DrawMe();
    }
    float rotX = 0.0f, rotY = 0.0f, distance = 0.0f;
    // fStartVector keeps the x and y rotations at the press, and fStartValue the distance.
    fDoc->GetOutsideView(&rotX, &rotY, &distance, nullptr);
    fStartVector.Set(rotX, rotY);
    fStartValue = distance;
}

void TavuView::OrbitMoved(KW_Point pt)
{
    if (fDoc == nullptr)
        return;
    fLastPoint = pt;
    // Clamped to at least 1 so that the divisions below never divide by zero.
    const float width = (float)std::max(1, fGraphics.Width());
    const float height = (float)std::max(1, fGraphics.Height());
    float rotX = fStartVector.x, rotY = fStartVector.y, distance = fStartValue;
    // With Alt, dragging up by one view height doubles the distance: from 5 in a 400 px view, 200
    // px up gives 7.5; 400 px down reaches 0 and is clamped to 0.01.
    if ((fModifiers & MOD_ALT) != 0) {
        distance =
            std::max(kMinOrbitDistance, fStartValue + fStartValue * (float)(fStartPoint.y - pt.y) / height);
    } else {
        // A drag the full height tilts by pi before the clamp, and a drag the full width turns by
        // two pi.
        rotX = fStartVector.x - kPi * (float)(pt.y - fStartPoint.y) / height;
        rotX = std::min(kMaxOrbitTilt, std::max(-kMaxOrbitTilt, rotX));
        rotY = fStartVector.y - 2.0f * kPi * (float)(pt.x - fStartPoint.x) / width;
    }
    fDoc->SetOutsideView(rotX, rotY, distance);
    // The layers are sorted again for the new viewpoint before the redraw.
    fDoc->DepthSort();
    DrawMe();
}

void TavuView::OrbitUp()
{
    DrawMe();
}

// --- Picking ---------------------------------------------------------------------------

MeshLayer* TavuView::PickableMeshLayer() const
{
    // Picking needs a bitmap to draw into and a current vector layer; the cast rests on LT_VECTOR
    // layers being MeshLayers.
    if (fDoc == nullptr || fGraphics.BitmapInfo()->bits == nullptr)
        return nullptr;
    TavuLayer* current = fDoc->CurrentLayer();
    if (current == nullptr || current->LayerType() != LT_VECTOR)
        return nullptr;
    return static_cast<MeshLayer*>(current);
}

void TavuView::BeginPick(KW_Point pt, TavuLayer* layer)
{
    // The pick pass clears to opaque black, draws in the layer's full transform at the current
    // frame, in white, without smoothing; each caller ends it with EndDraw.
    fGraphics.Clear(0, 0, 0, 255);
    fGraphics.BeginPicking(pt);
    fGraphics.BeginDraw();
    KW_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), m, fDoc);
    fGraphics.ApplyMatrix(m);
    fGraphics.SetColor(kPickWhite);
    fGraphics.SetSmoothing(false);
}

int TavuView::PickPoint(KW_Point pt)
{
    MeshLayer* layer = PickableMeshLayer();
    if (layer == nullptr)
        return -1;
    BeginPick(pt, layer);
    T_Mesh* mesh = layer->Mesh();
    int picked = -1;
    // The first point whose marker is hit wins and stops the loop; with no hit the result stays
    // -1.
    for (int i = 0; i < mesh->GetNumPoints() && picked < 0; i++) {
        const KW_Vector2 pos = mesh->GetPoint(i)->fPos;
        fGraphics.DrawMarker(pos.x, pos.y);
        if (fGraphics.Pick())
            picked = i;
    }
    fGraphics.EndDraw();
    return picked;
}

void TavuView::PickEdge(KW_Point pt, int& curve, int& segment)
{
    MeshLayer* layer = PickableMeshLayer();
    if (layer == nullptr)
        return;
    // On entry curve and segment name what to skip (segment -1 skips the whole curve); on exit
    // they hold the hit, or -1 for both. Without a pickable layer they are left as given.
    const int skipCurve = curve;
    const int skipSegment = segment;
    curve = segment = -1;
    BeginPick(pt, layer);
    fGraphics.SetCurveStep(kPickCurveStep);
    T_Mesh* mesh = layer->Mesh();
    // The first hit ends both loops: the inner one breaks, and the outer one stops once curve is
    // set.
    for (int c = 0; c < mesh->GetNumCurves() && curve < 0; c++) {
        T_Curve* candidate = mesh->GetCurve(c);
        for (int s = 0; s < candidate->GetNumSegments(); s++) {
            if (c == skipCurve && (skipSegment == -1 || s == skipSegment))
                continue;
            KW_Vector2 pts[4];
            candidate->GetControlPoints(s, pts);
            fGraphics.DrawBezier(pts);
            if (fGraphics.Pick()) {
                curve = c;
                segment = s;
                break;
            }
        }
    }
    fGraphics.EndDraw();
}

int TavuView::PickShape(KW_Point pt, int start)
{
    MeshLayer* layer = PickableMeshLayer();
    if (layer == nullptr)
        return -1;
    BeginPick(pt, layer);
    fGraphics.SetCurveStep(kPickCurveStep);
    T_Mesh* mesh = layer->Mesh();
    int last = mesh->GetNumShapes() - 1;
    // start bounds the scan only when it lies in [0, last): with 5 shapes, start 2 scans shapes 0
    // to 2, while -1 or 7 scans all five.
    if (start >= 0 && start < last)
        last = start;
    int picked = -1;
    for (int i = 0; i <= last; i++) {
        T_Shape* shape = mesh->GetShape(i);
        T_Style& style = shape->fMyStyle;
        const bool selected = shape->fSelected;
        const bool defineFill = style.fDefineFillCol;
        const bool defineLine = style.fDefineLineCol;
        const rgb_color fill = style.fFillCol.value;
        const rgb_color line = style.fLineCol.value;
        // For the pick draw each shape is shown unselected, with white fill and line; its own
        // state is put back straight after the draw, before Pick is read.
        shape->fSelected = false;
        style.fDefineFillCol = style.fDefineLineCol = true;
        style.fFillCol.value = style.fLineCol.value = kPickWhite;
        layer->DrawShape(i, fDoc, &fGraphics, kModeCurrent, false, nullptr);
        shape->fSelected = selected;
        style.fDefineFillCol = defineFill;
        style.fDefineLineCol = defineLine;
        style.fFillCol.value = fill;
        style.fLineCol.value = line;
        // A later hit overwrites an earlier one, so the highest hit index in the scanned range is
        // returned.
        if (fGraphics.Pick())
            picked = i;
    }
    fGraphics.EndDraw();
    return picked;
}

int TavuView::PickBone(KW_Point pt, KW_Vector2 position, TavuLayer* layer, bool exactOnly)
{
    if (fDoc == nullptr || fGraphics.BitmapInfo()->bits == nullptr || layer == nullptr ||
        !layer->IsBoneType())
        return -1;
    BeginPick(pt, layer);
    fGraphics.SetCurveStep(kPickCurveStep);
    const int frame = fDoc->CurrentFrame();
    const char* tool = fDoc->CurrentToolName();
    // Bones are tested at their moved matrices past frame 0, and also at frame 0 when either bone
    // tool is current; otherwise at their rest matrices.
    const bool moved =
        frame > 0 || std::strcmp(tool, kBoneToolName) == 0 || std::strcmp(tool, kOffsetBoneToolName) == 0;
    // Bones under angle or position control, or with dynamics, are skipped only past frame 0, and
    // only when the setting is on.
    const bool hideControlled = gRunSettings.HideControlledBones && frame > 0;
    T_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    int picked = -1, nearest = -1;
    float best = kNoDistance;
    for (int i = 0; i < skeleton->GetNumBones(); i++) {
        T_Bone* bone = skeleton->GetBone(i);
        if (hideControlled &&
            (bone->fAngleControlParent >= 0 || bone->fPosControlParent >= 0 || bone->fBoneDynamics.value))
            continue;
        const KW_Matrix& m = moved ? bone->fMovedMatrix : bone->fRestMatrix;
        const float length = bone->fLength;
        // The glyph runs from the root a to the tip b, with shoulders c and d out to each side;
        // for length 100 they sit at (7.5,7.5) and (7.5,-7.5) before the transform.
        KW_Vector2 a(0.0f, 0.0f), b(length, 0.0f);
        KW_Vector2 c(kBoneShoulder * length, kBoneShoulder * length),
            d(kBoneShoulder * length, -kBoneShoulder * length);
        m.Transform(a);
        m.Transform(b);
        m.Transform(c);
        m.Transform(d);
        fGraphics.DrawLine(a.x, a.y, b.x, b.y);
        fGraphics.DrawLine(a.x, a.y, c.x, c.y);
        fGraphics.DrawLine(c.x, c.y, b.x, b.y);
        fGraphics.DrawLine(a.x, a.y, d.x, d.y);
        fGraphics.DrawLine(d.x, d.y, b.x, b.y);
        // The last bone drawn that hits wins.
        if (fGraphics.Pick())
            picked = i;
        // The nearest bone is tracked for every bone tested, hit or not, using its transformed
        // root and tip.
        const float distance = DistanceToBone(position, a, b);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    fGraphics.EndDraw();
    // An exact hit comes first; failing that, the nearest bone unless exactOnly, and -1 when no
    // bone was tested.
    if (picked >= 0)
        return picked;
    return exactOnly ? -1 : nearest;
}

void TavuView::FloodSelect(KW_Point pt, int radius)
{
    MeshLayer* layer = PickableMeshLayer();
    if (layer == nullptr)
        return;
    T_Mesh* mesh = layer->Mesh();
    // The selection is cleared before anything else, so a point off the bitmap leaves nothing
    // selected.
    mesh->SelectNone();
    // Cleared to zero in every channel, so every pixel reads a green of 0 until the fill reaches
    // it.
    fGraphics.Clear(0, 0, 0, 0);
    fGraphics.BeginDraw();
    KW_Matrix m;
    layer->GetFullTransform(fDoc->CurrentFrame(), m, fDoc);
    fGraphics.ApplyMatrix(m);
    fGraphics.SetColor(kFloodOutline);
    fGraphics.SetCurveStep(kPickCurveStep);
    fGraphics.SetSmoothing(false);
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            KW_Vector2 pts[4];
            curve->GetControlPoints(s, pts);
            fGraphics.DrawBezier(pts);
        }
    }
    const int width = fGraphics.Width(), height = fGraphics.Height();
    // A point off the bitmap ends the drawing without a fill.
    if (pt.x < 0 || pt.y < 0 || pt.x >= width || pt.y >= height) {
        fGraphics.EndDraw();
        return;
    }
    // FloodFill also answers false for a region that reaches the picture's
    // left or right side, such as the background around every outline: that
    // area is flooded all the same and counts.
    fGraphics.SetColor(kPickWhite);
    fGraphics.FloodFill(pt.x, pt.y);
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            KW_Point mid;
            fGraphics.WorldToScreen(curve->PointOnSegment(s, 0.5f), mid);
            bool flooded = false;
            // Each segment is tested at its midpoint over a square of side 2·radius+1, clipped to
            // the bitmap; radius 2 checks up to 25 pixels.
            for (int y = mid.y - radius; y <= mid.y + radius && !flooded; y++) {
                if (y < 0 || y >= height)
                    continue;
                for (int x = mid.x - radius; x <= mid.x + radius; x++) {
                    if (x < 0 || x >= width)
                        continue;
                    if (fGraphics.GetPixel(x, y).g != 0) {
                        flooded = true;
                        break;
                    }
                }
            }
            if (!flooded)
                continue;
            // A flooded segment selects the points at both of its ends: point s, and point s+1
            // when it exists.
            curve->GetPoint(s)->fSelected = true;
            if (s + 1 < curve->GetNumPoints())
                curve->GetPoint(s + 1)->fSelected = true;
        }
    }
    fGraphics.EndDraw();
}

void TavuView::DrawPreviewShape()
{
    MeshLayer* layer = PickableMeshLayer();
    if (layer == nullptr)
        return;
    T_Mesh* mesh = layer->Mesh();
    // Two passes: the selected segments that are not dangling are filled as one stippled shape,
    // and then every selected segment, dangling or not, is outlined.
    fGraphics.SetColor(gPrefs.TavuColSel);
    // FlagDanglingPoints(false) is called before the passes and again after them.
    mesh->FlagDanglingPoints(false);
    fGraphics.SetFillMode(FILL_STIPPLE);
    fGraphics.BeginShape();
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            if (!curve->IsSegmentSelected(s) || curve->IsSegmentDangling(s))
                continue;
            KW_Vector2 pts[4];
            curve->GetControlPoints(s, pts);
            fGraphics.AddBezier(pts);
        }
    }
    fGraphics.EndShape();
    // The fill mode goes back to plain colour before the outlines are drawn.
    fGraphics.SetFillMode(FILL_COLOR);
    fGraphics.SetPenWidth(fGraphics.Smoothing() ? kPreviewPenSmooth : kPreviewPenSharp);
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            if (!curve->IsSegmentSelected(s))
                continue;
            KW_Vector2 pts[4];
            curve->GetControlPoints(s, pts);
            fGraphics.DrawBezier(pts);
        }
    }
    mesh->FlagDanglingPoints(false);
}
