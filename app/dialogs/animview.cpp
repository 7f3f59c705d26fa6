/*
 * Shows an image in a view: centred along an axis where it fits, and placed by an offset where it
 * is larger than the view. The constructor starts a large image centred. Each draw goes through
 * ImagePosition, which clamps the offset and stores it back. Mouse down, move and up go to fDrag,
 * which changes fOffset; only a move that changes it redraws, and the redraw clears to the dialog
 * background before drawing the image.
 */
#include "app/dialogs/animview.h"

#include <algorithm>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

namespace {

// The offset of the image along one axis: kept within the range in which
// an image larger than the view still covers it; 0 when it is not larger.
int ClampOffset(int offset, int viewSize, int imageSize)
{
    // The +1 treats an image one pixel larger than the view as fitting. With view 100 and image
    // 300 the offset is kept in [-199, 0]: -250 becomes -199 and 20 becomes 0.
    if (viewSize + 1 >= imageSize)
        return 0;
    return std::min(0, std::max(offset, viewSize - imageSize + 1));
}

} // namespace

AnimView::AnimView(KW_Rect frame, KW_BaseImage* image)
    : KW_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM),
      fImage(image),
      fOffset(0, 0)
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
    if (fImage != nullptr && fImage->IsValid()) {
        const KW_Point size = Size();
        if (size.x + 1 < fImage->Width())
            fOffset.x = (size.x - fImage->Width() + 1) / 2;
        if (size.y + 1 < fImage->Height())
            fOffset.y = (size.y - fImage->Height() + 1) / 2;
    }
}

AnimView::~AnimView() = default;

KW_Point AnimView::ImagePosition()
{
    const KW_Rect b = Bounds();
    const int width = fImage->Width();
    const int height = fImage->Height();
    // The centred position, used along any axis where the image fits.
    KW_Point p(b.left + (b.right - b.left) / 2 - width / 2, b.top + (b.bottom - b.top) / 2 - height / 2);
    const KW_Point size = Size();
    if (size.x + 1 < width) {
        // Written back to fOffset, so a view that has grown also pulls the stored offset into
        // range.
        fOffset.x = ClampOffset(fOffset.x, size.x, width);
        p.x = b.left + fOffset.x;
    }
    if (size.y + 1 < height) {
        fOffset.y = ClampOffset(fOffset.y, size.y, height);
        p.y = b.top + fOffset.y;
    }
    return p;
}

void AnimView::Refresh()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        g->Clear(gColors.DialogBackground);
        if (fImage != nullptr && fImage->IsValid()) {
            const KW_Point p = ImagePosition();
            g->DrawBitmap(fImage->BitmapInfo(), (float)p.x, (float)p.y);
        }
    }
    KW_View::Refresh();
}

void AnimView::Exposed()
{
    Refresh();
}

void AnimView::Draw()
{
    Refresh();
}

void AnimView::MouseDown(KW_Point point, int, int, KW_Message*)
{
    fDrag.Down(point);
}

void AnimView::MouseMoved(KW_Point point, int, KW_Message*)
{
    if (fDrag.Moved(point, &fOffset))
        Refresh();
}

void AnimView::MouseUp(KW_Point, int, int, KW_Message*)
{
    fDrag.Up();
}
