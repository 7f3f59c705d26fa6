// TavuLayer: the base class of every layer of a document.
//
// It owns the 29 animated transform and effect channels that all kinds
// share, the plain layer settings (name, flags, origin, bone binding,
// masking and blend mode), the names of the layer's actions, the layer
// script reference and the borrowed links to the owning document and the
// parent group. The document, the renderer, the timeline and the scripts
// treat the eight kinds alike through the virtual interface below.
//
// Sources:
//  - tavulayer.cpp: construction, settings, the generic part of the layer
//    block (every kind writes it first inside its block and reads it through
//    ReadGenericValue);
//  - tavulayer_transform.cpp: the layer matrix per frame (camera, parent
//    bone, keystone emulation of x and y rotations in 2D documents), the
//    parent and full matrices, and the flatness test;
//  - tavulayer_channels.cpp: the channel-group table of the timeline, the
//    walks over every channel (duration, clear, reset), actions and the
//    layer script;
//  - layerfactory.cpp: CreateLayer, a new layer of a kind by type id.
//
// Layer scripts run through the script host of the service seam
// (foundation/kw_services.h): without a host they are not run at all.
//
// A layer belongs to one document (or group) at a time and is used by one
// thread at a time.
#ifndef TAVU_LIB_TAVU_TAVULAYER_H
#define TAVU_LIB_TAVU_TAVULAYER_H

#include "graphics/kw_blit.h"
#include <memory>
#include <vector>

#include "foundation/kw_typedlist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_path.h"
#include "foundation/kw_string.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec3.h"

class AnimChannel;
class GroupLayer;
class KW_IoStream;
class RenderSettings;
class T_Skeleton;
class TavuDoc;
class XGraphics;

// Layer type ids (LayerType), as stored in document files.
enum {
    LT_UNKNOWN = 0,
    LT_VECTOR = 1,
    LT_IMAGE = 2,
    LT_GROUP = 3,
    LT_BONE = 4,
    LT_SWITCH = 5,
    LT_PARTICLE = 6,
    LT_NOTE = 7,
    LT_3D = 8
};

// Masking modes; they act inside a group that masks its children.
enum {
    MM_MASKED = 0,
    MM_NOTMASKED = 1,
    MM_ADD_MASK = 2,
    MM_SUB_MASK = 3,
    MM_ADD_MASK_INVIS = 4,
    MM_SUB_MASK_INVIS = 5,
    MM_CLEAR_ADD_MASK = 6
};

// Draw modes of TavuLayer::Draw: which pass of the editing canvas, or which
// output, the call draws. The mode is passed by pointer; group kinds switch
// it to DM_CURRENT when they reach the current layer and to DM_ABOVE after it.
enum {
    DM_BELOW = 0,             // a layer below the current layer
    DM_CURRENT = 1,           // the current layer
    DM_OVERLAY = 2,           // the overlay pass after all layers
    DM_ABOVE = 3,             // a layer above the current layer
    DM_OUTPUT = 4,            // without overlays at output quality (draft renders, thumbnails)
    DM_SWF = 5,               // SWF output
    DM_ONION = 8,             // an onion-skin frame
    DM_ONION_CURRENT_ONLY = 9 // an onion-skin frame of the current layer only
};

// Blend modes of a layer: BM_NORMAL .. BM_LUMINOSITY (graphics/kw_blit.h).

// One channel group of a layer as the timeline shows it.
struct ChannelGroupInfo {
    ChannelGroupInfo();
    // Puts every field back to its default.
    void Reset();

    int id;                    // channel id; also the string-table key of the name
    const KW_BitmapInfo* icon; // 24 x 17, 32-bit; null when the group has none
    KW_String name;            // display name
    bool gapAfter;             // an empty timeline row follows
    int channelCount;          // number of sub-channels
    bool followsSelection;     // sub-channels are those of the selection
    bool showsOnSpans;         // spans where the boolean sub-channel is on are bars
    bool greenSpans;           // those bars are green
    bool graphable;            // shown in the graph mode
    bool angular;              // values are radians
};

class TavuLayer {
public:
    // The base channel groups; kinds number theirs from here on.
    static constexpr int kBaseChannelGroups = 18;
    // The longest motion-blur trail, in frames: the settings dialog's
    // bound. Longer trails in a file are cut to it where they are read (with
    // a console line) and when they are drawn (values a script sets or
    // noise reaches); each frame of the trail renders the layer once more.
    static constexpr int kMaxMotionBlurFrames = 1024;

    TavuLayer();
    virtual ~TavuLayer();

    TavuLayer(const TavuLayer&) = delete;
    TavuLayer& operator=(const TavuLayer&) = delete;

    // A new layer of the kind: 2 image, 3 group, 4 bone, 5 switch,
    // 6 particle, 7 note, 8 3D, and a vector layer for any other id. It only
    // constructs: the caller sets the document, inserts and fills it.
    static TavuLayer* CreateLayer(int type);

    // ---- virtual interface, in slot order -------------------------------
    virtual int LayerType() const;
    // Reads the layer block: the base knows the generic keywords only.
    virtual bool Read(KW_IoStream* stream);
    // Writes the layer block; the base writes nothing.
    virtual void Write(KW_IoStream* stream);
    virtual void SetDocument(TavuDoc* doc);
    // Keeps the frame and sets every one of the 29 channels to it.
    virtual void SetCurFrame(int frame);
    // Whether the layer is a descendant of this one (never itself).
    virtual bool ContainsLayer(TavuLayer* layer);
    // A bone of the parent bone or switch layer was deleted.
    virtual void DeleteParentBone(int deletedBone);
    // Editing-view drawing and SWF output; the base draws nothing.
    virtual void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                      RenderSettings* settings);
    virtual int CountRenderItems();
    // ---- render path (tavulayer_render.cpp; added by the renderer) -------
    // Draws the motion-blur trail of earlier frames into the frame and
    // decides where the items go: true = off-screen into the layer image
    // (allocated at the graphics object's size and cleared, or kept when it
    // already holds pixels of that size), then RenderEnd; false = straight
    // into the frame, no RenderEnd. Shared by every kind.
    virtual bool RenderBegin(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame, KW_BitmapInfo* work,
                             KW_BaseImage* layerImage, RenderSettings* settings);
    // ---- end of the render path additions ------------------------------------
    // Renders one item; the base renders nothing.
    virtual void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* work,
                            int item, RenderSettings* settings);
    // ---- render path (tavulayer_render.cpp; added by the renderer) -------
    // Applies the layer effects to the layer image in place: HSV modifier,
    // inner shading, drop shadow, layer blur with depth of field, opacity
    // (kept out of the pixels of a top-level layer written to a layered
    // file). Compositing is left to the caller.
    virtual void RenderEnd(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame, KW_BaseImage* layerImage,
                           KW_BitmapInfo* work, RenderSettings* settings);
    // The depth-of-field blur of the layer at its frame (a fraction of the
    // frame height); 0 unless the document's depth of field is on and the
    // layer is a vector, image or 3D layer that is neither camera- nor
    // depth-of-field-immune.
    float DepthOfFieldAmount(TavuDoc* doc);
    // ---- end of the render path additions ------------------------------------
    // The last key frame over every channel of every channel group (camera
    // groups excluded); 0 when nothing is keyed.
    virtual int AnimDuration();
    // Whether the layer's matrix is a plain 2D transform (SWF output).
    virtual bool IsFlat();
    virtual int CountChannelGroups();
    // Resets out, then fills it for the group; outside the table the
    // defaults stay.
    virtual void DescribeChannelGroup(int group, ChannelGroupInfo* out);
    // Sub-channel sub of a group; the camera groups need a document. Null
    // for anything else.
    virtual AnimChannel* Channel(int group, int sub, TavuDoc* doc);
    // Channel (group, n, doc) for every n from 0 to count - 1, in that order
    // (null where Channel answers null) into out, which is cleared first.
    // Kinds whose sub-channels are found by a walk (the n-th selected point)
    // answer the whole group in one walk.
    virtual void GroupChannels(int group, int count, TavuDoc* doc, std::vector<AnimChannel*>* out);

    // ---- kind tests -------------------------------------------------------
    bool IsGroupType() const; // 3 to 6: the layer has children
    bool IsBoneType() const;  // 4 or 5: the layer owns a skeleton

    // ---- settings ---------------------------------------------------------
    const char* Name() const { return fName.Text(); }
    // Stores the name without its double-quote characters.
    void SetName(const char* name);
    int QualityFlags() const { return fQualityFlags; }
    void SetQualityFlags(int flags) { fQualityFlags = flags; }
    void ShowConstructionCurves(bool show);
    // Sets the frame before the current one first (when asked and the
    // current frame is above 0), then the current frame again.
    void UpdateCurFrame(bool previousFirst);
    int CurrentFrame() const { return fCurFrame; }
    KW_Vector2 Origin() const { return fOrigin; }
    void SetOrigin(KW_Vector2 origin) { fOrigin = origin; }
    GroupLayer* Parent() const { return fParent; }
    void SetParent(GroupLayer* parent) { fParent = parent; }
    TavuDoc* Document() const { return fDocument; }
    int LayerParentBone() const { return fParentBone; }
    void SetLayerParentBone(int bone) { fParentBone = bone; }
    bool IsVisible() const { return fVisible; }
    void SetVisible(bool visible) { fVisible = visible; }
    bool IsRenderOnly() const { return fRenderOnly; }
    void SetRenderOnly(bool on) { fRenderOnly = on; }
    bool IsEditOnly() const { return fEditOnly; }
    void SetEditOnly(bool on) { fEditOnly = on; }
    bool HasScaleCompensation() const { return fScaleCompensation; }
    void SetScaleCompensation(bool on) { fScaleCompensation = on; }
    bool DoesRotateToFollow() const { return fRotateToFollow; }
    void SetRotateToFollow(bool on) { fRotateToFollow = on; }
    bool DoesFaceCamera() const { return fFaceCamera; }
    void SetFaceCamera(bool on) { fFaceCamera = on; }
    int MaskingMode() const { return fMaskingMode; }
    void SetMaskingMode(int mode) { fMaskingMode = mode; }
    int BlendingMode() const { return fBlendingMode; }
    void SetBlendingMode(int mode) { fBlendingMode = mode; }
    bool IsImmuneToCamera() const { return fCameraImmune; }
    void SetImmuneToCamera(bool on) { fCameraImmune = on; }
    bool IsImmuneToDof() const { return fDofImmune; }
    void SetImmuneToDof(bool on) { fDofImmune = on; }
    const char* HsvImage() const { return fHsvImage.Text(); }
    // Sets the path and frees the image loaded from the old one.
    void SetHsvImage(const char* path);
    // Decodes the HSV image now if it is not yet (rendering does it when it
    // first needs it): a layer script's call has it charged to its document.
    void LoadHsvImage();
    const char* LayerScript() const { return fLayerScript.Text(); }
    // Sets the path; the script file is run again on its next use.
    void SetLayerScript(const char* path);
    // Whether the editing view draws the layer's construction curves.
    bool DrawsConstructionCurves() const;

    // Every channel keeps only its frame-0 key (camera groups excluded);
    // with the flag, a group kind repeats it on every descendant.
    void ClearAnimation(bool recursive);
    // Keys the current frame with the frame-0 value on every channel;
    // recursive as above.
    void ResetChannels(bool recursive);

    // ---- the generic part of the layer block ---------------------------
    void WriteGenericValues(KW_IoStream* stream);
    // Reads the value of one generic keyword; false (with the stream's
    // error set) for an unknown keyword or a value that cannot be read.
    bool ReadGenericValue(KW_IoStream* stream, const KW_String& keyword);
    // Cuts motion-blur frame counts above kMaxMotionBlurFrames, with one
    // console line naming the layer when it cut anything.
    void CapMotionBlurFrames();

    // ---- transforms --------------------------------------------------------
    // The layer's own matrix at the frame; without a document there is no
    // camera and the 3D mode is used.
    void GetLayerTransform(int frame, KW_Matrix& out, TavuDoc* doc);
    // The own matrices of the parent, grandparent, ... (identity at top level).
    void GetParentTransform(int frame, KW_Matrix& out, TavuDoc* doc);
    // Own matrix, then the placement matrix, then the parent's full matrix.
    void GetFullTransform(int frame, KW_Matrix& out, TavuDoc* doc);

    // ---- layer script ------------------------------------------------------
    void RunLayerScript();

    // ---- editing view ------------------------------------------------------
    // The origin cross (XGraphics::DrawOriginMarker) at the point in the
    // preferences' inactive colour, smoothed; the smoothing setting comes
    // back afterwards.
    static void DrawOriginOverlay(XGraphics* graphics, float x, float y);
    // Pushes the graphics transform and applies the layer's own matrix at
    // its current frame; the caller pops it.
    void PushLayerTransform(XGraphics* graphics, TavuDoc* doc);

    // ---- actions (scripts: CurrentAction, ActivateAction, InsertAction) ----
    // The active action; empty on the main timeline.
    const char* CurrentPose() const { return fCurrentPose.Text(); }
    void ActivatePose(const char* name, bool create);
    void InsertPose(const char* name, int frame, bool asReference);
    void DeletePose(const char* name);
    void RenamePose(const char* oldName, const char* newName);
    // Deletes every action name and empties the active action's name (the
    // channels are left as they are).
    void ClearPoses();
    int CountPoses() const { return fPoses.CountItems(); }
    // Null outside the list.
    const char* PoseName(int i) const;

    // ---- the 29 channels (script-visible under these names) --------------
    AnimVec3 fTranslation;
    AnimVec3 fScale;
    AnimVal fRotationX;
    AnimVal fRotationY;
    AnimVal fRotationZ;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec3 fShear;
    AnimBool fVisibility;
    AnimVal fBlur;
    AnimVal fAlpha;
    AnimBool fLayerShadow;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimBool fLayerShading;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimBool fMotionBlur;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;

    // Extra matrix between the layer's own matrix and its parent's; only
    // the particle layer sets it, per particle copy.
    KW_Matrix fPlacementMatrix;

protected:
    // Calls f on every channel of every channel group (camera groups
    // excluded), groups from the last to the first.
    template <class F> void ForEachChannel(F f);
    // The parent's skeleton when the parent is a bone or switch layer.
    T_Skeleton* ParentSkeleton() const;

    KW_String fCurrentPose;
    KW_OwnedList<KW_String> fPoses;
    KW_String fName;
    int fQualityFlags;
    KW_Vector2 fOrigin;
    int fParentBone;
    bool fVisible;
    bool fRenderOnly;
    bool fEditOnly;
    bool fScaleCompensation;
    bool fRotateToFollow;
    bool fFaceCamera;
    int fMaskingMode;
    int fBlendingMode;
    bool fCameraImmune;
    bool fDofImmune;
    KW_Path fHsvImage;
    KW_Path fLayerScript;
    bool fScriptLoaded;
    KW_String fScriptFunction;
    TavuDoc* fDocument; // not owned
    int fCurFrame;
    GroupLayer* fParent; // not owned
    bool fInMotionBlur;
    KW_BaseImage fHsvCache;

private:
    // Index of the first action of that name in fPoses; -1 when absent.
    int FindPose(const char* name) const;
    // The direct children of a group kind (none for other kinds).
    int CountChildren() const;
    TavuLayer* Child(int i) const;

    // ---- render path (tavulayer_render.cpp; added by the renderer) -------
    // The copies of earlier frames drawn into the frame before the layer.
    void RenderMotionTrail(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame, KW_BitmapInfo* work,
                           KW_BaseImage* layerImage, RenderSettings* settings);
    // The factor u that turns effect lengths into pixels (with the document
    // height): the layer's on-screen scale times graphics / document height.
    float RenderEffectScale(TavuDoc* doc, XGraphics* graphics);
    // ---- end of the render path additions ------------------------------------
};

template <class F> void TavuLayer::ForEachChannel(F f)
{
    ChannelGroupInfo info;
    std::vector<AnimChannel*> channels;
    for (int g = CountChannelGroups() - 1; g >= 0; g--) {
        DescribeChannelGroup(g, &info);
        GroupChannels(g, info.channelCount, nullptr, &channels);
        for (AnimChannel* c : channels) {
            if (c)
                f(c);
        }
    }
}

// The name of a layer's duplicate: "Layer 3" gives "Layer 4" (the number
// after the last blank plus one), "Arm" and "Left Arm" get " 2" appended.
KW_String DuplicateLayerName(const char* name);
// A copy of the layer with everything a document file keeps of it (child
// layers too), written and read back through a memory stream, belonging to
// doc; null when it cannot be read back. Its name is the layer's.
std::unique_ptr<TavuLayer> CopyLayer(TavuLayer* layer, TavuDoc* doc);

#endif
