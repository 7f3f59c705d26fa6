// KW_BaseWidget: the base of every control.
//
// Adds to a view a font (not owned; the regular interface font at first), an
// optional message target that receives the control's messages instead of
// the view tree, and, for a buffered control, a cached copy of the
// background under it, so that the control can redraw itself in place at
// any time (Redraw) without its parent repainting. A control paints itself
// in DrawWidget, which the base calls with a prepared graphics object.
//
// Control sizes scale with the ascent a of the regular interface font:
// StandardHeight is round(a / 11 x 18) (one-line controls), and the corner
// radii 6, 5 and 3 scale the same way.
//
// Main thread, under the window lock, like every view.
#ifndef TAVU_UI_KW_BASEWIDGET_H
#define TAVU_UI_KW_BASEWIDGET_H

#include "foundation/kw_bitmap.h"
#include "ui/kw_view.h"

class KW_Font;
class KW_Graphics;
class KW_Handler;

class KW_BaseWidget : public KW_View {
public:
    KW_BaseWidget(bool buffered, int followFlags);

    // To the message target when one is set, else to the control's own
    // DispatchMessage / HandleMessage (and from there up the view tree).
    void PostMessage(int what) override;
    void DispatchMessage(KW_Message* message) override;
    // The view's, then a cached image follows the new size.
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    // Refreshes the cached background, Redraw(false), then the children.
    void Draw() override;
    // A control without children redraws itself at once.
    void EnabledChanged(bool enabled) override;
    // Paints the control; nothing in the base.
    virtual void DrawWidget(KW_Graphics* graphics);

    void SetFont(KW_Font* font) { fFont = font; }
    KW_Font* Font() const { return fFont; }
    void SetMessageTarget(KW_Handler* handler) { fMessageTarget = handler; }
    KW_Handler* MessageTarget() const { return fMessageTarget; }
    bool IsBuffered() const { return fBuffered; }
    const KW_BaseImage& CachedImage() const { return fCachedImage; }

    // Draws the control now over its cached background; with refresh also
    // copies its area to the window.
    void Redraw(bool refresh);

    // Sizes from the regular interface font's ascent (11 without the font).
    static int StandardHeight();
    static int CornerRadius();
    static int ButtonCornerRadius();
    static int SmallCornerRadius();

private:
    KW_Font* fFont;
    bool fBuffered;
    KW_BaseImage fCachedImage;
    KW_Handler* fMessageTarget = nullptr;
};

#endif
