/*
 * Builds and runs the modal alert. Alert makes an AlertWnd, fills it with an AlertLayer sized to
 * its content, centres it, beeps and blocks in DoModal. The pane lays out the icon beside the text
 * lines, with a row of equal-width buttons below them. Each button posts its code from
 * kButtonCodes, and the window turns codes -1, -2 and -3 into results 0, 1 and 2. Keys reach
 * AlertLayer::KeyDown, which presses a button for Return, for Escape or for a first letter.
 */
#include "ui/kw_alert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luahost.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_layout.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_statictext.h"

namespace {

// The frame the alert window is made with, before it takes the pane's size.
const KW_Rect kInitialFrame(64, 64, 128, 128);
// The message codes of the three buttons; the window turns -1 - code into
// the result.
const int kButtonCodes[AlertLayer::kButtons] = {-1, -2, -3};
// Button widths: the widest label + this, at least the minimum.
const int kButtonMargin = 32;
const int kMinButtonWidth = 48;
// The content's padding and inset.
const int kPadding = 8;

// Bitmap size of each icon kind, indexed by ALERT_INFO, ALERT_WARNING and ALERT_QUESTION, as is
// kIconColors.
struct IconShape {
    int width;
    int height;
};
const IconShape kIcons[] = {
    {50, 50},
    {56, 50},
    {52, 50},
};
const rgb_color kIconColors[] = {
    {70, 110, 190, 255},
    {225, 170, 30, 255},
    {80, 150, 90, 255},
};
const rgb_color kIconOutline = {40, 40, 40, 255};
const rgb_color kIconSign = {255, 255, 255, 255};

// Draws an alert icon: a circle, a triangle or a diamond with its sign.
void PaintIcon(int kind, KW_BaseImage* image)
{
    // kind must be 0, 1 or 2; KW_AlertIcon clamps it before calling.
    const IconShape& shape = kIcons[kind];
    image->Allocate(shape.width, shape.height, 32);
    KW_Graphics g;
    // If the graphics cannot target the bitmap, the image is left as Allocate made it, unpainted.
    if (g.SetBuffer(image->BitmapInfo()) != 0)
        return;
    g.Clear(0, 0, 0, 0);
    g.SetSmoothing(true);
    const float w = (float)shape.width;
    const float h = (float)shape.height;
    g.SetColor(kIconColors[kind]);
    if (kind == ALERT_INFO) {
        // A radius of w / 2 - 2 keeps the outline inside the bitmap: 23 for the 50-wide info icon.
        g.FillCircle(KW_Vector2(w / 2, h / 2), w / 2 - 2);
        g.SetColor(kIconOutline);
        g.FrameCircle(KW_Vector2(w / 2, h / 2), w / 2 - 2);
    } else {
        KW_Vector2 points[4];
        int count = 0;
        if (kind == ALERT_WARNING) {
            points[count++] = KW_Vector2(w / 2, 2);
            points[count++] = KW_Vector2(w - 2, h - 3);
            points[count++] = KW_Vector2(2, h - 3);
        } else {
            points[count++] = KW_Vector2(w / 2, 1);
            points[count++] = KW_Vector2(w - 1, h / 2);
            points[count++] = KW_Vector2(w / 2, h - 1);
            points[count++] = KW_Vector2(1, h / 2);
        }
        g.BeginShape();
        // The modulo closes the polygon: the last point joins the first.
        for (int i = 0; i < count; i++)
            g.AddLine(points[i], points[(i + 1) % count]);
        g.EndShape();
        g.SetColor(kIconOutline);
        for (int i = 0; i < count; i++)
            g.DrawLine(points[i].x, points[i].y, points[(i + 1) % count].x, points[(i + 1) % count].y);
    }
    // The sign: a bar and a dot, or a hook over a dot.
    g.SetColor(kIconSign);
    const float cx = w / 2;
    if (kind == ALERT_INFO) {
        g.FillCircle(KW_Vector2(cx, h * 0.28f), 3.5f);
        g.FillRoundRect(KW_Rect((int)cx - 3, (int)(h * 0.42f), (int)cx + 2, (int)(h * 0.78f)), 2);
    } else if (kind == ALERT_WARNING) {
        g.FillRoundRect(KW_Rect((int)cx - 2, (int)(h * 0.32f), (int)cx + 2, (int)(h * 0.68f)), 2);
        g.FillCircle(KW_Vector2(cx, h * 0.79f), 2.8f);
    } else {
        // For the 50-high question icon, r = 6.5 and the arc's centre sits at y = 18.
        const float r = h * 0.13f;
        const float cy = h * 0.36f;
        g.SetPenWidth(5);
        // Three quarters of a circle from the left round to below the
        // centre, then the stem.
        const int kSteps = 12;
        float px = cx - r, py = cy;
        for (int i = 1; i <= kSteps; i++) {
            // i from 1 to 12 sweeps the angle from pi to 2.5 pi in 22.5-degree steps. With screen
            // y growing downward, the pen goes left, top, right, and ends straight below the
            // centre at (cx, cy + r).
            const float angle = 3.14159265f * (1.0f + 1.5f * (float)i / kSteps);
            const float nx = cx + r * std::cos(angle);
            const float ny = cy + r * std::sin(angle);
            g.DrawThickSmoothLine(px, py, nx, ny);
            px = nx;
            py = ny;
        }
        // The stem runs from the arc's end down to 0.62 h, which is 31 for h = 50.
        g.DrawThickSmoothLine(px, py, cx, h * 0.62f);
        g.FillCircle(KW_Vector2(cx, h * 0.76f), 2.8f);
    }
}

int LabelWidth(KW_Font* font, const char* label)
{
    return font != nullptr && label != nullptr ? font->StringWidth(label) : 0;
}

} // namespace

const KW_BitmapInfo* KW_AlertIcon(int kind)
{
    // Each kind is painted on its first request and reused after that; the statics live for the
    // whole program.
    static KW_BaseImage icons[3];
    static bool made[3] = {false, false, false};
    if (kind < ALERT_INFO || kind > ALERT_QUESTION)
        kind = ALERT_INFO;
    if (!made[kind]) {
        PaintIcon(kind, &icons[kind]);
        made[kind] = true;
    }
    return icons[kind].BitmapInfo();
}

// --- The window -------------------------------------------------------------------------

AlertWnd::AlertWnd(const char* title, KW_Rect frame, KW_Wnd* owner)
    : KW_Wnd(title, frame, false, WINDOW_MODAL, owner)
{}

void AlertWnd::HandleMessage(KW_Message* message)
{
    // A null message counts as code 0, which matches no button and goes to the base handler.
    const int what = message != nullptr ? message->fWhat : 0;
    for (int i = 0; i < AlertLayer::kButtons; i++) {
        if (what == kButtonCodes[i]) {
            EndModal(i, true);
            return;
        }
    }
    KW_Wnd::HandleMessage(message);
}

// --- The pane ---------------------------------------------------------------------------

AlertLayer::AlertLayer(int kind, const char* line1, const char* line2, const char* line3, const char* label1,
                       const char* label2, const char* label3)
    : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM),
      fKind(kind)
{
    const char* lines[3] = {line1, line2, line3};
    const char* labels[kButtons] = {label1, label2, label3};

    KW_Font* bold = KW_BoldFont();
    int buttonWidth = 0;
    for (const char* label : labels)
        buttonWidth = std::max(buttonWidth, LabelWidth(bold, label));
    // Every button gets one width: the widest bold label plus 32, but at least 48. Labels 30 and
    // 50 pixels wide give 82 for both.
    buttonWidth = std::max(buttonWidth + kButtonMargin, kMinButtonWidth);
    // Escape's fallback becomes the code of the highest-numbered label given: -1 alone, -2 with a
    // second label, -3 with a third.
    if (label2 != nullptr)
        fCancelCode = kButtonCodes[1];
    if (label3 != nullptr)
        fCancelCode = kButtonCodes[2];

    for (int i = 0; i < kButtons; i++) {
        // The shortcut is the lower-cased first byte of the label; a null or empty label keeps -1.
        if (labels[i] != nullptr && labels[i][0] != 0)
            fLetters[i] = std::tolower((unsigned char)labels[i][0]);
    }
    for (int i = 0; i < kButtons; i++) {
        for (int j = i + 1; j < kButtons; j++) {
            // Any clash clears all three letters, not just the clashing pair.
            if (fLetters[i] != -1 && fLetters[i] == fLetters[j])
                std::fill(fLetters, fLetters + kButtons, -1);
        }
    }

    // Pushes and Pops nest. The first row holds the picture and a vertical group of lines, and
    // both close before the button row opens.
    KW_LayoutView* layout =
        new KW_LayoutView(1, kPadding, KW_Point(kPadding, kPadding), FOLLOW_LEFT | FOLLOW_TOP);
    layout->PushH2(ALIGN_LEFT, kPadding);
    layout->AddChild(new KW_StaticPicture(const_cast<KW_BitmapInfo*>(KW_AlertIcon(kind)), nullptr,
                                          FOLLOW_LEFT | FOLLOW_TOP),
                     ALIGN_CENTER, 0);
    layout->PushV2(ALIGN_CENTER, 0);
    for (const char* line : lines) {
        if (line != nullptr)
            layout->AddChild(new KW_StaticText(line, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP), ALIGN_LEFT, 0);
    }
    layout->Pop();
    layout->Pop();
    layout->PushH2(ALIGN_RIGHT, kPadding);
    for (int i = 0; i < kButtons; i++) {
        if (labels[i] == nullptr)
            continue;
        fButtons[i] =
            new KW_Button(labels[i], kButtonCodes[i], buttonWidth, i == 0, FOLLOW_LEFT | FOLLOW_TOP);
        layout->AddChild(fButtons[i], ALIGN_LEFT, 0);
    }
    layout->Pop();
    AddView(layout);
}

KW_Button* AlertLayer::ButtonAt(int index) const
{
    return index >= 0 && index < kButtons ? fButtons[index] : nullptr;
}

int AlertLayer::ShortcutAt(int index) const
{
    return index >= 0 && index < kButtons ? fLetters[index] : -1;
}

void AlertLayer::KeyDown(int key, int modifiers)
{
    KW_Layer::KeyDown(key, modifiers);
    if (key == KEY_RETURN) {
        // With no first button, Return posts -1, which AlertWnd turns into 0.
        if (fButtons[0] != nullptr)
            KW_PressFromKeyboard(fButtons[0]);
        else
            PostMessage(kButtonCodes[0]);
        return;
    }
    if (key == KEY_ESCAPE) {
        // Escape presses the last button present, searching from index 2 down; with no buttons it
        // posts fCancelCode, which is then -1.
        for (int i = kButtons - 1; i >= 0; i--) {
            if (fButtons[i] != nullptr) {
                KW_PressFromKeyboard(fButtons[i]);
                return;
            }
        }
        PostMessage(fCancelCode);
        return;
    }
    // std::tolower is defined only for unsigned-char values, so key codes outside 0 to 255 take no
    // shortcut.
    if (key < 0 || key > 255)
        return;
    const int letter = std::tolower(key);
    for (int i = 0; i < kButtons; i++) {
        if (fLetters[i] != -1 && fLetters[i] == letter && fButtons[i] != nullptr) {
            KW_PressFromKeyboard(fButtons[i]);
            return;
        }
    }
}

void AlertLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    KW_Rect all = Bounds();
    // The gradient is painted before KW_Layer::Draw, so the children draw over it.
    g->FillGradientRect(all, 0, true, gColors.AlertGradient1, gColors.AlertGradient2);
    KW_Layer::Draw();
}

// --- Alert ------------------------------------------------------------------------------

int Alert(KW_Wnd* owner, int kind, const char* line1, const char* line2, const char* line3,
          const char* label1, const char* label2, const char* label3)
{
    // The default answer: the first button, as Return gives.
    if (KW_RefuseWindowForLayerScript("an alert"))
        return 0;
    KW_App* app = KW_Application();
    AlertWnd* window = new AlertWnd(app != nullptr ? app->Name() : "", kInitialFrame, owner);
    AlertLayer* pane = new AlertLayer(kind, line1, line2, line3, label1, label2, label3);
    // The pane is fitted first, so the window can take its size before the pane is added.
    pane->FitToContents();
    const KW_Point size = pane->Size();
    window->ResizeTo(size.x, size.y);
    window->AddLayer(pane);
    window->CenterOnScreen();
    Beep();
    // Blocks until AlertWnd calls EndModal, and returns the index it passed.
    return window->DoModal();
}
