// KW_ScrollingView: a framed area that shows a larger content view through
// a clipping view, with a horizontal and a vertical scroll bar (messages
// -1011 and -1010). It owns the clip view and both bars; the content is
// owned by the clip view once set. The wheel and, when the view takes the
// focus, the arrow keys scroll by 32 pixels.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_SCROLLVIEW_H
#define TAVU_UI_KW_SCROLLVIEW_H

#include <cstdint>

#include "foundation/kw_color.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_scrollbar.h"

class KW_ScrollingView : public KW_BaseWidget {
public:
    static constexpr int32_t kVerticalMessage = -1010;
    static constexpr int32_t kHorizontalMessage = -1011;
    static constexpr int kScrollStep = 32;

    KW_ScrollingView(int width, int height, int followFlags);
    ~KW_ScrollingView() override;

    void HandleMessage(KW_Message* message) override;
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    void SizeToPreferred() override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    bool TakesFocus() override { return fTakesFocus; }
    void DrawWidget(KW_Graphics* graphics) override;

    void SetContentView(KW_View* content);
    KW_View* ContentView() const { return fContent; }
    void SetFramed(bool framed) { fFramed = framed; }
    void SetTakesFocus(bool takes) { fTakesFocus = takes; }
    KW_ScrollBar* HorizontalScrollBar() const { return fHorizontalBar; }
    KW_ScrollBar* VerticalScrollBar() const { return fVerticalBar; }
    KW_View* ClipView() const { return fClipView; }
    KW_Rect VisibleBounds() const;
    void UpdateScrollBars();

private:
    void ScrollContent();

    rgb_color fBackground;
    bool fTakesFocus = false;
    bool fFramed = true;
    KW_View* fClipView = nullptr; // owned as a child
    KW_View* fContent = nullptr;  // owned by the clip view
    int32_t fHorizontalPosition = 0;
    int32_t fVerticalPosition = 0;
    KW_ScrollBar* fHorizontalBar = nullptr; // owned as a child
    KW_ScrollBar* fVerticalBar = nullptr;   // owned as a child
};

#endif
