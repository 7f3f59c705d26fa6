/*
 * Implements the angle dial and its compound widget. The knob stores one angle in radians. A
 * press, drag or release converts the pointer through AngleAtPoint and posts the knob's message;
 * the wheel adds a step and normalises; SetAngle only stores the angle and redraws. The widget
 * puts a knob over a float field and relays between them. The knob's inner message rewrites the
 * field in degrees rounded to hundredths, the field's inner message sets the knob, and both then
 * post the widget's own message.
 */
#include "ui/kw_angleknob.h"

#include <cmath>

#include "foundation/kw_numeric.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_layout.h"
#include "ui/kw_textfield.h"
#include "ui/kw_wnd.h"

namespace {

const float kSizePerAscent = 30.0f / 11.0f;
// The ascent used when no regular font exists; it gives the 30-pixel knob.
const int kDefaultAscent = 11;
const double kSnapDegrees = 45.0;
// Wheel steps: plain, with Control, with Control and Shift.
const float kWheelStep = 0.08726647f;
// The fine step is half the plain step, 2.5 degrees against 5; the coarse step is 10 degrees.
const float kFineWheelStep = 0.043633234f;
const float kCoarseWheelStep = 0.17453294f;
const int kPointerWidth = 2;
// The angle widget's field: width in knob sizes, wheel increment in degrees.
const int kFieldKnobs = 2;
const float kFieldWheelDegrees = 5.0f;

} // namespace

int KW_AngleKnob::KnobSize()
{
    KW_Font* font = KW_RegularFont();
    const int ascent = font != nullptr ? font->Ascent() : kDefaultAscent;
    return KW_RoundHalfAway(ascent * kSizePerAscent);
}

float KW_AngleKnob::Normalised(float radians)
{
    // NaN and infinities become 0, so they never reach the stored angle.
    if (!std::isfinite(radians))
        return 0.0f;
    float a = std::fmod(radians, kTwoPi);
    if (a < 0.0f)
        a += kTwoPi;
    // fmod of a tiny negative value plus 2 pi can round up to exactly 2 pi in float, and this
    // brings it back to 0.
    if (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

KW_AngleKnob::KW_AngleKnob(bool guides, int message, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fGuides(guides),
      fMessage(message)
{
    ResizeTo(KnobSize(), KnobSize());
}

KW_AngleKnob::~KW_AngleKnob() = default;

void KW_AngleKnob::SetAngle(float radians)
{
    fAngle = Normalised(radians);
    Redraw(true);
}

float KW_AngleKnob::Angle() const
{
    return Normalised(fAngle);
}

float KW_AngleKnob::AngleAtPoint(const KW_Point& point, int modifiers) const
{
    KW_Rect b = Bounds();
    // The largest square at the top-left corner of the bounds is used, so 40 x 30 bounds put the
    // centre at 15, 15 from that corner.
    if (b.Height() < b.Width())
        b.right = b.left + b.Height();
    else if (b.Width() < b.Height())
        b.bottom = b.top + b.Width();
    const float cx = b.left + (b.right - b.left) * 0.5f;
    const float cy = b.top + (b.bottom - b.top) * 0.5f;
    // Screen y grows downward, so cy - y flips it: a point straight above the centre gives pi / 2.
    float angle = std::atan2(cy - point.y, point.x - cx);
    if (modifiers & MOD_SHIFT) {
        const double degrees = angle * 180.0 / kPi;
        // For example, 100 degrees / 45 = 2.22 rounds to 2, which gives 90 degrees in radians.
        angle = (float)(KW_RoundHalfAwayValue(degrees / kSnapDegrees) * kSnapDegrees * kPi / 180.0);
    }
    return angle;
}

void KW_AngleKnob::TakePoint(const KW_Point& point, int modifiers)
{
    fAngle = AngleAtPoint(point, modifiers);
    Redraw(true);
    PostMessage(fMessage);
}

void KW_AngleKnob::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (IsEnabled())
        TakePoint(point, modifiers);
}

void KW_AngleKnob::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    if (IsEnabled() && IsMouseDown(0))
        TakePoint(point, modifiers);
}

void KW_AngleKnob::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    // The release also takes the point, so the final position is posted even if the mouse never
    // moved.
    if (IsEnabled())
        TakePoint(point, modifiers);
}

void KW_AngleKnob::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseWheel(distance, point, modifiers, message);
    if (!IsEnabled())
        return;
    float step = kWheelStep;
    // Control with Shift is tested first, because the Control-only test would also match it.
    if ((modifiers & MOD_CONTROL) && (modifiers & MOD_SHIFT))
        step = kCoarseWheelStep;
    else if (modifiers & MOD_CONTROL)
        step = kFineWheelStep;
    fAngle = Normalised(fAngle + distance * step);
    Redraw(true);
    PostMessage(fMessage);
}

void KW_AngleKnob::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    const KW_Rect b = Bounds();
    const int w = b.Width();
    const int h = b.Height();
    // m insets the dial from the bounds: a 30-wide knob gets m = 3.
    const int m = w / 8;
    const bool enabled = IsEnabled();

    if (fGuides) {
        // The guide cross passes through c = h / 2 - 1, with a shadow line one pixel lower and one
        // pixel to the right.
        const int c = h / 2 - 1;
        g->SetSmoothing(false);
        if (enabled) {
            g->SetColor(gColors.WidgetOutline);
            g->DrawHLine(b.left, b.right, b.top + c);
            g->DrawVLine(b.top, b.bottom, b.left + c);
        }
        g->SetColor(gColors.WidgetShadow);
        g->DrawHLine(b.left, b.right, b.top + c + 1);
        g->DrawVLine(b.top, b.bottom, b.left + c + 1);
        g->SetSmoothing(true);
        const float l = (float)(b.left + m), t = (float)(b.top + m);
        const float r = (float)(b.right - m), bt = (float)(b.bottom - m);
        g->SetColor(gColors.WidgetShadow);
        g->DrawLine(l, t + 1, r, bt + 1);
        g->DrawLine(l, bt + 1, r, t + 1);
        if (enabled) {
            g->SetColor(gColors.WidgetOutline);
            g->DrawLine(l, t, r, bt);
            g->DrawLine(l, bt, r, t);
        }
    }

    g->SetSmoothing(true);
    const KW_Rect dial(b.left + m, b.top + m, b.right - m, b.bottom - m);
    g->SetColor(gColors.WidgetFill);
    g->FillEllipse(dial);
    g->SetColor(gColors.WidgetShadow);
    // The shadow and highlight rings are offset by 2 pixels in opposite directions, which gives
    // the dial a bevel.
    g->FrameEllipse(KW_Rect(dial.left, dial.top, dial.right - 2, dial.bottom - 2));
    g->SetColor(gColors.WidgetHighlight);
    g->FrameEllipse(KW_Rect(dial.left + 2, dial.top + 2, dial.right, dial.bottom));
    if (enabled) {
        g->SetColor(gColors.WidgetOutline);
        g->FrameEllipse(dial);
    }

    const float cx = b.left + 0.5f * w;
    const float cy = b.top + 0.5f * h;
    // The pointer stops one pixel inside the dial: a 30-wide knob gives 15 - 3 - 1 = 11.
    const float length = 0.5f * w - m - 1;
    const int pen = g->PenWidth();
    g->SetPenWidth(kPointerWidth);
    g->SetColor(enabled ? gColors.WidgetOutline : gColors.WidgetShadow);
    // sin is subtracted because screen y grows downward; the pen width saved above is restored
    // next.
    g->DrawLine(cx, cy, cx + length * std::cos(fAngle), cy - length * std::sin(fAngle));
    g->SetPenWidth(pen);
    g->SetSmoothing(false);
}

KW_AngleWidget::KW_AngleWidget(int message, bool guides, int followFlags)
    : KW_BaseWidget(false, followFlags),
      fMessage(message)
{
    auto* column = new KW_LayoutView(1, 0, KW_Point(0, 0), 3);
    AddChild(column);
    fKnob = new KW_AngleKnob(guides, kKnobMessage, 3);
    column->AddChild(fKnob, ALIGN_CENTER, 0);
    fField =
        new KW_TextControl(kFieldKnobs * KW_AngleKnob::KnobSize(), "0.00", kFieldMessage, FIELD_UFLOAT, 3);
    column->AddChild(fField, ALIGN_CENTER, 0);
    // A wheel step over the field changes it by 5 degrees.
    fField->SetWheelInc(kFieldWheelDegrees);
    fField->SetConstantMessages(true);
}

KW_AngleWidget::~KW_AngleWidget() = default;

void KW_AngleWidget::SetValue(float radians)
{
    fKnob->SetAngle(radians);
    // The field gets the raw degrees, which may lie outside 0 to 360, while the knob normalises.
    fField->SetValue(radians * 180.0f / KW_AngleKnob::kPi);
}

void KW_AngleWidget::HandleMessage(KW_Message* message)
{
    if (message != nullptr && message->fWhat == kFieldMessage) {
        fKnob->SetAngle(fField->FloatValue() * KW_AngleKnob::kPi / 180.0f);
        PostMessage(fMessage);
        return;
    }
    if (message != nullptr && message->fWhat == kKnobMessage) {
        const double degrees = fKnob->Angle() * 180.0 / KW_AngleKnob::kPi;
        // Rounded to hundredths: 1 radian is 57.2958 degrees and shows as 57.30.
        fField->SetValue((float)(KW_RoundHalfAwayValue(degrees * 100.0) / 100.0));
        PostMessage(fMessage);
        return;
    }
    KW_BaseWidget::HandleMessage(message);
}
