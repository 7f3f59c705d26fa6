// RandomThickness: the modal Random Line Width dialog. On OK every selected
// point of the current vector layer gets a random line width between the
// minimum and the maximum (whole pixels), keyed at the point's current
// frame, as one undo step for the layer.
//
// The document is not owned. Main thread, under the dialog window's lock.
#ifndef TAVU_APP_RANDOMTHICKNESS_H
#define TAVU_APP_RANDOMTHICKNESS_H

#include "ui/kw_dialog.h"

class KW_TextControl;
class TavuDoc;

class RandomThickness : public KW_Dialog {
public:
    // Field ranges, in pixels.
    static constexpr float kMaxMinimum = 63.0f;
    static constexpr float kMaxMaximum = 64.0f;

    RandomThickness(TavuDoc* document, KW_Wnd* owner);

    void TransferValues(bool ok) override;
    bool OnValidate() override;

    KW_TextControl* MinimumField() const { return fMinimum; }
    KW_TextControl* MaximumField() const { return fMaximum; }

private:
    TavuDoc* fDocument;                 // not owned
    KW_TextControl* fMinimum = nullptr; // both fields are owned by the view tree
    KW_TextControl* fMaximum = nullptr;
};

// The width in pixels for one draw r of rand(): mid + half * (2 r / 2^31 - 1)
// rounded half away from zero, clamped to [minimum, maximum].
float RandomLineWidth(float minimum, float maximum, int r);

// Gives the selected points of the document's current vector layer random
// widths in [minimum, maximum] pixels from the process-wide rand(). Answers
// false (and changes nothing) without a current vector layer or when the
// bounds are equal; otherwise prepares an undo step for the layer, sets the
// document dirty and answers true, even when no point is selected.
bool RandomizeLineWidths(TavuDoc* document, float minimum, float maximum);

#endif
