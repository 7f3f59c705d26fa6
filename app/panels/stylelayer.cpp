// The style palette's pane: the brush pad, the swatch image with its menu,
// and the colour picked from a click on the swatch.
#include <algorithm>
#include <memory>

#include "app/app_strings.h"
#include "app/panels/stylewnd.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_path.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_shape.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_dirlister.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"

namespace {

// One menu id per swatch message, so the listing stops after this many image files.
const int kMaxSwatchFiles = StyleWnd::kMsgLastSwatch - StyleWnd::kMsgFirstSwatch + 1;
const int kFocusCanvas = 1007;
const int kLeftButton = 1;
const int kRightButton = 2;
const int kAltModifier = 4;
const int kDisabledCoverAlpha = 128;
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// There is a single instance (Swatches()), which every StyleWnd shares; menu owns the swatch menu
// only while no popup holds it.
struct SwatchState {
    std::unique_ptr<KW_Menu> menu; // null while a popup shows it
    KW_Menu* shown = nullptr;      // the menu, wherever it is
    KW_String folder;
    KW_BaseImage image;
};

SwatchState& Swatches()
{
    // A function-local static, built on first use.
    static SwatchState state;
    return state;
}

uint32_t WithAlpha(rgb_color c, int alpha)
{
    // Replaces the colour's alpha and packs it into a pixel.
    c.a = static_cast<uint8_t>(alpha);
    return ColorToPixel32(c);
}

} // namespace

// --- The swatch menu and image ------------------------------------------------------

KW_BaseImage& SwatchImage()
{
    return Swatches().image;
}

bool LoadSwatchImage(const char* path)
{
    // Loads into a temporary first, so a missing, failed or empty file returns false before the
    // shared image is touched.
    KW_BaseImage loaded;
    if (path == nullptr || LoadImage(path, &loaded, 0) != 0 || !loaded.IsValid() || loaded.Width() <= 0 ||
        loaded.Height() <= 0)
        return false;
    KW_BaseImage& image = SwatchImage();
    // 32 bits per pixel, which MouseDown's 4-byte pixel reads depend on.
    if (image.Allocate(loaded.Width(), loaded.Height(), 32) != 0)
        return false;
    KW_Graphics g(image.BitmapInfo());
    g.BeginDraw();
    g.DrawBitmap(loaded.BitmapInfo(), 0.0f, 0.0f);
    g.EndDraw();
    return true;
}

KW_Menu* BuildSwatchMenu(const char* folder)
{
    SwatchState& state = Swatches();
    state.folder = folder;
    // Replaces any menu still held here; shown follows the new one.
    state.menu = std::make_unique<KW_Menu>("Color Swatches");
    KW_Menu* menu = state.menu.get();
    state.shown = menu;
    KW_DirLister lister(folder);
    int count = 0;
    // Only image files count towards the limit; other names are skipped without using an id.
    while (count < kMaxSwatchFiles) {
        const char* name = lister.NextName();
        if (name == nullptr)
            break;
        KW_Path path(folder);
        path.Append(name);
        if (!(path.MimeSupertype() == "image"))
            continue;
        // Ids follow the listing order while items are sorted alphabetically, so the ids need not
        // match the menu order.
        const int32_t message = StyleWnd::kMsgFirstSwatch + count++;
        menu->AddItemAlphabetically(name, 0, message);
        // While no swatch image is valid, the first image file that loads becomes the swatch image
        // and its item is checked.
        if (!state.image.IsValid() && LoadSwatchImage(path.Text()))
            menu->SetChecked(message, true);
    }
    menu->AddItem(nullptr, 0, 0);
    menu->AddItem(AppString(8028, "Custom Image..."), 0, StyleWnd::kMsgCustomSwatch);
    return menu;
}

bool AttachSwatchMenu(KW_PopupMenu* popup)
{
    SwatchState& state = Swatches();
    bool built = false;
    // The menu is built only once, from AppFolder()/swatches, on the first attach.
    if (state.shown == nullptr) {
        KW_Path folder = AppFolder();
        folder.Append("swatches");
        BuildSwatchMenu(folder.Text());
        built = true;
    }
    // Hands ownership to the popup; while another popup holds the menu, state.menu is null and
    // nothing is attached.
    if (state.menu)
        popup->SetMenu(state.menu.release());
    return built;
}

void DetachSwatchMenu(KW_PopupMenu* popup)
{
    SwatchState& state = Swatches();
    KW_Menu* menu = popup->Menu();
    // Takes back only the shared swatch menu, never another menu the popup holds.
    if (menu == nullptr || menu != state.shown)
        return;
    popup->DetachMenu();
    menu->SetOwner(nullptr);
    state.menu.reset(menu);
}

// Loading a swatch image from the menu (8500..8599) or a file (8017).
void StyleWnd::SwatchChosen(KW_Message* message)
{
    KW_String path;
    if (message->fWhat == kMsgCustomSwatch) {
        const char* chosen = nullptr;
        // Without a path, the file dialog opens and its reply comes back with the same message id.
        if (!message->FindString("path", &chosen) || chosen == nullptr) {
            KW_App::OpenFileDialog(this, AppString(8029, "Select Image"), this, kMsgCustomSwatch);
            return;
        }
        path = chosen;
    } else {
        KW_Menu* menu = SwatchMenu();
        // For a menu choice, the path comes from the first checked item's label, not from the
        // message.
        const char* label = menu != nullptr ? menu->FirstCheckedLabel() : nullptr;
        if (label == nullptr)
            return;
        KW_Path file(Swatches().folder.Text());
        file.Append(label);
        path = file.Text();
    }
    if (!LoadSwatchImage(path.Text()))
        return;
    // A failed load returns early; only an attached pane is redrawn.
    if (fContent != nullptr && fContent->IsAttached()) {
        fContent->Draw();
        fContent->Refresh();
    }
}

// --- StyleLayer ---------------------------------------------------------------------

StyleLayer::StyleLayer(StyleWnd* window)
    : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM),
      fWindow(window)
{}

void StyleLayer::Draw()
{
    if (KW_Graphics* g = GetGraphics())
        g->Clear(gColors.DialogBackground);
    KW_Layer::Draw();
    // Drawn after the child views, so both the preview and the swatch image paint over them.
    fWindow->DrawBrushPreview();
    DrawSwatchImage();
}

KW_Rect StyleLayer::SwatchRect()
{
    // Reset first, so the cases that do not scale leave 1 behind; an invalid image gets the whole
    // area.
    fWindow->SetSwatchScale(1.0f);
    KW_Rect r = fWindow->SwatchArea()->FrameInLayer();
    const KW_BaseImage& image = SwatchImage();
    if (!image.IsValid())
        return r;
    const int w = image.Width();
    const int h = image.Height();
    const int rw = r.Width();
    const int rh = r.Height();
    // An image that fits is centred across and sits at the top: area 200x100, image 100x50 gives
    // left + 50 and a height of 50.
    if (rw >= w && rh >= h) {
        r.left += (rw - w) / 2;
        r.right = r.left + w - 1;
        r.bottom = r.top + h - 1;
        return r;
    }
    float scale = 1.0f;
    // Too large: area 200x100 and image 400x100 give 4 > 2, so scale is 0.5, the height is 50 and
    // the top moves down 25.
    if (static_cast<float>(w) / static_cast<float>(h) > static_cast<float>(rw) / static_cast<float>(rh)) {
        scale = static_cast<float>(rw) / static_cast<float>(w);
        r.top += KW_RoundHalfAway((static_cast<float>(rh) - scale * static_cast<float>(h)) / 2.0f);
        r.bottom = r.top + KW_RoundHalfAway(scale * static_cast<float>(h));
    } else {
        scale = static_cast<float>(rh) / static_cast<float>(h);
        r.left += KW_RoundHalfAway((static_cast<float>(rw) - scale * static_cast<float>(w)) / 2.0f);
        r.right = r.left + KW_RoundHalfAway(scale * static_cast<float>(w));
    }
    fWindow->SetSwatchScale(scale);
    return r;
}

void StyleLayer::DrawSwatchImage()
{
    KW_BaseImage& image = SwatchImage();
    KW_Graphics* g = GetGraphics();
    if (!image.IsValid() || g == nullptr)
        return;
    KW_Rect r = SwatchRect();
    g->BeginDraw();
    g->SetColor(gColors.DialogBackground);
    g->FillRect(r);
    // At the exact size the bitmap is drawn 1:1; otherwise it is scaled to r.
    if (r.Width() == image.Width() && r.Height() == image.Height())
        g->DrawBitmap(image.BitmapInfo(), static_cast<float>(r.left), static_cast<float>(r.top));
    else
        g->DrawBitmapScaled(image.BitmapInfo(), static_cast<float>(r.left), static_cast<float>(r.top),
                            static_cast<float>(r.Width()), static_cast<float>(r.Height()), true);
    g->SetColor(kBlack);
    g->FrameRect(r);
    g->EndDraw();
}

void StyleWnd::DrawBrushPreview()
{
    KW_Graphics* g = fContent != nullptr ? fContent->GetGraphics() : nullptr;
    if (g == nullptr || fBrushPad == nullptr)
        return;
    KW_Rect p = fBrushPad->FrameInLayer();
    g->BeginDraw();
    g->SetColor(kWhite);
    g->FillRect(p);
    if (fBrush != nullptr && fBrush->fPicture.IsValid()) {
        g->DrawBitmapScaled(fBrush->fPicture.BitmapInfo(), static_cast<float>(p.left),
                            static_cast<float>(p.top), static_cast<float>(p.Width()),
                            static_cast<float>(p.Height()), true);
    } else {
        KW_Font* font = KW_InterfaceFontSlot(kFontSmallBold);
        const int line = font != nullptr ? font->LineHeight() : 0;
        const int middle = p.top + p.Height() / 2;
        g->SetFont(font);
        g->SetColor(kBlack);
        // The two lines meet at the middle: with a line height of 14 and middle 50, "No" fills 37
        // to 50 and "Brush" fills 51 to 64.
        g->DrawText(AppString(8021, "No"), KW_Rect(p.left, middle - line + 1, p.right, middle), TEXT_CENTER,
                    TEXT_CENTER);
        g->DrawText(AppString(8022, "Brush"), KW_Rect(p.left, middle + 1, p.right, middle + line),
                    TEXT_CENTER, TEXT_CENTER);
    }
    g->EndDraw();
    // Covers the pad with a half-transparent tint when the shown shape is not the defaults and has
    // no outline.
    if (fShape != nullptr && !IsDefaults() && !fShape->fHasOutline) {
        KW_BitmapInfo part;
        // The tint works on the pane's bitmap directly, outside BeginDraw and EndDraw.
        if (fContent->Image()->GetSubBitmap(part, p) == 0)
            BitmapTint(&part, WithAlpha(gColors.DisabledTextBackground, kDisabledCoverAlpha));
    }
    g->BeginDraw();
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(p);
    g->EndDraw();
    // Copies only the pad's rectangle to the window.
    if (fContent->IsAttached())
        fContent->Refresh(p);
}

void StyleLayer::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Layer::MouseDown(point, button, modifiers, message);
    fBrushPressed = false;
    // A press on the pad is only recorded; MouseUp decides whether the brush opens.
    if (fWindow->ShownStyle() != nullptr && fWindow->BrushPad()->FrameInLayer().Contains(point)) {
        fBrushPressed = true;
        return;
    }
    const KW_BaseImage& image = SwatchImage();
    if (!image.IsValid())
        return;
    const KW_Rect r = SwatchRect();
    if (!r.Contains(point))
        return;
    const float scale = fWindow->SwatchScale();
    // Maps the point back to an image pixel and clamps it: with a scale of 0.5, 10 pixels right of
    // r.left reads column 20.
    const int x =
        std::clamp(KW_RoundHalfAway(static_cast<float>(point.x - r.left) / scale), 0, image.Width() - 1);
    const int y =
        std::clamp(KW_RoundHalfAway(static_cast<float>(point.y - r.top) / scale), 0, image.Height() - 1);
    const uint8_t* pixel = image.Bits() + static_cast<ptrdiff_t>(y) * image.BytesPerRow() + x * 4;
    // The first three bytes of the pixel go into the colour in order; alpha is always 255.
    const rgb_color colour = {pixel[0], pixel[1], pixel[2], 255};
    // A right press or Alt sets the line colour; a plain left press sets the fill. With the line
    // swatch disabled, Alt+left falls through to fill, while a right press does nothing.
    if ((button == kRightButton || (modifiers & kAltModifier) != 0) && fWindow->LineSwatch()->IsEnabled()) {
        fWindow->LineSwatch()->SetValue(colour);
        fWindow->PostMessage(StyleWnd::kMsgLineColor);
    } else if (button == kLeftButton && fWindow->FillSwatch()->IsEnabled()) {
        fWindow->FillSwatch()->SetValue(colour);
        fWindow->PostMessage(StyleWnd::kMsgFillColor);
    }
}

void StyleLayer::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_Layer::MouseUp(point, button, modifiers, message);
    // The brush opens only when both the press and the release are on the pad.
    const bool open = fBrushPressed && fWindow->ShownStyle() != nullptr &&
                      fWindow->BrushPad()->FrameInLayer().Contains(point);
    fBrushPressed = false;
    if (open)
        fWindow->PostMessage(StyleWnd::kMsgBrush);
}

void StyleLayer::KeyDown(int key, int modifiers)
{
    // Return, while a view has focus, hands focus back to the canvas instead of going to the
    // layer.
    if (FocusView() != nullptr && key == KEY_RETURN) {
        fWindow->PostMessage(kFocusCanvas);
        return;
    }
    KW_Layer::KeyDown(key, modifiers);
}
