// AnimView: the view of the export window that shows the frame image while
// the render job draws. The image is centred in the view; along an axis on
// which it is larger than the view the user drags it with the mouse, and the
// offset is kept so that the image still covers the view.
//
// The image is the export window's (not owned); the window changes its
// pixels only under its lock, and the view draws it under the same lock.
// Main thread, under the window lock.
#ifndef TAVU_APP_ANIMVIEW_H
#define TAVU_APP_ANIMVIEW_H

#include "app/dialogs/imagedrag.h"
#include "foundation/kw_geometry.h"
#include "ui/kw_view.h"

class KW_BaseImage;

class AnimView : public KW_View {
public:
    // Follows all four sides; placed and sized to the frame; centred on an
    // image larger than the frame.
    AnimView(KW_Rect frame, KW_BaseImage* image);
    ~AnimView() override;

    void Refresh() override;
    void Exposed() override;
    void Draw() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;

    // The scroll offset (0 or negative on each axis).
    KW_Point Offset() const { return fOffset; }
    bool IsDragging() const { return fDrag.IsDragging(); }
    // Where the image's top-left goes in the view's bounds, with the offset
    // clamped so that the image still covers the view (the clamp is kept).
    KW_Point ImagePosition();

private:
    KW_BaseImage* fImage;
    KW_Point fOffset;
    ImageDrag fDrag;
};

#endif
