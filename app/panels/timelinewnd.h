// TimelineWnd: the floating tool window that holds the timeline view.
//
// The main window builds it with the document (or none) when it opens, hands
// it every new or opened document (SetDocument, null when the document
// closes), moves its current frame during playback and scrubbing
// (SetFrame), reports keys that tools create (NewKeyframe) and selection
// changes (UpdateSelectedChannels), forwards 1006, 3133, 3134, 3135 and
// 3204 to it and resets its placement on request (SetDefaultPlacement).
// The window turns End, Page Up and Page Down into the graph commands
// 7300 to 7304 and Return in the time field into 1007 (the keyboard goes
// back to the canvas). When it closes it hides and calls ForgetToolWindow
// on its owner.
//
// Its placement is kept in the user settings under "TimelineWnd_location"
// and "TimelineWnd_shape". Main thread only, under the window's lock.
#ifndef TAVU_APP_TIMELINEWND_H
#define TAVU_APP_TIMELINEWND_H

#include "ui/kw_wnd.h"

class KW_Layer;
class TavuDoc;
class TimelineView;

class TimelineWnd : public KW_Wnd {
public:
    static constexpr int kMinWidth = 128;
    static constexpr int kMinHeight = 96;
    static constexpr int kMaxSize = 8192;
    static constexpr int kDefaultHeight = 230;

    // Builds, places and shows the window, then hands the view the document.
    TimelineWnd(KW_Wnd* owner, TavuDoc* document);
    ~TimelineWnd() override;

    void SetDocument(TavuDoc* document);
    TavuDoc* Document() const { return fDocument; }
    void NewKeyframe(int id);
    void UpdateSelectedChannels();
    void SetFrame(int frame, bool partial);
    void SetDefaultPlacement();

    void WindowCreated() override;
    void WindowClosed() override;
    void SizeLimits(KW_Point* smallest, KW_Point* largest) override;
    void HandleMessage(KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;

    // Null until the window was first shown.
    TimelineView* View() const { return fView; }
    KW_Layer* ContentLayer() const { return fContent; }

private:
    TavuDoc* fDocument = nullptr;
    KW_Layer* fContent = nullptr;  // owned through the window's pane stack
    TimelineView* fView = nullptr; // owned by the content pane
};

#endif
