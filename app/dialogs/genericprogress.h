// GenericProgress: the small panel with a line of text and a progress bar
// that a window shows in its middle while it runs a long operation on the
// main thread. Operations that take a plain progress callback report through
// GenericProgressCallback; the report of the end takes the panel out of its
// window and deletes it.
//
// One panel exists at a time: gGenericProgress names it (null when none).
// The caller makes the panel with new and adds it to its window
// (KW_Wnd::AddLayer); from then on the window owns it until the end report,
// on which the panel leaves the window and deletes itself. Main thread,
// under the window lock.
#ifndef TAVU_APP_GENERICPROGRESS_H
#define TAVU_APP_GENERICPROGRESS_H

#include "ui/kw_layer.h"

class KW_ProgressBar;
class KW_Wnd;

class GenericProgress : public KW_Layer {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 72;

    // Centred in the owner window's bounds (not added to it); becomes
    // gGenericProgress.
    GenericProgress(const char* text, KW_Wnd* owner);
    // Clears gGenericProgress when it names this panel.
    ~GenericProgress() override;

    void Draw() override;

    // Shows the fraction (0 empty, 1 full); when done, the panel leaves its
    // window and deletes itself.
    void Update(bool done, float fraction);

    KW_ProgressBar* Bar() const { return fBar; }

private:
    KW_ProgressBar* fBar; // owned by the view tree
};

// The panel being shown, null when none.
extern GenericProgress* gGenericProgress;

// The progress callback of long operations: GenericProgress::Update on the
// current panel while it is in a window; nothing otherwise.
void GenericProgressCallback(bool done, float fraction);
// The same for operations whose callback gives the done flag as an int
// (TavuDoc::ImportEPS): the name passes as either kind of callback.
inline void GenericProgressCallback(int done, float fraction)
{
    GenericProgressCallback(done != 0, fraction);
}

#endif
