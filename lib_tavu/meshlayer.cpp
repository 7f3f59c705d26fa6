/*
 * Holds the vector layer's core: its layer block, per-frame evaluation with skeleton deformation,
 * the flatness test and the ten vector channel groups. Read fills the members through keyword
 * tables and hands unmatched keywords to the generic reader. SetCurFrame moves every channel to
 * the frame, then carries bound points out through the layer matrix, moves them by the parent
 * skeleton and carries them back. IsFlat caches its answer in fFlatState, which Read resets. The
 * static sPaletteStyle is shared by every vector layer: SelectedColorChannel reads it, and
 * DescribeChannelGroup clears it once a shape is selected.
 */
#include "lib_tavu/meshlayer.h"

#include <cmath>

#include "lib_tavu/block_lines.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

using namespace block_lines;

// Names this file in the read errors that NextBlockKeyword and SetReadError report.
const char* const kCodeFile = "lib_tavu/meshlayer";

// Check numbers of the vector layer reader, named in its read errors.
const int kCheckToken = 94;
const int kCheckNoisyShapes = 106;
const int kCheckNoisyLines = 107;
const int kCheckAnimatedNoise = 108;
const int kCheckNoiseAmp = 109;
const int kCheckNoiseScale = 110;
const int kCheckExtraLines = 111;
const int kCheckGapFilling = 112;
const int kCheckFillTexture = 116;
const int kCheckLineTexture = 122;
const int kCheckMesh = 128;

// Files up to this format version have no "gap_filling" line.
const int kLastVersionWithoutGapFilling = 13;

// Scale x and y that differ by more than this count as non-uniform; for example, 1.0 against
// 1.0000005 is still uniform.
const float kUniformTolerance = 1e-6f;

// The vector channel groups, in front of the base ones.
enum {
    // Value n is group n and indexes row n of kMeshGroups, so the enum, the rows and the switches
    // in DescribeChannelGroup and Channel must keep the same order.
    kPointMotion,
    kSelectedPointMotion,
    kPointCurvature,
    kSelectedPointCurvature,
    kFillColor,
    kSelectedFillColor,
    kLineColor,
    kSelectedLineColor,
    kLineWidth,
    kSelectedLineWidth
};

// A fixed description of one group, copied into ChannelGroupInfo by DescribeChannelGroup; id also
// keys the localized name and the icon.
struct MeshGroupRow {
    int id;
    const char* name;
    bool followsSelection;
    bool graphable;
    bool gapAfter;
};

// Rows follow the enum order; the array is sized by kMeshChannelGroups, so any row left out would
// be zero-filled.
const MeshGroupRow kMeshGroups[MeshLayer::kMeshChannelGroups] = {
    {10020, "Point Motion", false, false, false},    {10021, "Selected Point Motion", true, true, false},
    {10022, "Point Curvature", false, false, false}, {10023, "Selected Point Curvature", true, true, false},
    {10024, "Fill Color", false, false, false},      {10025, "Selected Fill Color", true, false, false},
    {10026, "Line Color", false, false, false},      {10027, "Selected Line Color", true, false, false},
    {10028, "Line Width", false, false, false},      {10029, "Selected Line Width", true, true, true},
};

// Published by the style palette; main thread only.
T_Style* sPaletteStyle = nullptr;

// Whether a scale channel is keyed at two frames or more and, at one of its
// keys, scales x and y differently.
bool ScaleNotUniform(AnimVec3& scale)
{
    // A single key cannot animate, so a channel with fewer than two keys counts as uniform even
    // when that key scales x and y differently.
    if (scale.CountKeys() < 2)
        return false;
    for (int k = 0; k < scale.CountKeys(); k++) {
        // Only the values at the keys are compared, not values between them.
        KW_Vector3 v = scale.GetValue(scale.GetKeyWhen(k));
        if (std::fabs(v.x - v.y) > kUniformTolerance)
            return true;
    }
    return false;
}

// Null is allowed; a channel with one key or none counts as constant.
bool Animated(const AnimChannel* c)
{
    return c && c->CountKeys() >= 2;
}

} // namespace

MeshLayer::MeshLayer()
    : fShapeFillMode(4),
      fFlatState(-1),
      fNoisyShapes(false),
      fNoisyLines(false),
      fAnimatedNoise(false),
      fNoiseAmp(1.0f / 30.0f),
      fNoiseScale(2.0f / 15.0f),
      fExtraLines(0),
      fGapFilling(gPrefs.GapFilling)
{
    // -1 means the layer matrix is not bound to a bone; SetCurFrame, IsFlat and
    // BeginRestPosePreview consult the skeleton only in that case.
    fParentBone = -1;
    if (!gPrefs.ConstructionCurves)
        ShowConstructionCurves(false);
}

MeshLayer::~MeshLayer()
{
    FreeSwfObjects(); // SWF output (meshlayer_swf.cpp)
}

int MeshLayer::LayerType() const
{
    return LT_VECTOR;
}

T_Style* MeshLayer::PaletteStyle()
{
    return sPaletteStyle;
}

void MeshLayer::SetPaletteStyle(T_Style* style)
{
    sPaletteStyle = style;
}

void MeshLayer::SetFillTexture(const char* path)
{
    fFillTexture = path;
    // Dropping the old image makes the next use load from the new path.
    fFillTextureImage.Free();
}

void MeshLayer::SetLineTexture(const char* path)
{
    fLineTexture = path;
    fLineTextureImage.Free();
}

int MeshLayer::CountRenderItems()
{
    return fLayerMesh.GetNumShapes();
}

// ---------------------------------------------------------------------------
// The layer block

void MeshLayer::Write(KW_IoStream* s)
{
    // Read accepts these keywords in any order, so this order only decides how the file reads.
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();
    WriteLine(s, "### mesh layer values");
    WriteBoolLine(s, "noisy_shapes", fNoisyShapes);
    WriteBoolLine(s, "noisy_lines", fNoisyLines);
    WriteBoolLine(s, "animated_noise", fAnimatedNoise);
    WriteFloatLine(s, "noise_amp", fNoiseAmp);
    WriteFloatLine(s, "noise_scale", fNoiseScale);
    BeginLine(s, "extra_lines");
    s->WriteInt(fExtraLines);
    s->WriteNewline();
    WriteBoolLine(s, "gap_filling", fGapFilling);
    WritePathLine(s, "fill_texture", fFillTexture.Text());
    WritePathLine(s, "line_texture", fLineTexture.Text());
    WriteLine(s, "mesh");
    fLayerMesh.Write(s);
    s->Unindent();
    WriteLine(s, "}");
}

bool MeshLayer::Read(KW_IoStream* s)
{
    // Set before the loop so that newer files override it from their "gap_filling" line.
    if (s->Version() <= kLastVersionWithoutGapFilling)
        fGapFilling = gPrefs.GapFilling;
    // The mesh is about to change, so the cached flatness answer, the poses and the loaded images
    // are discarded; the images then load from the paths just read.
    fFlatState = -1;
    ClearPoses();
    fFillTextureImage.Free();
    fLineTextureImage.Free();
    fLayerMesh.Empty();

    // Each table row maps a keyword to its member and to the check number reported when its value
    // fails to parse.
    struct BoolValue {
        const char* keyword;
        bool* target;
        int check;
    };
    const BoolValue bools[] = {
        {"noisy_shapes", &fNoisyShapes, kCheckNoisyShapes},
        {"noisy_lines", &fNoisyLines, kCheckNoisyLines},
        {"animated_noise", &fAnimatedNoise, kCheckAnimatedNoise},
        {"gap_filling", &fGapFilling, kCheckGapFilling},
    };
    struct FloatValue {
        const char* keyword;
        float* target;
        int check;
    };
    const FloatValue floats[] = {
        {"noise_amp", &fNoiseAmp, kCheckNoiseAmp},
        {"noise_scale", &fNoiseScale, kCheckNoiseScale},
    };
    struct PathValue {
        const char* keyword;
        KW_Path* target;
        int check;
    };
    const PathValue paths[] = {
        {"fill_texture", &fFillTexture, kCheckFillTexture},
        {"line_texture", &fLineTexture, kCheckLineTexture},
    };

    KW_String token;
    for (;;) {
        // Returns failure, the block's end, or the next keyword in token.
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckToken);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;

        int check = 0;
        bool known = false;
        // known marks a match in any table, so only unmatched tokens reach the generic reader.
        for (const BoolValue& v : bools) {
            if (token == v.keyword) {
                known = true;
                if (!s->ReadBool(*v.target))
                    check = v.check;
            }
        }
        for (const FloatValue& v : floats) {
            if (token == v.keyword) {
                known = true;
                if (!s->ReadFloat(*v.target))
                    check = v.check;
            }
        }
        for (const PathValue& v : paths) {
            if (token == v.keyword) {
                known = true;
                if (!s->ReadPath(*v.target))
                    check = v.check;
            }
        }
        if (token == "extra_lines") {
            known = true;
            // A temporary keeps fExtraLines unchanged when the read fails.
            int32_t n = 0;
            if (s->ReadInt(n))
                fExtraLines = n;
            else
                check = kCheckExtraLines;
        }
        if (token == "mesh") {
            known = true;
            if (!fLayerMesh.Read(s))
                check = kCheckMesh;
        }
        // A value that fails to parse stops the read; for example, "noise_amp" followed by no
        // float reports check 109.
        if (check != 0) {
            s->SetReadError(kCodeFile, check);
            return false;
        }
        if (known)
            continue;
        // Tokens the generic reader does not know either abort the whole block.
        if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Evaluation

void MeshLayer::SetCurFrame(int frame)
{
    // The base evaluation comes first, then the curvature channels of every curve point.
    TavuLayer::SetCurFrame(frame);

    for (int c = 0; c < fLayerMesh.GetNumCurves(); c++) {
        T_Curve* curve = fLayerMesh.GetCurve(c);
        for (int i = 0; i < curve->GetNumPoints(); i++) {
            AnimVal* curvature = curve->CurvatureChannel(i);
            // A curve point without a curvature channel is skipped.
            if (curvature)
                curvature->SetCurFrame(frame);
        }
    }

    int numPoints = fLayerMesh.GetNumPoints();
    // At frame 0 every point takes its stored value, with no deformation.
    if (frame == 0) {
        // The rest pose: never deformed here.
        for (int i = 0; i < numPoints; i++) {
            T_Point* p = fLayerMesh.GetPoint(i);
            p->fAnimPos.SetCurFrame(0);
            p->fPos = p->fAnimPos.value;
            p->fWidth.SetCurFrame(0);
        }
    } else {
        KW_Matrix m;
        GetLayerTransform(frame, m, nullptr);
        KW_Matrix inverse = m;
        inverse.Invert();
        // Points are deformed only when the layer itself is not bound to a bone.
        T_Skeleton* skeleton = fParentBone == -1 ? ParentSkeleton() : nullptr;

        for (int i = 0; i < numPoints; i++) {
            T_Point* p = fLayerMesh.GetPoint(i);
            p->fAnimPos.SetCurFrame(frame);
            p->fPos = p->fAnimPos.value;
            p->fWidth.SetCurFrame(frame);
            if (!skeleton)
                continue;
            // A point bound to one bone goes out through m, through that bone's matrix and back;
            // with no such bone, m and its inverse leave it where it was.
            if (p->fParent >= 0) {
                m.Transform(p->fPos);
                T_Bone* bone = skeleton->GetBone(p->fParent);
                if (bone)
                    bone->fPtMatrix.Transform(p->fPos);
                inverse.Transform(p->fPos);
            } else if (p->fParent == -2) {
                KW_Vector2 rest = p->fAnimPos.GetValue(0);
                m.Transform(rest);
                m.Transform(p->fPos);
                KW_Matrix warp;
                skeleton->BuildWarpMatrix(rest, &warp);
                warp.Transform(p->fPos);
                inverse.Transform(p->fPos);
            }
        }
    }

    // Shape styles are evaluated after the points.
    for (int i = 0; i < fLayerMesh.GetNumShapes(); i++)
        fLayerMesh.GetShape(i)->SetCurFrame(frame);

    // Runs last, so the script sees the evaluated and deformed points.
    RunLayerScript();
}

void MeshLayer::DeleteParentBone(int deletedBone)
{
    TavuLayer::DeleteParentBone(deletedBone);
    T_Skeleton* skeleton = ParentSkeleton();
    if (!skeleton)
        return;
    // Renumbers only points bound to a single bone; weighted (-2) and unbound (-1) points keep
    // their values. Without a skeleton no point is renumbered.
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        if (p->fParent >= 0)
            p->fParent = skeleton->RenumberAfterDelete(deletedBone, p->fParent);
    }
}

// ---------------------------------------------------------------------------
// Flatness

bool MeshLayer::HasAnimatedChannels()
{
    // Walks the same channels as the ten groups and answers at the first one with two keys.
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        if (Animated(&p->fAnimPos) || Animated(&p->fWidth))
            return true;
        for (int j = 0; j < p->GetNumCurves(); j++) {
            int index = 0;
            T_Curve* curve = p->GetCurve(j, index);
            if (curve && Animated(curve->CurvatureChannel(index)))
                return true;
        }
    }
    for (int i = 0; i < fLayerMesh.GetNumShapes(); i++) {
        T_Shape* shape = fLayerMesh.GetShape(i);
        if (Animated(&shape->fMyStyle.fFillCol) || Animated(&shape->fMyStyle.fLineCol))
            return true;
    }
    // These can be the palette style's channels, which no shape of this layer owns.
    return Animated(SelectedColorChannel(true)) || Animated(SelectedColorChannel(false));
}

bool MeshLayer::IsFlat()
{
    // The current layer is being edited, so its answer is never kept.
    if (fFlatState != -1 && fDocument && fDocument->CurrentLayer() != this)
        return fFlatState == 1;

    // Set to 0 first, so every early false leaves "no" cached.
    fFlatState = 0;
    if (!TavuLayer::IsFlat())
        return false;
    // Checks the layer's own scale, then each ancestor group's.
    if (ScaleNotUniform(fScale))
        return false;
    for (GroupLayer* p = fParent; p; p = p->Parent()) {
        if (ScaleNotUniform(p->fScale))
            return false;
    }
    // A switch layer that blends its vector children moves their points.
    if (fParent && fParent->LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(fParent)->InterpMode())
        return false;
    T_Skeleton* skeleton = fParentBone == -1 ? ParentSkeleton() : nullptr;
    // With bones, any point that is not unbound (-1) makes the layer non-flat, because it may move
    // differently from the layer matrix.
    if (skeleton && skeleton->GetNumBones() > 0) {
        for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
            if (fLayerMesh.GetPoint(i)->fParent != -1)
                return false;
        }
    }
    if (HasAnimatedChannels())
        return false;
    fFlatState = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Channel groups

int MeshLayer::CountChannelGroups()
{
    return TavuLayer::CountChannelGroups() + kMeshChannelGroups;
}

void MeshLayer::DescribeChannelGroup(int group, ChannelGroupInfo* out)
{
    if (!out)
        return;
    // Base groups follow the vector ones; for example, group 12 is base group 2.
    if (group >= kMeshChannelGroups) {
        TavuLayer::DescribeChannelGroup(group - kMeshChannelGroups, out);
        return;
    }
    out->Reset();
    // A negative group leaves the info as Reset made it.
    if (group < 0)
        return;
    const MeshGroupRow& row = kMeshGroups[group];
    out->id = row.id;
    out->name.Set(KW_GetServices().GetString(row.id, row.name));
    out->icon = ChannelGroupIcon(row.id);
    out->followsSelection = row.followsSelection;
    out->graphable = row.graphable;
    out->gapAfter = row.gapAfter;

    int points = 0;
    int selectedPoints = 0;
    int curvatures = 0;
    int selectedCurvatures = 0;
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        points++;
        // A curvature channel exists for each pair of a point and a curve through it, so a point
        // on two curves counts twice.
        curvatures += p->GetNumCurves();
        if (p->fSelected) {
            selectedPoints++;
            selectedCurvatures += p->GetNumCurves();
        }
    }
    switch (group) {
    case kPointMotion:
    case kLineWidth:
        out->channelCount = points;
        break;
    case kSelectedPointMotion:
    case kSelectedLineWidth:
        out->channelCount = selectedPoints;
        break;
    case kPointCurvature:
        out->channelCount = curvatures;
        break;
    case kSelectedPointCurvature:
        out->channelCount = selectedCurvatures;
        break;
    case kFillColor:
    case kLineColor:
        out->channelCount = fLayerMesh.GetNumShapes();
        break;
    // The selected colour groups (5 and 7). This also clears the shared palette style whenever a
    // shape is selected.
    default: {
        // A selected shape takes over from the palette's style.
        bool anySelected = false;
        for (int i = 0; i < fLayerMesh.GetNumShapes() && !anySelected; i++)
            anySelected = fLayerMesh.GetShape(i)->fSelected;
        if (anySelected)
            sPaletteStyle = nullptr;
        out->channelCount = anySelected || sPaletteStyle ? 1 : 0;
        break;
    }
    }
}

T_Point* MeshLayer::SelectedPoint(int n)
{
    if (n < 0)
        return nullptr;
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        // Counts down over the selected points; for example, n = 1 returns the second selected
        // point.
        if (p->fSelected && n-- == 0)
            return p;
    }
    return nullptr;
}

AnimChannel* MeshLayer::CurvatureChannel(int n, bool selectedOnly)
{
    if (n < 0)
        return nullptr;
    int before = 0;
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        if (selectedOnly && !p->fSelected)
            continue;
        int count = p->GetNumCurves();
        // Finds the point whose curves hold channel n; for example, with points having 2 and 3
        // curves, n = 3 is curve 1 of the second point.
        if (n < before + count) {
            int index = 0;
            T_Curve* curve = p->GetCurve(n - before, index);
            return curve ? curve->CurvatureChannel(index) : nullptr;
        }
        before += count;
    }
    return nullptr;
}

AnimChannel* MeshLayer::SelectedColorChannel(bool fill)
{
    // A palette style takes precedence; otherwise the first selected shape's style is used.
    T_Style* style = sPaletteStyle;
    for (int i = 0; i < fLayerMesh.GetNumShapes() && !style; i++) {
        T_Shape* shape = fLayerMesh.GetShape(i);
        if (shape->fSelected)
            style = &shape->fMyStyle;
    }
    if (!style)
        return nullptr;
    // The cast gives both branches of the conditional a common type.
    return fill ? static_cast<AnimChannel*>(&style->fFillCol) : &style->fLineCol;
}

AnimChannel* MeshLayer::Channel(int group, int sub, TavuDoc* doc)
{
    if (group >= kMeshChannelGroups)
        return TavuLayer::Channel(group - kMeshChannelGroups, sub, doc);
    T_Point* p = nullptr;
    switch (group) {
    case kPointMotion:
        p = fLayerMesh.GetPoint(sub);
        return p ? &p->fAnimPos : nullptr;
    case kSelectedPointMotion:
        p = SelectedPoint(sub);
        return p ? &p->fAnimPos : nullptr;
    case kPointCurvature:
        return CurvatureChannel(sub, false);
    case kSelectedPointCurvature:
        return CurvatureChannel(sub, true);
    case kFillColor:
    case kLineColor: {
        if (sub >= fLayerMesh.GetNumShapes())
            return nullptr;
        T_Shape* shape = fLayerMesh.GetShape(sub);
        if (!shape)
            return nullptr;
        return group == kFillColor ? static_cast<AnimChannel*>(&shape->fMyStyle.fFillCol)
                                   : &shape->fMyStyle.fLineCol;
    }
    case kSelectedFillColor:
        return SelectedColorChannel(true);
    case kSelectedLineColor:
        return SelectedColorChannel(false);
    case kLineWidth:
        p = fLayerMesh.GetPoint(sub);
        return p ? &p->fWidth : nullptr;
    case kSelectedLineWidth:
        p = SelectedPoint(sub);
        return p ? &p->fWidth : nullptr;
    default:
        return nullptr;
    }
}

void MeshLayer::GroupChannels(int group, int count, TavuDoc* doc, std::vector<AnimChannel*>* out)
{
    // These groups would otherwise need a search per sub-channel, so they are collected in one
    // walk.
    const bool walked = group == kSelectedPointMotion || group == kSelectedLineWidth ||
                        group == kPointCurvature || group == kSelectedPointCurvature;
    if (!walked) {
        TavuLayer::GroupChannels(group, count, doc, out);
        return;
    }
    out->clear();
    if (count <= 0)
        return;
    out->reserve((size_t)count);
    // Only the point curvature group includes unselected points.
    const bool selectedOnly = group != kPointCurvature;
    const size_t wanted = (size_t)count;
    for (int i = 0; i < fLayerMesh.GetNumPoints() && out->size() < wanted; i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        if (selectedOnly && !p->fSelected)
            continue;
        if (group == kSelectedPointMotion) {
            out->push_back(&p->fAnimPos);
        } else if (group == kSelectedLineWidth) {
            out->push_back(&p->fWidth);
        } else {
            for (int j = 0; j < p->GetNumCurves() && out->size() < wanted; j++) {
                int index = 0;
                T_Curve* curve = p->GetCurve(j, index);
                out->push_back(curve ? curve->CurvatureChannel(index) : nullptr);
            }
        }
    }
    // Pads with nulls when the layer has fewer channels, so a positive count always yields exactly
    // count entries.
    out->resize(wanted, nullptr);
}

bool MeshLayer::BeginRestPosePreview(TavuDoc* doc)
{
    // Applies only at frame 0, under a bone layer, when the layer itself is not bound to a bone.
    if (!doc || fCurFrame != 0 || !fParent || !fParent->IsBoneType() || fParentBone != -1)
        return false;
    KW_String tool(doc->CurrentToolName());
    if (!(tool == "KW_ManipulateBones" || tool == "KW_OffsetBone"))
        return false;
    T_Mesh* mesh = &fLayerMesh;
    T_Skeleton* skeleton = ParentSkeleton();
    KW_Matrix m;
    GetLayerTransform(fCurFrame, m, doc);
    KW_Matrix inverse = m;
    inverse.Invert();
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* p = mesh->GetPoint(i);
        // Every point's position is saved, bound or not, so EndRestPosePreview can restore all of
        // them.
        p->fTempPos = p->fPos;
        if (!skeleton)
            continue;
        if (p->fParent >= 0) {
            m.Transform(p->fPos);
            if (T_Bone* bone = skeleton->GetBone(p->fParent))
                bone->fPtMatrix.Transform(p->fPos);
            inverse.Transform(p->fPos);
        } else if (p->fParent == -2) {
            // Weighted points are warped directly at their stored position, which at frame 0 is
            // the rest pose.
            m.Transform(p->fPos);
            skeleton->WarpPoint(p->fPos);
            inverse.Transform(p->fPos);
        }
    }
    return true;
}

void MeshLayer::EndRestPosePreview()
{
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        // Puts back the positions that BeginRestPosePreview saved, so it belongs only after a call
        // that answered true.
        p->fPos = p->fTempPos;
    }
}
