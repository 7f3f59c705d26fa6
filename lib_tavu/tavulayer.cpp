/*
 * The shared part of every layer kind: default channel values, the base versions of the virtual
 * interface, plain settings, and the reading and writing of the generic part of a layer block. The
 * writer and reader both work on the 29 channels by index, through kChannelKeywords for the file
 * keyword and check number and through MemberChannels for the member, so the two lists must stay
 * in the same order. WriteGenericValues writes plain values, then every transform channel, then
 * only those effect channels and sections that Qualifies lets through. Read passes each keyword of
 * the block to ReadGenericValue until the block ends. CopyLayer reuses that write and read pair on
 * a memory stream to clone a layer.
 */
#include "lib_tavu/tavulayer.h"

#include "graphics/kw_image_codec.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_tavu/block_lines.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

using namespace block_lines;

// Passed with a check number to SetReadError and NextBlockKeyword, so that a read error names this
// reader and the failing step.
const char* const kCodeFile = "lib_tavu/tavulayer";

// Check numbers of the layer reader, named in its read errors.
const int kCheckToken = 189;
const int kCheckName = 2011;
const int kCheckQualityFlags = 2015;
const int kCheckOrigin = 2016;
const int kCheckParentBone = 2017;
const int kCheckVisible = 2018;
const int kCheckRenderOnly = 2019;
const int kCheckEditOnly = 2020;
const int kCheckScaleCompensation = 2021;
const int kCheckRotateToFollow = 2022;
const int kCheckFaceCamera = 2023;
const int kCheckMasking = 2024;
const int kCheckBlendMode = 2025;
const int kCheckCameraImmune = 2026;
const int kCheckDofImmune = 2027;
const int kCheckHsvImage = 2031;
const int kCheckLayerScript = 2037;
const int kCheckAction = 2080;

// Sizes both kChannelKeywords and the array in MemberChannels. Too many entries fails to compile,
// but too few compiles and leaves the trailing slots null.
const int kChannelCount = 29;

// The channels in member order with their file keywords and check numbers.
struct ChannelKeyword {
    const char* keyword;
    int check;
};

// Entry i must describe the same channel as out[i] of MemberChannels. For example, index 10 is
// "alpha" with check 2053 and fAlpha. A channel whose value fails to read reports that check
// number.
const ChannelKeyword kChannelKeywords[kChannelCount] = {
    {"translation", 2042},
    {"scale", 2043},
    {"rotation_x", 2044},
    {"rotation_y", 2045},
    {"rotation_z", 2046},
    {"flip_h", 2047},
    {"flip_v", 2048},
    {"shear", 2049},
    {"visibility", 2051},
    {"blur", 2052},
    {"alpha", 2053},
    {"layer_shadow_on", 2055},
    {"layer_shadow_angle", 2056},
    {"layer_shadow_offset", 2057},
    {"layer_shadow_blur", 2058},
    {"layer_shadow_expansion", 2059},
    {"layer_shadow_color", 2060},
    {"layer_shading_on", 2062},
    {"layer_shading_angle", 2063},
    {"layer_shading_offset", 2064},
    {"layer_shading_blur", 2065},
    {"layer_shading_contraction", 2066},
    {"layer_shading_color", 2067},
    {"motion_blur_on", 2069},
    {"motion_blur_frames", 2070},
    {"motion_blur_skip", 2071},
    {"motion_blur_alpha_start", 2072},
    {"motion_blur_alpha_end", 2073},
    {"motion_blur_radius", 2074},
};

// Member positions of the channels that start the written sections.
const int kFirstTransform = 0;
// The sections are index ranges: transforms 0 to 7, then visibility 8, blur 9 and alpha 10, then
// shadow 11 to 16, shading 17 to 22 and motion blur 23 to 28. Each section is six channels long,
// and 23 + 6 = 29 ends exactly at kChannelCount.
const int kVisibility = 8;
const int kBlur = 9;
const int kAlpha = 10;
const int kFirstShadow = 11;
const int kFirstShading = 17;
const int kFirstMotionBlur = 23;
const int kSectionLength = 6;

// 7π/4 radians, which is 315 degrees; the constructor uses it as the default for both the shadow
// angle and the shading angle.
const float kAngle315 = 5.497787f;

// The channels of a layer in member order.
void MemberChannels(TavuLayer* l, AnimChannel* out[kChannelCount])
{
    // Rebuilt on every call from the layer passed in. Its order defines the channel index that
    // every loop in this file uses.
    AnimChannel* all[kChannelCount] = {
        &l->fTranslation,
        &l->fScale,
        &l->fRotationX,
        &l->fRotationY,
        &l->fRotationZ,
        &l->fFlipH,
        &l->fFlipV,
        &l->fShear,
        &l->fVisibility,
        &l->fBlur,
        &l->fAlpha,
        &l->fLayerShadow,
        &l->fShadowAngle,
        &l->fShadowOffset,
        &l->fShadowBlur,
        &l->fShadowExpansion,
        &l->fShadowColor,
        &l->fLayerShading,
        &l->fShadingAngle,
        &l->fShadingOffset,
        &l->fShadingBlur,
        &l->fShadingContraction,
        &l->fShadingColor,
        &l->fMotionBlur,
        &l->fMotionBlurFrames,
        &l->fMotionBlurSkip,
        &l->fMotionBlurAlphaStart,
        &l->fMotionBlurAlphaEnd,
        &l->fMotionBlurRadius,
    };
    for (int i = 0; i < kChannelCount; i++)
        out[i] = all[i];
}

// Whether the channel holds keys that a file must keep beyond its main
// timeline: it is on an action, or one of its actions has a key after
// frame 0. Such a channel is written even when its main timeline holds only
// the default, so that the action keys are not lost on saving.
bool HasActionKeys(const AnimChannel& c)
{
    if (c.CurrentAction())
        return true;
    // An action whose duration is above 0 has a key after frame 0, and that key exists only inside
    // the action.
    for (int i = 0; i < c.CountActions(); i++) {
        if (c.Action(i)->Duration() > 0)
            return true;
    }
    return false;
}

// Whether an optional channel (or section) is written: always on a memory
// stream; in a file when it is animated or differs from its default.
bool Qualifies(KW_IoStream* s, const AnimChannel& c, bool isDefault)
{
    // On a memory stream, as used by undo snapshots and CopyLayer, everything is written, so
    // reading it back restores the layer fully. In a file, an alpha channel with a single key of
    // 1.0 and no actions is skipped.
    return !s->IsFile() || c.CountKeys() > 1 || !isDefault || HasActionKeys(c);
}

void WriteComment(KW_IoStream* s, const char* text)
{
    s->WriteIndent();
    s->Write(text);
    s->WriteNewline();
}

// The keyword line comes first and the channel body follows it; ReadGenericValue matches that
// keyword and then hands the stream to the channel's Read.
void WriteChannel(KW_IoStream* s, int index, AnimChannel* c)
{
    s->WriteIndent();
    s->Write(kChannelKeywords[index].keyword);
    s->WriteNewline();
    c->Write(s, true);
}

} // namespace

// ---------------------------------------------------------------------------
// ChannelGroupInfo

ChannelGroupInfo::ChannelGroupInfo()
{
    Reset();
}

// A group counts as one graphable sub-channel until DescribeChannelGroup says otherwise.
void ChannelGroupInfo::Reset()
{
    id = 0;
    icon = nullptr;
    name.Set("");
    gapAfter = false;
    channelCount = 1;
    followsSelection = false;
    showsOnSpans = false;
    greenSpans = false;
    graphable = true;
    angular = false;
}

// ---------------------------------------------------------------------------
// Construction

TavuLayer::TavuLayer()
    : fQualityFlags(0x3FE),
      fOrigin(0.0f, 0.0f),
      fParentBone(-2),
      fVisible(true),
      fRenderOnly(false),
      fEditOnly(false),
      fScaleCompensation(true),
      fRotateToFollow(false),
      fFaceCamera(false),
      fMaskingMode(MM_MASKED),
      fBlendingMode(BM_NORMAL),
      fCameraImmune(false),
      fDofImmune(false),
      fScriptLoaded(false),
      fDocument(nullptr),
      fCurFrame(0),
      fParent(nullptr),
      fInMotionBlur(false)
{
    // Channels start with one key at frame 0 holding their type's zero;
    // these are the ones whose default differs.
    fScale.SetValue(0, KW_Vector3(1.0f, 1.0f, 1.0f));
    // Visibility defaults to true, so a new layer is shown. WriteGenericValues counts a frame-0
    // value of true as the default.
    fVisibility.SetValue(0, true);
    fAlpha.SetValue(0, 1.0f);
    fShadowAngle.SetValue(0, kAngle315);
    fShadowOffset.SetValue(0, 0.0333333f);
    fShadowBlur.SetValue(0, 0.0166667f);
    fShadowColor.SetValue(0, MakeColor(0, 0, 0, 128));
    fShadingAngle.SetValue(0, kAngle315);
    fShadingOffset.SetValue(0, 0.0333333f);
    fShadingBlur.SetValue(0, 0.0666667f);
    fShadingColor.SetValue(0, MakeColor(0, 0, 0, 128));
    // The trail length of 2 frames lies well under kMaxMotionBlurFrames.
    fMotionBlurFrames.SetValue(0, 2.0f);
    fMotionBlurSkip.SetValue(0, 1.0f);
    fMotionBlurAlphaStart.SetValue(0, 0.5f);
    fMotionBlurAlphaEnd.SetValue(0, 0.3f);
    fMotionBlurRadius.SetValue(0, 0.0166667f);
}

// fPoses owns its strings, so the action names are freed here.
TavuLayer::~TavuLayer()
{
    ClearPoses();
}

// ---------------------------------------------------------------------------
// Virtual interface: base behaviour

int TavuLayer::LayerType() const
{
    return LT_UNKNOWN;
}

bool TavuLayer::Read(KW_IoStream* stream)
{
    // Clearing first means that reading into an existing layer, as undo does, replaces the action
    // list instead of adding to it.
    ClearPoses();
    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(stream, token, kCodeFile, kCheckToken);
        // A failed token ends the read with false, and the block end ends it with true. Every
        // other token must be a generic keyword, or the read fails on it.
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        if (!ReadGenericValue(stream, token)) {
            stream->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

void TavuLayer::Write(KW_IoStream*) {}

void TavuLayer::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
}

// Every channel follows the layer's frame, so the frame-dependent values of all 29 channels refer
// to the same frame.
void TavuLayer::SetCurFrame(int frame)
{
    fCurFrame = frame;
    AnimChannel* channels[kChannelCount];
    MemberChannels(this, channels);
    for (int i = 0; i < kChannelCount; i++)
        channels[i]->SetCurFrame(frame);
}

bool TavuLayer::ContainsLayer(TavuLayer*)
{
    return false;
}

// A negative fParentBone, such as the default of -2, means no bone binding, and then nothing is
// renumbered.
void TavuLayer::DeleteParentBone(int deletedBone)
{
    T_Skeleton* skeleton = ParentSkeleton();
    if (!skeleton || fParentBone < 0)
        return;
    fParentBone = skeleton->RenumberAfterDelete(deletedBone, fParentBone);
}

void TavuLayer::Draw(TavuDoc*, XGraphics*, int*, TavuLayer*, RenderSettings*) {}

int TavuLayer::CountRenderItems()
{
    return 0;
}

void TavuLayer::RenderItem(TavuDoc*, XGraphics*, KW_BitmapInfo*, KW_BitmapInfo*, int, RenderSettings*) {}

// ---------------------------------------------------------------------------
// Kind tests and settings

bool TavuLayer::IsGroupType() const
{
    int t = LayerType();
    // This depends on the type ids being in order: group 3, bone 4, switch 5 and particle 6 are
    // exactly the kinds with children.
    return t >= LT_GROUP && t <= LT_PARTICLE;
}

bool TavuLayer::IsBoneType() const
{
    int t = LayerType();
    return t == LT_BONE || t == LT_SWITCH;
}

T_Skeleton* TavuLayer::ParentSkeleton() const
{
    if (!fParent || !fParent->IsBoneType())
        return nullptr;
    // The cast depends on the IsBoneType check above: only a bone or switch parent reaches this
    // line.
    return static_cast<BoneLayer*>(fParent)->Skeleton();
}

void TavuLayer::SetName(const char* name)
{
    fName.Set(name);
    // Names are written with WriteQuoted, so the double quotes are stripped before storing.
    fName.RemoveAll('"');
}

void TavuLayer::ShowConstructionCurves(bool show)
{
    // Bit 0x2 is the bit that DrawsConstructionCurves tests through kQualityConstructionCurves.
    if (show)
        fQualityFlags |= 0x2;
    else
        fQualityFlags &= ~0x2;
}

void TavuLayer::UpdateCurFrame(bool previousFirst)
{
    int frame = fCurFrame;
    // At frame 5 with the flag set, the channels are set to frame 4 and then to frame 5. At frame
    // 0 they are set only once.
    if (previousFirst && frame > 0)
        SetCurFrame(frame - 1);
    SetCurFrame(frame);
}

void TavuLayer::SetHsvImage(const char* path)
{
    fHsvImage = path;
    // Freeing the cache makes the next LoadHsvImage decode the new path.
    fHsvCache.Free();
}

void TavuLayer::LoadHsvImage()
{
    // Nothing happens when the path is empty or the image is already decoded.
    if (!fHsvImage.IsEmpty() && !fHsvCache.IsValid())
        LoadImage(fHsvImage.Text(), &fHsvCache, 0);
}

void TavuLayer::SetLayerScript(const char* path)
{
    fLayerScript = path;
    // Resetting both fields makes the script file run again and its function be looked up again on
    // next use.
    fScriptLoaded = false;
    fScriptFunction.Set("");
}

bool TavuLayer::DrawsConstructionCurves() const
{
    // The global preference must allow construction curves. After that, the layer's own flag or
    // being the current layer is enough. If fills or outlines are shown, nothing else qualifies;
    // otherwise the layer also qualifies when its parent group is the current layer.
    int display = gPrefs.QualityFlags;
    if (!(display & kQualityConstructionCurves))
        return false;
    TavuLayer* current = fDocument ? fDocument->CurrentLayer() : nullptr;
    if ((fQualityFlags & kQualityConstructionCurves) || (current && current == this))
        return true;
    if (display & (kQualityFills | kQualityOutlines))
        return false;
    return current && fParent && static_cast<TavuLayer*>(fParent) == current;
}

// ---------------------------------------------------------------------------
// The generic part of the layer block

void TavuLayer::WriteGenericValues(KW_IoStream* s)
{
    WriteComment(s, "### generic layer values");
    BeginLine(s, "name");
    s->WriteQuoted(fName.Text());
    s->WriteNewline();
    WriteIntLine(s, "quality_flags", fQualityFlags);
    BeginLine(s, "origin");
    s->Write(fOrigin);
    s->WriteNewline();
    WriteIntLine(s, "parent_bone", fParentBone);
    WriteBoolLine(s, "visible", fVisible);
    WriteBoolLine(s, "render_only", fRenderOnly);
    WriteBoolLine(s, "edit_only", fEditOnly);
    WriteBoolLine(s, "scale_compensation", fScaleCompensation);
    WriteBoolLine(s, "rotate_to_follow", fRotateToFollow);
    WriteBoolLine(s, "face_camera", fFaceCamera);
    WriteIntLine(s, "masking", fMaskingMode);
    WriteIntLine(s, "blend_mode", fBlendingMode);
    WriteBoolLine(s, "camera_immune", fCameraImmune);
    WriteBoolLine(s, "dof_immune", fDofImmune);
    // The optional paths are written only when they are set. A missing keyword leaves the reader's
    // field as it was.
    if (!fHsvImage.IsEmpty())
        WritePathLine(s, "hsv_image", fHsvImage.Text());
    if (!fLayerScript.IsEmpty())
        WritePathLine(s, "layer_script", fLayerScript.Text());

    AnimChannel* channels[kChannelCount];
    MemberChannels(this, channels);

    s->WriteNewline();
    WriteComment(s, "### transforms");
    // Transform channels 0 to 7 are always written, whatever the stream.
    for (int i = kFirstTransform; i < kVisibility; i++)
        WriteChannel(s, i, channels[i]);

    s->WriteNewline();
    WriteComment(s, "### layer effects");
    // Each bool is the isDefault argument of Qualifies. Visibility is at its default when true,
    // and blur when it is 0.
    if (Qualifies(s, fVisibility, fVisibility.GetValue(0)))
        WriteChannel(s, kVisibility, channels[kVisibility]);
    if (Qualifies(s, fBlur, fBlur.GetValue(0) == 0.0f))
        WriteChannel(s, kBlur, channels[kBlur]);
    // Any alpha of 0.999999 or more counts as the default of 1, so 0.9999995 is treated as 1. A
    // NaN also counts as the default, because the comparison is false.
    if (Qualifies(s, fAlpha, !(fAlpha.GetValue(0) < 0.999999f)))
        WriteChannel(s, kAlpha, channels[kAlpha]);

    struct Section {
        AnimBool* on;
        const char* heading;
        int first;
    };
    const Section sections[3] = {
        {&fLayerShadow, "### layer shadow", kFirstShadow},
        {&fLayerShading, "### layer shading", kFirstShading},
        {&fMotionBlur, "### motion blur", kFirstMotionBlur},
    };
    for (const Section& sec : sections) {
        // The section's on channel decides for all six of its channels. For example, a file whose
        // shadow is on at frame 0 gets channels 11 to 16, including those still at their defaults.
        if (!Qualifies(s, *sec.on, !sec.on->GetValue(0)))
            continue;
        s->WriteNewline();
        WriteComment(s, sec.heading);
        for (int i = sec.first; i < sec.first + kSectionLength; i++)
            WriteChannel(s, i, channels[i]);
    }

    // One "action" line per name, in list order; each line that is read back appends one name.
    if (fPoses.CountItems() > 0) {
        s->WriteNewline();
        WriteComment(s, "### actions");
        for (int i = 0; i < fPoses.CountItems(); i++) {
            BeginLine(s, "action");
            s->WriteQuoted(PoseName(i));
            s->WriteNewline();
        }
    }
}

// Keywords are tried in this order: int fields, bool fields, the named special cases, then the 29
// channel keywords. The first match reads its value and returns.
bool TavuLayer::ReadGenericValue(KW_IoStream* s, const KW_String& keyword)
{
    struct IntValue {
        const char* keyword;
        int* target;
        int check;
    };
    const IntValue ints[] = {
        {"quality_flags", &fQualityFlags, kCheckQualityFlags},
        {"parent_bone", &fParentBone, kCheckParentBone},
        {"masking", &fMaskingMode, kCheckMasking},
        {"blend_mode", &fBlendingMode, kCheckBlendMode},
    };
    for (const IntValue& v : ints) {
        if (keyword != v.keyword)
            continue;
        int32_t value;
        // The value is read into an int32_t and copied to the target, so the target changes only
        // after a successful read.
        if (!s->ReadInt(value)) {
            s->SetReadError(kCodeFile, v.check);
            return false;
        }
        *v.target = value;
        return true;
    }

    struct BoolValue {
        const char* keyword;
        bool* target;
        int check;
    };
    const BoolValue bools[] = {
        {"visible", &fVisible, kCheckVisible},
        {"render_only", &fRenderOnly, kCheckRenderOnly},
        {"edit_only", &fEditOnly, kCheckEditOnly},
        {"scale_compensation", &fScaleCompensation, kCheckScaleCompensation},
        {"rotate_to_follow", &fRotateToFollow, kCheckRotateToFollow},
        {"face_camera", &fFaceCamera, kCheckFaceCamera},
        {"camera_immune", &fCameraImmune, kCheckCameraImmune},
        {"dof_immune", &fDofImmune, kCheckDofImmune},
    };
    for (const BoolValue& v : bools) {
        if (keyword != v.keyword)
            continue;
        if (!s->ReadBool(*v.target)) {
            s->SetReadError(kCodeFile, v.check);
            return false;
        }
        return true;
    }

    if (keyword == "name") {
        if (!s->ReadQuoted(fName)) {
            s->SetReadError(kCodeFile, kCheckName);
            return false;
        }
        return true;
    }
    if (keyword == "origin") {
        if (!s->Read(fOrigin)) {
            s->SetReadError(kCodeFile, kCheckOrigin);
            return false;
        }
        return true;
    }
    if (keyword == "hsv_image") {
        if (!s->ReadPath(fHsvImage)) {
            s->SetReadError(kCodeFile, kCheckHsvImage);
            return false;
        }
        // A newly read path invalidates any image already decoded from the old one.
        fHsvCache.Free();
        return true;
    }
    if (keyword == "layer_script") {
        if (!s->ReadPath(fLayerScript)) {
            s->SetReadError(kCodeFile, kCheckLayerScript);
            return false;
        }
        fScriptLoaded = false;
        fScriptFunction.Set("");
        return true;
    }
    if (keyword == "action") {
        KW_String name;
        if (!s->ReadQuoted(name)) {
            s->SetReadError(kCodeFile, kCheckAction);
            return false;
        }
        // No duplicate check is made here: two lines with the same name give two entries.
        fPoses.AddItem(new KW_String(name));
        return true;
    }

    AnimChannel* channels[kChannelCount];
    MemberChannels(this, channels);
    for (int i = 0; i < kChannelCount; i++) {
        if (keyword != kChannelKeywords[i].keyword)
            continue;
        if (!channels[i]->Read(s, false)) {
            s->SetReadError(kCodeFile, kChannelKeywords[i].check);
            return false;
        }
        // Only a successful read of the frames channel is capped, immediately, so that an
        // oversized trail from a file never reaches the layer's settings.
        if (channels[i] == &fMotionBlurFrames)
            CapMotionBlurFrames();
        return true;
    }

    s->SetUnknownKeyword(keyword.Text());
    return false;
}

void TavuLayer::CapMotionBlurFrames()
{
    // A console line is printed only when the value returned by CapKeyValues is above 1024.
    const float largest = fMotionBlurFrames.CapKeyValues(static_cast<float>(kMaxMotionBlurFrames));
    if (!(largest > static_cast<float>(kMaxMotionBlurFrames)))
        return;
    char line[160];
    // The name is cut to 60 characters so the line fits in 160. A key of 2000 prints "motion blur
    // of 2000 frames cut to 1024 frames".
    std::snprintf(line, sizeof(line), "Layer \"%.60s\": motion blur of %.0f frames cut to %d frames",
                  fName.Text(), static_cast<double>(largest), kMaxMotionBlurFrames);
    KW_GetServices().ConsolePrintError(line);
}

void TavuLayer::DrawOriginOverlay(XGraphics* graphics, float x, float y)
{
    // Smoothing is forced on for the marker only, and the caller's setting is restored afterwards.
    const bool smoothing = graphics->Smoothing();
    graphics->SetColor(gPrefs.TavuColInac);
    graphics->SetSmoothing(true);
    graphics->DrawOriginMarker(x, y);
    graphics->SetSmoothing(smoothing);
}

void TavuLayer::PushLayerTransform(XGraphics* graphics, TavuDoc* doc)
{
    // Only pushed here; each call must be matched by a pop from the caller.
    graphics->Push();
    KW_Matrix m;
    GetLayerTransform(fCurFrame, m, doc);
    graphics->ApplyMatrix(m);
}

KW_String DuplicateLayerName(const char* name)
{
    KW_String result(name != nullptr ? name : "");
    const char* text = result.Text();
    const char* blank = std::strrchr(text, ' ');
    long k = 0;
    // A fallback is used when there is no blank, when the blank is last, or when no number follows
    // it. "Arm" becomes "Arm 2", "Left Arm" becomes "Left Arm 2", and a null name gives " 2".
    // Because sscanf stops at the first non-digit, "Layer 3b" becomes "Layer 4".
    if (blank == nullptr || blank[1] == 0 || std::sscanf(blank + 1, "%ld", &k) != 1) {
        result.Append(" 2");
        return result;
    }
    // At LONG_MAX the number is kept rather than wrapping, so the duplicate then has the same
    // name.
    const long next = k < LONG_MAX ? k + 1 : k;
    char number[32];
    std::snprintf(number, sizeof(number), "%ld", next);
    // The kept prefix runs up to and including the blank: for "Layer 3" that is 6 characters,
    // "Layer ", followed by "4".
    KW_String renamed = result.Left(static_cast<int32_t>(blank - text) + 1);
    renamed.Append(number);
    return renamed;
}

std::unique_ptr<TavuLayer> CopyLayer(TavuLayer* layer, TavuDoc* doc)
{
    static const int32_t kCopyFormatVersion = 14;
    if (layer == nullptr)
        return nullptr;
    KW_MemStream stream;
    // A memory stream makes Qualifies write every channel, so nothing that is at its default is
    // dropped from the copy.
    stream.OpenWrite(KW_MemStream::kDefaultCapacity);
    stream.SetVersion(kCopyFormatVersion);
    layer->Write(&stream);
    stream.Rewind();
    // The copy is of the same kind as the source. It gets the document before Read so that reading
    // can use it. Null input, a failed creation and a failed read all return null.
    std::unique_ptr<TavuLayer> copy(TavuLayer::CreateLayer(layer->LayerType()));
    if (!copy)
        return nullptr;
    copy->SetDocument(doc);
    if (!copy->Read(&stream))
        return nullptr;
    return copy;
}
