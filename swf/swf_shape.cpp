/*
 * Builds shapes and their fill styles and encodes them as DefineShape3 tags. Drawing calls on
 * SWF_Shape turn pixel coordinates into twips and keep a pen position. They append style, straight
 * and curved records to the SWF_ShapeData, split edges too long for one record, and grow a
 * bounding box as they go. Each SWF_Fill shares its SWF_FillStyle with the shape, so moving,
 * scaling or rotating a fill after it was made still shows in the written definition.
 * WriteDefinition later emits bounds, style arrays and the record bit stream, and looks bitmap ids
 * up in the define context, which must already hold every bitmap the shape's fills use.
 */
#include "swf/swf_shape.h"

#include "swf/swf_bitmap.h"
#include "swf/swf_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// Counter shared by the whole process; being atomic, two character data objects made on different
// threads still get different serials, which WriteDefinition uses as keys into context.ids.
std::atomic<uint64_t> gNextSerial{1};

const int32_t kMaxEdgeDelta = 65535; // an edge field holds at most 17 signed bits
const size_t kMaxStyles = 32767;     // a style index holds at most 15 bits

// Matrix of "scale, then rotate (counter-clockwise on screen), then move".
SWF_Matrix ScaleRotateMove(double sx, double sy, double degrees, double tx, double ty)
{
    // For 90 degrees at scale 1 this gives a = about 0, b = -1, c = 1, d = about 0.
    double rad = degrees * M_PI / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    SWF_Matrix m;
    m.a = sx * cs;
    m.b = -sx * sn;
    m.c = sy * sn;
    m.d = sy * cs;
    m.tx = tx;
    m.ty = ty;
    return m;
}

} // namespace

// Serials start at 1 and grow with each character data object constructed.
SWF_CharacterData::SWF_CharacterData() : fSerial(gNextSerial.fetch_add(1)) {}

SWF_Matrix SWF_FillStyle::FillMatrix() const
{
    // Bitmap fill kinds have bit 0x40 set and get a base scale of 20, so one bitmap pixel covers
    // one screen pixel; gradient fills keep their scale as given. The position is converted from
    // pixels to twips in both cases.
    double base = (type & 0x40) ? 20.0 : 1.0; // a bitmap pixel is 20 twips
    return ScaleRotateMove(scaleX * base, scaleY * base, rotation, x * 20.0, y * 20.0);
}

SWF_Matrix SWF_ItemState::ItemMatrix() const
{
    // The scale and rotation are used as stored; only the position is converted from pixels to
    // twips.
    return ScaleRotateMove(scaleX, scaleY, rotation, x * 20.0, y * 20.0);
}

// ---------------------------------------------------------------------------

SWF_Character::SWF_Character(std::shared_ptr<SWF_CharacterData> data) : fData(std::move(data)) {}

SWF_Character::~SWF_Character() = default;

SWF_Gradient::SWF_Gradient() : fData(std::make_shared<SWF_GradientData>()) {}

SWF_Gradient::~SWF_Gradient() = default;

bool SWF_Gradient::AddEntry(float ratio, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // At most 15 stops are kept; a further AddEntry returns false and changes nothing. The writer
    // cuts this to 8 for movies before version 8.
    if (fData->entries.size() >= 15)
        return false;
    // A NaN ratio becomes 0, and other ratios are clamped to 0..1, so 1.5 is stored as 1.0 and
    // -0.2 as 0.
    double q = std::isnan(ratio) ? 0.0 : std::max(0.0, std::min(1.0, static_cast<double>(ratio)));
    fData->entries.push_back({q, r, g, b, a});
    return true;
}

SWF_Fill::SWF_Fill(std::shared_ptr<SWF_FillStyle> style) : fStyle(std::move(style)) {}

SWF_Fill::~SWF_Fill() = default;

void SWF_Fill::Rotate(double degrees)
{
    // Rotations add up: Rotate(30) twice leaves 60 degrees.
    fStyle->rotation += degrees;
}

void SWF_Fill::ScaleXY(double x, double y)
{
    // Scales multiply: ScaleXY(2, 2) then ScaleXY(0.5, 1) leaves scaleX 1 and scaleY 2.
    fStyle->scaleX *= x;
    fStyle->scaleY *= y;
}

void SWF_Fill::Move(double dx, double dy)
{
    // Moves relative to the current position, where MoveTo sets it outright.
    fStyle->x += dx;
    fStyle->y += dy;
}

void SWF_Fill::MoveTo(double x, double y)
{
    fStyle->x = x;
    fStyle->y = y;
}

// ---------------------------------------------------------------------------

SWF_Shape::SWF_Shape() : SWF_Character(std::make_shared<SWF_ShapeData>()) {}

SWF_ShapeData* SWF_Shape::D() const
{
    return static_cast<SWF_ShapeData*>(fData.get());
}

const char* SWF_Shape::Error() const
{
    return D()->error.c_str();
}

SWF_Fill* SWF_Shape::AddSolidFill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    auto style = std::make_shared<SWF_FillStyle>();
    style->type = 0x00;
    style->r = r;
    style->g = g;
    style->b = b;
    style->a = a;
    D()->fills.push_back(style);
    // The shape keeps only the shared style; the returned object is newly allocated, and deleting
    // it leaves the style in the shape.
    return new SWF_Fill(style);
}

SWF_Fill* SWF_Shape::AddGradientFill(SWF_Gradient* gradient, int kind)
{
    // On failure the last error is set and no style is added to the shape.
    if (!gradient || (kind != kSwfFillLinearGradient && kind != kSwfFillRadialGradient)) {
        SwfSetLastError("gradient fill: no gradient or an unknown gradient kind");
        return nullptr;
    }
    auto style = std::make_shared<SWF_FillStyle>();
    style->type = kind;
    // The gradient data is shared, not copied, so stops added to the gradient later still reach
    // the definition.
    style->gradient = gradient->Data();
    D()->fills.push_back(style);
    return new SWF_Fill(style);
}

SWF_Fill* SWF_Shape::AddBitmapFill(SWF_Bitmap* bitmap, int kind)
{
    if (!bitmap || kind < kSwfFillTiledBitmap || kind > kSwfFillClippedBitmapUnsmoothed) {
        SwfSetLastError("bitmap fill: no bitmap or an unknown bitmap fill kind");
        return nullptr;
    }
    auto style = std::make_shared<SWF_FillStyle>();
    style->type = kind;
    style->bitmap = bitmap->Data();
    D()->fills.push_back(style);
    return new SWF_Fill(style);
}

void SWF_Shape::SetRightFill(SWF_Fill* fill)
{
    SWF_ShapeData* d = D();
    if (d->ended)
        return;
    // 0 means no fill; otherwise the index is 1-based. With fills [A, B], B gives 2, and a fill C
    // from another shape is appended and gives 3.
    int index = 0;
    if (fill) {
        auto it = std::find(d->fills.begin(), d->fills.end(), fill->Style());
        if (it == d->fills.end()) {
            d->fills.push_back(fill->Style());
            it = d->fills.end() - 1;
        }
        index = static_cast<int>(it - d->fills.begin()) + 1;
    }
    // Before the first record a change is always marked, so the first edge carries its fill even
    // when the index equals curFill.
    if (index != d->curFill || d->records.empty()) {
        d->curFill = index;
        d->fillChanged = true;
    }
}

void SWF_Shape::SetLine(double width, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    SWF_ShapeData* d = D();
    if (d->ended)
        return;
    // Pixels become twips rounded and clamped to 0..65535; 1.5 px gives 30 twips, while NaN or
    // anything under 0.025 px gives 0, which means no line.
    double t = std::isnan(width) ? 0.0 : std::round(width * 20.0);
    int twips = static_cast<int>(std::max(0.0, std::min(65535.0, t)));
    int index = 0;
    if (twips > 0) {
        SWF_ShapeData::LineStyle style{twips, r, g, b, a};
        // A style with the same width and colour is reused, so repeated SetLine calls do not grow
        // the line list.
        auto same = [&](const SWF_ShapeData::LineStyle& s) {
            return s.width == style.width && s.r == r && s.g == g && s.b == b && s.a == a;
        };
        auto it = std::find_if(d->lines.begin(), d->lines.end(), same);
        if (it == d->lines.end()) {
            d->lines.push_back(style);
            it = d->lines.end() - 1;
        }
        index = static_cast<int>(it - d->lines.begin()) + 1;
        // WriteDefinition widens the bounds by half of this width.
        d->maxLineWidth = std::max(d->maxLineWidth, twips);
    }
    if (index != d->curLine || d->records.empty()) {
        d->curLine = index;
        d->lineChanged = true;
    }
}

void SWF_Shape::MovePenTo(double x, double y)
{
    SWF_ShapeData* d = D();
    if (d->ended)
        return;
    // Only recorded; FlushStyle emits it with the next edge, so several MovePenTo calls with no
    // drawing between them leave only the last.
    d->pendingMove = true;
    d->moveX = SwfTwips(x);
    d->moveY = SwfTwips(y);
}

void SWF_Shape::AddPoint(int32_t x, int32_t y)
{
    SWF_ShapeData* d = D();
    if (!d->any) {
        d->minX = d->maxX = x;
        d->minY = d->maxY = y;
        d->any = true;
        return;
    }
    d->minX = std::min(d->minX, x);
    d->maxX = std::max(d->maxX, x);
    d->minY = std::min(d->minY, y);
    d->maxY = std::max(d->maxY, y);
}

// Writes the pending style change (and pen move) before an edge.
void SWF_Shape::FlushStyle(bool withMove)
{
    SWF_ShapeData* d = D();
    // Nothing is written when there is neither a move nor a style change.
    if (!withMove && !d->fillChanged && !d->lineChanged)
        return;
    SWF_ShapeRecord rec;
    rec.kind = SWF_ShapeRecord::kStyle;
    rec.hasMove = withMove;
    rec.moveX = d->moveX;
    rec.moveY = d->moveY;
    rec.fillChange = d->fillChanged;
    rec.fill1 = d->curFill;
    rec.lineChange = d->lineChanged;
    rec.line = d->curLine;
    d->records.push_back(rec);
    // Cleared so that the next edge does not repeat the same change.
    d->fillChanged = d->lineChanged = false;
    if (withMove) {
        d->penX = d->moveX;
        d->penY = d->moveY;
        d->pendingMove = false;
    }
    AddPoint(d->penX, d->penY);
}

void SWF_Shape::AddLine(int32_t x, int32_t y)
{
    SWF_ShapeData* d = D();
    int64_t x0 = d->penX, y0 = d->penY;
    // 64-bit deltas keep the difference of two far-apart 32-bit coordinates from overflowing.
    int64_t dx = x - x0, dy = y - y0;
    int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    if (longest == 0)
        return;
    // Rounds up: a longest delta of 200000 twips gives (200000 + 65534) / 65535 = 4 pieces of
    // 50000 twips each.
    int64_t pieces = (longest + kMaxEdgeDelta - 1) / kMaxEdgeDelta;
    for (int64_t i = 1; i <= pieces; ++i) {
        // Each end is computed from the original start, so rounding errors do not add up and the
        // last piece lands exactly on (x, y).
        int32_t px = static_cast<int32_t>(x0 + dx * i / pieces);
        int32_t py = static_cast<int32_t>(y0 + dy * i / pieces);
        SWF_ShapeRecord rec;
        rec.kind = SWF_ShapeRecord::kLine;
        rec.dx = px - d->penX;
        rec.dy = py - d->penY;
        d->records.push_back(rec);
        d->penX = px;
        d->penY = py;
    }
    // Only the end is added, since the pieces lie on the segment and the start was added when the
    // pen reached it.
    AddPoint(x, y);
}

void SWF_Shape::AddCurve(double x0, double y0, double cx, double cy, double ax, double ay, int depth)
{
    SWF_ShapeData* d = D();
    auto toTwips = [](double twips) {
        return static_cast<int32_t>(
            std::max<double>(-kSwfMaxCoordinate, std::min<double>(kSwfMaxCoordinate, std::round(twips))));
    };
    int32_t icx = toTwips(cx), icy = toTwips(cy), iax = toTwips(ax), iay = toTwips(ay);
    // The record stores the control point relative to the pen, and the anchor relative to the
    // control point.
    int64_t d1x = int64_t(icx) - d->penX, d1y = int64_t(icy) - d->penY;
    int64_t d2x = int64_t(iax) - icx, d2y = int64_t(iay) - icy;
    int64_t longest = std::max({std::llabs(d1x), std::llabs(d1y), std::llabs(d2x), std::llabs(d2y)});
    if (longest == 0)
        return;
    // The depth cap bounds the recursion at 24 halvings. The halves use unrounded doubles, so both
    // halves meet at the exact midpoint.
    if (longest > kMaxEdgeDelta && depth < 24) {
        // Halve the curve (de Casteljau) until every delta fits an edge record.
        double m01x = (x0 + cx) / 2, m01y = (y0 + cy) / 2;
        double m12x = (cx + ax) / 2, m12y = (cy + ay) / 2;
        double mx = (m01x + m12x) / 2, my = (m01y + m12y) / 2;
        AddCurve(x0, y0, m01x, m01y, mx, my, depth + 1);
        AddCurve(mx, my, m12x, m12y, ax, ay, depth + 1);
        return;
    }
    SWF_ShapeRecord rec;
    rec.kind = SWF_ShapeRecord::kCurve;
    rec.dx = static_cast<int32_t>(d1x);
    rec.dy = static_cast<int32_t>(d1y);
    rec.ax = static_cast<int32_t>(d2x);
    rec.ay = static_cast<int32_t>(d2y);
    d->records.push_back(rec);
    d->penX = iax;
    d->penY = iay;
    // The control point is counted too, which keeps the curve inside the box, since it lies within
    // the hull of its three points.
    AddPoint(icx, icy);
    AddPoint(iax, iay);
}

void SWF_Shape::DrawLineTo(double x, double y)
{
    SWF_ShapeData* d = D();
    if (d->ended)
        return;
    // Any pending move is written in the same style record as a fill or line change, just before
    // the edge.
    FlushStyle(d->pendingMove);
    AddLine(SwfTwips(x), SwfTwips(y));
}

void SWF_Shape::DrawCurveTo(double controlX, double controlY, double anchorX, double anchorY)
{
    SWF_ShapeData* d = D();
    if (d->ended)
        return;
    FlushStyle(d->pendingMove);
    AddCurve(d->penX, d->penY, SwfTwips(controlX), SwfTwips(controlY), SwfTwips(anchorX), SwfTwips(anchorY),
             0);
}

void SWF_Shape::End()
{
    SWF_ShapeData* d = D();
    d->ended = true;
    // Only records the error; WriteDefinition refuses a shape with an error.
    if (d->fills.size() > kMaxStyles || d->lines.size() > kMaxStyles)
        d->error = "a shape holds at most 32767 fill styles and 32767 line styles";
}

// ---------------------------------------------------------------------------

void SWF_ShapeData::Dependencies(std::vector<std::shared_ptr<SWF_CharacterData>>& out) const
{
    // Only bitmaps are separate characters that must be defined first; gradients are written
    // inline in the fill style.
    for (const auto& f : fills)
        if (f->bitmap)
            out.push_back(f->bitmap);
}

namespace {

void WriteStyleCount(SWF_Bytes& out, size_t count)
{
    // Counts under 255 take one byte; 300 is written as 0xFF followed by 300 in 16 bits.
    if (count < 0xFF) {
        out.U8(static_cast<unsigned>(count));
    } else {
        out.U8(0xFF);
        out.U16(static_cast<unsigned>(count));
    }
}

uint8_t RatioByte(double ratio)
{
    // 0.5 maps to lround(127.5) = 128.
    return static_cast<uint8_t>(std::lround(std::max(0.0, std::min(1.0, ratio)) * 255.0));
}

} // namespace

bool SWF_ShapeData::WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const
{
    // Style counts are checked again, because End may never have been called.
    if (!error.empty() || fills.size() > kMaxStyles || lines.size() > kMaxStyles) {
        context.error =
            "shape cannot be written: " + (error.empty() ? std::string("too many styles") : error);
        return false;
    }
    SWF_Bytes body;
    body.U16(id);
    // Half the widest line, rounded up, so strokes on the edge are not cut off: 30 twips gives 15,
    // and 31 gives 16.
    int32_t half = (maxLineWidth + 1) / 2;
    if (any) {
        auto clamp = [](int64_t v) {
            return static_cast<int32_t>(
                std::max<int64_t>(-kSwfMaxCoordinate, std::min<int64_t>(kSwfMaxCoordinate, v)));
        };
        body.Rect(clamp(int64_t(minX) - half), clamp(int64_t(maxX) + half), clamp(int64_t(minY) - half),
                  clamp(int64_t(maxY) + half));
    } else {
        // A shape with no points gets an empty rectangle.
        body.Rect(0, 0, 0, 0);
    }

    WriteStyleCount(body, fills.size());
    for (const auto& f : fills) {
        body.U8(f->type);
        if (f->type == 0x00) {
            body.U8(f->r);
            body.U8(f->g);
            body.U8(f->b);
            body.U8(f->a);
        } else if (f->type == kSwfFillLinearGradient || f->type == kSwfFillRadialGradient) {
            body.Matrix(f->FillMatrix());
            // Sorting a copy leaves the gradient's own stops in the order they were added; the
            // stable sort keeps stops with equal ratios in that order.
            std::vector<SWF_GradientData::Entry> entries = f->gradient->entries;
            std::stable_sort(entries.begin(), entries.end(),
                             [](const SWF_GradientData::Entry& a, const SWF_GradientData::Entry& b) {
                                 return a.ratio < b.ratio;
                             });
            // An empty gradient is written with one fully transparent black stop.
            if (entries.empty())
                entries.push_back({0.0, 0, 0, 0, 0}); // a gradient needs a stop: clear
            // Version 8 and later allow 15 stops; older versions allow 8.
            size_t n = std::min<size_t>(entries.size(), context.version >= 8 ? 15 : 8);
            body.U8(static_cast<unsigned>(n)); // pad spread, linear RGB interpolation off
            for (size_t i = 0; i < n; ++i) {
                body.U8(RatioByte(entries[i].ratio));
                body.U8(entries[i].r);
                body.U8(entries[i].g);
                body.U8(entries[i].b);
                body.U8(entries[i].a);
            }
        } else {
            // The bitmap is found by its serial, so it must have been defined in this movie before
            // the shape.
            auto it = context.ids.find(f->bitmap->Serial());
            if (it == context.ids.end()) {
                context.error = "shape refers to a bitmap that is not in the movie";
                return false;
            }
            body.U16(it->second);
            body.Matrix(f->FillMatrix());
        }
    }
    WriteStyleCount(body, lines.size());
    for (const auto& l : lines) {
        body.U16(static_cast<unsigned>(l.width));
        body.U8(l.r);
        body.U8(l.g);
        body.U8(l.b);
        body.U8(l.a);
    }

    // The index widths come from the counts, because the 1-based indices reach fills.size() and
    // lines.size().
    int fillBits = SwfUnsignedBits(fills.size());
    int lineBits = SwfUnsignedBits(lines.size());
    body.Bits(fillBits, 4);
    body.Bits(lineBits, 4);
    for (const SWF_ShapeRecord& rec : records) {
        switch (rec.kind) {
        case SWF_ShapeRecord::kStyle:
            body.Bits(0, 1); // non-edge record
            body.Bits(0, 1); // no new styles
            body.Bits(rec.lineChange, 1);
            body.Bits(rec.fillChange, 1); // fill style 1 (right)
            body.Bits(0, 1);              // fill style 0 (left) unchanged
            body.Bits(rec.hasMove, 1);
            if (rec.hasMove) {
                // Both move coordinates share one width, the larger of the two.
                int n = std::max(SwfSignedBits(rec.moveX), SwfSignedBits(rec.moveY));
                body.Bits(n, 5);
                body.SignedBits(rec.moveX, n);
                body.SignedBits(rec.moveY, n);
            }
            if (rec.fillChange)
                body.Bits(rec.fill1, fillBits);
            if (rec.lineChange)
                body.Bits(rec.line, lineBits);
            break;
        case SWF_ShapeRecord::kLine: {
            body.Bits(1, 1); // edge
            body.Bits(1, 1); // straight
            // A general line is needed only when both deltas are nonzero. Otherwise one delta is
            // stored with a vertical flag: dx = 100, dy = 0 gives n = SwfSignedBits(100) and one
            // signed field.
            if (rec.dx != 0 && rec.dy != 0) {
                int n = std::max({2, SwfSignedBits(rec.dx), SwfSignedBits(rec.dy)});
                body.Bits(n - 2, 4);
                body.Bits(1, 1); // general line
                body.SignedBits(rec.dx, n);
                body.SignedBits(rec.dy, n);
            } else {
                bool vertical = rec.dx == 0;
                int32_t delta = vertical ? rec.dy : rec.dx;
                int n = std::max(2, SwfSignedBits(delta));
                body.Bits(n - 2, 4);
                body.Bits(0, 1);
                body.Bits(vertical ? 1 : 0, 1);
                body.SignedBits(delta, n);
            }
            break;
        }
        case SWF_ShapeRecord::kCurve: {
            body.Bits(1, 1); // edge
            body.Bits(0, 1); // curved
            int n = std::max({2, SwfSignedBits(rec.dx), SwfSignedBits(rec.dy), SwfSignedBits(rec.ax),
                              SwfSignedBits(rec.ay)});
            body.Bits(n - 2, 4);
            body.SignedBits(rec.dx, n);
            body.SignedBits(rec.dy, n);
            body.SignedBits(rec.ax, n);
            body.SignedBits(rec.ay, n);
            break;
        }
        }
    }
    // Six zero bits mark the end record; Align pads the last byte so the tag ends on a byte
    // boundary.
    body.Bits(0, 6); // end of shape
    body.Align();
    // SwfWriteTag fails when the body is too large for one tag.
    if (!SwfWriteTag(out, kSwfTagDefineShape3, body)) {
        context.error = "shape is too large for one tag";
        return false;
    }
    return true;
}
