// T_Style: the drawing values of a shape: fill colour, line width, line
// colour, an optional brush stamped along the outline and up to three shape
// effects (slots 1 and 2 act on the fill, slot 3 on the outline).
//
// Every shape has a style of its own, and the document keeps named styles
// that shapes refer to. A define flag on each of the three basic values says
// whether the style supplies it, so that a shape's own style and the
// document styles applied to it can be combined by the renderer.
//
// The style block (Write / Read) has no closing token: its length follows
// from the order of its fields. The reader sets no error text of its own;
// the callers turn a failure into theirs (the shape record, the document).
#ifndef TAVU_LIB_TAVU_T_STYLE_H
#define TAVU_LIB_TAVU_T_STYLE_H

#include "foundation/kw_color.h"
#include "foundation/kw_string.h"
#include "lib_tavu/animcolor.h"

class KW_BaseImage;
class KW_IoStream;
class T_ShapeStyle;

class T_Style {
public:
    static constexpr int kEffectSlots = 3;

    // Fill colour key (255, 255, 255, 255) and line colour key (0, 0, 0, 255)
    // at frame 0, both channels evaluated at the frame; all three values
    // defined; line width 1/240; no brush; no effects.
    explicit T_Style(int frame);
    // Deletes the effects.
    ~T_Style();

    // A deep copy, equal to what copying the style through its text form
    // gives: name, flags, width, both colour channels, brush name and
    // settings, and each effect as a new object with the same values. The
    // cached brush images are looked up again.
    T_Style& operator=(const T_Style& other);
    T_Style(const T_Style&) = delete;

    // The style block.
    bool Read(KW_IoStream* stream);
    void Write(KW_IoStream* stream);

    // Evaluates both colour channels at the frame (effects are evaluated by
    // their users).
    void SetCurFrame(int frame);
    // The largest of 0, the last key frames of both colour channels and the
    // effects' durations.
    int AnimDuration();
    // Caches the brush images of fBrushName once a brush record of that name
    // exists; nothing while none does (the next call looks again).
    void ResolveBrush();
    // Puts a new soft-edge effect into slot 1, else slot 2, when empty;
    // nothing when both are used (slot 3 is never filled by it).
    void SetSoftEdge(float blurRadius);
    // The same with a new shading effect of these values.
    void SetShading(float lightAngle, float offset, float blur, rgb_color shadowColor);

    KW_String fName;
    bool fDefineFillCol;
    AnimColor fFillCol;
    bool fDefineLineWidth;
    float fLineWidth; // a fraction of the document height; not animated
    bool fDefineLineCol;
    AnimColor fLineCol;
    KW_String fBrushName;                 // brush file name; empty for none
    KW_BaseImage* fBrushRenderImage;      // cached by ResolveBrush (not owned)
    KW_BaseImage* fBrushViewImage;        // likewise
    bool fBrushAlign;                     // "Align brush with curve"
    float fBrushJitter;                   // "Brush jitter angle", radians
    float fBrushSpacing;                  // "Brush spacing"
    bool fBrushSteady;                    // "Minimize frame-to-frame randomness"
    T_ShapeStyle* fEffects[kEffectSlots]; // owned; null for an empty slot

private:
    // The first empty one of slots 1 and 2; -1 when both are used.
    int FreeFillSlot() const;
    void DeleteEffects();
};

#endif
