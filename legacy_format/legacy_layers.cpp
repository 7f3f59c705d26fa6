#include "legacy_format/legacy_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"

namespace tavu_v4 {

namespace {

const int32_t kTokenBufferSize = 256;
const int32_t kNameBufferSize = 256;
// Versions whose files lack a channel or negate a value.
const int kLastVersionWithNegatedDepth = 8;
const int kFirstVersionWithShadowExpansion = 10;
// The old format keeps alphas in 0..255, the current one in 0..1.
const float kOldAlphaScale = 1.0f / 255.0f;
// Below this in size the mean of a scale's x and y is taken as 1.
const float kFlatScale = 0.000001f;

const float kShadowAngle = (float)(7.0 * M_PI / 4.0);
const float kShadowOffset = 1.0f / 30.0f;
const float kShadowBlur = 1.0f / 60.0f;
const float kShadingBlur = 1.0f / 15.0f;
const rgb_color kShadowColor = {0, 0, 0, 128};

// Masking modes of the current format.
const int kMaskMasked = 0;
const int kMaskNotMasked = 1;
const int kMaskAdd = 2;
const int kMaskSub = 3;
const int kMaskAddInvisible = 4;
const int kMaskSubInvisible = 5;
// Group mask modes of the current format.
const int kGroupMaskNone = 0;
const int kGroupMaskShowAll = 1;
const int kGroupMaskHideAll = 2;

void WriteLine(KW_IoStream* stream, const char* keyword, bool value)
{
    stream->WriteTab();
    stream->Write(keyword);
    stream->WriteBool(value);
    stream->WriteNewline();
}

void WriteChannelLine(KW_IoStream* stream, const char* keyword, AnimChannel& channel)
{
    stream->WriteTab();
    stream->Write(keyword);
    channel.WriteCurrentFormat(stream);
}

} // namespace

std::string ResolveBareName(KW_FileStream* stream, const std::string& path)
{
    if (path.empty() || path.find('/') != std::string::npos || !stream->IsFile())
        return path;
    const std::string file = stream->Path();
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return path;
    return file.substr(0, slash) + "/" + path;
}

bool SkipComment(KW_FileStream* stream)
{
    return stream->SkipLine();
}

// ---- TavuLayer ----

TavuLayer::TavuLayer()
    : fScale(KW_Vector2(1.0f, 1.0f)),
      fAlpha(255.0f),
      fVisibility(true),
      fShadowAngle(kShadowAngle),
      fShadowOffset(kShadowOffset),
      fShadowBlur(kShadowBlur),
      fShadowColor(kShadowColor),
      fShadingAngle(kShadowAngle),
      fShadingOffset(kShadowOffset),
      fShadingBlur(kShadingBlur),
      fShadingColor(kShadowColor),
      fMotionBlurFrames(2.0f),
      fMotionBlurSkip(1.0f),
      fMotionBlurAlphaStart(128.0f),
      fMotionBlurAlphaEnd(77.0f),
      fMotionBlurRadius(kShadowBlur)
{}

std::unique_ptr<TavuLayer> TavuLayer::Create(int kind)
{
    switch (kind) {
    case kLegacyImageLayer:
        return std::unique_ptr<TavuLayer>(new ImageLayer);
    case kLegacyGroupLayer:
        return std::unique_ptr<TavuLayer>(new GroupLayer);
    case kLegacyBoneLayer:
        return std::unique_ptr<TavuLayer>(new BoneLayer);
    case kLegacyVectorLayer:
    case kLegacySwitchLayer:
    case kLegacyParticleLayer:
        return nullptr; // not converted yet: the document is refused
    default:
        return std::unique_ptr<TavuLayer>(new TavuLayer);
    }
}

bool TavuLayer::ReadOld(KW_FileStream* stream)
{
    char token[kTokenBufferSize];
    while (stream->ScanToken(kTokenBufferSize, token)) {
        if (strcmp(token, "end_layer") == 0)
            return true;
        if (IsCommentToken(token)) {
            if (!SkipComment(stream))
                return false;
        } else if (!ReadGenericValue(stream, token)) {
            return false;
        }
    }
    return true;
}

bool TavuLayer::ReadGenericValue(KW_FileStream* stream, const char* keyword)
{
    struct Flag {
        const char* keyword;
        bool* field;
    };
    const Flag flags[] = {{"visible", &fVisible},
                          {"render_only", &fRenderOnly},
                          {"scale_compensation", &fScaleCompensation},
                          {"rotate_to_follow", &fRotateToFollow},
                          {"face_camera", &fFaceCamera},
                          {"maskable", &fMaskable},
                          {"camera_immune", &fCameraImmune},
                          {"dof_immune", &fDofImmune}};
    for (const Flag& flag : flags) {
        if (strcmp(keyword, flag.keyword) == 0)
            return stream->ScanBool(flag.field);
    }
    struct Channel {
        const char* keyword;
        AnimChannel* channel;
    };
    const Channel channels[] = {{"translation", &fTranslation},
                                {"scale", &fScale},
                                {"rotation", &fRotation},
                                {"flip_h", &fFlipH},
                                {"flip_v", &fFlipV},
                                {"shear", &fShear},
                                {"perspective", &fPerspective},
                                {"blur", &fBlur},
                                {"alpha", &fAlpha},
                                {"visibility", &fVisibility}};
    for (const Channel& channel : channels) {
        if (strcmp(keyword, channel.keyword) == 0)
            return channel.channel->ReadOld(stream);
    }
    const int version = stream->Version();
    if (strcmp(keyword, "name") == 0) {
        char name[kNameBufferSize];
        if (!stream->ScanQuoted(kNameBufferSize, name))
            return false;
        fName = name;
        return true;
    }
    if (strcmp(keyword, "origin") == 0)
        return stream->ReadVector2(fOrigin);
    if (strcmp(keyword, "parent_bone") == 0)
        return stream->ScanInt(&fParentBone);
    if (strcmp(keyword, "hsv_image") == 0) {
        KW_String path;
        if (!stream->ReadQuoted(path))
            return false;
        fHsvImage = ResolveBareName(stream, path.Text());
        return true;
    }
    if (strcmp(keyword, "depth") == 0) {
        if (!fDepth.ReadOld(stream))
            return false;
        if (version <= kLastVersionWithNegatedDepth)
            fDepth.ScaleValues(-1.0f);
        return true;
    }
    const bool shadow = strcmp(keyword, "layer_shadow") == 0;
    if (shadow || strcmp(keyword, "layer_shading") == 0) {
        AnimChannel* on = shadow ? (AnimChannel*)&fShadowOn : &fShadingOn;
        AnimVal* values[] = {shadow ? &fShadowAngle : &fShadingAngle,
                             shadow ? &fShadowOffset : &fShadingOffset,
                             shadow ? &fShadowBlur : &fShadingBlur};
        AnimVal* extra = shadow ? &fShadowExpansion : &fShadingContraction;
        AnimChannel* color = shadow ? &fShadowColor : &fShadingColor;
        if (!on->ReadOld(stream))
            return false;
        for (AnimVal* value : values) {
            if (!value->ReadOld(stream))
                return false;
        }
        if (version >= kFirstVersionWithShadowExpansion) {
            if (!extra->ReadOld(stream))
                return false;
        } else {
            AnimVal* blur = values[2];
            for (int i = 0; i < blur->CountKeys(); i++)
                extra->SetValue(blur->GetKeyWhen(i), 0.0f);
        }
        return color->ReadOld(stream);
    }
    if (strcmp(keyword, "motion_blur") == 0) {
        AnimChannel* parts[] = {&fMotionBlurOn,         &fMotionBlurFrames,   &fMotionBlurSkip,
                                &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius};
        for (AnimChannel* part : parts) {
            if (!part->ReadOld(stream))
                return false;
        }
        return true;
    }
    // Not a value of every layer: its line is passed over.
    stream->SkipLine();
    return true;
}

int TavuLayer::AnimDuration() const
{
    const AnimChannel* counted[] = {&fTranslation,
                                    &fScale,
                                    &fRotation,
                                    &fShear,
                                    &fPerspective,
                                    &fBlur,
                                    &fAlpha,
                                    &fVisibility,
                                    &fDepth,
                                    &fShadowOn,
                                    &fShadowAngle,
                                    &fShadowOffset,
                                    &fShadowBlur,
                                    &fShadowColor,
                                    &fShadingOn,
                                    &fShadingAngle,
                                    &fShadingOffset,
                                    &fShadingBlur,
                                    &fShadingColor,
                                    &fMotionBlurOn,
                                    &fMotionBlurFrames,
                                    &fMotionBlurSkip,
                                    &fMotionBlurAlphaStart,
                                    &fMotionBlurAlphaEnd,
                                    &fMotionBlurRadius};
    int duration = 0;
    for (const AnimChannel* channel : counted)
        duration = std::max(duration, channel->Duration());
    return duration;
}

void TavuLayer::WriteGenericValues(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->Write("name ");
    stream->WriteQuoted(fName.c_str());
    stream->WriteNewline();
    stream->WriteTab();
    stream->Write("origin ");
    stream->WriteVector2(fOrigin);
    stream->WriteNewline();
    stream->WriteTab();
    stream->Write("parent_bone ");
    stream->Write(fParentBone);
    stream->WriteNewline();
    WriteLine(stream, "visible ", fVisible);
    WriteLine(stream, "render_only ", fRenderOnly);
    WriteLine(stream, "scale_compensation ", fScaleCompensation);
    WriteLine(stream, "rotate_to_follow ", fRotateToFollow);
    WriteLine(stream, "face_camera ", fFaceCamera);
    stream->WriteTab();
    stream->Write("masking ");
    stream->Write(fMaskingOverride >= 0 ? fMaskingOverride : (fMaskable ? kMaskMasked : kMaskNotMasked));
    stream->WriteNewline();
    WriteLine(stream, "camera_immune ", fCameraImmune);
    WriteLine(stream, "dof_immune ", fDofImmune);
    stream->WriteTab();
    stream->Write("hsv_image ");
    stream->WriteQuoted(fHsvImage.c_str());
    stream->WriteNewline();

    // Translation and depth become one 3D position.
    AnimVec3 translation;
    for (int i = 0; i < fTranslation.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fTranslation.GetKey(i, &frame, &kind, &v);
        translation.SetValue(frame, KW_Vector3(v.x, v.y, fDepth.GetValue(frame)));
        translation.SetKeyInterp(frame, kind);
    }
    for (int i = 0; i < fDepth.CountKeys(); i++) {
        const int frame = fDepth.GetKeyWhen(i);
        const KW_Vector3 at = translation.GetValue(frame);
        translation.SetValue(frame, KW_Vector3(at.x, at.y, fDepth.GetValue(frame)));
    }
    translation.SetLoopLength(fTranslation.LoopLength());

    AnimVec3 scale;
    for (int i = 0; i < fScale.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fScale.GetKey(i, &frame, &kind, &v);
        float z = (v.x + v.y) / 2.0f;
        if (z > -kFlatScale && z < kFlatScale)
            z = 1.0f;
        scale.SetValue(frame, KW_Vector3(v.x, v.y, z));
        scale.SetKeyInterp(frame, kind);
    }
    scale.SetLoopLength(fScale.LoopLength());

    AnimVal rotationX;
    AnimVal rotationY;
    for (int i = 0; i < fPerspective.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fPerspective.GetKey(i, &frame, &kind, &v);
        rotationX.SetValue(frame, v.y);
        rotationX.SetKeyInterp(frame, kind);
        rotationY.SetValue(frame, v.x);
        rotationY.SetKeyInterp(frame, kind);
    }
    rotationX.SetLoopLength(fPerspective.LoopLength());
    rotationY.SetLoopLength(fPerspective.LoopLength());

    AnimVec3 shear;
    for (int i = 0; i < fShear.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fShear.GetKey(i, &frame, &kind, &v);
        shear.SetValue(frame, KW_Vector3(v.x, v.y, 0.0f));
        shear.SetKeyInterp(frame, kind);
    }
    shear.SetLoopLength(fShear.LoopLength());

    fAlpha.ScaleValues(kOldAlphaScale);
    fMotionBlurAlphaStart.ScaleValues(kOldAlphaScale);
    fMotionBlurAlphaEnd.ScaleValues(kOldAlphaScale);

    struct Line {
        const char* keyword;
        AnimChannel* channel;
    };
    const Line lines[] = {{"translation ", &translation},
                          {"scale ", &scale},
                          {"rotation_x ", &rotationX},
                          {"rotation_y ", &rotationY},
                          {"rotation_z ", &fRotation},
                          {"flip_h ", &fFlipH},
                          {"flip_v ", &fFlipV},
                          {"shear ", &shear},
                          {"visibility ", &fVisibility},
                          {"blur ", &fBlur},
                          {"alpha ", &fAlpha},
                          {"layer_shadow_on ", &fShadowOn},
                          {"layer_shadow_angle ", &fShadowAngle},
                          {"layer_shadow_offset ", &fShadowOffset},
                          {"layer_shadow_blur ", &fShadowBlur},
                          {"layer_shadow_expansion ", &fShadowExpansion},
                          {"layer_shadow_color ", &fShadowColor},
                          {"layer_shading_on ", &fShadingOn},
                          {"layer_shading_angle ", &fShadingAngle},
                          {"layer_shading_offset ", &fShadingOffset},
                          {"layer_shading_blur ", &fShadingBlur},
                          {"layer_shading_contraction ", &fShadingContraction},
                          {"layer_shading_color ", &fShadingColor},
                          {"motion_blur_on ", &fMotionBlurOn},
                          {"motion_blur_frames ", &fMotionBlurFrames},
                          {"motion_blur_skip ", &fMotionBlurSkip},
                          {"motion_blur_alpha_start ", &fMotionBlurAlphaStart},
                          {"motion_blur_alpha_end ", &fMotionBlurAlphaEnd},
                          {"motion_blur_radius ", &fMotionBlurRadius}};
    for (const Line& line : lines)
        WriteChannelLine(stream, line.keyword, *line.channel);
}

// ---- GroupLayer ----

bool GroupLayer::AddLayer(std::unique_ptr<TavuLayer>& layer)
{
    if (CountLayers() >= kMaxLayers)
        return false;
    layer->SetCurFrame(fGroupFrame);
    fChildren.push_back(std::move(layer));
    return true;
}

void GroupLayer::SetCurFrame(int frame)
{
    if (frame == fGroupFrame)
        return;
    for (auto& child : fChildren)
        child->SetCurFrame(frame);
    fGroupFrame = frame;
    TavuLayer::SetCurFrame(frame);
}

int GroupLayer::AnimDuration() const
{
    int duration = TavuLayer::AnimDuration();
    for (const auto& child : fChildren)
        duration = std::max(duration, child->AnimDuration());
    return duration;
}

bool GroupLayer::ReadGroupValue(KW_FileStream* stream, const char* keyword, bool* handled)
{
    *handled = true;
    struct Flag {
        const char* keyword;
        bool* field;
    };
    const Flag flags[] = {{"expanded", &fExpanded},
                          {"mask", &fMask},
                          {"invisible_mask", &fInvisibleMask},
                          {"reversed_mask", &fReversedMask},
                          {"depth_sort", &fDepthSort},
                          {"distance_sort", &fDistanceSort}};
    for (const Flag& flag : flags) {
        if (strcmp(keyword, flag.keyword) == 0)
            return stream->ScanBool(flag.field);
    }
    if (strcmp(keyword, "layer") == 0) {
        int32_t kind = 0;
        if (!stream->ScanInt(&kind) || fNesting >= kMaxNesting)
            return false;
        std::unique_ptr<TavuLayer> child = Create(kind);
        if (!child)
            return false;
        child->SetNesting(fNesting + 1);
        return child->ReadOld(stream) && AddLayer(child);
    }
    *handled = false;
    return true;
}

bool GroupLayer::ReadOld(KW_FileStream* stream)
{
    fChildren.clear();
    char token[kTokenBufferSize];
    while (stream->ScanToken(kTokenBufferSize, token)) {
        if (strcmp(token, "end_layer") == 0)
            return true;
        if (IsCommentToken(token)) {
            if (!SkipComment(stream))
                return false;
            continue;
        }
        bool handled = false;
        if (!ReadGroupValue(stream, token, &handled))
            return false;
        if (!handled && !ReadGenericValue(stream, token))
            return false;
    }
    return true;
}

void GroupLayer::WriteGroupValues(KW_IoStream* stream)
{
    int groupMask = kGroupMaskNone;
    if (fMask) {
        groupMask = fReversedMask ? kGroupMaskShowAll : kGroupMaskHideAll;
        if (!fChildren.empty()) {
            const int mode = fReversedMask ? (fInvisibleMask ? kMaskSubInvisible : kMaskSub)
                                           : (fInvisibleMask ? kMaskAddInvisible : kMaskAdd);
            fChildren.front()->SetMaskingOverride(mode);
        }
    }
    WriteGenericValues(stream);
    WriteLine(stream, "expanded ", fExpanded);
    stream->WriteTab();
    stream->Write("group_mask ");
    stream->Write(groupMask);
    stream->WriteNewline();
    WriteLine(stream, "depth_sort ", fDepthSort);
    WriteLine(stream, "distance_sort ", fDistanceSort);
}

void GroupLayer::WriteChildren(KW_IoStream* stream)
{
    for (auto& child : fChildren) {
        stream->Write("layer_type ");
        stream->Write(child->LayerType());
        stream->WriteNewline();
        child->WriteCurrentFormat(stream);
    }
}

void GroupLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->Write("{");
    stream->WriteNewline();
    WriteGroupValues(stream);
    WriteChildren(stream);
    stream->Write("}");
    stream->WriteNewline();
}

// ---- BoneLayer ----

bool BoneLayer::ReadOld(KW_FileStream* stream)
{
    fChildren.clear();
    fSkeleton.Empty();
    char token[kTokenBufferSize];
    for (;;) {
        stream->SavePosition();
        if (!stream->ScanToken(kTokenBufferSize, token))
            return true;
        if (strcmp(token, "end_layer") == 0)
            return true;
        if (IsCommentToken(token)) {
            if (!SkipComment(stream))
                return false;
            continue;
        }
        if (strcmp(token, "cSkeleton") == 0) {
            stream->RestorePosition();
            if (!fSkeleton.ReadOld(stream))
                return false;
            continue;
        }
        bool handled = false;
        if (!ReadGroupValue(stream, token, &handled))
            return false;
        if (!handled && !ReadGenericValue(stream, token))
            return false;
    }
}

int BoneLayer::AnimDuration() const
{
    int duration = GroupLayer::AnimDuration();
    for (int i = 0; i < fSkeleton.CountBones(); i++) {
        const T_Bone* bone = fSkeleton.Bone(i);
        duration = std::max(
            {duration, bone->fAnimPos.Duration(), bone->fAnimAngle.Duration(), bone->fAnimScale.Duration()});
    }
    return duration;
}

void BoneLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->Write("{");
    stream->WriteNewline();
    WriteGroupValues(stream);
    stream->WriteTab();
    stream->Write("skeleton ");
    stream->WriteNewline();
    fSkeleton.WriteCurrentFormat(stream, true);
    WriteChildren(stream);
    stream->WriteTab();
    stream->Write("}");
    stream->WriteNewline();
}

// ---- ImageLayer ----

bool ImageLayer::ReadOld(KW_FileStream* stream)
{
    char token[kTokenBufferSize];
    while (stream->ScanToken(kTokenBufferSize, token)) {
        if (strcmp(token, "end_layer") == 0)
            return true;
        if (IsCommentToken(token)) {
            if (!SkipComment(stream))
                return false;
        } else if (strcmp(token, "image") == 0) {
            KW_String path;
            if (!stream->ReadQuoted(path))
                return false;
            fImage = ResolveBareName(stream, path.Text());
        } else if (strcmp(token, "shape") == 0) {
            if (!stream->ScanFloat(&fShape[0]) || !stream->ScanFloat(&fShape[1]))
                return false;
        } else if (!ReadGenericValue(stream, token)) {
            return false;
        }
    }
    return true;
}

void ImageLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->Write("{");
    stream->WriteNewline();
    WriteGenericValues(stream);
    stream->Write("image ");
    stream->WriteQuoted(fImage.c_str());
    stream->WriteNewline();
    stream->Write("shape ");
    stream->WriteFloat(fShape[0]);
    stream->WriteSpace();
    stream->WriteFloat(fShape[1]);
    stream->WriteNewline();
    stream->Write("}");
    stream->WriteNewline();
}

} // namespace tavu_v4
