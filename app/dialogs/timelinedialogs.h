// The timeline's small dialogs: NoiseDlog (the amplitude and scale of noisy
// keys) and CycleDlog (the target of cycle keys), run modally from the
// Keyframes menu; OnionPopup and GraphPopup, the pop-up panels of the
// "Onionskins" and "Graph Mode" buttons, built once by the view and owned
// by their buttons.
//
// NoiseDlog and CycleDlog write their out-values only in their OK transfer;
// the pop-ups edit the onion-skin state (timelinestate.h) and the view's
// graph settings directly. Main thread only, under the window's lock.
#ifndef TAVU_APP_TIMELINEDIALOGS_H
#define TAVU_APP_TIMELINEDIALOGS_H

#include "ui/kw_dialog.h"

class KW_Button;
class KW_CheckBox;
class KW_RadioButton;
class KW_TextControl;
class TimelineView;

// Messages of the pop-ups.
enum {
    MSG_ONION_RELATIVE = 7202,
    MSG_ONION_SELECTED_ONLY = 7203,
    MSG_ONION_CLEAR_ALL = 7204,
    MSG_GRAPH_ENABLE = 7205,
    MSG_GRAPH_SCALE = 7206,
    MSG_GRAPH_CENTER = 7207,
    MSG_GRAPH_AUTO_ZOOM = 7208
};

class NoiseDlog : public KW_Dialog {
public:
    // A scale field below this is held at it (a scale of 0 would make the
    // second value a division by zero).
    static constexpr float kMinScale = 0.0001f;
    static constexpr float kMaxScale = 1000000.0f;

    // amplitude: in and out; scale: the scale going in, 1 / scale (the
    // noise's p2) coming out.
    NoiseDlog(KW_Wnd* owner, float* amplitude, float* scale);
    void TransferValues(bool fromDialog) override;
    bool OnValidate() override;

    KW_TextControl* AmplitudeField() const { return fAmplitudeField; }
    KW_TextControl* ScaleField() const { return fScaleField; }

private:
    float* fAmplitude;
    float* fScale;
    KW_TextControl* fAmplitudeField = nullptr;
    KW_TextControl* fScaleField = nullptr;
};

class CycleDlog : public KW_Dialog {
public:
    static constexpr int kMinRelative = 1;
    static constexpr int kMaxRelative = 1000000;

    CycleDlog(KW_Wnd* owner, int* relative, int* absolute);
    void TransferValues(bool fromDialog) override;
    bool OnValidate() override;

    KW_RadioButton* RelativeButton() const { return fRelativeButton; }
    KW_RadioButton* AbsoluteButton() const { return fAbsoluteButton; }
    KW_TextControl* ValueField() const { return fValueField; }

private:
    int* fRelative;
    int* fAbsolute;
    KW_RadioButton* fRelativeButton = nullptr;
    KW_RadioButton* fAbsoluteButton = nullptr;
    KW_TextControl* fValueField = nullptr;
};

class OnionPopup : public KW_Dialog {
public:
    explicit OnionPopup(TimelineView* view);
    void TransferValues(bool fromDialog) override;
    void HandleMessage(KW_Message* message) override;

    KW_CheckBox* RelativeBox() const { return fRelativeBox; }
    KW_CheckBox* SelectedOnlyBox() const { return fSelectedOnlyBox; }
    KW_Button* ClearAllButton() const { return fClearAll; }

private:
    TimelineView* fView;
    KW_CheckBox* fRelativeBox = nullptr;
    KW_CheckBox* fSelectedOnlyBox = nullptr;
    KW_Button* fClearAll = nullptr;
};

class GraphPopup : public KW_Dialog {
public:
    explicit GraphPopup(TimelineView* view);
    void TransferValues(bool fromDialog) override;
    void HandleMessage(KW_Message* message) override;

    KW_CheckBox* EnableBox() const { return fEnableBox; }
    KW_TextControl* ScaleField() const { return fScaleField; }
    KW_TextControl* CenterField() const { return fCenterField; }
    KW_Button* AutoZoomButton() const { return fAutoZoom; }

private:
    void RedrawView();

    TimelineView* fView;
    KW_CheckBox* fEnableBox = nullptr;
    KW_TextControl* fScaleField = nullptr;
    KW_TextControl* fCenterField = nullptr;
    KW_Button* fAutoZoom = nullptr;
};

#endif
