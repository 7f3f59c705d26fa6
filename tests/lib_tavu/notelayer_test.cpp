// The note layer: its text and layer block (a 5,000-character note through
// a saved document included), its read errors, the note box in the editing
// view and in renders, and the edit-only and render-only switches.
#include <gtest/gtest.h>

#include <string>

#include "foundation/kw_filestream.h"
#include "graphics/kw_font.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/notelayer.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "ui/core/kw_settings_colors.h"

namespace {

using layer_test::ReadFromMemory;
using layer_test::WriteToMemory;
using render_test::Rgba;

class NoteLayerTest : public layer_test::LayerTest {};

std::string ReadError(int line)
{
    return "Read error at line " + std::to_string(line) + ". In code file lib_tavu/notelayer, line ";
}

// An image and an XGraphics over it in the editing view's mapping.
struct Canvas {
    explicit Canvas(int w = 320, int h = 240)
    {
        image.Allocate(w, h, 32);
        ClearBitmap(image.BitmapInfo());
        graphics.SetBuffer(image.BitmapInfo());
        graphics.SetViewMode(2);
        graphics.SetSmoothing(false); // exact pixel edges
        graphics.BeginDraw();
    }
    const uint8_t* At(int x, int y) { return image.PixelAddress(x, y); }
    int Drawn()
    {
        int n = 0;
        for (int y = 0; y < image.Height(); y++)
            for (int x = 0; x < image.Width(); x++)
                n += At(x, y)[3] != 0;
        return n;
    }
    KW_BaseImage image;
    XGraphics graphics;
};

// The box the rules give for a note at the screen point (x, y).
KW_Rect ExpectedBox(const char* text, int x, int y)
{
    KW_Font* font = NoteLayer::NoteFont();
    const int w = font->StringWidth(text), lh = font->LineHeight();
    return KW_Rect(x, y, x + w + lh + 1, y + lh + (lh + 1) / 2);
}

// The bounds of the drawn pixels.
KW_Rect DrawnBounds(Canvas& c)
{
    KW_Rect r(100000, 100000, -1, -1);
    for (int y = 0; y < c.image.Height(); y++)
        for (int x = 0; x < c.image.Width(); x++)
            if (c.At(x, y)[3] != 0) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

} // namespace

TEST_F(NoteLayerTest, DefaultsAndText)
{
    NoteLayer note;
    EXPECT_EQ(note.LayerType(), LT_NOTE);
    EXPECT_STREQ(note.NoteText(), "Empty note.");
    EXPECT_TRUE(note.IsEditOnly());
    EXPECT_FALSE(note.IsRenderOnly());
    EXPECT_EQ(note.LayerParentBone(), -2);
    EXPECT_EQ(note.CountRenderItems(), 1);
    note.SetNoteText("say \"cut\" here\"");
    EXPECT_STREQ(note.NoteText(), "say cut here");
    note.SetNoteText(nullptr);
    EXPECT_STREQ(note.NoteText(), "");
    std::unique_ptr<TavuLayer> made(TavuLayer::CreateLayer(LT_NOTE));
    ASSERT_NE(dynamic_cast<NoteLayer*>(made.get()), nullptr);
}

// The block: the generic values, an empty line, the comment line and the
// text line.
TEST_F(NoteLayerTest, BlockWrittenAndReadBack)
{
    NoteLayer note;
    const std::string block = WriteToMemory(note);
    const std::string tail = "\n\n\t### note layer values\n\tnote_text \"Empty note.\"\n}\n";
    ASSERT_GE(block.size(), tail.size());
    EXPECT_EQ(block.substr(0, 2), "{\n");
    EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
    // Only the generic values come before the empty line.
    NoteLayer plain;
    const std::string generic = layer_test::BlockToMemory(plain);
    EXPECT_EQ(block.substr(0, generic.size() - 2), generic.substr(0, generic.size() - 2));

    note.SetNoteText("Fix the hand in frame 12.");
    note.SetName("reminder");
    note.SetEditOnly(false);
    NoteLayer back;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(back, WriteToMemory(note), &error)) << error;
    EXPECT_STREQ(back.NoteText(), "Fix the hand in frame 12.");
    EXPECT_STREQ(back.Name(), "reminder");
    EXPECT_FALSE(back.IsEditOnly());
}

TEST_F(NoteLayerTest, ShortBlockKeepsDefaults)
{
    NoteLayer note;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(note, "{\n note_text \"hello\"\n}\n", &error)) << error;
    EXPECT_STREQ(note.NoteText(), "hello");
    EXPECT_TRUE(note.IsEditOnly());
    EXPECT_STREQ(note.Name(), NoteLayer().Name());
}

TEST_F(NoteLayerTest, ReadErrors)
{
    struct Case {
        const char* what;
        std::string block;
        std::string error;
        const char* textAfter;
    } cases[] = {
        {"no closing brace", "{\n note_text \"kept\"\n", ReadError(3) + "27.", "kept"},
        {"no quoted text", "{\n note_text\n}\n", ReadError(3) + "41.", "Empty note."},
        {"unterminated text", "{\n note_text \"runs on\n}\n", ReadError(4) + "41.", "Empty note."},
        {"unknown keyword", "{\n colour 3\n}\n", "Unknown keyword: colour at line 2", "Empty note."},
    };
    for (const Case& c : cases) {
        NoteLayer note;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(note, c.block, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_STREQ(note.NoteText(), c.textAfter) << c.what;
    }
}

// A long note keeps its whole text through a saved document and a memory
// copy.
TEST_F(NoteLayerTest, LongNoteSurvivesSaveAndReload)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += (char)(i % 100 == 99 ? ' ' : 'a' + i % 26);
    layer_test::TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path = folder.File("notes.tavu");
    {
        TavuDoc doc;
        NoteLayer* note = new NoteLayer();
        note->SetNoteText(text.c_str());
        doc.AddLayer(note);
        doc.SetPath(path.c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);

        KW_MemStream copy;
        copy.OpenWrite(0);
        doc.WriteDocument(&copy, nullptr);
        copy.Rewind();
        TavuDoc fromMemory;
        fromMemory.ReadDocument(&copy);
        ASSERT_FALSE(fromMemory.HasReadError()) << copy.Error().Text();
        ASSERT_EQ(fromMemory.CountLayers(), 1);
        auto* back = dynamic_cast<NoteLayer*>(fromMemory.Layer(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back->NoteText()), text);
    }
    KW_FileStream file;
    ASSERT_EQ(file.Open(path.c_str(), true), 0);
    TavuDoc doc(&file);
    ASSERT_FALSE(doc.HasReadError()) << file.Error().Text();
    ASSERT_EQ(doc.CountLayers(), 1);
    auto* note = dynamic_cast<NoteLayer*>(doc.Layer(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(std::string(note->NoteText()), text);
}

// In the editing view the box sits at the layer's position, in screen
// pixels: background of the tool-tip colour at half alpha, outlined in the
// text colour. Onion skins draw nothing; the overlay draws only the origin
// marker of the current note layer.
TEST_F(NoteLayerTest, EditingViewDrawing)
{
    TavuDoc doc;
    doc.SetShape(320, 240);
    NoteLayer* note = new NoteLayer();
    note->SetNoteText("Look left");
    doc.AddLayer(note);
    doc.SetCurrentFrame(0);

    for (int mode : {0, 1, 3, 4}) {
        Canvas c;
        c.graphics.SetAntialiasing(mode != 0);
        int m = mode;
        note->Draw(&doc, &c.graphics, &m, nullptr, nullptr);
        const KW_Rect box = ExpectedBox("Look left", 160, 120);
        const KW_Rect drawn = DrawnBounds(c);
        // The translucent fill goes through the shape filler, whose edges
        // may reach one pixel further through the projection.
        EXPECT_NEAR(drawn.left, box.left, 1) << mode;
        EXPECT_NEAR(drawn.top, box.top, 1) << mode;
        EXPECT_NEAR(drawn.right, box.right, 1) << mode;
        EXPECT_NEAR(drawn.bottom, box.bottom, 1) << mode;
        for (const KW_Point& p :
             {KW_Point(box.left, (box.top + box.bottom) / 2), KW_Point(box.right, box.top + 2),
              KW_Point(box.left + 5, box.top), KW_Point(box.left + 5, box.bottom)}) {
            const uint8_t* edge = c.At(p.x, p.y);
            EXPECT_EQ(edge[0], gColors.Text.r) << mode << " " << p.x << "," << p.y;
            EXPECT_EQ(edge[3], 255) << mode << " " << p.x << "," << p.y;
        }
        const uint8_t* inside = c.At(box.left + 2, (box.top + box.bottom) / 2);
        EXPECT_NEAR(inside[3], 128, 1) << mode;
    }
    for (int mode : {8, 9}) {
        Canvas c;
        int m = mode;
        note->Draw(&doc, &c.graphics, &m, note, nullptr);
        EXPECT_EQ(c.Drawn(), 0) << mode;
    }
    {
        Canvas c;
        int m = 2;
        note->Draw(&doc, &c.graphics, &m, nullptr, nullptr);
        EXPECT_EQ(c.Drawn(), 0);
        note->ShowConstructionCurves(true);
        note->Draw(&doc, &c.graphics, &m, note, nullptr);
        const KW_Rect marker = DrawnBounds(c);
        // The marker is an arrow cross 0.2 units (24 pixels) across at the
        // origin, not a box.
        EXPECT_NEAR(marker.left, 148, 2);
        EXPECT_NEAR(marker.right, 172, 2);
        EXPECT_NEAR(marker.top, 108, 2);
        EXPECT_NEAR(marker.bottom, 132, 2);
    }
}

// Scaling or rotating the layer moves the box with the layer's origin but
// never scales or turns it.
TEST_F(NoteLayerTest, BoxFollowsTheLayerWithoutScaling)
{
    TavuDoc doc;
    doc.SetShape(320, 240);
    doc.SetAllow3D(false);
    NoteLayer* note = new NoteLayer();
    doc.AddLayer(note);
    struct Case {
        float x, y, scale, angle;
        int px, py;
    } cases[] = {
        {0, 0, 1, 0, 160, 120},
        {0.25f, 0.25f, 1, 0, 190, 90},
        {0.25f, 0.25f, 3, 0.7f, 190, 90},
    };
    for (const Case& c : cases) {
        note->fTranslation.SetValue(0, KW_Vector3(c.x, c.y, 0));
        note->fScale.SetValue(0, KW_Vector3(c.scale, c.scale, 1));
        note->fRotationZ.SetValue(0, c.angle);
        doc.SetCurrentFrame(0);
        Canvas canvas;
        int m = 0;
        note->Draw(&doc, &canvas.graphics, &m, nullptr, nullptr);
        const KW_Rect box = ExpectedBox("Empty note.", c.px, c.py);
        const KW_Rect drawn = DrawnBounds(canvas);
        EXPECT_EQ(drawn.left, box.left) << c.x << " " << c.scale;
        EXPECT_EQ(drawn.top, box.top) << c.x << " " << c.scale;
        EXPECT_EQ(drawn.right, box.right) << c.x << " " << c.scale;
        EXPECT_EQ(drawn.bottom, box.bottom) << c.x << " " << c.scale;
    }
}

// The render item: the box blended into the target at its place, the
// background at alpha 128 and the outline opaque; with a target smaller
// than the graphics object's by the margin on each side, the box lands
// moved by the margin.
TEST_F(NoteLayerTest, RenderItemDrawsTheBox)
{
    TavuDoc doc;
    doc.SetShape(320, 240);
    NoteLayer* note = new NoteLayer();
    doc.AddLayer(note);
    doc.SetCurrentFrame(0);
    for (int margin : {0, 10}) {
        Canvas work(320 + 2 * margin, 240 + 2 * margin);
        KW_BaseImage target;
        target.Allocate(320, 240, 32);
        ClearBitmap(target.BitmapInfo());
        RenderSettings settings;
        settings.margin = margin;
        work.graphics.SetSmoothing(true);
        work.graphics.SetAntialiasing(true);
        note->RenderItem(&doc, &work.graphics, target.BitmapInfo(), nullptr, 0, &settings);
        EXPECT_TRUE(work.graphics.Smoothing());
        const KW_Rect box = ExpectedBox("Empty note.", 160, 120);
        const uint8_t* edge = target.PixelAddress(box.left, (box.top + box.bottom) / 2);
        EXPECT_EQ(edge[3], 255) << margin;
        EXPECT_EQ(edge[0], gColors.Text.r) << margin;
        const uint8_t* inside = target.PixelAddress(box.left + 2, (box.top + box.bottom) / 2);
        EXPECT_EQ(inside[3], 128) << margin;
        EXPECT_NEAR(inside[0], gColors.ToolTipBackground.r * 128 / 255, 1) << margin;
        EXPECT_EQ(target.PixelAddress(box.left - 1, box.top)[3], 0) << margin;
        EXPECT_EQ(target.PixelAddress(box.right + 1, box.bottom)[3], 0) << margin;
        EXPECT_NE(target.PixelAddress(box.right, box.bottom)[3], 0) << margin;
    }
}

// A note renders only when edit-only is off; a render-only note is left out
// of the editing view of its group but rendered.
TEST_F(NoteLayerTest, EditOnlyAndRenderOnlySwitches)
{
    if (CountImageWriters() == 0)
        InitImageCodecs();
    struct Case {
        bool editOnly, renderOnly;
        bool rendered, shownInGroup;
    } cases[] = {
        {false, false, true, true},
        {true, false, false, true},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TavuDoc> docOwner = render_test::NewDoc(320, 240);
        TavuDoc* doc = docOwner.get();
        GroupLayer* group = new GroupLayer();
        doc->AddLayer(group);
        NoteLayer* note = new NoteLayer();
        note->SetEditOnly(c.editOnly);
        note->SetRenderOnly(c.renderOnly);
        group->AddLayer(note);
        doc->SetCurrentFrame(0);

        render_test::Render r(doc);
        r.settings.format = PngWriterIndex;
        r.Run();
        EXPECT_EQ(r.Pixel(161, 122).a != 0, c.rendered) << c.editOnly << c.renderOnly;
        EXPECT_EQ(r.Pixel(100, 60).a, 0);

        Canvas canvas;
        int m = 0;
        group->Draw(doc, &canvas.graphics, &m, nullptr, nullptr);
        EXPECT_EQ(canvas.Drawn() != 0, c.shownInGroup) << c.editOnly << c.renderOnly;
    }
}
