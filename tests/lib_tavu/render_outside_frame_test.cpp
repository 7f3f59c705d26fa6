// Shapes that leave the frame: wholly outside on every side (far away and
// one pixel off the edge) they draw nothing, and partly outside they draw
// exactly the pixels of their part inside, on the direct and the off-screen
// path, filled, outlined, translucent, rotated and with a shape effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/kw_filestream.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_style.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderOutsideFrameTest : public RenderTest {};

// 320 x 256: one unit is 128 pixels and the centre (160, 128), so that a
// whole pixel is an exact number of units and a move by whole pixels moves
// every edge by exactly that much.
const int kWidth = 320;
const int kHeight = 256;
const float kPixel = 1.0f / 128.0f;

enum class Outline {
    None,
    Opaque,
    Translucent
};

// How the shape is drawn.
struct Look {
    const char* what;
    int fillAlpha; // 0: no fill
    Outline outline;
    int effect; // a shape effect type on the fill, or -1
};

const Look kLooks[] = {
    {"opaque fill", 255, Outline::None, -1},
    {"translucent fill", 128, Outline::None, -1},
    {"fill and outline", 255, Outline::Opaque, -1},
    {"fill and translucent outline", 255, Outline::Translucent, -1},
    {"outline only", 0, Outline::Opaque, -1},
};

// A square (half side 32 pixels) or, rotated by 45 degrees, a diamond
// (corners 32 pixels from the centre), centred at pixel (cx, cy), on a new
// layer of the document; the layer turned by degrees.
MeshLayer* AddShapeLayer(TavuDoc* doc, const Look& look, bool diamond, int cx, int cy, float degrees = 0.0f)
{
    MeshLayer* layer = new MeshLayer();
    layer->SetName("outside");
    const float h = 32 * kPixel;
    std::vector<KW_Vector2> corners;
    if (diamond)
        corners = {KW_Vector2(0, -h), KW_Vector2(h, 0), KW_Vector2(0, h), KW_Vector2(-h, 0)};
    else
        corners = {KW_Vector2(-h, -h), KW_Vector2(h, -h), KW_Vector2(h, h), KW_Vector2(-h, h)};
    const int curve = AddPolygon(*layer->Mesh(), corners);
    const int lineAlpha = look.outline == Outline::Translucent ? 160 : 255;
    T_Shape* shape =
        AddCurveShape(*layer->Mesh(), curve, look.fillAlpha > 0, Rgba(200, 40, 90, look.fillAlpha),
                      look.outline != Outline::None, Rgba(20, 60, 220, lineAlpha), 0.01f);
    if (look.effect >= 0)
        shape->fMyStyle.fEffects[0] = CreateShapeStyleByType(look.effect);
    layer->fTranslation.SetValue(0, KW_Vector3((cx - kWidth / 2) * kPixel, (kHeight / 2 - cy) * kPixel, 0));
    layer->fRotationZ.SetValue(0, degrees);
    doc->AddLayer(layer);
    return layer;
}

std::unique_ptr<TavuDoc> BlackDoc()
{
    auto doc = NewDoc(kWidth, kHeight);
    doc->SetAllow3D(false);
    doc->SetBackColor(Rgba(0, 0, 0, 255));
    return doc;
}

std::vector<uint8_t> RenderBytes(TavuDoc* doc, int format, bool shapeEffects = true)
{
    doc->SetCurrentFrame(0);
    Render r(doc);
    r.settings.format = format;
    r.settings.shapeEffects = shapeEffects;
    r.Run();
    return r.Bytes();
}

std::string Where(const char* look, const char* place, bool diamond, int format)
{
    return std::string(look) + ", " + place + (diamond ? ", diamond" : ", square") +
           (format == PngWriterIndex ? ", off-screen" : ", direct when opaque");
}

// Wholly outside on each side and past each corner, far away and with the
// nearest edge one pixel off the frame: the frame is that of the document
// without the shape.
TEST_F(RenderOutsideFrameTest, ShapeWhollyOutsideDrawsNothing)
{
    struct Place {
        const char* what;
        int cx, cy; // centre in pixels; the square reaches 32 pixels out
        bool far;   // far enough for the effects' reach
    } places[] = {
        {"far left", -3 * 128, 128, true},
        {"far right", kWidth + 3 * 128, 128, true},
        {"far above", 160, -400, true},
        {"far below", 160, kHeight + 400, true},
        {"above left", -100, -100, false},
        {"below right", kWidth + 100, kHeight + 100, false},
        {"one pixel left", -33, 128, false},
        {"one pixel right", kWidth + 32, 128, false},
        {"one pixel above", 160, -33, false},
        {"one pixel below", 160, kHeight + 32, false},
        {"beyond the off-screen margin", -2000, -2000, true},
    };
    auto empty = BlackDoc();
    for (int format : {PngWriterIndex, TargaWriterIndex}) {
        const std::vector<uint8_t> nothing = RenderBytes(empty.get(), format);
        for (const Place& p : places) {
            for (const Look& look : kLooks) {
                // An outline reaches 1.28 pixels beyond the edge (and its
                // anti-aliasing a pixel more): kept two pixels further out.
                const int away = look.outline == Outline::None ? 0 : 3;
                const int cx = p.cx < 0 ? p.cx - away : p.cx >= kWidth ? p.cx + away : p.cx;
                const int cy = p.cy < 0 ? p.cy - away : p.cy >= kHeight ? p.cy + away : p.cy;
                for (bool diamond : {false, true}) {
                    auto doc = BlackDoc();
                    AddShapeLayer(doc.get(), look, diamond, cx, cy);
                    EXPECT_TRUE(RenderBytes(doc.get(), format) == nothing)
                        << Where(look.what, p.what, diamond, format);
                }
            }
            // Shape effects with their wide margin, on a turned layer.
            if (!p.far)
                continue;
            for (int effect : {(int)kShapeStyleSoft, (int)kShapeStyleHalo}) {
                auto doc = BlackDoc();
                const Look look = {"soft or halo effect", 255, Outline::None, effect};
                AddShapeLayer(doc.get(), look, false, p.cx, p.cy, 30.0f);
                EXPECT_TRUE(RenderBytes(doc.get(), format) == nothing)
                    << Where(look.what, p.what, false, format);
            }
        }
    }
}

// Partly outside on each side and corner, down to one pixel row or column
// inside: every pixel is the one the same shape moved wholly inside draws at
// the moved place, and every pixel whose moved place is outside is
// untouched.
TEST_F(RenderOutsideFrameTest, ShapePartlyOutsideDrawsItsInsidePart)
{
    struct Place {
        const char* what;
        int cx, cy;
    } places[] = {
        {"half left", 0, 128},         {"half right", kWidth, 128},
        {"half above", 160, 0},        {"half below", 160, kHeight},
        {"upper left corner", 10, 12}, {"lower right corner", kWidth - 11, kHeight - 9},
        {"one column left", -31, 128}, {"one column right", kWidth + 31, 100},
        {"one row above", 200, -31},   {"one row below", 120, kHeight + 31},
    };
    const int refX = 160, refY = 128;
    for (int format : {PngWriterIndex, TargaWriterIndex}) {
        const std::vector<uint8_t> nothing = RenderBytes(BlackDoc().get(), format);
        for (const Look& look : kLooks) {
            for (bool diamond : {false, true}) {
                auto inside = BlackDoc();
                AddShapeLayer(inside.get(), look, diamond, refX, refY);
                const std::vector<uint8_t> ref = RenderBytes(inside.get(), format);
                for (const Place& p : places) {
                    auto doc = BlackDoc();
                    AddShapeLayer(doc.get(), look, diamond, p.cx, p.cy);
                    const std::vector<uint8_t> got = RenderBytes(doc.get(), format);
                    const int dx = refX - p.cx, dy = refY - p.cy;
                    int worst = 0, drawn = 0;
                    std::string worstAt;
                    for (int y = 0; y < kHeight; y++) {
                        for (int x = 0; x < kWidth; x++) {
                            const size_t at = ((size_t)y * kWidth + x) * 4;
                            const int mx = x + dx, my = y + dy;
                            const bool moved = mx >= 0 && mx < kWidth && my >= 0 && my < kHeight;
                            const uint8_t* want = moved ? &ref[((size_t)my * kWidth + mx) * 4] : &nothing[at];
                            for (int k = 0; k < 4; k++) {
                                if (std::abs(got[at + k] - want[k]) > worst) {
                                    worst = std::abs(got[at + k] - want[k]);
                                    worstAt = "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                                              std::to_string(got[at + k]) + " for " + std::to_string(want[k]);
                                }
                            }
                            drawn += std::memcmp(&got[at], &nothing[at], 4) != 0;
                        }
                    }
                    // A slanted edge's outline (and the seam stroke of gap
                    // filling) is offset along its normal, which is no
                    // exact binary fraction: moved, an anti-aliased edge
                    // pixel may differ by a step, a few once its colour is
                    // divided by its small alpha (unpremultiplied output).
                    const int allowed = diamond ? 6 : 0;
                    EXPECT_LE(worst, allowed) << Where(look.what, p.what, diamond, format) << " " << worstAt;
                    EXPECT_GT(drawn, 0) << Where(look.what, p.what, diamond, format);
                }
            }
        }
    }
}

// A turned layer moved by whole pixels: the edges' positions are no longer
// exact binary fractions, so the anti-aliased edge may differ by a step.
TEST_F(RenderOutsideFrameTest, TurnedShapePartlyOutsideDrawsItsInsidePart)
{
    struct Place {
        const char* what;
        int cx, cy;
    } places[] = {
        {"left", 4, 128},
        {"right", kWidth - 4, 128},
        {"above", 160, 4},
        {"below", 160, kHeight - 4},
    };
    const Look look = {"fill and translucent outline", 200, Outline::Translucent, -1};
    for (int format : {PngWriterIndex, TargaWriterIndex}) {
        auto inside = BlackDoc();
        AddShapeLayer(inside.get(), look, false, 160, 128, 30.0f);
        const std::vector<uint8_t> ref = RenderBytes(inside.get(), format);
        for (const Place& p : places) {
            auto doc = BlackDoc();
            AddShapeLayer(doc.get(), look, false, p.cx, p.cy, 30.0f);
            const std::vector<uint8_t> got = RenderBytes(doc.get(), format);
            const int dx = 160 - p.cx, dy = 128 - p.cy;
            int worst = 0, drawn = 0;
            for (int y = 0; y < kHeight; y++) {
                for (int x = 0; x < kWidth; x++) {
                    const int mx = x + dx, my = y + dy;
                    if (mx < 0 || mx >= kWidth || my < 0 || my >= kHeight)
                        continue;
                    for (int k = 0; k < 4; k++) {
                        const int a = got[((size_t)y * kWidth + x) * 4 + k];
                        const int b = ref[((size_t)my * kWidth + mx) * 4 + k];
                        worst = std::max(worst, std::abs(a - b));
                    }
                    drawn += got[((size_t)y * kWidth + x) * 4] != 0;
                }
            }
            EXPECT_LE(worst, 2) << p.what << " " << format;
            EXPECT_GT(drawn, 100) << p.what << " " << format;
        }
    }
}

// The seed document of the fuzz target: squares wholly outside the frame
// on every side, one pixel off two edges, past a corner, partly outside and
// one entering the frame. Both frames render, and the squares that never
// reach the frame change no pixel: hidden, the frames are the same.
TEST_F(RenderOutsideFrameTest, DocumentWithShapesAroundTheFrame)
{
    const std::string path = std::string(TAVU_TEST_DATA) + "/docs/render/outside_frame.tavu";
    auto render = [&](bool hideOutside, int format, int frame) {
        KW_FileStream stream;
        EXPECT_EQ(stream.Open(path.c_str(), true), 0);
        TavuDoc doc(&stream);
        EXPECT_FALSE(doc.HasReadError()) << stream.Error().Text();
        for (int i = 0; i < doc.CountLayers() && hideOutside; i++) {
            const std::string name = doc.Layer(i)->Name();
            if (name.find("wholly") != std::string::npos || name.find("off the") != std::string::npos ||
                name.find("past") != std::string::npos)
                doc.Layer(i)->SetVisible(false);
        }
        doc.SetCurrentFrame(frame);
        Render r(&doc);
        r.settings.format = format;
        r.settings.startFrame = r.settings.endFrame = frame;
        r.Run();
        return r.Bytes();
    };
    for (int format : {PngWriterIndex, TargaWriterIndex}) {
        for (int frame : {1, 2}) {
            const std::vector<uint8_t> all = render(false, format, frame);
            EXPECT_TRUE(all == render(true, format, frame)) << format << " frame " << frame;
            // The partly outside and the entering squares show.
            int lit = 0;
            for (size_t k = 0; k < all.size(); k += 4)
                lit += all[k] > 100;
            EXPECT_GT(lit, 100) << format << " frame " << frame;
        }
    }
}

} // namespace
