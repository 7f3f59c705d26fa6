// The shape effects' editor dialogs and the effect menus. The preview is
// drawn on a plain bitmap; the dialogs run modally under the display,
// reached the way the style palette reaches them (T_ShapeStyle::EditDialog
// through the services) and answered from inside their loop: each opens
// with the effect's values in document pixels, Cancel leaves the effect as
// it was, OK writes the edited copy back, empties the undo history and
// marks the document dirty.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/effectdialogs.h"
#include "app/dialogs/effectmenus.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_blend.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_menu.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// Angles in the cases below are given in radians; the 1e-4 tolerance in the angle checks absorbs
// the rounding of this float pi.
const float kPi = 3.14159265f;
const rgb_color kStyleColour = {40, 160, 220, 255};
const rgb_color kBackColour = {250, 250, 250, 255};

// Narrows each int to uint8_t, so the arguments are meant to be in 0..255; the tests use it to
// build expected colours and to wrap raw pixel bytes.
rgb_color Rgba(int r, int g, int b, int a)
{
    return rgb_color{(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
}

// Colours are compared as text so a failed EXPECT_EQ prints all four channels in order r, g, b, a.
std::string Text(const rgb_color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The effect's stored values, as the style block holds them.
std::string Stored(T_ShapeStyle* effect)
{
    // The version is set before Write so the bytes match what a saved document's style block would
    // hold. Comparing two snapshots tells whether a dialog changed any stored value; the expected
    // strings in the OK test show the output is space-separated numbers, each followed by a space.
    KW_MemStream stream;
    stream.OpenWrite(256);
    stream.SetVersion(TavuDoc::kFormatVersion);
    effect->Write(&stream);
    return std::string(stream.Data(), (size_t)stream.Size());
}

// Every view of the kind in the pane's trees, in tree order.
template <class T> void Collect(KW_View* view, std::vector<T*>* out)
{
    // Depth-first, parent before children, so index 0 in the result is the first such view in the
    // dialog's layout order; the tests rely on this to tell Tile from Stretch and the first swatch
    // from the second.
    if (auto* v = dynamic_cast<T*>(view))
        out->push_back(v);
    for (int i = 0; i < view->CountChildren(); i++)
        Collect(view->ChildAt(i), out);
}
template <class T> std::vector<T*> ViewsOf(KW_Layer* pane)
{
    std::vector<T*> out;
    for (int i = 0; i < pane->CountViews(); i++)
        Collect(pane->ViewAt(i), &out);
    return out;
}

// The dialogs' number fields (not the angle widgets' degree fields).
std::vector<KW_TextControl*> NumberFields(KW_Layer* pane)
{
    std::vector<KW_TextControl*> fields;
    for (KW_TextControl* f : ViewsOf<KW_TextControl>(pane)) {
        // Only fields posting kValueChanged count, which leaves out the degree fields inside the
        // angle widgets; the field counts and the order of typed values in the OK cases depend on
        // this filter.
        if (f->Message() == StyleDlog::kValueChanged)
            fields.push_back(f);
    }
    return fields;
}

std::string FieldTexts(KW_Layer* pane)
{
    std::string s;
    for (KW_TextControl* f : NumberFields(pane))
        s += (s.empty() ? "" : " ") + std::string(f->Value());
    return s;
}

// Services that run the dialogs, as the application's do.
class DialogServices : public KW_Services {
public:
    // Forwards to the same runner the application uses, so T_ShapeStyle::EditDialog reaches the
    // real modal dialog in these tests.
    bool EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color& backColor,
                        float lineWidth, KW_Wnd* owner, TavuDoc* doc) override
    {
        return RunShapeStyleDialog(effect, styleColor, backColor, lineWidth, owner, doc);
    }
};

// A document of 320 x 240 with one layer and one undo step; the dialog
// services installed while it lives.
struct Scene {
    TavuDoc doc;
    DialogServices services;
    KW_Services* before;

    // PrepUndo leaves one undo step in the history, so CanUndo afterwards tells whether OK emptied
    // the history (false) or Cancel left it (true). The previous services are kept and restored by
    // the destructor, before the member services object is destroyed.
    Scene()
    {
        EnsureInterfaceFonts();
        auto* layer = new MeshLayer();
        doc.AddLayer(layer);
        doc.PrepUndo(layer);
        before = KW_SetServices(&services);
    }
    ~Scene() { KW_SetServices(before); }
    void Edit(T_ShapeStyle* effect, float lineWidth = 0.0f)
    {
        // Passes no owner window; the call returns only after the dialog's modal loop ends, so
        // every ModalScript step has run by then.
        effect->EditDialog(kStyleColour, kBackColour, lineWidth, nullptr, &doc);
    }
};

StyleDlog* DialogOf(KW_Wnd* w)
{
    // The dialog's content is the first layer of its window; a null result means the window is not
    // a StyleDlog.
    return dynamic_cast<StyleDlog*>(w->LayerAt(0));
}

// --- The preview on a bitmap -------------------------------------------------------------

// Records the bounds it is applied with and paints nothing.
class BoundsProbe : public T_ShapeStyle {
public:
    // Records the bounds and scale that RenderStylePreview hands to the effect, letting the test
    // check them without any effect painting.
    void Apply(KW_BitmapInfo*, KW_Rect* bounds, KW_BitmapInfo*, TavuDoc*, float scale) override
    {
        handed = *bounds;
        handedScale = scale;
    }
    KW_Rect handed;
    float handedScale = 0;
};

TEST(StylePreview, ADiscOrARingInTheStyleColourOverTheBackground)
{
    BuildAlphaTables();
    const struct {
        float lineWidth;
        bool centreFilled;
        int grown;
    } cases[] = {{0.0f, true, 1}, {10.0f, false, 6}, {3.7f, false, 3}};
    for (const auto& c : cases) {
        // The target starts as (1, 2, 3, 255), so every pixel the preview writes can be told apart
        // from one it left alone.
        SolidPicture target(180, 180, 1, 2, 3, 255);
        KW_BaseImage sample, work;
        BoundsProbe probe;
        TavuDoc doc;
        const KW_Rect bounds = RenderStylePreview(target.Info(), &sample, &work, &probe, &doc, kStyleColour,
                                                  kBackColour, c.lineWidth);
        // The sample circle spans 32..147 in a 180 square; the handed bounds grow with the line
        // width, by 1 pixel at width 0, 6 at width 10 and 3 at width 3.7, and the preview returns
        // exactly those bounds.
        EXPECT_EQ(Str(probe.handed), Str(KW_Rect(32 - c.grown, 32 - c.grown, 147 + c.grown, 147 + c.grown)))
            << c.lineWidth;
        EXPECT_EQ(Str(bounds), Str(probe.handed));
        EXPECT_FLOAT_EQ(probe.handedScale, 1.0f);
        auto at = [&](int x, int y) {
            const uint8_t* p = target.Image().PixelAddress(x, y);
            return Rgba(p[0], p[1], p[2], p[3]);
        };
        // Outside the sample: the background with alpha 0.
        EXPECT_EQ(Text(at(5, 5)), Text(Rgba(250, 250, 250, 0)));
        EXPECT_EQ(Text(at(20, 90)), Text(Rgba(250, 250, 250, 0)));
        const rgb_color centre = at(90, 90);
        // At width 0 the sample is a filled disc, so the centre takes the style colour; with a
        // line width it is a ring and the centre does not.
        EXPECT_EQ(centre.r == kStyleColour.r && centre.b == kStyleColour.b, c.centreFilled) << c.lineWidth;
        // The rim of the circle is drawn either way.
        const rgb_color rim = at(90, 32);
        EXPECT_NE(Text(rim), Text(Rgba(250, 250, 250, 0))) << c.lineWidth;
    }
}

TEST(StylePreview, TheStyleColoursAlphaFadesTheSampleAndTheEffectIsApplied)
{
    BuildAlphaTables();
    SolidPicture target(180, 180, 0, 0, 0, 255);
    KW_BaseImage sample, work;
    TavuDoc doc; // 240 high: the halo's inset of 1/60 is 4 pixels
    SS_Halo halo;
    halo.fHaloOnly = false;
    // The style colour is blue at alpha 128 over white, so the centre's red is about 255 × (1 −
    // 128/255) ≈ 127 while blue stays at 255.
    RenderStylePreview(target.Info(), &sample, &work, &halo, &doc, Rgba(0, 0, 255, 128),
                       Rgba(255, 255, 255, 255), 0.0f);
    const uint8_t* centre = target.Image().PixelAddress(90, 90);
    // Half of the blue over white.
    EXPECT_NEAR(centre[0], 127, 2);
    EXPECT_NEAR(centre[2], 255, 2);
    // Near the edge the yellow glow shows (red and green rise above blue's share).
    const uint8_t* edge = target.Image().PixelAddress(34, 90);
    // Pixel (34, 90) lies just inside the disc's left edge, within the halo's 4-pixel inset, where
    // the glow raises red above the centre's value.
    EXPECT_GT(edge[0], centre[0]);
}

// --- Menus -----------------------------------------------------------------------------

TEST(EffectMenus, FillAndLineMenusListTheEffectsWithPlainTicked)
{
    EnsureInterfaceFonts();
    const struct {
        std::unique_ptr<KW_Menu> menu;
        const char* title;
        std::vector<std::string> labels;
        std::vector<int> codes;
    } cases[] = {
        {BuildFillStyleMenu(),
         "Fill Style",
         {"<plain>", "", "Shaded", "Soft Edge", "Splotchy", "Spots", "Halo", "Gradient", "Image Texture"},
         {10202, 0, 10203, 10205, 10204, 10206, 10207, 10208, 10209}},
        {BuildLineStyleMenu(),
         "Line Style",
         {"<plain>", "", "Shaded", "Soft Edge", "Splotchy", "Spots", "Halo", "Gradient", "Image Texture",
          "Sketchy", "Angled Pen"},
         {10202, 0, 10203, 10205, 10204, 10206, 10207, 10208, 10209, 10210, 10211}},
    };
    for (const auto& c : cases) {
        // Both menus start with plain (code 10202) and an empty separator item with code 0, then
        // the effects; the line menu adds Sketchy and Angled Pen at the end. No item carries a
        // shortcut, and only plain is ticked.
        ASSERT_NE(c.menu, nullptr);
        EXPECT_STREQ(c.menu->Title(), c.title);
        std::vector<std::string> labels;
        std::vector<int> codes;
        for (int i = 0; i < c.menu->CountItems(); i++) {
            labels.push_back(c.menu->ItemLabelAt(i));
            codes.push_back(c.menu->ItemMessage(i));
            EXPECT_EQ(c.menu->ItemShortcut(i), 0);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(codes, c.codes);
        EXPECT_TRUE(c.menu->IsChecked(10202));
        EXPECT_EQ(c.menu->FirstCheckedMsg(), 10202);
        // Every effect code makes the effect of its type.
        for (int code : c.codes) {
            // Plain and the separator make no effect, so only codes above 10202 are turned into
            // effects.
            if (code <= 10202)
                continue;
            std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyle(code));
            ASSERT_NE(effect, nullptr);
            // An effect's type is its menu code minus 10203: Shaded (10203) is type 0 and Halo
            // (10207) is type 4.
            EXPECT_EQ(effect->StyleType(), code - 10203);
        }
    }
}

// Labels come from the string table by code.
TEST(EffectMenus, LabelsAreLookedUpByTheirCode)
{
    EnsureInterfaceFonts();
    class Translated : public KW_Services {
    public:
        const char* GetString(int id, const char* defaultText) override
        {
            // Only code 10207 is replaced; every other label falls back to the default text passed
            // in.
            return id == 10207 ? "Glow" : defaultText;
        }
    } translated;
    // The services are swapped only while the menu is built and restored at once, so the "Glow"
    // label shows labels are looked up at build time.
    KW_Services* before = KW_SetServices(&translated);
    std::unique_ptr<KW_Menu> menu = BuildFillStyleMenu();
    KW_SetServices(before);
    EXPECT_STREQ(menu->ItemLabel(10207), "Glow");
    EXPECT_STREQ(menu->ItemLabel(10203), "Shaded");
}

// --- The dialogs on the display ------------------------------------------------------------

TEST(EffectDialogs, EachOpensWithItsValuesInDocumentPixelsAndCancelChangesNothing)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    const struct {
        int type;
        const char* title;
        const char* fields; // at the defaults, 240 pixels high
        float angle;        // radians; < 0: no angle control
        int swatches;
        int checks;
        float lineWidth; // above 0 (the outline effects): the preview shows a ring
    } cases[] = {
        {kShapeStyleShaded, "Shaded", "8 8", 3 * kPi / 4, 1, 1, 0},
        {kShapeStyleSplotchy, "Splotchy", "24 32", -1, 0, 1, 0},
        {kShapeStyleSoft, "Soft Edge", "4", -1, 0, 0, 0},
        {kShapeStyleSpots, "Spots", "16 4 32 8", kPi / 4, 1, 0, 0},
        {kShapeStyleHalo, "Halo", "4 8", -1, 1, 1, 0},
        {kShapeStyleGradient, "Gradient", "", 3 * kPi / 2, 2, 1, 0},
        {kShapeStyleTexture, "Texture", "", -1, 0, 0, 0},
        {kShapeStyleSketchy, "Sketchy", "1", -1, 0, 0, 10},
        {kShapeStyleAngledPen, "Angled Pen", "4", kPi / 4, 0, 0, 10},
    };
    // Each case gets a fresh Scene, so undo and dirty state never carry over from the previous
    // effect.
    for (const auto& c : cases) {
        Scene scene;
        std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(c.type));
        // Snapshot of the stored values, taken before the dialog, to prove that Cancel wrote
        // nothing back.
        const std::string before = Stored(effect.get());
        std::string title, fields;
        float angle = -1;
        int swatches = -1, checks = -1;
        KW_Point previewSize;
        bool shapeShown = false;
        // The first step runs inside the dialog's loop while it shows the effect's values; the
        // second answers it with Escape.
        ModalScript script({
            [&](KW_Wnd* w) {
                StyleDlog* d = DialogOf(w);
                ASSERT_NE(d, nullptr);
                title = d->Title();
                fields = FieldTexts(d);
                std::vector<KW_AngleWidget*> angles = ViewsOf<KW_AngleWidget>(d);
                if (!angles.empty())
                    angle = angles[0]->Value();
                swatches = (int)ViewsOf<KW_ColorSwatch>(d).size();
                checks = (int)ViewsOf<KW_CheckBox>(d).size();
                previewSize = d->PreviewView()->Size();
                const KW_Rect p = d->PreviewView()->FrameInLayer();
                auto background = [&](int x, int y) {
                    // Only the red channel is compared with the background's 250. At (4, 4) it
                    // must match, at (90, 34) on the rim it must not, and at the centre it matches
                    // only for the ring that a line width gives.
                    return d->Image()->PixelAddress(p.left + x, p.top + y)[0] == kBackColour.r;
                };
                // A disc, or a ring around an empty middle.
                shapeShown =
                    background(4, 4) && !background(90, 34) && background(90, 90) == (c.lineWidth > 0);
                // Edits that the preview follows but Cancel throws away.
                for (KW_TextControl* f : NumberFields(d))
                    f->SetValue(5);
                for (KW_CheckBox* check : ViewsOf<KW_CheckBox>(d))
                    check->SetValue(!check->Value());
                d->PostMessage(StyleDlog::kValueChanged);
            },
            Key(KEY_ESCAPE),
        });
        scene.Edit(effect.get(), c.lineWidth);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(fields, c.fields) << c.title;
        if (c.angle >= 0) {
            EXPECT_NEAR(angle, c.angle, 1e-4) << c.title;
        }
        EXPECT_EQ(swatches, c.swatches) << c.title;
        EXPECT_EQ(checks, c.checks) << c.title;
        EXPECT_EQ(Str(previewSize), Str(KW_Point(180, 180)));
        EXPECT_TRUE(shapeShown) << c.title;
        // After Cancel the stored bytes are unchanged, the one undo step from Scene is still there
        // and the document is not dirty.
        EXPECT_EQ(Stored(effect.get()), before) << c.title;
        EXPECT_TRUE(scene.doc.CanUndo()) << c.title;
        EXPECT_FALSE(scene.doc.IsDirty()) << c.title;
    }
}

TEST(EffectDialogs, OkClampsTheNumbersWritesTheEffectBackAndResetsTheHistory)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    // Counts refusals: each out-of-range value beeps once on Return and leaves the dialog open, so
    // a case needs returns − 1 beeps.
    BeepCounter beeps;
    const struct {
        int type;
        std::vector<const char*> typed; // into the number fields, in order
        int returns;                    // a refused confirmation needs a second
        std::string fieldsAfter;
        std::string stored;
    } cases[] = {
        // Offset 0 is below its range: refused once, then 1.
        {kShapeStyleShaded, {"0", "12"}, 2, "1 12", "2.356194 0.004167 0.05 0 0 0 128 false "},
        {kShapeStyleSketchy, {"9"}, 2, "8", "0.033333 "},
        {kShapeStyleSplotchy, {"200", "48"}, 2, "128 48", "128 0.2 true "},
        {kShapeStyleSoft, {"6"}, 1, "6", "0.025 "},
        {kShapeStyleSpots,
         {"1", "4", "4", "2000"},
         2,
         "2 4 4 1024",
         "0.008333 0.016667 0.016667 4.266667 0.785398 255 0 0 255 "},
        {kShapeStyleHalo, {"31", "0"}, 2, "30 0", "0.125 0 255 255 0 255 false "},
        {kShapeStyleAngledPen, {"6"}, 1, "6", "0.025 0.785398 "},
    };
    for (const auto& c : cases) {
        Scene scene;
        std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(c.type));
        std::string fieldsAfter;
        std::vector<ModalScript::Step> steps;
        steps.push_back([&](KW_Wnd* w) {
            std::vector<KW_TextControl*> fields = NumberFields(DialogOf(w));
            ASSERT_EQ(fields.size(), c.typed.size());
            for (size_t i = 0; i < fields.size(); i++)
                fields[i]->SetValue(c.typed[i]);
        });
        // Each Return step reads the fields just before pressing, so fieldsAfter holds the texts
        // seen at the last Return, after a refused first Return has clamped them (Shaded's 0 shows
        // as 1).
        for (int i = 0; i < c.returns; i++) {
            steps.push_back([&](KW_Wnd* w) {
                fieldsAfter = FieldTexts(DialogOf(w));
                w->KeyDown(KEY_RETURN, 0);
            });
        }
        const int beepsBefore = beeps.Count();
        ModalScript script(steps);
        scene.Edit(effect.get());
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(beeps.Count() - beepsBefore, c.returns - 1) << c.stored;
        EXPECT_EQ(fieldsAfter, c.fieldsAfter);
        // Lengths are stored as fractions of the 240-pixel height: Soft's 6 becomes 0.025,
        // Sketchy's 8 becomes 0.033333 and Spots' 1024 becomes 4.266667.
        EXPECT_EQ(Stored(effect.get()), c.stored);
        // OK empties the undo history that Scene prepared and marks the document dirty.
        EXPECT_FALSE(scene.doc.CanUndo());
        EXPECT_TRUE(scene.doc.IsDirty());
    }
}

TEST(EffectDialogs, AnglesColoursAndSwitchesGoBackAsTheyAre)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    Scene scene;
    SS_Shaded shaded;
    ModalScript script({
        [&](KW_Wnd* w) {
            StyleDlog* d = DialogOf(w);
            ViewsOf<KW_AngleWidget>(d)[0]->SetValue(kPi / 2);
            ViewsOf<KW_ColorSwatch>(d)[0]->SetValue(Rgba(10, 20, 30, 40));
            ViewsOf<KW_CheckBox>(d)[0]->SetValue(true);
        },
        Key(KEY_RETURN),
    });
    scene.Edit(&shaded);
    EXPECT_NEAR(shaded.fLightAngle, kPi / 2, 1e-5);
    EXPECT_EQ(Text(shaded.fShadeColor), Text(Rgba(10, 20, 30, 40)));
    EXPECT_TRUE(shaded.fShadowOnly);
    // The offset field was not touched, so it keeps the default of 8 document pixels, stored as
    // 8/240.
    EXPECT_NEAR(shaded.fShadeOffset, 8.0f / 240.0f, 1e-6);
}

TEST(EffectDialogs, TheGradientKeysItsChannelsAtTheCurrentFrame)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    Scene scene;
    // At frame 24 the edit adds a key there, while the frame-0 key keeps the default white; this
    // gives two keys per channel and an animation 24 frames long.
    scene.doc.SetCurrentFrame(24);
    SS_Gradient gradient;
    rgb_color shown1 = {0, 0, 0, 0};
    ModalScript script({
        [&](KW_Wnd* w) {
            std::vector<KW_ColorSwatch*> swatches = ViewsOf<KW_ColorSwatch>(DialogOf(w));
            shown1 = swatches[0]->Value();
            swatches[0]->SetValue(Rgba(255, 0, 0, 255));
        },
        Key(KEY_RETURN),
    });
    scene.Edit(&gradient);
    EXPECT_EQ(Text(shown1), Text(Rgba(255, 255, 255, 255)));
    ASSERT_EQ(gradient.fColor1.CountKeys(), 2);
    EXPECT_EQ(gradient.fColor1.GetKeyWhen(1), 24);
    EXPECT_EQ(Text(gradient.fColor1.GetValue(0).AsColorStruct()), Text(Rgba(255, 255, 255, 255)));
    EXPECT_EQ(Text(gradient.fColor1.GetValue(24).AsColorStruct()), Text(Rgba(255, 0, 0, 255)));
    EXPECT_EQ(gradient.fColor2.CountKeys(), 2);
    EXPECT_EQ(gradient.fGradientAngle.CountKeys(), 2);
    EXPECT_EQ(gradient.AnimDuration(), 24);
}

// Answers the file selection from inside its loop: types the path into it
// and presses its OK button.
class ChooserAnswer {
public:
    explicit ChooserAnswer(std::string path) : fPath(std::move(path))
    {
        // The file selection runs its own loop while KW_PressFromKeyboard blocks, so this 20 ms
        // timer polls from inside that loop until the selection is shown.
        fSource = gdk_threads_add_timeout(20, &ChooserAnswer::Tick, this);
    }
    ~ChooserAnswer()
    {
        // Removes a timer that never fired, so Tick cannot run with a destroyed object.
        if (fSource != 0)
            g_source_remove(fSource);
    }
    std::string title;

private:
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<ChooserAnswer*>(data);
        GtkFileSelection* chooser = ShownFileSelection();
        // Returning TRUE keeps the timer alive until the selection appears.
        if (chooser == nullptr)
            return TRUE;
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        gtk_file_selection_set_filename(chooser, self->fPath.c_str());
        gtk_button_clicked(GTK_BUTTON(chooser->ok_button));
        // Returning FALSE removes the source; zeroing fSource first stops the destructor from
        // removing it a second time.
        self->fSource = 0;
        return FALSE;
    }

    std::string fPath;
    guint fSource = 0;
};

TEST(EffectDialogs, TheTextureButtonsFileDialogSetsTheImageAndTheRadioButtonsTheMode)
{
    KW_REQUIRE_DISPLAY();
    DisplayLock displayLock;
    Scene scene;
    SS_Texture texture;
    const std::string image = std::string(TAVU_TEST_DATA) + "/golden/graphics_strokes.png";
    std::unique_ptr<ChooserAnswer> answer;
    std::string label, labelBefore;
    bool tileOn = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            StyleDlog* d = DialogOf(w);
            // The first radio button is Tile and the second Stretch, in layout order; the first
            // button in the dialog is the texture picker.
            tileOn = ViewsOf<KW_RadioButton>(d)[0]->Value();
            KW_Button* select = ViewsOf<KW_Button>(d)[0];
            labelBefore = select->Label();
            answer = std::make_unique<ChooserAnswer>(image);
            // Blocks until ChooserAnswer has filled in the path and pressed OK, after which the
            // button's label shows the file name.
            KW_PressFromKeyboard(select); // runs the file selection
            label = select->Label();
        },
        [&](KW_Wnd* w) {
            // A click on "Stretch" switches "Tile" off.
            KW_RadioButton* stretch = ViewsOf<KW_RadioButton>(DialogOf(w))[1];
            KW_PressFromKeyboard(stretch);
            tileOn = ViewsOf<KW_RadioButton>(DialogOf(w))[0]->Value();
        },
        Key(KEY_RETURN),
    });
    scene.Edit(&texture);
    // The answer object outlives the script step because it is held outside the lambda, so its
    // title can be checked after the dialog closes.
    EXPECT_EQ(answer->title, "Open");
    EXPECT_EQ(labelBefore, "Select Texture...");
    EXPECT_EQ(label, "graphics_strokes.png");
    EXPECT_FALSE(tileOn);
    EXPECT_STREQ(texture.fTexturePath.Text(), image.c_str());
    EXPECT_EQ(texture.fFillMode, kTextureStretch);
}

} // namespace
