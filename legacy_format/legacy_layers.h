// Layers of older documents (format versions 8 to 10): the common layer
// values, and the group, bone and image layers.
//
// Each layer reads its old block (its own keywords first, everything else
// through TavuLayer::ReadGenericValue) up to its "end_layer" or the end of
// the text, and writes its block in the current text form, converting the
// old channels into the current ones on the way. A group owns its children;
// groups nest at most kMaxNesting deep.
#ifndef TAVU_LEGACY_FORMAT_LEGACY_LAYERS_H
#define TAVU_LEGACY_FORMAT_LEGACY_LAYERS_H

#include <memory>
#include <string>
#include <vector>

#include "legacy_format/legacy_channels.h"
#include "legacy_format/legacy_skeleton.h"

namespace tavu_v4 {

// Old layer kinds.
enum LegacyLayerKind {
    kLegacyVectorLayer = 1,
    kLegacyImageLayer = 2,
    kLegacyGroupLayer = 3,
    kLegacyBoneLayer = 4,
    kLegacySwitchLayer = 5,
    kLegacyParticleLayer = 6
};

// Most layers a document or a group holds.
const int kMaxLayers = 127;
// Deepest nesting of groups in an old file; a deeper file is refused rather
// than read with unbounded recursion.
const int kMaxNesting = 256;

// Whether a token starts a comment line.
inline bool IsCommentToken(const char* token)
{
    return token[0] == '#';
}

class TavuLayer {
public:
    TavuLayer();
    virtual ~TavuLayer() = default;
    TavuLayer(const TavuLayer&) = delete;
    TavuLayer& operator=(const TavuLayer&) = delete;

    // The layer of an old kind, or null for a kind this reader cannot convert
    // (the vector, switch and particle layers); kinds outside 1..6 give a
    // plain layer that writes no block.
    static std::unique_ptr<TavuLayer> Create(int kind);

    virtual int LayerType() const { return 0; }
    virtual void WriteCurrentFormat(KW_IoStream*) {}
    virtual bool ReadOld(KW_FileStream* stream);
    virtual void SetCurFrame(int frame) { fFrame = frame; }
    virtual int AnimDuration() const;

    bool ReadGenericValue(KW_FileStream* stream, const char* keyword);
    // The common lines of the current block; converts the alpha channels in
    // place, so it runs once per layer.
    void WriteGenericValues(KW_IoStream* stream);

    bool IsVisible() const { return fVisible; }
    void SetVisible(bool visible) { fVisible = visible; }
    void SetMaskingOverride(int mode) { fMaskingOverride = mode; }
    void SetNesting(int depth) { fNesting = depth; }
    const std::string& Name() const { return fName; }

protected:
    int fNesting = 0; // how many groups hold this layer

private:
    std::string fName;
    bool fVisible = true;
    bool fRenderOnly = false;
    bool fScaleCompensation = true;
    bool fRotateToFollow = false;
    bool fFaceCamera = false;
    bool fMaskable = true;
    bool fCameraImmune = false;
    bool fDofImmune = false;
    int fMaskingOverride = -1;
    KW_Vector2 fOrigin;
    int fParentBone = -1;
    std::string fHsvImage;
    int fFrame = 0;

    AnimVec2 fTranslation;
    AnimVec2 fScale;
    AnimVal fRotation;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec2 fShear;
    AnimVec2 fPerspective;
    AnimVal fBlur;
    AnimVal fAlpha;
    AnimBool fVisibility;
    AnimVal fDepth;
    AnimBool fShadowOn;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimBool fShadingOn;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimBool fMotionBlurOn;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;
};

class GroupLayer : public TavuLayer {
public:
    int LayerType() const override { return kLegacyGroupLayer; }
    void WriteCurrentFormat(KW_IoStream* stream) override;
    bool ReadOld(KW_FileStream* stream) override;
    void SetCurFrame(int frame) override;
    int AnimDuration() const override;

    // Appends a child; false (nothing changed) when the group is full.
    virtual bool AddLayer(std::unique_ptr<TavuLayer>& layer);
    int CountLayers() const { return (int)fChildren.size(); }

protected:
    // Reads one group keyword and its values; *handled is false for a
    // keyword that is not the group's own.
    bool ReadGroupValue(KW_FileStream* stream, const char* keyword, bool* handled);
    // Items 2 to 6 of the group block and the masking of the first child.
    void WriteGroupValues(KW_IoStream* stream);
    void WriteChildren(KW_IoStream* stream);

    bool fExpanded = false;
    bool fMask = false;
    bool fInvisibleMask = false;
    bool fReversedMask = false;
    bool fDepthSort = false;
    bool fDistanceSort = false;
    std::vector<std::unique_ptr<TavuLayer>> fChildren;
    int fGroupFrame = 0;
};

class BoneLayer : public GroupLayer {
public:
    int LayerType() const override { return kLegacyBoneLayer; }
    void WriteCurrentFormat(KW_IoStream* stream) override;
    bool ReadOld(KW_FileStream* stream) override;
    int AnimDuration() const override;
    const T_Skeleton& Skeleton() const { return fSkeleton; }

private:
    T_Skeleton fSkeleton;
};

class ImageLayer : public TavuLayer {
public:
    int LayerType() const override { return kLegacyImageLayer; }
    void WriteCurrentFormat(KW_IoStream* stream) override;
    bool ReadOld(KW_FileStream* stream) override;

private:
    std::string fImage;
    float fShape[2] = {-1.0f, -1.0f};
};

// A path read from an old file: a bare file name (no '/') read from a file
// is taken as lying in the folder of that file.
std::string ResolveBareName(KW_FileStream* stream, const std::string& path);
// Skips a comment line; false when the text ends before its line break.
bool SkipComment(KW_FileStream* stream);

} // namespace tavu_v4

#endif
