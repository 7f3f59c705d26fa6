/*
 * Implements a one-line editable field whose text, caret index and anchor index together define
 * the selection that editing, mouse handling and drawing all read. Key and mouse handlers change
 * the text or those indexes, call ClampCaret and then Redraw. DrawWidget derives the horizontal
 * scroll offset from the caret each time it paints while focused. Numeric kinds share helpers that
 * round, print and clamp values, used by SetValue and by wheel or right-drag stepping. Focus
 * changes start or stop the blink timer, whose frame callback only advances a counter that
 * DrawWidget tests.
 */
#include "ui/kw_textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/kw_thread.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_cursor.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

namespace {

const float kFramesPerSecond = 20.0f;
// Blink frames per cycle, and the frames of it that show the caret.
const int kBlinkFrames = 20;
const int kCaretFrames = 12;
// Added to the text's width for the field's width.
const int kWidthMargin = 16;
// The text area's vertical inset.
const int kTextInsetY = 3;
// How close the caret may come to either end of the text area.
const int kCaretMargin = 8;
// Pixels of right-button drag per wheel step.
const int kDragStep = 8;
// Numbers read and stepped are held inside plus or minus this.
const float kValueLimit = 1000000.0f;
// Below this distance a number counts as whole.
const float kWholeTolerance = 0.000001f;
// The first and last character code typed into a field.
const int kFirstTypable = 32;
const int kLastTypable = 127;

float DefaultIncrement(int kind)
{
    // Only numeric kinds get a nonzero step; MouseWheel ignores the other kinds anyway.
    switch (kind) {
    case FIELD_INT:
    case FIELD_UINT:
        return 1.0f;
    case FIELD_FLOAT:
    case FIELD_UFLOAT:
        return 0.25f;
    default:
        return 0.0f;
    }
}

// Half away from zero, saturating at the ends of long.
long RoundHalfAway(float v)
{
    if (std::isnan(v))
        return 0;
    // Rounds the magnitude and then restores the sign: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
    const double r = v > 0.0f ? std::trunc((double)v + 0.5) : -std::trunc(0.5 - (double)v);
    const double limit = 9.0e18;
    return (long)std::max(-limit, std::min(limit, r));
}

KW_String PrintLong(long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    return KW_String(buffer);
}

KW_String PrintNumber(int kind, float v)
{
    const long n = RoundHalfAway(v);
    // Integer kinds always print whole. Float kinds print whole only within the tolerance of an
    // integer, so a float stored as 3.00000024 prints as 3.
    if (kind == FIELD_INT || kind == FIELD_UINT || std::fabs((float)n - v) < kWholeTolerance)
        return PrintLong(n);
    // Two decimals when the fraction needs no more, else four.
    char buffer[64];
    // Prints only the fraction to four places and checks its last two digits: 1.5 gives 0.5000 and
    // so prints as 1.50, while 1.125 gives 0.1250 and so prints as 1.1250.
    std::snprintf(buffer, sizeof buffer, "%0.4f", (double)(v - std::trunc(std::fabs(v))));
    const size_t length = std::strlen(buffer);
    const bool twoDecimals = length > 1 && buffer[length - 1] == '0' && buffer[length - 2] == '0';
    std::snprintf(buffer, sizeof buffer, twoDecimals ? "%0.2f" : "%0.4f", (double)v);
    return KW_String(buffer);
}

float ClampValue(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::max(-kValueLimit, std::min(kValueLimit, v));
}

bool IsDigit(int key)
{
    return key >= '0' && key <= '9';
}

} // namespace

// Binds a reference to the layer's static, so every assignment through sFocused updates that
// record directly.
KW_View*& KW_TextControl::sFocused = KW_Layer::sFocusedTextField;

KW_TextControl::KW_TextControl(int width, const char* text, int message, int kind, int followFlags)
    : KW_AnimatedWidget(kFramesPerSecond, false, false, true, followFlags),
      fKind(kind),
      fWheelIncrement(DefaultIncrement(kind)),
      fMessage(message),
      fText(text)
{
    SetCursor(KW_IBeamCursor());
    // The caret starts at the end while the anchor stays 0, so the initial text counts as selected
    // until the caret or anchor moves.
    fCaret = fText.Length();
    const int textWidth = (Font() != nullptr ? Font()->StringWidth(fText.Text()) : 0) + kWidthMargin;
    // The field is never narrower than its initial text plus the margin, and its height is always
    // the standard one.
    ResizeTo(std::max(width, textWidth), StandardHeight());
}

KW_TextControl::~KW_TextControl()
{
    // Clears the shared record so that it never points at a destroyed field.
    if (sFocused == this)
        sFocused = nullptr;
}

// --- Values ---------------------------------------------------------------------

void KW_TextControl::SetText(const KW_String& text)
{
    fText = text;
    // Setting a value leaves no selection, unlike a focus change, which selects everything.
    fCaret = fAnchor = fText.Length();
    Redraw(true);
}

void KW_TextControl::SetValue(const char* text)
{
    SetText(KW_String(text));
}

void KW_TextControl::SetValue(int value)
{
    SetText(PrintLong(value));
}

void KW_TextControl::SetValue(float value)
{
    SetText(PrintNumber(fKind, value));
}

long KW_TextControl::IntValue() const
{
    const char* text = fText.Text();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text that does not start with a number reads as 0. Characters after a leading number are
    // ignored, so "12abc" reads as 12.
    if (end == text)
        return 0;
    const long limit = (long)kValueLimit;
    return std::max(-limit, std::min(limit, value));
}

float KW_TextControl::FloatValue() const
{
    const char* text = fText.Text();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // As with IntValue, a missing leading number or a NaN reads as 0, and the result is held
    // within plus or minus one million.
    if (end == text || std::isnan(value))
        return 0.0f;
    return ClampValue((float)std::max((double)-kValueLimit, std::min((double)kValueLimit, value)));
}

void KW_TextControl::SelectAll()
{
    fAnchor = 0;
    fCaret = fText.Length();
    Redraw(true);
}

// --- Editing --------------------------------------------------------------------

bool KW_TextControl::Accepts(int key) const
{
    switch (fKind) {
    case FIELD_TEXT:
        return true;
    case FIELD_INT:
        return IsDigit(key) || key == '-';
    case FIELD_FLOAT:
        return IsDigit(key) || key == '.' || key == '-';
    case FIELD_UINT:
        return IsDigit(key);
    case FIELD_UFLOAT:
        return IsDigit(key) || key == '.';
    case FIELD_NODIGITS:
        // Refuses only digits; every other character passes.
        return !IsDigit(key);
    default:
        return true;
    }
}

void KW_TextControl::ClampCaret()
{
    // Keeps the caret within 0 .. length after moves, insertions and deletions; callers then set
    // the anchor from it or leave the anchor as it was.
    fCaret = std::max(0, std::min(fCaret, fText.Length()));
}

void KW_TextControl::DeleteSelection()
{
    // Works for either order of caret and anchor: caret 2 and anchor 5 in "abcdefg" leave "abfg"
    // with both at 2.
    const int first = std::min(fCaret, fAnchor);
    const int end = std::max(fCaret, fAnchor);
    KW_String rest = fText.Left(first);
    rest.Append(fText.Mid(end, fText.Length()));
    fText = rest;
    fCaret = fAnchor = first;
}

void KW_TextControl::KeyDown(int key, int modifiers)
{
    if (!IsEnabled())
        return;
    bool backspace = key == KEY_BACKSPACE;
    // Any modified key other than these combinations returns without editing, except a modified
    // backspace, which continues to the delete branch.
    if (modifiers & (MOD_CONTROL | MOD_ALT | 8)) {
        KW_Wnd* window = Window();
        if (key == 'A' || key == 'a') {
            SelectAll();
            return;
        }
        if (key == 'C' || key == 'c' || key == 'X' || key == 'x') {
            if (HasSelection() && window != nullptr) {
                const int first = std::min(fCaret, fAnchor);
                // Copies the characters from the lower of caret and anchor up to the higher one.
                window->CopyTextToClipboard(fText.Mid(first, std::max(fCaret, fAnchor)).Text());
            }
            if (key == 'C' || key == 'c')
                return;
            // Cut continues as a backspace, which removes the selection when one exists.
            backspace = true;
        } else if (key == 'V' || key == 'v') {
            const char* paste = window != nullptr ? window->ClipboardText() : nullptr;
            if (paste == nullptr)
                return;
            if (HasSelection())
                DeleteSelection();
            // Pasted bytes go in at the caret one by one, replacing any selection, and the caret
            // ends after the last one.
            for (const char* p = paste; *p != 0; p++)
                fText.InsertChar(fCaret++, *p);
            ClampCaret();
            fAnchor = fCaret;
            Redraw(true);
            PostMessage(fMessage);
            return;
        } else if (!backspace) {
            return;
        }
    }

    // Codes from 32 to 127 are typed; a refused one beeps and changes nothing.
    if (!backspace && key >= kFirstTypable && key <= kLastTypable) {
        if (!Accepts(key)) {
            Beep();
        } else {
            if (HasSelection())
                DeleteSelection();
            fText.InsertChar(fCaret, (char)key);
            fCaret++;
            ClampCaret();
            fAnchor = fCaret;
            Redraw(true);
        }
    } else if (!backspace && (key == KEY_LEFT || key == KEY_RIGHT || key == KEY_HOME || key == KEY_END)) {
        if (key == KEY_LEFT)
            fCaret--;
        else if (key == KEY_RIGHT)
            fCaret++;
        else if (key == KEY_HOME)
            fCaret = 0;
        else
            fCaret = fText.Length();
        ClampCaret();
        // Shift keeps the anchor, so the arrow, Home or End extends the selection; without Shift
        // the selection collapses onto the caret.
        if (!(modifiers & MOD_SHIFT))
            fAnchor = fCaret;
        // Resetting the blink counter shows the caret at once after it moves.
        fBlinkCounter = 0;
        Redraw(true);
    } else if (backspace || key == KEY_DELETE) {
        // With a selection, both keys remove exactly that selection. Otherwise backspace takes the
        // character before the caret and Delete the one after it, and each does nothing at its own
        // end of the text.
        if (HasSelection()) {
            DeleteSelection();
        } else if (backspace) {
            if (fCaret > 0) {
                fText.RemoveCharAt(fCaret - 1);
                fCaret--;
            }
        } else if (fCaret < fText.Length()) {
            fText.RemoveCharAt(fCaret);
        }
        ClampCaret();
        fAnchor = fCaret;
        Redraw(true);
    }
    // Any key that reaches this point posts when constant messages are on, including keys that
    // none of the branches handled.
    if (fConstantMessages)
        PostMessage(fMessage);
}

// --- Mouse ------------------------------------------------------------------------

int KW_TextControl::TextWidth(int first, int end) const
{
    if (Font() == nullptr || end <= first)
        return 0;
    return Font()->StringWidth(fText.Mid(first, end).Text());
}

int KW_TextControl::IndexAt(KW_Point point) const
{
    const KW_Rect area = TextRect();
    int left = area.left - fScrollOffset;
    int index = 0;
    for (int i = 0; i < fText.Length(); i++) {
        const int w = TextWidth(i, i + 1);
        // A character is passed when its midpoint lies left of the point: with 10-pixel characters
        // starting at x 0, a press at 14 gives index 1 and one at 16 gives index 2.
        if (left + w / 2 < point.x)
            index = i + 1;
        else
            break;
        left += w;
    }
    return std::max(0, std::min(index, fText.Length()));
}

void KW_TextControl::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_AnimatedWidget::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    // A press collapses the selection onto the clicked position; a left-button drag then moves
    // only the caret, extending the selection from there.
    fCaret = fAnchor = IndexAt(point);
    fLastDragPoint = point;
    fBlinkCounter = 0;
    Redraw(true);
}

void KW_TextControl::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_AnimatedWidget::MouseMoved(point, modifiers, message);
    if (!IsEnabled())
        return;
    if (IsMouseDown(MOUSE_LEFT)) {
        fCaret = IndexAt(point);
        Redraw(true);
    } else if (IsMouseDown(MOUSE_RIGHT)) {
        // Horizontal distance is divided into whole 8-pixel steps, truncated toward zero. The
        // reference point moves only when a step is taken, so small movements add up; a move of 20
        // pixels gives 2 steps and drops the remaining 4.
        const int steps = (point.x - fLastDragPoint.x) / kDragStep;
        if (steps != 0) {
            MouseWheel((float)steps, point, modifiers, message);
            fLastDragPoint = point;
        }
    }
}

void KW_TextControl::MouseWheel(float distance, KW_Point, int modifiers, KW_Message*)
{
    // Text and no-digit fields ignore the wheel.
    if (!IsEnabled() || fKind == FIELD_TEXT || fKind == FIELD_NODIGITS)
        return;
    const float number = FloatValue();
    float step = distance * fWheelIncrement;
    const bool shift = (modifiers & MOD_SHIFT) != 0;
    const bool control = (modifiers & MOD_CONTROL) != 0;
    // Holding both Shift and Control leaves the step unchanged.
    if (shift && !control)
        step *= 2.0f;
    else if (control && !shift)
        step *= 0.5f;
    // Integer fields need at least a whole downward step, because half-away rounding would undo a
    // smaller one: 3 - 0.5 is 2.5, which rounds back to 3. An upward half step works, since 3.5
    // rounds to 4.
    if ((fKind == FIELD_INT || fKind == FIELD_UINT) && step < 0.0f && step > -1.0f)
        step = -1.0f;
    float value = number + step;
    switch (fKind) {
    case FIELD_UINT:
        // An unsigned field stepped below zero reads 0; otherwise it falls into the signed integer
        // printing.
        if (value < 0.0f) {
            fText = "0";
            break;
        }
        // fall through
    case FIELD_INT:
        fText = PrintLong(RoundHalfAway(value));
        break;
    case FIELD_UFLOAT:
        // Unsigned floats stop at 0 and then print like signed floats.
        value = std::max(0.0f, value);
        // fall through
    case FIELD_FLOAT:
        fText = PrintNumber(fKind, value);
        break;
    default:
        break;
    }
    // Stepping replaces the text, so any selection is dropped and the caret moves to the end.
    fCaret = fAnchor = fText.Length();
    Redraw(true);
    PostMessage(fMessage);
}

// --- Focus and blinking ----------------------------------------------------------------

void KW_TextControl::FocusChanged(bool focused)
{
    KW_AnimatedWidget::FocusChanged(focused);
    // Both gaining and losing the focus select the whole text and show the caret immediately.
    fBlinkCounter = 0;
    fAnchor = 0;
    fCaret = fText.Length();
    Redraw(true);
    if (focused) {
        sFocused = this;
        Start();
    } else {
        if (sFocused == this)
            sFocused = nullptr;
        Stop();
        // Losing the focus is when the field commits by posting its message; the blink timer
        // stops, so no frames arrive while the field is unfocused.
        PostMessage(fMessage);
    }
}

void KW_TextControl::AnimateFrame(KW_Graphics*, int, float, float)
{
    // The counter cycles from 0 to 19 and DrawWidget shows the caret for the first 12, so at 20
    // frames per second the caret is visible for 0.6 s and hidden for 0.4 s of each second.
    fBlinkCounter = (fBlinkCounter + 1) % kBlinkFrames;
}

// --- Drawing --------------------------------------------------------------------------

KW_Rect KW_TextControl::TextRect() const
{
    KW_Rect r = Bounds();
    const int dx = SmallCornerRadius();
    return KW_Rect(r.left + dx, r.top + kTextInsetY, r.right - dx, r.bottom - kTextInsetY);
}

void KW_TextControl::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const KW_Rect b = Bounds();
    const int radius = SmallCornerRadius();
    const KW_Rect body(b.left + 1, b.top, b.right - 1, b.bottom);
    graphics->SetColor(IsEnabled() ? gColors.TextBackground : gColors.DisabledTextBackground);
    graphics->FillRoundRect(body, radius);
    graphics->SetSmoothing(true);
    graphics->SetColor(gColors.WidgetShadow);
    graphics->FrameRoundRect(body, radius);
    if (IsEnabled()) {
        graphics->SetColor(gColors.WidgetOutline);
        graphics->FrameRoundRect(KW_Rect(b.left, b.top + 1, b.right, b.bottom - 1), radius);
    }
    graphics->SetSmoothing(false);

    const KW_Rect area = TextRect();
    // Text and caret are clipped to the inset area, so scrolled-off characters never reach the
    // frame.
    graphics->SetClipRect(area);
    const int middle = area.top + area.Height() / 2;
    // Text with its left end at x, centred on the area's middle row.
    auto drawAt = [&](const KW_String& text, int x) {
        // The line is made very wide so the text is never cut before the clip, and it spans the
        // area's height each way so vertical centring lands on the middle row.
        const KW_Rect line(x, middle - area.Height(), x + 100000, middle + area.Height());
        graphics->DrawText(text.Text(), line, TEXT_LEFT, TEXT_CENTER);
    };

    if (!IsFocused()) {
        // An unfocused field always shows the start of its text.
        fScrollOffset = 0;
        graphics->SetColor(IsEnabled() ? gColors.Text : gColors.DisabledText);
        drawAt(fText, area.left);
        graphics->ResetClip();
        return;
    }

    const int caretX = area.left + TextWidth(0, fCaret);
    const int anchorX = area.left + TextWidth(0, fAnchor);
    // Keeps the caret at least 8 pixels inside either edge: with an area of 4..104 and the caret
    // at 150, the offset becomes 54 and the caret draws at 96. When the caret sits at the end with
    // room to spare, the text is pulled right so its end stays 8 pixels from the right edge; the
    // clamp to 0 then stops short text from shifting left of its start.
    if (caretX - fScrollOffset > area.right - kCaretMargin)
        fScrollOffset = caretX - area.right + kCaretMargin;
    else if (caretX - fScrollOffset < area.left + kCaretMargin)
        fScrollOffset = caretX - area.left - kCaretMargin;
    else if (fCaret == fText.Length() && caretX - fScrollOffset < area.right - kCaretMargin)
        fScrollOffset = caretX - area.right + kCaretMargin;
    fScrollOffset = std::max(0, fScrollOffset);
    const int textLeft = area.left - fScrollOffset;

    if (!HasSelection()) {
        graphics->SetColor(gColors.Text);
        drawAt(fText, textLeft);
    } else {
        const int first = std::min(fCaret, fAnchor);
        const int end = std::max(fCaret, fAnchor);
        // The highlight spans from the lower to the higher of the caret and anchor positions,
        // shifted by the scroll offset.
        KW_Rect selection(std::min(caretX, anchorX) - fScrollOffset, area.top,
                          std::max(caretX, anchorX) - fScrollOffset, area.bottom);
        graphics->SetColor(gColors.TextHighlight);
        KW_Rect fill = selection;
        graphics->FillRect(fill);
        graphics->SetColor(gColors.Text);
        // Text is drawn in three runs so the selected part can take the highlighted text colour.
        // Each run starts where the measured width of the previous one ended.
        drawAt(fText.Left(first), textLeft);
        graphics->SetColor(gColors.HighlightedText);
        drawAt(fText.Mid(first, end), selection.left);
        graphics->SetColor(gColors.Text);
        drawAt(fText.Mid(end, fText.Length()), selection.right);
    }
    if (fBlinkCounter < kCaretFrames) {
        graphics->SetColor(gColors.Text);
        const int x = caretX - fScrollOffset;
        // The caret is two pixels wide.
        graphics->DrawVLine(area.top, area.bottom, x);
        graphics->DrawVLine(area.top, area.bottom, x + 1);
    }
    graphics->ResetClip();
}
