/*
 * Reads the layer blocks of an older document into TavuLayer and its subclasses, and writes each
 * layer back as a current-format block. TavuLayer::Create picks the class from a kind number. Each
 * ReadOld then scans tokens up to "end_layer", handles its own keywords and hands the rest to
 * ReadGenericValue, which skips lines it does not know. Layers that hold children read each nested
 * "layer" block through ReadChild. On writing, WriteGenericValues reshapes the old channels:
 * translation and depth become one 3D position, scale gains a z, perspective splits into two
 * rotations, and alphas are rescaled in place. That in-place scaling means each layer is written
 * once, after it has been read.
 */
#include "legacy_format/legacy_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "foundation/kw_namedfile.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_iostream.h"

namespace tavu_v4 {

namespace {

// Limit passed to ScanToken and used to size every token buffer, so a longer token cannot overrun
// the buffer.
const int32_t kTokenBufferSize = 256;
const int32_t kNameBufferSize = 256;
// Versions whose files lack a channel or negate a value.
const int kLastVersionWithNegatedDepth = 8;
// Version 10 files carry the shadow expansion and shading contraction channels; older files get
// that channel filled with zero keys.
const int kFirstVersionWithShadowExpansion = 10;
// The old format keeps alphas in 0..255, the current one in 0..1.
const float kOldAlphaScale = 1.0f / 255.0f;
// Below this in size the mean of a scale's x and y is taken as 1.
const float kFlatScale = 0.000001f;

// Defaults the constructor gives both the shadow and the shading: angle 7π/4, offset 1/30, blur
// 1/60 (1/15 for shading), and black at alpha 128 of 255.
const float kShadowAngle = (float)(7.0 * M_PI / 4.0);
const float kShadowOffset = 1.0f / 30.0f;
const float kShadowBlur = 1.0f / 60.0f;
const float kShadingBlur = 1.0f / 15.0f;
const rgb_color kShadowColor = {0, 0, 0, 128};

// Masking modes of the current format.
const int kMaskMasked = 0;
const int kMaskNotMasked = 1;
// The add and subtract modes go only on the first child of a masking group; see
// GroupLayer::WriteGroupValues.
const int kMaskAdd = 2;
const int kMaskSub = 3;
const int kMaskAddInvisible = 4;
const int kMaskSubInvisible = 5;
// Group mask modes of the current format.
const int kGroupMaskNone = 0;
// ShowAll is written for a reversed mask and HideAll for a plain one.
const int kGroupMaskShowAll = 1;
const int kGroupMaskHideAll = 2;

// The keyword passed in carries its own trailing space, so keyword and value stay apart on the
// line.
void WriteLine(KW_IoStream* stream, const char* keyword, bool value)
{
    stream->WriteTab();
    stream->Write(keyword);
    stream->WriteBool(value);
    stream->WriteNewline();
}

// Unlike WriteLine, no newline is written here; the line ends with whatever the channel writes.
void WriteChannelLine(KW_IoStream* stream, const char* keyword, AnimChannel& channel)
{
    stream->WriteTab();
    stream->Write(keyword);
    channel.WriteCurrentFormat(stream);
}

// Notes the position (a block keyword may step back to it) and reads the next
// token of a layer block; false at the block's end: "end_layer" or the end of
// the text.
bool NextBlockToken(KW_FileStream* stream, char* token)
{
    // The saved position lets the cSkeleton and cMesh handlers step back, so that their nested
    // readers see their own opening keyword.
    stream->SavePosition();
    // A failed scan also ends the block, so text that runs out before "end_layer" reads as a
    // finished block.
    return stream->ScanToken(kTokenBufferSize, token) && strcmp(token, "end_layer") != 0;
}

// A keyword and the field its value is scanned into.
template <typename T> struct KeywordField {
    const char* keyword;
    T* field;
};

// One overload per field type, so a single ScanKeywordField template serves the bool, int and
// float tables.
bool ScanField(KW_FileStream* stream, bool* field)
{
    return stream->ScanBool(field);
}
bool ScanField(KW_FileStream* stream, int* field)
{
    return stream->ScanInt(field);
}
bool ScanField(KW_FileStream* stream, float* field)
{
    return stream->ScanFloat(field);
}

// Whether the table names keyword; if it does, its value is scanned into the
// field and *read tells whether that worked.
template <typename T, size_t N>
bool ScanKeywordField(KW_FileStream* stream, const char* keyword, const KeywordField<T> (&table)[N],
                      bool* read)
{
    // Linear search in which the first matching entry wins. It returns true even when the scan
    // fails, so the caller reports the bad value instead of trying other handlers.
    for (const KeywordField<T>& entry : table) {
        if (strcmp(keyword, entry.keyword) == 0) {
            *read = ScanField(stream, entry.field);
            return true;
        }
    }
    return false;
}

} // namespace

// A bare file name (no slash) is taken as relative to the document's folder. For example, a stream
// at "/docs/a.tv" and the path "img.png" give "/docs/img.png". An empty path, a path with a slash,
// a stream that is not a file, and a document in the root folder ("/a.tv") all leave the path
// unchanged.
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

// The rest of the comment's line is dropped; false only when that skip fails.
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

// Each case returns a newly made layer. An unknown kind number gets a plain TavuLayer, which reads
// only the values every layer has.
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
        return std::unique_ptr<TavuLayer>(new MeshLayer);
    case kLegacySwitchLayer:
        return std::unique_ptr<TavuLayer>(new SwitchLayer);
    case kLegacyParticleLayer:
        return std::unique_ptr<TavuLayer>(new ParticleLayer);
    default:
        return std::unique_ptr<TavuLayer>(new TavuLayer);
    }
}

// Fails only when a comment cannot be skipped or a known keyword has a bad value. Running out of
// tokens counts as the end of the block.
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

// Tries the flag table, then the animated channels, then the keywords with their own layouts.
// Returns false only when a keyword it knows has a value that cannot be read.
bool TavuLayer::ReadGenericValue(KW_FileStream* stream, const char* keyword)
{
    const KeywordField<bool> flags[] = {{"visible", &fVisible},
                                        {"render_only", &fRenderOnly},
                                        {"scale_compensation", &fScaleCompensation},
                                        {"rotate_to_follow", &fRotateToFollow},
                                        {"face_camera", &fFaceCamera},
                                        {"maskable", &fMaskable},
                                        {"camera_immune", &fCameraImmune},
                                        {"dof_immune", &fDofImmune}};
    // Only meaningful when the keyword is found in the table; otherwise it stays true and is
    // ignored.
    bool read = true;
    if (ScanKeywordField(stream, keyword, flags, &read))
        return read;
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
    // The file's format version decides how depth and the shadow blocks are read below.
    const int version = stream->Version();
    if (strcmp(keyword, "name") == 0) {
        char name[kNameBufferSize];
        // The name is read into a fixed buffer of kNameBufferSize, the same size ScanQuoted is
        // given.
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
        // Stored resolved, so the written document names the image by a path that does not depend
        // on the folder it is read from.
        fHsvImage = ResolveBareName(stream, path.Text());
        return true;
    }
    if (strcmp(keyword, "depth") == 0) {
        if (!fDepth.ReadOld(stream))
            return false;
        // Files of version 8 or earlier store depth with the opposite sign. For example, a stored
        // 1.5 becomes -1.5 once its values are scaled by -1.
        if (version <= kLastVersionWithNegatedDepth)
            fDepth.ScaleValues(-1.0f);
        return true;
    }
    // The shadow and shading blocks share one layout: on, angle, offset, blur, expansion or
    // contraction (version 10 on), then color. The pointers pick which set of fields receives the
    // values.
    const bool shadow = strcmp(keyword, "layer_shadow") == 0;
    if (shadow || strcmp(keyword, "layer_shading") == 0) {
        // The cast gives both branches of the conditional the same pointer type.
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
            // For older files, the extra channel gets a 0 key at each key frame of the blur
            // channel. For example, blur keys at frames 0 and 12 give zero expansion keys at 0 and
            // 12.
            AnimVal* blur = values[2];
            for (int i = 0; i < blur->CountKeys(); i++)
                extra->SetValue(blur->GetKeyWhen(i), 0.0f);
        }
        return color->ReadOld(stream);
    }
    // Six channels in this fixed order; a failure in any of them fails the whole keyword.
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

// The largest Duration over the listed channels, or 0 when none of them is longer. Channels not in
// the list, such as the flips, do not count.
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

// Writes the values every layer has. It scales the alpha channels in place, so calling it twice on
// one layer would scale them twice.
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
    // An override of 0 or more, set by a masking parent group before its children are written,
    // wins. Otherwise a maskable layer writes kMaskMasked and any other layer writes
    // kMaskNotMasked.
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
    // Each translation key becomes a 3D key at the same frame, with its interpolation kind and
    // with z taken from the depth channel's value at that frame.
    for (int i = 0; i < fTranslation.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fTranslation.GetKey(i, &frame, &kind, &v);
        translation.SetValue(frame, KW_Vector3(v.x, v.y, fDepth.GetValue(frame)));
        translation.SetKeyInterp(frame, kind);
    }
    // Each depth key frame then gets a key holding the position's x and y at that frame. For
    // example, translation keys at 0 and 10 with a depth key at 5 give a key at 5 as well.
    for (int i = 0; i < fDepth.CountKeys(); i++) {
        const int frame = fDepth.GetKeyWhen(i);
        const KW_Vector3 at = translation.GetValue(frame);
        translation.SetValue(frame, KW_Vector3(at.x, at.y, fDepth.GetValue(frame)));
    }
    // The loop length comes from the translation channel alone.
    translation.SetLoopLength(fTranslation.LoopLength());

    AnimVec3 scale;
    for (int i = 0; i < fScale.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fScale.GetKey(i, &frame, &kind, &v);
        // z is the mean of x and y: (2, 4) gives 3, while (1, -1) gives 0, which falls inside
        // kFlatScale and so becomes 1.
        float z = (v.x + v.y) / 2.0f;
        if (z > -kFlatScale && z < kFlatScale)
            z = 1.0f;
        scale.SetValue(frame, KW_Vector3(v.x, v.y, z));
        scale.SetKeyInterp(frame, kind);
    }
    scale.SetLoopLength(fScale.LoopLength());

    AnimVal rotationX;
    AnimVal rotationY;
    // The old perspective's x becomes rotation_y and its y becomes rotation_x, at the same frames
    // with the same interpolation kinds.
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
    // Shear gains a z of 0 at each key.
    for (int i = 0; i < fShear.CountKeys(); i++) {
        int frame = 0, kind = 0;
        KW_Vector2 v;
        fShear.GetKey(i, &frame, &kind, &v);
        shear.SetValue(frame, KW_Vector3(v.x, v.y, 0.0f));
        shear.SetKeyInterp(frame, kind);
    }
    shear.SetLoopLength(fShear.LoopLength());

    // Alphas move from 0..255 to 0..1: 255 becomes 1, and the motion blur defaults of 128 and 77
    // become about 0.502 and 0.302.
    fAlpha.ScaleValues(kOldAlphaScale);
    fMotionBlurAlphaStart.ScaleValues(kOldAlphaScale);
    fMotionBlurAlphaEnd.ScaleValues(kOldAlphaScale);

    struct Line {
        const char* keyword;
        AnimChannel* channel;
    };
    // The channel lines are written in this order, after the plain values above.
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
    // On refusal the child is not moved, so the caller still owns it. On success it first takes
    // the group's current frame, then ownership passes to the group.
    if (CountLayers() >= kMaxLayers)
        return false;
    layer->SetCurFrame(fGroupFrame);
    fChildren.push_back(std::move(layer));
    return true;
}

// Does nothing when the frame is unchanged; otherwise each child is updated before the group
// records the frame.
void GroupLayer::SetCurFrame(int frame)
{
    if (frame == fGroupFrame)
        return;
    for (auto& child : fChildren)
        child->SetCurFrame(frame);
    fGroupFrame = frame;
    TavuLayer::SetCurFrame(frame);
}

// Covers the children recursively, so nested groups count too.
int GroupLayer::AnimDuration() const
{
    int duration = TavuLayer::AnimDuration();
    for (const auto& child : fChildren)
        duration = std::max(duration, child->AnimDuration());
    return duration;
}

// A false *handled tells the caller to try the generic values. A false return with *handled true
// means a known keyword had a bad value.
bool GroupLayer::ReadGroupValue(KW_FileStream* stream, const char* keyword, bool* handled)
{
    *handled = true;
    const KeywordField<bool> flags[] = {{"expanded", &fExpanded},
                                        {"mask", &fMask},
                                        {"invisible_mask", &fInvisibleMask},
                                        {"reversed_mask", &fReversedMask},
                                        {"depth_sort", &fDepthSort},
                                        {"distance_sort", &fDistanceSort}};
    bool read = true;
    if (ScanKeywordField(stream, keyword, flags, &read))
        return read;
    if (strcmp(keyword, "layer") == 0)
        return ReadChild(stream);
    *handled = false;
    return true;
}

bool GroupLayer::ReadChild(KW_FileStream* stream)
{
    // Reads the kind number, then the whole nested block. Fails once this layer is at kMaxNesting,
    // and each child's nesting is one more than its parent's, so the depth is bounded. A child
    // that fails to read or to be added is destroyed.
    int32_t kind = 0;
    if (!stream->ScanInt(&kind) || fNesting >= kMaxNesting)
        return false;
    std::unique_ptr<TavuLayer> child = Create(kind);
    child->SetNesting(fNesting + 1);
    return child->ReadOld(stream) && AddLayer(child);
}

bool GroupLayer::ReadOld(KW_FileStream* stream)
{
    // Cleared so that reading into a used group does not keep older children.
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

// Maps the old mask flags. For example, a mask that is both reversed and invisible writes
// group_mask 1 (ShowAll) and gives the first child masking 5 (SubInvisible). The override is set
// here because WriteChildren, which runs after this, reads it through each child's
// WriteGenericValues.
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

// Each child is preceded by a layer_type line naming its kind, then its own block.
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
    // Reads like GroupLayer but through NextBlockToken. On cSkeleton it steps back, so the
    // skeleton reader starts at its own keyword.
    fChildren.clear();
    fSkeleton.Empty();
    char token[kTokenBufferSize];
    while (NextBlockToken(stream, token)) {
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
    return true;
}

// Adds the position, angle and scale channels of every bone to the group's duration.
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

// The skeleton sits between the group values and the children.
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
    // Reads the image path, resolved against the document's folder, and two shape floats; every
    // other keyword goes to the generic values.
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

// ---- MeshLayer ----

bool MeshLayer::ReadOld(KW_FileStream* stream)
{
    // The mesh is emptied first; cMesh steps back like cSkeleton, so the mesh reader sees its own
    // keyword.
    fMesh.Empty();
    char token[kTokenBufferSize];
    while (NextBlockToken(stream, token)) {
        bool read = true;
        if (IsCommentToken(token)) {
            read = SkipComment(stream);
        } else if (strcmp(token, "noisy_shapes") == 0) {
            read = stream->ScanBool(&fNoisyShapes);
        } else if (strcmp(token, "noisy_lines") == 0) {
            read = stream->ScanBool(&fNoisyLines);
        } else if (strcmp(token, "animated_noise") == 0) {
            read = stream->ScanBool(&fAnimatedNoise);
        } else if (strcmp(token, "noise_values") == 0) {
            read = stream->ScanFloat(&fNoiseAmp) && stream->ScanFloat(&fNoiseScale);
        } else if (strcmp(token, "extra_lines") == 0) {
            read = stream->ScanInt(&fExtraLines);
        } else if (strcmp(token, "cMesh") == 0) {
            stream->RestorePosition();
            read = fMesh.ReadOld(stream);
        } else {
            read = ReadGenericValue(stream, token);
        }
        if (!read)
            return false;
    }
    return true;
}

void MeshLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->Write("{");
    stream->WriteNewline();
    WriteGenericValues(stream);
    WriteLine(stream, "noisy_shapes ", fNoisyShapes);
    WriteLine(stream, "noisy_lines ", fNoisyLines);
    WriteLine(stream, "animated_noise ", fAnimatedNoise);
    stream->WriteTab();
    // The old single noise_values line holding two floats is written as two lines, noise_amp and
    // noise_scale.
    stream->Write("noise_amp ");
    stream->WriteFloat(fNoiseAmp);
    stream->WriteNewline();
    stream->WriteTab();
    stream->Write("noise_scale ");
    stream->WriteFloat(fNoiseScale);
    stream->WriteNewline();
    stream->WriteTab();
    stream->Write("extra_lines ");
    stream->WriteInt(fExtraLines);
    stream->WriteNewline();
    stream->WriteTab();
    stream->Write("mesh");
    stream->WriteNewline();
    fMesh.WriteCurrentFormat(stream, true);
    stream->Write("}");
    stream->WriteNewline();
}

// The longer of the layer's channels and the mesh's own animation.
int MeshLayer::AnimDuration() const
{
    return std::max(TavuLayer::AnimDuration(), fMesh.AnimDuration());
}

// ---- SwitchLayer ----

bool SwitchLayer::ReadOld(KW_FileStream* stream)
{
    // The source file is loaded as soon as "switch" is read. Loading clears the keys, so a
    // "switch" that comes after "switch_keys" drops the keys read from the document.
    fChildren.clear();
    fSource.clear();
    char token[kTokenBufferSize];
    while (NextBlockToken(stream, token)) {
        bool read = true;
        if (IsCommentToken(token)) {
            read = SkipComment(stream);
        } else if (strcmp(token, "expanded") == 0) {
            read = stream->ScanBool(&fExpanded);
        } else if (strcmp(token, "switch") == 0) {
            char path[kNameBufferSize];
            read = stream->ScanQuoted(kNameBufferSize, path);
            if (read) {
                fSource = ResolveBareName(stream, path);
                LoadSourceFile();
            }
        } else if (strcmp(token, "switch_interpolation") == 0) {
            read = stream->ScanBool(&fInterpolation);
        } else if (strcmp(token, "switch_keys") == 0) {
            read = fKeys.ReadOld(stream);
            // Two keys at frame 0: the later one holds.
            if (read && fKeys.CountKeys() >= 2 && fKeys.GetKeyWhen(0) == 0 && fKeys.GetKeyWhen(1) == 0)
                fKeys.DeleteKey(0);
        } else if (strcmp(token, "layer") == 0) {
            read = ReadChild(stream);
        } else {
            read = ReadGenericValue(stream, token);
        }
        if (!read)
            return false;
    }
    return true;
}

void SwitchLayer::LoadSourceFile()
{
    // Lines of a switch data file: a frame and the name of the child shown
    // from it on.
    const int32_t kLineSize = 128;
    // 4 MiB is the largest switch data file accepted.
    const int64_t kMaxSourceBytes = 4 * 1024 * 1024;
    if (fSource.empty())
        return;
    // Cleared before any check, so a source file that is refused or has a bad header leaves the
    // layer with no keys.
    fKeys.Clear();
    // Only an ordinary file of a sensible size: a document may name a
    // device or a pipe.
    const KW_NamedFileStatus status = KW_CheckNamedFile(fSource.c_str(), kMaxSourceBytes);
    KW_ReportRefusedFile("Switch data file", fSource.c_str(), status);
    KW_FileStream file;
    if (status != KW_NamedFileStatus::kOpened || file.Open(fSource.c_str(), true) != 0)
        return;
    char line[kLineSize];
    // The first line must be exactly the header; otherwise no keys are read.
    if (!file.ScanLine(kLineSize, line) || strcmp(line, "TavuSwitch1") != 0)
        return;
    while (!file.AtEnd()) {
        int32_t frame = 0;
        // A line such as "12 walk" sets a key at frame 12 naming "walk". A line that does not
        // start with an integer is skipped, and reading stops when that skip fails.
        if (!file.ScanInt(&frame)) {
            if (!file.SkipLine())
                break;
            continue;
        }
        if (!file.ScanLine(kLineSize, line))
            continue;
        KW_String name(line);
        name.TrimLeft();
        name.TrimRight();
        // Names that are blank after trimming are ignored; a line is read into a buffer of at most
        // 128 chars.
        if (name.Length() > 0)
            fKeys.SetValue(frame, name.Text());
    }
}

// The source path is written as switch_data, together with the keys read from the document or the
// source file.
void SwitchLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->Write("{");
    stream->WriteNewline();
    WriteGenericValues(stream);
    WriteLine(stream, "expanded ", fExpanded);
    stream->WriteTab();
    stream->Write("switch_data ");
    stream->WriteQuoted(fSource.c_str());
    stream->WriteNewline();
    WriteLine(stream, "switch_interpolation ", fInterpolation);
    WriteChannelLine(stream, "switch_keys ", fKeys);
    WriteChildren(stream);
    stream->WriteTab();
    stream->Write("}");
    stream->WriteNewline();
}

// The later of the switch keys and the layer's own channels.
int SwitchLayer::AnimDuration() const
{
    return std::max(fKeys.Duration(), TavuLayer::AnimDuration());
}

// ---- ParticleLayer ----

ParticleLayer::ParticleLayer() : fSeed((int)clock()), fActivation(true) {}

// Three tables cover the plain integer, flag and float values and are tried before the other
// keywords; any keyword found there is read from the stream at once.
bool ParticleLayer::ReadOld(KW_FileStream* stream)
{
    fChildren.clear();
    const KeywordField<int> integers[] = {{"num_particles", &fCount},
                                          {"preview_particles", &fPreviewCount},
                                          {"particle_lifetime", &fLifetime},
                                          {"seed", &fSeed}};
    const KeywordField<bool> flags[] = {{"expanded", &fExpanded},
                                        {"orient_particles", &fOrient},
                                        {"free_floating", &fFreeFloating},
                                        {"evenly_spaced", &fEvenlySpaced},
                                        {"random_start_time", &fRandomStartTime},
                                        {"start_full", &fStartFull}};
    const KeywordField<float> reals[] = {
        {"source_w", &fSourceWidth},           {"source_h", &fSourceHeight},    {"source_d", &fSourceDepth},
        {"start_dir", &fStartDirection},       {"start_spread", &fStartSpread}, {"velocity", &fVelocity},
        {"velocity_spread", &fVelocitySpread}, {"accel_angle", &fAccelAngle},   {"accel_rate", &fAccelRate}};
    char token[kTokenBufferSize];
    while (NextBlockToken(stream, token)) {
        bool read = true;
        const bool handled = ScanKeywordField(stream, token, integers, &read) ||
                             ScanKeywordField(stream, token, flags, &read) ||
                             ScanKeywordField(stream, token, reals, &read);
        if (handled) {
            // read above
        } else if (IsCommentToken(token)) {
            read = SkipComment(stream);
        } else if (strcmp(token, "particle_activation") == 0) {
            read = fActivation.ReadOld(stream);
        } else if (strcmp(token, "layer") == 0) {
            read = ReadChild(stream);
        } else {
            read = ReadGenericValue(stream, token);
        }
        if (!read)
            return false;
    }
    // The preview count never exceeds the particle count: 500 preview particles with a count of
    // 200 give 200.
    fPreviewCount = std::min(fPreviewCount, fCount);
    return true;
}

void ParticleLayer::WriteCurrentFormat(KW_IoStream* stream)
{
    stream->WriteTab();
    stream->Write("{");
    stream->WriteNewline();
    WriteGenericValues(stream);
    WriteLine(stream, "expanded ", fExpanded);
    // The three source_w, source_h and source_d values are written together on one source_shape
    // line, between the integers and the floats.
    const std::pair<const char*, int> integers[] = {{"num_particles ", fCount},
                                                    {"preview_particles ", fPreviewCount},
                                                    {"particle_lifetime ", fLifetime},
                                                    {"seed ", fSeed}};
    for (const auto& value : integers) {
        stream->WriteTab();
        stream->Write(value.first);
        stream->WriteInt(value.second);
        stream->WriteNewline();
    }
    WriteLine(stream, "orient_particles ", fOrient);
    WriteLine(stream, "free_floating ", fFreeFloating);
    WriteLine(stream, "evenly_spaced ", fEvenlySpaced);
    WriteLine(stream, "random_start_time ", fRandomStartTime);
    stream->WriteTab();
    stream->Write("source_shape ");
    stream->WriteFloat(fSourceWidth);
    stream->WriteSpace();
    stream->WriteFloat(fSourceHeight);
    stream->WriteSpace();
    stream->WriteFloat(fSourceDepth);
    stream->WriteNewline();
    const std::pair<const char*, float> reals[] = {
        {"start_dir ", fStartDirection},       {"start_spread ", fStartSpread}, {"velocity ", fVelocity},
        {"velocity_spread ", fVelocitySpread}, {"accel_angle ", fAccelAngle},   {"accel_rate ", fAccelRate}};
    for (const auto& value : reals) {
        stream->WriteTab();
        stream->Write(value.first);
        stream->WriteFloat(value.second);
        stream->WriteNewline();
    }
    WriteLine(stream, "start_full ", fStartFull);
    WriteChannelLine(stream, "particle_activation ", fActivation);
    WriteChildren(stream);
    stream->WriteTab();
    stream->Write("}");
    stream->WriteNewline();
}

// The later of the activation channel and the layer's own channels.
int ParticleLayer::AnimDuration() const
{
    return std::max(fActivation.Duration(), TavuLayer::AnimDuration());
}

} // namespace tavu_v4
