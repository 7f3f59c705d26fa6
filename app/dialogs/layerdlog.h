// LayerDlog: the modal Layer Settings dialog of one layer.
//
// Tabs General, Shadows, Motion Blur and Masking for every layer, then the
// page of the layer's kind (Vectors, Depth Sort, Bones, Image, Switch,
// Particles, Note, 3D Options). The dialog edits the layer in place, but
// only its OK transfer writes: Cancel leaves the layer as it was. Animated
// values are read and keyed at the document's current frame, and a group
// of animated values is keyed only when one of its shown values changed.
// OK ends by emptying the undo history (the dialog's edits are not undone
// step by step). Lengths are shown in pixels (document units x document
// height), opacities in percent, angles in degrees.
//
// The caller makes it with new and runs DoModal; the dialog's window owns
// it. Main thread, under the window lock.
#ifndef TAVU_APP_LAYERDLOG_H
#define TAVU_APP_LAYERDLOG_H

#include "ui/kw_colorpicker.h"
#include "foundation/kw_color.h"
#include "foundation/kw_path.h"
#include "ui/kw_dialog.h"

class AnimBool;
class AnimColor;
class AnimVal;
class KW_AngleWidget;
class KW_Button;
class KW_SoundClip;
class KW_CheckBox;
class KW_LayoutView;
class KW_PopupMenu;
class KW_RadioButton;
class KW_TabView;
class KW_TextControl;
class NoisePreview;
class TavuDoc;
class TavuLayer;

// The controls of an animated effect group (shadow or shading) and the
// values shown when the dialog was filled.
struct LayerEffectControls {
    KW_CheckBox* on = nullptr;
    KW_TextControl* offset = nullptr;
    KW_TextControl* blur = nullptr;
    KW_TextControl* size = nullptr; // expansion or contraction
    KW_ColorSwatch* swatch = nullptr;
    KW_AngleWidget* angle = nullptr;

    bool shownOn = false;
    int shownAngle = 0; // whole degrees
    int shownOffset = 0;
    int shownBlur = 0;
    int shownSize = 0;
    rgb_color shownColor = {0, 0, 0, 0};
};

class LayerDlog : public KW_Dialog {
public:
    // Messages of the dialog's controls.
    enum {
        kMsgHsvImage = 6010,
        kMsgScript = 6011,
        kMsgShadowOn = 6050,
        kMsgShadingOn = 6060,
        kMsgMotionBlurOn = 6070,
        kMsgNoisyLines = 6110,
        kMsgNoisyShapes = 6111,
        kMsgAnimatedNoise = 6112,
        kMsgDepthSort = 6125,
        kMsgSourceImage = 6130,
        kMsgSwitchSource = 6140,
        kMsgAutoGain = 6141,
        kMsgParticlesOn = 6150
    };
    static constexpr int kBlendMessageBase = 6030; // + blending mode
    static constexpr int kNoteTabIndex = 4;

    LayerDlog(KW_Wnd* owner, TavuDoc* doc, TavuLayer* layer);
    ~LayerDlog() override;

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    bool OnValidate() override;

    TavuDoc* Document() const { return fDocument; }
    TavuLayer* EditedLayer() const { return fLayer; }
    KW_TabView* Tabs() const { return fTabs; }
    const KW_Path& HsvPath() const { return fHsvPath; }
    const KW_Path& ScriptPath() const { return fScriptPath; }
    const KW_Path& SourceImagePath() const { return fSourcePath; }
    const KW_Path& SwitchSourcePath() const { return fSwitchPath; }

    // The pages of the layer's kind; null when the page is not shown.
    KW_LayoutView* fVectorsPage = nullptr;
    KW_LayoutView* fDepthSortPage = nullptr;
    KW_LayoutView* fBonesPage = nullptr;
    KW_LayoutView* fImagePage = nullptr;
    KW_LayoutView* fSwitchPage = nullptr;
    KW_LayoutView* fParticlesPage = nullptr;
    KW_LayoutView* fNotePage = nullptr;
    KW_LayoutView* f3DPage = nullptr;

    // The controls, owned by the view tree (read by the noise preview and
    // the tests).
    // General.
    KW_TextControl* fName = nullptr;
    KW_CheckBox* fRenderOnly = nullptr;
    KW_CheckBox* fEditOnly = nullptr;
    KW_CheckBox* fVisible = nullptr;
    KW_TextControl* fBlur = nullptr;
    KW_TextControl* fOpacity = nullptr;
    KW_CheckBox* fFlipH = nullptr;
    KW_CheckBox* fFlipV = nullptr;
    KW_CheckBox* fRotateToFollow = nullptr;
    KW_CheckBox* fFaceCamera = nullptr;
    KW_CheckBox* fUseHsv = nullptr;
    KW_CheckBox* fUseScript = nullptr;
    KW_CheckBox* fScaleCompensation = nullptr;
    KW_CheckBox* fImmuneToCamera = nullptr;
    KW_CheckBox* fImmuneToDof = nullptr;
    KW_PopupMenu* fBlending = nullptr;
    // Shadows.
    LayerEffectControls fShadow;
    LayerEffectControls fShading;
    // Motion blur: frame count, frame skip, start and end opacity, radius.
    KW_CheckBox* fMotionBlurOn = nullptr;
    KW_TextControl* fMotionFields[5] = {};
    // Masking.
    KW_RadioButton* fGroupMask[3] = {};
    KW_RadioButton* fMasking[6] = {};
    // Vectors.
    KW_CheckBox* fNoisyLines = nullptr;
    KW_CheckBox* fNoisyShapes = nullptr;
    KW_CheckBox* fAnimatedNoise = nullptr;
    KW_TextControl* fNoiseOffset = nullptr;
    KW_TextControl* fNoiseScale = nullptr;
    KW_TextControl* fExtraLines = nullptr;
    KW_CheckBox* fGapFilling = nullptr;
    NoisePreview* fPreview = nullptr;
    // Depth sort.
    KW_CheckBox* fSortByDepth = nullptr;
    KW_CheckBox* fSortByDistance = nullptr;
    // Bones.
    KW_RadioButton* fFlexibleBinding = nullptr;
    KW_RadioButton* fRegionBinding = nullptr;
    // Image.
    KW_CheckBox* fAviAlpha = nullptr;
    KW_CheckBox* fImageWarp = nullptr;
    // Switch.
    KW_CheckBox* fInterpolate = nullptr;
    KW_CheckBox* fAutoGain = nullptr;
    KW_TextControl* fGain = nullptr;
    // Particles: count, preview, lifetime, source width, height, depth,
    // velocity, velocity spread, damping.
    KW_TextControl* fParticleFields[9] = {};
    // On at start, full speed start, orient, free-floating, evenly spaced,
    // randomize playback.
    KW_CheckBox* fParticleBoxes[6] = {};
    KW_AngleWidget* fDirection = nullptr;
    KW_TextControl* fDirectionSpread = nullptr;
    KW_AngleWidget* fAcceleration = nullptr;
    KW_TextControl* fAccelerationRate = nullptr;
    // Note.
    KW_TextControl* fNoteText = nullptr;
    // 3D options.
    KW_ColorSwatch* fDefaultColor = nullptr;
    KW_ColorSwatch* fEdgeColor = nullptr;
    KW_RadioButton* fClockwise = nullptr;
    KW_RadioButton* fCounterClockwise = nullptr;
    KW_TextControl* fEdgeOffset = nullptr;
    KW_CheckBox* f3DWarp = nullptr;
    KW_CheckBox* fResetZ = nullptr;

private:
    void BuildGeneralPage();
    void BuildShadowsPage();
    void BuildMotionBlurPage();
    void BuildMaskingPage();
    void BuildVectorsPage();
    void BuildDepthSortPage();
    void BuildBonesPage();
    void BuildImagePage();
    void BuildSwitchPage();
    void BuildParticlesPage();
    void BuildNotePage();
    void Build3DPage();
    void BuildEffectGroup(KW_LayoutView* page, LayerEffectControls* c, int title, const char* titleText,
                          int onLabel, const char* onText, int onMessage, int sizeLabel, const char* sizeText,
                          int colorLabel, const char* colorText, int directionLabel,
                          const char* directionText);

    void FillEffect(LayerEffectControls* c, AnimBool* on, AnimVal* angle, AnimVal* offset, AnimVal* blur,
                    AnimVal* size, AnimColor* color);
    void ApplyEffect(LayerEffectControls* c, AnimBool* on, AnimVal* angle, AnimVal* offset, AnimVal* blur,
                     AnimVal* size, AnimColor* color);
    void EnableEffect(LayerEffectControls* c);

    void FillKindPages();
    void ApplyKindPages();
    bool HandleKindPageMessage(KW_Message* message);
    void ApplySwitchSource();
    void AudioToSwitchKeys(const KW_SoundClip& clip);
    void UpdateNoiseControls();
    // The file dialog's answer or a click on the box of a path option.
    void TakePathOption(KW_Message* message, KW_CheckBox* box, KW_Path* path, bool (*accepts)(const KW_Path&),
                        int title, const char* titleText);

    int Pixels(float units) const;
    float Units(float pixels) const;

    TavuDoc* fDocument; // not owned
    TavuLayer* fLayer;  // not owned
    KW_TabView* fTabs = nullptr;
    KW_Path fHsvPath;
    KW_Path fScriptPath;
    KW_Path fSourcePath;
    KW_Path fSwitchPath;

    // General values as shown at fill time.
    bool fShownVisible = false;
    int fShownBlur = 0;
    int fShownOpacity = 0;
    bool fShownFlipH = false;
    bool fShownFlipV = false;
    // Motion blur values as shown at fill time.
    bool fShownMotionOn = false;
    int fShownMotion[5] = {};
};

#endif
