// ProjDlog: the modal Project Settings dialog of a document: frame size
// (with presets), frame rate, frame range, background colour, depth of
// field, 3D camera and depth sorting, noise grain, stereo rendering and the
// extra SWF frame.
//
// The document is written only by a validated OK (no undo step; the undo
// history stays). The two defaults buttons write the project defaults of
// gPrefs (the Proj* members) at once, whatever button later closes the
// dialog. The document is not owned. Main thread, under the window lock.
#ifndef TAVU_APP_PROJDLOG_H
#define TAVU_APP_PROJDLOG_H

#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_ColorSwatch;
class KW_TextControl;
class TavuDoc;

class ProjDlog : public KW_Dialog {
public:
    // Messages of its controls.
    static constexpr int kPresetNtsc = 4301; // 4301..4306: the size presets
    static constexpr int kPresetCount = 6;
    static constexpr int kDofMessage = 4320;
    static constexpr int k3DMessage = 4330;
    static constexpr int kDepthSortMessage = 4331;
    static constexpr int kStereoMessage = 4332;
    static constexpr int kSaveDefaultsMessage = 4333;
    static constexpr int kRestoreDefaultsMessage = 4334;

    // The separation a newly checked stereo box starts with.
    static constexpr float kDefaultStereoSeparation = 0.08f;

    ProjDlog(TavuDoc* document, KW_Wnd* owner);
    ~ProjDlog() override;

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    bool OnValidate() override;

    // The controls (for tests).
    KW_TextControl* WidthField() const { return fWidth; }
    KW_TextControl* HeightField() const { return fHeight; }
    KW_TextControl* FpsField() const { return fFps; }
    KW_TextControl* StartField() const { return fStart; }
    KW_TextControl* EndField() const { return fEnd; }
    KW_ColorSwatch* BackgroundSwatch() const { return fBackground; }
    KW_CheckBox* DofBox() const { return fDofEnabled; }
    KW_TextControl* FocusDistanceField() const { return fFocusDistance; }
    KW_TextControl* FocusRangeField() const { return fFocusRange; }
    KW_TextControl* MaxBlurField() const { return fMaxBlur; }
    KW_CheckBox* Enable3DBox() const { return fEnable3D; }
    KW_CheckBox* DepthSortBox() const { return fDepthSort; }
    KW_CheckBox* DistanceSortBox() const { return fDistanceSort; }
    KW_TextControl* NoiseField() const { return fNoise; }
    KW_CheckBox* StereoBox() const { return fStereo; }
    KW_TextControl* StereoField() const { return fSeparation; }
    KW_CheckBox* ExtraSwfBox() const { return fExtraSwf; }

private:
    void SetStereoField(bool on);
    void SaveDefaults();
    void RestoreDefaults();

    TavuDoc* fDocument;
    KW_TextControl* fWidth = nullptr;
    KW_TextControl* fHeight = nullptr;
    KW_TextControl* fFps = nullptr;
    KW_TextControl* fStart = nullptr;
    KW_TextControl* fEnd = nullptr;
    KW_ColorSwatch* fBackground = nullptr;
    KW_CheckBox* fDofEnabled = nullptr;
    KW_TextControl* fFocusDistance = nullptr;
    KW_TextControl* fFocusRange = nullptr;
    KW_TextControl* fMaxBlur = nullptr;
    KW_CheckBox* fEnable3D = nullptr;
    KW_CheckBox* fDepthSort = nullptr;
    KW_CheckBox* fDistanceSort = nullptr;
    KW_TextControl* fNoise = nullptr;
    KW_CheckBox* fStereo = nullptr;
    KW_TextControl* fSeparation = nullptr;
    KW_CheckBox* fExtraSwf = nullptr;
};

#endif
