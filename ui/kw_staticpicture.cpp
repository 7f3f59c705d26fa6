/*
 * Shows a picture that is either borrowed through a pointer or loaded from a file in the program's
 * folder into the owned image, which then supplies the bitmap. Both constructors size the view to
 * the picture, or to 1 x 1 when there is none. Moving the pointer shows the tool tip while button
 * 0 is up and there is tool tip text, and the destructor hides it.
 */
#include "ui/kw_staticpicture.h"

#include "foundation/kw_path.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_image_codec.h"
#include "ui/core/kw_settings.h"

namespace {

const int kNoSizeLimit = 0;

} // namespace

KW_StaticPicture::KW_StaticPicture(KW_BitmapInfo* picture, const char* toolTip, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fPicture(picture),
      fToolTipText(toolTip)
{
    fToolTip.SetDelay(0.0f);
    SizeToPicture();
}

KW_StaticPicture::KW_StaticPicture(const char* fileName, const char* toolTip, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fPicture(nullptr),
      fToolTipText(toolTip)
{
    fToolTip.SetDelay(0.0f);
    KW_Path path = AppFolder();
    // For a null name the path gets an empty part and the load is skipped.
    path.Append(fileName != nullptr ? fileName : "");
    // The picture is taken only when the load returns 0 and the image is valid; otherwise fPicture
    // stays null.
    if (fileName != nullptr && LoadImage(path.Text(), &fImage, kNoSizeLimit) == 0 && fImage.IsValid())
        fPicture = fImage.BitmapInfo();
    SizeToPicture();
}

KW_StaticPicture::~KW_StaticPicture()
{
    fToolTip.Hide();
}

void KW_StaticPicture::SizeToPicture()
{
    if (fPicture != nullptr)
        ResizeTo(fPicture->width, fPicture->height);
    else
        ResizeTo(1, 1);
}

void KW_StaticPicture::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    KW_Wnd* window = Window();
    // There is no tool tip while button 0 is held, outside a window, or with empty text.
    if (IsMouseDown(0) || window == nullptr || fToolTipText.IsEmpty())
        return;
    // The tool tip is placed in window coordinates, so the point is converted from the view's
    // coordinates first.
    ConvertToWindow(point);
    fToolTip.Show(window, point, fToolTipText.Text());
}

void KW_StaticPicture::DrawWidget(KW_Graphics* graphics)
{
    // Without a picture nothing is drawn.
    if (graphics != nullptr && fPicture != nullptr)
        graphics->BlendBitmap(fPicture, 0.0f, 0.0f, false);
}
