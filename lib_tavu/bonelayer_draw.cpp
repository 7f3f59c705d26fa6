// The bone layer in the editing view: the group's drawing with the bones
// and their zones of influence for the bone tools, in skeleton space under
// the layer's matrix.
#include <cmath>

#include "foundation/kw_services.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

// Tool names compared with the document's current tool to decide what is drawn.
const char* const kManipulateBonesTool = "KW_ManipulateBones";
const char* const kOffsetBoneTool = "KW_OffsetBone";
const char* const kBoneStrengthTool = "KW_BoneStrength";
const char* const kBindLayerTool = "KW_BindLayer";

const int kDrawOverlayMode = 2;
// Sizes scale with bone length, so a bone of length 2 draws a head half-width of 0.15.
const float kBoneWidth = 0.075f;      // half width of the bone outline, times the length
const float kLimitLineLength = 0.5f;  // times the length
const float kArcControl = 0.5625f;    // quarter-arc control distance, times the radius
const float kFlexZoneLength = 0.004f; // flexible binding: strength x (this x length)^(1/4)
const float kRegionZoneLength = 0.5f; // region binding: this x length x strength
const uint8_t kZoneAlpha = 32;
// Fixed colour for the parent of a single selected bone; the other colours come from preferences.
const rgb_color kParentColor = {102, 152, 203, 255};

// The document's current tool, empty without a document.
KW_String ToolName(TavuDoc* doc)
{
    // Without a document the tool name is empty, so no tool test matches.
    return KW_String(doc ? doc->CurrentToolName() : "");
}

bool IsPoseTool(const KW_String& tool)
{
    return tool == kManipulateBonesTool || tool == kOffsetBoneTool;
}

// Counts the scale control parent as well, unlike BoneHidden, which checks only angle and position
// control parents.
bool HasControlParent(const T_Bone* b)
{
    return b->fAngleControlParent >= 0 || b->fPosControlParent >= 0 || b->fScaleControlParent >= 0;
}

// A bone's colour. Without highlighting the inactive colour; with it the
// selection colour for a selected bone, the parent colour for the parent of
// a single selected bone, the inactive colour for a bone locked at the
// current frame (or, with controls counted, one with a control parent or
// dynamics), else the object colour.
rgb_color BoneColour(const T_Bone* b, bool highlight, bool parentOfSelection, bool controlsCount)
{
    // Checks run in order, so selection beats parent colour, and the parent colour beats lock or
    // control.
    if (!highlight)
        return gPrefs.TavuColInac;
    if (b->fSelected)
        return gPrefs.TavuColSel;
    if (parentOfSelection)
        return kParentColor;
    if (b->fIKLock.value || (controlsCount && (HasControlParent(b) || b->fBoneDynamics.value)))
        return gPrefs.TavuColInac;
    return gPrefs.TavuColObj;
}

} // namespace

void BoneLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                     RenderSettings* settings)
{
    // Null graphics or draw mode skip the whole drawing, including the pose reset.
    if (graphics == nullptr || drawMode == nullptr)
        return;
    // The reset comes before the group draw, so children are deformed by the frame-0 values while
    // bones are being posed.
    ResetBonesForPosing(doc);
    GroupLayer::Draw(doc, graphics, drawMode, currentLayer, settings);
}

void BoneLayer::ResetBonesForPosing(TavuDoc* doc)
{
    // Only frame 0 with the bone manipulation tool resets the bones; at any other frame the
    // evaluated values stand.
    if (fCurFrame != 0 || ToolName(doc) != kManipulateBonesTool)
        return;
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        b->fPos = b->fAnimPos.GetValue(0);
        b->fAngle = b->fAnimAngle.GetValue(0);
        b->fScale = b->fAnimScale.GetValue(0);
    }
}

void BoneLayer::PrepareDraw(TavuDoc* /*doc*/)
{
    // Rebuilds the bone matrices before drawing so they reflect any change made after evaluation.
    fSkeleton.UpdateBoneMatrix(-1);
}

void BoneLayer::DrawOwnOverlay(TavuDoc* doc, XGraphics* graphics)
{
    // Bones and zones are drawn only when construction curves are on; the origin cross is drawn
    // either way.
    if (DrawsConstructionCurves()) {
        const KW_String tool = ToolName(doc);
        if (fCurFrame == 0 && (tool == kBoneStrengthTool || IsPoseTool(tool)))
            DrawZones(doc, graphics, true);
        DrawBones(doc, graphics, true);
    }
    DrawOriginCross(graphics);
}

void BoneLayer::DrawCurrentChildOverlay(TavuDoc* doc, XGraphics* graphics, TavuLayer* child)
{
    const KW_String tool = ToolName(doc);
    const int named = child->LayerParentBone();
    // With the bind tool, the selection becomes exactly the child's named bone, or no bone when it
    // names none (-1). This happens even when the quality check below stops the drawing.
    if (tool == kBindLayerTool) {
        for (int i = 0; i < fSkeleton.GetNumBones(); i++)
            fSkeleton.GetBone(i)->fSelected = i == named;
    }
    const bool highlight =
        child->LayerType() == LT_VECTOR || IsPoseTool(tool) || (tool == kBindLayerTool && named >= 0);
    // Both the preference flags and this layer's flags must carry the construction-curve bit.
    if (!(gPrefs.QualityFlags & fQualityFlags & kQualityConstructionCurves))
        return;
    if (fCurFrame == 0 && IsPoseTool(tool))
        DrawZones(doc, graphics, highlight);
    DrawBones(doc, graphics, highlight);
}

bool BoneLayer::BoneHidden(const T_Bone* b) const
{
    // Hiding applies only after frame 0 and only with the service option on, so at frame 0 every
    // bone stays visible for rigging.
    return fCurFrame >= 1 && KW_GetServices().HideControlledBones() &&
           (b->fAngleControlParent >= 0 || b->fPosControlParent >= 0 || b->fBoneDynamics.value);
}

const KW_Matrix& BoneLayer::BoneDrawMatrix(TavuDoc* doc, const T_Bone* b) const
{
    // The rest matrix shows the bind pose at frame 0 unless a posing tool is active.
    return (fCurFrame > 0 || IsPoseTool(ToolName(doc))) ? b->fMovedMatrix : b->fRestMatrix;
}

void BoneLayer::DrawBones(TavuDoc* doc, XGraphics* graphics, bool highlight)
{
    // The smoothing state is saved here and restored at the end, so the caller's setting survives.
    const bool smoothing = graphics->Smoothing();
    graphics->SetSmoothing(true);
    graphics->SetPenWidth(1);

    int selectedCount = 0;
    int selectedBone = -1;
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        if (fSkeleton.GetBone(i)->fSelected) {
            selectedCount++;
            selectedBone = i;
        }
    }
    // The parent colour applies only when exactly one bone is selected; otherwise no index
    // matches.
    const int parentOfSelected = selectedCount == 1 ? fSkeleton.GetBone(selectedBone)->fParent : -1;

    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        if (BoneHidden(b))
            continue;
        const rgb_color colour = BoneColour(b, highlight, i == parentOfSelected, true);
        graphics->SetColor(colour);
        graphics->Push();
        graphics->ApplyMatrix(BoneDrawMatrix(doc, b));
        const float len = b->fLength;
        const float w = kBoneWidth * len;
        // Draws an outline from base to tip, with a diamond head of half-width w just past the
        // base, a cross line at w, and a centre line.
        graphics->DrawLine(0.0f, 0.0f, len, 0.0f);
        graphics->DrawLine(0.0f, 0.0f, w, w);
        graphics->DrawLine(0.0f, 0.0f, w, -w);
        graphics->DrawLine(w, w, len, 0.0f);
        graphics->DrawLine(w, -w, len, 0.0f);
        graphics->DrawLine(w, w, w, -w);
        if (highlight && b->fSelected && b->fConstraints) {
            // Where the angle limits lie, from the present angle.
            const float offset = b->fAngle - b->fAnimAngle.GetValue(0);
            const float half = len * kLimitLineLength;
            for (float limit : {b->fMinConstraint, b->fMaxConstraint}) {
                const float a = limit - offset;
                graphics->DrawLine(0.0f, 0.0f, half * std::cos(a), half * std::sin(a));
            }
        }
        graphics->Pop();
    }
    graphics->SetSmoothing(smoothing);
}

void BoneLayer::DrawZones(TavuDoc* doc, XGraphics* graphics, bool highlight)
{
    const bool smoothing = graphics->Smoothing();
    // Zones are drawn unsmoothed and restored afterwards.
    graphics->SetSmoothing(false);
    graphics->SetPenWidth(1);
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        if (BoneHidden(b))
            continue;
        // Zones use no parent colour and do not darken controlled bones; only selection and lock
        // change their colour, and a low alpha makes them translucent.
        rgb_color colour = BoneColour(b, highlight, false, false);
        colour.a = kZoneAlpha;
        const float len = b->fLength;
        // Zone radius e: region binding with length 2 and strength 1 gives 1.0, while flexible
        // binding gives 1 × (0.008)^(1/4), about 0.30.
        const float e = fSkeleton.fBindingMode == REGION_BINDING
                            ? kRegionZoneLength * len * b->fStrength
                            : b->fStrength * std::pow(kFlexZoneLength * len, 0.25f);
        const float k = kArcControl * e;
        // Four quarter-circle Béziers round off each end of the capsule, and the two lines joining
        // them at ±e form its sides.
        const KW_Vector2 arcs[4][4] = {
            {KW_Vector2(-e, 0.0f), KW_Vector2(-e, -k), KW_Vector2(-k, -e), KW_Vector2(0.0f, -e)},
            {KW_Vector2(-e, 0.0f), KW_Vector2(-e, k), KW_Vector2(-k, e), KW_Vector2(0.0f, e)},
            {KW_Vector2(len, -e), KW_Vector2(len + k, -e), KW_Vector2(len + e, -k),
             KW_Vector2(len + e, 0.0f)},
            {KW_Vector2(len, e), KW_Vector2(len + k, e), KW_Vector2(len + e, k), KW_Vector2(len + e, 0.0f)},
        };
        graphics->SetColor(colour);
        graphics->Push();
        graphics->ApplyMatrix(BoneDrawMatrix(doc, b));
        graphics->BeginShape();
        for (const auto& arc : arcs)
            graphics->AddBezier(arc);
        graphics->AddLine(KW_Vector2(0.0f, -e), KW_Vector2(len, -e));
        graphics->AddLine(KW_Vector2(0.0f, e), KW_Vector2(len, e));
        graphics->EndShape();
        graphics->Pop();
    }
    graphics->SetSmoothing(smoothing);
}
