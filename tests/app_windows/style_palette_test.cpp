// The style palette on the display: what it shows for the defaults, a shape
// and a named style; its commands on the document's styles with their undo
// steps; the colour keys it reports; the brush pad and the swatch image
// (drawing, fitting, picking); the swatch menu; and the Brush Settings
// dialog's OK and Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/brushdlog.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/stylewnd.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_style.h"
#include "tests/app_windows/app_window_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_dirlister.h"
#include "ui/kw_dynamictext.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_shortbutton.h"
#include "ui/kw_textfield.h"

using namespace apptest;
using namespace kwtest;
using test_support::TempFolder;

namespace {

// A colour the swatches are set to in several tests; Same compares only red, green and blue, so
// its alpha of 255 plays no part in any check.
const rgb_color kRed = {200, 10, 20, 255};

// Makes a named style and hands it to the document, returning the same pointer so a test can
// compare the document's entries, or a shape's resolved reference, against it.
T_Style* AddStyle(TavuDoc* doc, const char* name)
{
    auto* style = new T_Style(0);
    style->fName = name;
    doc->AddStyle(style);
    return style;
}

// Appends a named shape to the layer's mesh. The fixture turns the mesh's clean-up off, so these
// shapes without edges stay through the undo snapshots.
T_Shape* AddShape(MeshLayer* layer, const char* name)
{
    auto* shape = new T_Shape(0);
    shape->fName = name;
    layer->Mesh()->AddShape(shape);
    return shape;
}

// The document's style names in index order, joined by commas with no spaces. For example, styles
// "A" and "B" give "A,B".
std::string StyleNames(TavuDoc* doc)
{
    std::string out;
    for (int i = 0; i < doc->CountStyles(); i++)
        out += (i > 0 ? "," : "") + std::string(doc->Style(i)->fName.Text());
    return out;
}

// A 32-bit image whose pixel (x, y) has red x and green y (both modulo
// 256) and blue 7.
void FillRamp(KW_BaseImage* image, int w, int h)
{
    // A failed allocation ends only this helper, because ASSERT in a void function returns from
    // it; the caller goes on and its later checks fail instead.
    ASSERT_EQ(image->Allocate(w, h, 32), 0);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Rows are addressed through BytesPerRow rather than w * 4, so a padded row still
            // lands on the right pixel; each pixel is four bytes.
            uint8_t* p = image->Bits() + y * image->BytesPerRow() + x * 4;
            // Byte 0 gets x and byte 1 gets y. The cast keeps the low eight bits, so x = 300
            // stores 44; the swatch test relies on this when it expects (W - 1) % 256.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
}

// Saves a w by h ramp as PNG in the folder and returns its path. A failed save is a non-fatal
// failure and the path is still returned, so the test goes on and finds no image at the load.
std::string WriteRamp(const TempFolder& folder, const char* name, int w, int h)
{
    KW_BaseImage image;
    FillRamp(&image, w, h);
    const std::string path = folder.Path(name);
    EXPECT_EQ(SaveImage(path.c_str(), &image, PngWriterIndex, 90), 0);
    return path;
}

// Reads a pixel of the pane's drawn image in the same four-byte layout FillRamp writes, so it
// means something only after pane->Draw(). The point must lie inside the image.
rgb_color PanePixel(StyleLayer* pane, int x, int y)
{
    KW_PlatformImage* image = pane->Image();
    const uint8_t* p = image->Bits() + y * image->BytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Only the colour channels count, so a swatch value and a drawn pixel match whatever their alpha.
bool Same(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The main window's part: 1006 goes back to the palette.
class ForwardingOwner : public LoggingOwner {
public:
    // The message is logged first, so Received sees 1006 too, and is then posted back to the
    // palette. The palette thereby rebuilds its menus after its own commands, as it would under
    // the main window. Before Open sets palette, nothing is forwarded.
    void HandleMessage(KW_Message* message) override
    {
        LoggingOwner::HandleMessage(message);
        if (message->fWhat == 1006 && palette != nullptr)
            palette->PostMessage(1006);
    }
    // Set by Open; it stays null until then.
    StyleWnd* palette = nullptr;
};

// Each test gets a 320 by 200 document whose current layer is one vector layer, plus a forwarding
// owner. The palette itself is made only by Open, so a test can add styles and shapes first and
// the palette sees them from its start.
class StylePalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skipped test still reaches TearDown, which finds palette and owner null and only pumps
        // and resets the hooks.
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        InitImageCodecs();
        // The swatch image lives outside the fixture. Freeing it here and in TearDown keeps an
        // image loaded by one test from appearing in the next.
        SwatchImage().Free();
        // Each key report is caught with its document instead of reaching the main window.
        // ColoursAreKeyed removes the hook to see the ids reach the owner.
        SetStyleKeyframeHook([this](TavuDoc* d, int id) {
            keyDocs.push_back(d);
            keys.push_back(id);
        });
        // The height of 200 is the unit for widths: w pixels are stored as w / 200, so 3 pixels is
        // 0.015.
        doc = NewDoc(320, 200);
        layer = static_cast<MeshLayer*>(AddLayer(doc.get(), nullptr, LT_VECTOR, "V"));
        // The test shapes have no edges; the undo snapshots must keep them.
        layer->Mesh()->EnableCleanUp(false);
        doc->SetCurrentLayer(layer);
        owner = new ForwardingOwner();
    }

    // Every global a test may set is put back here: the key hook, the brush dialog runner, the
    // palette style on MeshLayer, the swatch image and the loaded brushes. Pump lets the close
    // requests be handled before the next test starts.
    void TearDown() override
    {
        if (palette != nullptr)
            palette->Close();
        if (owner != nullptr)
            owner->Close();
        Pump(10);
        SetStyleKeyframeHook(nullptr);
        SetStyleBrushDialogRunner(nullptr);
        MeshLayer::SetPaletteStyle(nullptr);
        SwatchImage().Free();
        FreeBrushes();
    }

    // Because the window is made after the test's own setup, its first document-changed pass
    // already sees those styles and shapes. The owner's log is cleared, so checks see only the
    // messages from the test's steps.
    void Open()
    {
        palette = new StyleWnd(owner, doc.get());
        owner->palette = palette;
        owner->messages.clear();
    }

    // The shape selected, then the document-changed message.
    void SelectShape(T_Shape* shape)
    {
        // The palette follows the selection only when 1006 arrives, so setting fSelected alone
        // changes nothing that is shown.
        shape->fSelected = true;
        palette->PostMessage(1006);
    }

    // A click on the pane, through the pane's own handlers.
    void PressPane(KW_Point p, int button, int modifiers = 0)
    {
        KW_Message down;
        // A press and then a release at the same point make a completed click. The brush pad, for
        // one, acts only on such a release.
        palette->Content()->MouseDown(p, button, modifiers, &down);
        KW_Message up;
        palette->Content()->MouseUp(p, button, modifiers, &up);
    }

    // Held for the fixture's whole life, since each test shows windows.
    DisplayLock displayLock;
    std::unique_ptr<TavuDoc> doc;
    MeshLayer* layer = nullptr;
    ForwardingOwner* owner = nullptr;
    StyleWnd* palette = nullptr;
    // The ids reported through the key hook, in order; keyDocs holds the document of each report
    // at the same index.
    std::vector<int> keys;
    std::vector<TavuDoc*> keyDocs;
};

TEST_F(StylePalette, StartsOnTheDefaultsWithTheirColours)
{
    AddStyle(doc.get(), "Ink");
    Open();
    ASSERT_NE(DefaultStyleShape, nullptr);
    EXPECT_EQ(palette->ShownShape(), DefaultStyleShape);
    EXPECT_EQ(palette->ShownStyle(), &DefaultStyleShape->fMyStyle);
    EXPECT_STREQ(palette->Title()->Text(), "DEFAULTS (For new shapes)");
    EXPECT_FALSE(palette->NameField()->IsEnabled());
    EXPECT_FALSE(palette->DefaultsButton()->IsEnabled());
    EXPECT_FALSE(palette->EnableFill()->IsEnabled());
    EXPECT_TRUE(palette->EnableFill()->Value());
    EXPECT_TRUE(palette->FillSwatch()->IsEnabled());
    EXPECT_EQ(MeshLayer::PaletteStyle(), nullptr);
    // 1006 filled the Styles menu: New, Delete, Delete Unused, a separator,
    // "<None>", then the styles.
    KW_Menu* styles = palette->StylesMenu();
    // New, Delete, Delete Unused, the separator and "<None>" take items 0 to 4, so the document's
    // only style is item 5.
    ASSERT_EQ(styles->CountItems(), 6);
    EXPECT_STREQ(styles->ItemLabelAt(4), "<None>");
    EXPECT_STREQ(styles->ItemLabelAt(5), "Ink");
    EXPECT_EQ(styles->ItemMessage(5), 8201);
    EXPECT_FALSE(styles->IsEnabled(8013));
    EXPECT_TRUE(styles->IsEnabled(8014));
    // The width field shows the width in pixels of the document's height.
    DefaultStyleShape->fMyStyle.fLineWidth = 3.0f / 200.0f;
    palette->UpdateFromSelection();
    EXPECT_STREQ(palette->WidthField()->Value(), "3");
}

TEST_F(StylePalette, NewStyleTakesTheFirstFreeNumberFromCountPlusOne)
{
    AddStyle(doc.get(), "Style 1");
    AddStyle(doc.get(), "Style 3");
    Open();
    // Style 1 and Style 3 exist. The count plus one is 3, which is taken, so 4 is the first free
    // number.
    palette->PostMessage(StyleWnd::kMsgNewStyle);
    EXPECT_EQ(StyleNames(doc.get()), "Style 1,Style 3,Style 4");
    T_Style* added = doc->Style(2);
    // 1 / 200: a one-pixel width in a 200-pixel-high document.
    EXPECT_FLOAT_EQ(added->fLineWidth, 1.0f / 200.0f);
    EXPECT_TRUE(owner->Received(1006));
    // The new style is shown (8200 + count) and is the palette style.
    EXPECT_EQ(palette->ShownStyle(), added);
    EXPECT_EQ(palette->ShownShape(), nullptr);
    EXPECT_EQ(MeshLayer::PaletteStyle(), added);
    EXPECT_STREQ(palette->Title()->Text(), "STYLE");
    EXPECT_STREQ(palette->NameField()->Value(), "Style 4");
}

TEST_F(StylePalette, RenamingAStyleAvoidsClashesAndRenamesTheReferences)
{
    T_Style* ink = AddStyle(doc.get(), "Ink");
    AddStyle(doc.get(), "Paper");
    AddStyle(doc.get(), "Paper 2");
    T_Shape* shape = AddShape(layer, "s");
    shape->fLineStyleName = "Ink";
    doc->ResolveStyles();
    Open();
    // ShowStyle makes Ink the shown style, which is the one kMsgName renames.
    palette->ShowStyle(ink);
    // A prepared step lets the end of the test show that renaming empties the history.
    doc->PrepUndo(layer);
    ASSERT_TRUE(doc->CanUndo());

    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"Pa\"per", "Paper 3"}, // quotes removed; "Paper" and "Paper 2" are taken
        {"Paper 3", "Paper 3"}, // its own name is kept
        {"", "Style 3"},        // empty: "Style" + the count
        {"Ink", "Ink"},
    };
    // The cases run in turn on the same style, each starting from the name the case before left.
    // "Paper 3" is kept in the second case only because the first case gave it.
    for (const Case& c : cases) {
        palette->NameField()->SetValue(c.typed);
        palette->PostMessage(StyleWnd::kMsgName);
        EXPECT_STREQ(ink->fName.Text(), c.expected) << c.typed;
        EXPECT_STREQ(palette->NameField()->Value(), c.expected) << c.typed;
        EXPECT_STREQ(shape->fLineStyleName.Text(), c.expected) << c.typed;
        // The shape's resolved pointer stays on Ink through every rename; only its stored name
        // follows.
        EXPECT_EQ(shape->fLineStyle, ink);
    }
    // Renaming a named style empties the undo history.
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_TRUE(owner->Received(1006));
}

TEST_F(StylePalette, DeleteAndDeleteUnused)
{
    AddStyle(doc.get(), "A");
    T_Style* second = AddStyle(doc.get(), "B");
    AddStyle(doc.get(), "C");
    T_Style* used = AddStyle(doc.get(), "D");
    T_Shape* shape = AddShape(layer, "s");
    shape->fLineStyleName = "B"; // used only as the second applied style
    shape->fFillStyleName = "D";
    doc->ResolveStyles();
    Open();

    // A and C are referenced by no shape and go. B stays even though it is only the line style,
    // and D stays as the fill style.
    palette->PostMessage(StyleWnd::kMsgDeleteUnused);
    EXPECT_EQ(StyleNames(doc.get()), "B,D");
    EXPECT_EQ(palette->ShownShape(), DefaultStyleShape);
    // The shape's pointer still reaches B after the list shrank, so removing the unused styles
    // leaves the surviving style objects in place.
    EXPECT_EQ(shape->fLineStyle, second);

    // Delete of the shown named style clears the shape's references.
    palette->ShowStyle(used);
    // A prepared step shows that deleting a named style also empties the undo history.
    doc->PrepUndo(layer);
    palette->PostMessage(StyleWnd::kMsgDeleteStyle);
    EXPECT_EQ(StyleNames(doc.get()), "B");
    EXPECT_EQ(shape->fFillStyle, nullptr);
    EXPECT_STREQ(shape->fFillStyleName.Text(), "");
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(palette->ShownShape(), DefaultStyleShape);
    EXPECT_EQ(MeshLayer::PaletteStyle(), nullptr);

    // Delete does nothing while a shape is shown.
    SelectShape(shape);
    palette->PostMessage(StyleWnd::kMsgDeleteStyle);
    EXPECT_EQ(StyleNames(doc.get()), "B");
}

TEST_F(StylePalette, ShapesFollowTheSelectionAtTheNextDocumentChange)
{
    T_Shape* first = AddShape(layer, "twin");
    T_Shape* second = AddShape(layer, "twin");
    AddShape(layer, ""); // unnamed: not listed
    Open();
    EXPECT_EQ(palette->ShapesMenu()->CountItems(), 3);

    SelectShape(second);
    EXPECT_EQ(palette->ShownShape(), second);
    EXPECT_STREQ(palette->Title()->Text(), "SHAPE");
    EXPECT_TRUE(palette->DefaultsButton()->IsEnabled());
    EXPECT_STREQ(palette->NameField()->Value(), "twin");

    // Deselected on the canvas: kept until the next 1006.
    second->fSelected = false;
    // FrameChanged refreshes the shown values but not which shape is shown; only 1006 reads the
    // selection again.
    palette->FrameChanged();
    EXPECT_EQ(palette->ShownShape(), second);
    palette->PostMessage(1006);
    EXPECT_EQ(palette->ShownShape(), DefaultStyleShape);

    // The menu item picks the first shape of that name.
    palette->PostMessage(StyleWnd::kMsgFirstShape);
    EXPECT_EQ(palette->ShownShape(), first);
    EXPECT_TRUE(first->fSelected);
    EXPECT_FALSE(second->fSelected);
    EXPECT_TRUE(owner->Received(1006));

    // "Defaults" deselects; a named style stays through 1006 while nothing
    // is selected.
    palette->PostMessage(StyleWnd::kMsgDefaults);
    EXPECT_FALSE(first->fSelected);
    T_Style* ink = AddStyle(doc.get(), "Ink");
    palette->PostMessage(1006);
    palette->PostMessage(StyleWnd::kMsgFirstStyle);
    EXPECT_EQ(palette->ShownStyle(), ink);
    // The palette style is cleared, and then 1006 arrives with nothing selected. The shown named
    // style stays and becomes the palette style again.
    MeshLayer::SetPaletteStyle(nullptr);
    palette->PostMessage(1006);
    EXPECT_EQ(palette->ShownStyle(), ink);
    EXPECT_EQ(MeshLayer::PaletteStyle(), ink);
}

TEST_F(StylePalette, DefaultsButtonNeedsAVectorLayer)
{
    T_Shape* shape = AddShape(layer, "s");
    Open();
    SelectShape(shape);
    TavuLayer* group = AddLayer(doc.get(), nullptr, LT_GROUP, "G");
    doc->SetCurrentLayer(group);
    // With a group current, Defaults is refused: the shape stays shown and selected.
    palette->PostMessage(StyleWnd::kMsgDefaults);
    EXPECT_EQ(palette->ShownShape(), shape);
    EXPECT_TRUE(shape->fSelected);
}

TEST_F(StylePalette, AnInheritedFillNeedsItsDefinedBox)
{
    T_Style* ink = AddStyle(doc.get(), "Ink");
    T_Shape* shape = AddShape(layer, "s");
    shape->fHasFill = true;
    shape->fHasOutline = true;
    shape->fFillAllowed = true;
    // The shape does not define its own fill colour, so the fill colour can come from an applied
    // style once one is set.
    shape->fMyStyle.fDefineFillCol = false;
    Open();
    SelectShape(shape);
    // No applied style: the shape's own colour; the box cannot be changed.
    EXPECT_TRUE(palette->FillSwatch()->IsEnabled());
    EXPECT_FALSE(palette->FillDefined()->IsEnabled());

    ink->fDefineFillCol = true; // only the fill colour comes from "Ink"
    ink->fDefineLineCol = false;
    ink->fDefineLineWidth = false;
    // The item after None in the first Applied menu is the first style, Ink.
    palette->PostMessage(StyleWnd::kMsgApplied1None + 1); // "Ink" as first applied style
    EXPECT_EQ(shape->fFillStyle, ink);
    EXPECT_STREQ(shape->fFillStyleName.Text(), "Ink");
    EXPECT_TRUE(palette->AppliedMenu(0)->IsChecked(StyleWnd::kMsgApplied1None + 1));
    EXPECT_FALSE(palette->FillSwatch()->IsEnabled());
    EXPECT_TRUE(palette->FillDefined()->IsEnabled());
    EXPECT_TRUE(palette->LineSwatch()->IsEnabled()); // the line colour is not inherited

    // Ticking the defined box gives the shape its own fill colour again, which enables the fill
    // swatch.
    palette->FillDefined()->SetValue(true);
    palette->PostMessage(StyleWnd::kMsgDefined);
    EXPECT_TRUE(shape->fMyStyle.fDefineFillCol);
    EXPECT_TRUE(palette->FillSwatch()->IsEnabled());

    // An outline switched off disables the line controls and the brush pad.
    palette->EnableOutline()->SetValue(false);
    palette->PostMessage(StyleWnd::kMsgEnableOutline);
    EXPECT_FALSE(shape->fHasOutline);
    EXPECT_FALSE(palette->LineSwatch()->IsEnabled());
    EXPECT_FALSE(palette->WidthField()->IsEnabled());
    EXPECT_FALSE(palette->EffectPopup(2)->IsEnabled());
    int runs = 0;
    // The runner counts its calls and would answer true. A count of zero after kMsgBrush shows the
    // dialog was not opened while the outline is off.
    SetStyleBrushDialogRunner([&](T_Style*, KW_Wnd*) { return ++runs > 0; });
    palette->PostMessage(StyleWnd::kMsgBrush);
    EXPECT_EQ(runs, 0);

    palette->PostMessage(StyleWnd::kMsgApplied1None);
    EXPECT_EQ(shape->fFillStyle, nullptr);
    EXPECT_STREQ(shape->fFillStyleName.Text(), "");
}

TEST_F(StylePalette, ColoursAreKeyedAtTheCurrentFrameAndReported)
{
    T_Shape* shape = AddShape(layer, "s");
    shape->fHasFill = true;
    shape->fHasOutline = true;
    Open();
    SelectShape(shape);
    // The colour changes below are keyed at frame 10.
    doc->SetCurrentFrame(10);
    ASSERT_FALSE(doc->CanUndo());

    palette->FillSwatch()->SetValue(kRed);
    palette->PostMessage(StyleWnd::kMsgFillColor);
    EXPECT_TRUE(shape->fMyStyle.fFillCol.HasKey(10));
    EXPECT_FALSE(shape->fMyStyle.fFillCol.HasKey(0) && shape->fMyStyle.fFillCol.CountKeys() > 2);
    EXPECT_TRUE(Same(shape->fMyStyle.fFillCol.GetValue(10).AsColorStruct(), kRed));
    EXPECT_TRUE(doc->CanUndo());

    palette->LineSwatch()->SetValue(kRed);
    palette->PostMessage(StyleWnd::kMsgLineColor);
    EXPECT_TRUE(shape->fMyStyle.fLineCol.HasKey(10));
    // The hook saw the fill change and then the line change, 10024 then 10026, one report each,
    // for this document.
    EXPECT_EQ(keys, (std::vector<int>{10024, 10026}));
    EXPECT_EQ(keyDocs[0], doc.get());

    // Without a hook the ids go to the main window.
    SetStyleKeyframeHook(nullptr);
    palette->PostMessage(StyleWnd::kMsgFillColor);
    // With the hook gone, the same fill change reaches the owner as 10024.
    EXPECT_TRUE(owner->Received(10024));

    // FrameChanged follows an animated colour.
    doc->SetCurrentFrame(0);
    // The shape is moved to frame 0 as well, since FrameChanged reads the shape's current values.
    // The swatch then shows the colour there, not the red keyed at 10.
    shape->SetCurFrame(0);
    palette->FrameChanged();
    EXPECT_FALSE(Same(palette->FillSwatch()->Value(), kRed));
}

TEST_F(StylePalette, WidthIsClampedAndStoredInDocumentUnits)
{
    Open();
    struct Case {
        const char* typed;
        const char* shown;
        float pixels;
    };
    // 0.1 and non-numeric text both become 0.25, the lowest width, and 100 becomes 64, the
    // highest. Each is stored as pixels / 200, so 64 is 0.32.
    const Case cases[] = {
        {"0.1", "0.25", 0.25f}, {"abc", "0.25", 0.25f}, {"100", "64", 64.0f}, {"3", "3", 3.0f}};
    for (const Case& c : cases) {
        palette->WidthField()->SetValue(c.typed);
        palette->PostMessage(StyleWnd::kMsgLineWidth);
        EXPECT_STREQ(palette->WidthField()->Value(), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(DefaultStyleShape->fMyStyle.fLineWidth, c.pixels / 200.0f) << c.typed;
    }
}

TEST_F(StylePalette, EffectMenusAddAndRemoveEffects)
{
    T_Shape* shape = AddShape(layer, "s");
    shape->fHasFill = true;
    shape->fHasOutline = true;
    Open();
    SelectShape(shape);
    EXPECT_FALSE(palette->EffectButton(0)->IsEnabled());

    // The radio pop-up ticks the chosen item, then its message arrives.
    const int soft = kShapeStyleFirstCode + kShapeStyleSoft;
    // Posting through the pop-up ticks its item before the message arrives, the same path a real
    // choice takes. Slot 1 gets the effect and slot 0 stays empty.
    palette->EffectPopup(1)->PostMessage(soft);
    ASSERT_NE(shape->fMyStyle.fEffects[1], nullptr);
    EXPECT_EQ(shape->fMyStyle.fEffects[1]->StyleType(), kShapeStyleSoft);
    EXPECT_EQ(shape->fMyStyle.fEffects[0], nullptr);
    EXPECT_TRUE(palette->EffectButton(1)->IsEnabled());
    EXPECT_TRUE(doc->CanUndo());

    // The plain code empties the slot again and disables its settings button.
    palette->EffectPopup(1)->PostMessage(kShapeStylePlainCode);
    EXPECT_EQ(shape->fMyStyle.fEffects[1], nullptr);
    EXPECT_FALSE(palette->EffectButton(1)->IsEnabled());
}

TEST_F(StylePalette, CopyAndPasteBetweenShapesAndStyles)
{
    T_Style* ink = AddStyle(doc.get(), "Ink");
    T_Style* paper = AddStyle(doc.get(), "Paper");
    T_Shape* from = AddShape(layer, "from");
    T_Shape* to = AddShape(layer, "to");
    from->fMyStyle.fFillCol.SetValue(0, kRed);
    from->fMyStyle.fLineWidth = 0.5f;
    // from has an effect of its own. The pasted copy must get a separate effect object, which the
    // pointer check below proves.
    from->fMyStyle.fEffects[0] = CreateShapeStyle(kShapeStyleFirstCode + kShapeStyleSoft);
    from->fLineStyleName = "Ink";
    doc->ResolveStyles();
    Open();

    SelectShape(from);
    EXPECT_FALSE(palette->PasteButton()->IsEnabled());
    palette->PostMessage(StyleWnd::kMsgCopy);
    ASSERT_NE(palette->CopiedShape(), nullptr);
    // from is deselected first, so the next 1006 shows to alone.
    from->fSelected = false;
    SelectShape(to);
    EXPECT_TRUE(palette->PasteButton()->IsEnabled());
    palette->PostMessage(StyleWnd::kMsgPaste);
    EXPECT_TRUE(Same(to->fMyStyle.fFillCol.value, kRed));
    EXPECT_FLOAT_EQ(to->fMyStyle.fLineWidth, 0.5f);
    ASSERT_NE(to->fMyStyle.fEffects[0], nullptr);
    EXPECT_NE(to->fMyStyle.fEffects[0], from->fMyStyle.fEffects[0]);
    EXPECT_EQ(to->fLineStyle, ink);
    // The target keeps its name: only the style part is pasted.
    EXPECT_STREQ(to->fName.Text(), "to");
    EXPECT_TRUE(doc->CanUndo());

    // A copied style pasted into a named style keeps the target's name.
    ink->fLineWidth = 0.125f;
    palette->ShowStyle(ink);
    palette->PostMessage(StyleWnd::kMsgCopy);
    ASSERT_NE(palette->CopiedStyle(), nullptr);
    // Copying a style drops the copied shape, so only one copy is held at a time.
    EXPECT_EQ(palette->CopiedShape(), nullptr);
    palette->ShowStyle(paper);
    palette->PostMessage(StyleWnd::kMsgPaste);
    EXPECT_FLOAT_EQ(paper->fLineWidth, 0.125f);
    EXPECT_STREQ(paper->fName.Text(), "Paper");
    // The copy is independent of the style it came from.
    ink->fLineWidth = 0.75f;
    EXPECT_FLOAT_EQ(palette->CopiedStyle()->fLineWidth, 0.125f);
}

TEST_F(StylePalette, ClosingTheDocumentGoesBackToTheDefaults)
{
    T_Style* ink = AddStyle(doc.get(), "Ink");
    Open();
    // The defaults reference Ink, and closing the document must clear that reference.
    DefaultStyleShape->fFillStyleName = "Ink";
    DefaultStyleShape->fFillStyle = ink;
    palette->ShowStyle(ink);
    palette->SetDocument(nullptr);
    EXPECT_EQ(palette->Document(), nullptr);
    EXPECT_EQ(DefaultStyleShape->fFillStyle, nullptr);
    EXPECT_STREQ(DefaultStyleShape->fFillStyleName.Text(), "");
    EXPECT_EQ(palette->ShownShape(), DefaultStyleShape);
    EXPECT_EQ(MeshLayer::PaletteStyle(), nullptr);
    // Commands that need a document do nothing.
    palette->PostMessage(StyleWnd::kMsgNewStyle);
    palette->PostMessage(1006);
    EXPECT_FALSE(palette->StylesMenu()->IsEnabled(StyleWnd::kMsgNewStyle));
}

TEST_F(StylePalette, ReturnInAFieldGivesTheKeyboardBack)
{
    Open();
    StyleLayer* pane = palette->Content();
    EXPECT_TRUE(pane->UsesTabNavigation());
    pane->KeyDown(KEY_RETURN, 0); // no field focused: nothing
    EXPECT_FALSE(owner->Received(1007));
    pane->SetFocus(palette->WidthField());
    // Return with the width field focused sends 1007 to the owner.
    pane->KeyDown(KEY_RETURN, 0);
    EXPECT_TRUE(owner->Received(1007));
}

TEST_F(StylePalette, BrushPadDrawsNoBrushAndOpensOnlyOnARelease)
{
    Open();
    StyleLayer* pane = palette->Content();
    pane->Draw();
    const KW_Rect pad = palette->BrushPad()->FrameInLayer();
    // Two pixels in from the corner is the white background. The left edge at pad.top + 5 is drawn
    // in the widget outline colour.
    EXPECT_TRUE(Same(PanePixel(pane, pad.left + 2, pad.top + 2), {255, 255, 255, 255}));
    EXPECT_TRUE(Same(PanePixel(pane, pad.left, pad.top + 5), gColors.WidgetOutline));
    // Counts the pixels inside the frame whose red is under 100, which is the text. More than ten
    // shows the words were drawn.
    int darkPixels = 0;
    for (int y = pad.top + 1; y < pad.bottom; y++) {
        for (int x = pad.left + 1; x < pad.right; x++)
            darkPixels += PanePixel(pane, x, y).r < 100 ? 1 : 0;
    }
    EXPECT_GT(darkPixels, 10); // "No" and "Brush"

    int runs = 0;
    // The runner answers false, as a cancelled dialog would, and counts how often it is opened.
    SetStyleBrushDialogRunner([&](T_Style*, KW_Wnd*) {
        runs++;
        return false;
    });
    const KW_Point inside(pad.left + 10, pad.top + 10);
    KW_Message m;
    pane->MouseDown(inside, 1, 0, &m);
    EXPECT_TRUE(pane->BrushPressed());
    // The release lands outside the pad, so the press is dropped and the dialog is not opened.
    pane->MouseUp(KW_Point(pad.right + 20, pad.top), 1, 0, &m);
    EXPECT_FALSE(pane->BrushPressed());
    EXPECT_EQ(runs, 0);
    // A press and release both inside the pad open the dialog once.
    PressPane(inside, 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(StylePalette, SwatchImageIsFittedDrawnAndPicked)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string small = WriteRamp(folder, "small.png", 4, 3);
    const std::string broken = folder.Path("broken.png");
    // A file with text but no image data, for the failed load below.
    FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);

    T_Shape* shape = AddShape(layer, "s");
    shape->fHasFill = true;
    shape->fHasOutline = true;
    Open();
    SelectShape(shape);
    StyleLayer* pane = palette->Content();
    const KW_Rect area = palette->SwatchArea()->FrameInLayer();
    ASSERT_GT(area.Width(), 4);
    // The centring check below uses this height of 111.
    ASSERT_EQ(area.Height(), 111);
    // Wider than the area by a fifth, far less tall.
    const int wideWidth = area.Width() + area.Width() / 5;
    const std::string wide = WriteRamp(folder, "wide.png", wideWidth, 20);

    // Empty: the area itself, and clicks do nothing.
    const KW_Rect empty = pane->SwatchRect();
    EXPECT_TRUE(empty.left == area.left && empty.top == area.top && empty.right == area.right &&
                empty.bottom == area.bottom);
    PressPane(KW_Point(area.left + 1, area.top + 1), 1);
    EXPECT_TRUE(keys.empty());

    // Smaller than the area: unscaled, centred across, at the top.
    KW_Message file(StyleWnd::kMsgCustomSwatch);
    file.AddString("path", small.c_str());
    palette->DispatchMessage(&file);
    ASSERT_EQ(SwatchImage().Width(), 4);
    KW_Rect r = pane->SwatchRect();
    // Centred across by integer halving: an area 150 wide puts the left edge at area.left + 73.
    EXPECT_EQ(r.left, area.left + (area.Width() - 4) / 2);
    EXPECT_EQ(r.top, area.top);
    EXPECT_EQ(r.Width(), 4);
    EXPECT_EQ(r.Height(), 3);
    EXPECT_FLOAT_EQ(palette->SwatchScale(), 1.0f);
    pane->Draw();
    // Row r.top is the black frame and the image's row 1 is drawn at r.top + 1, so pixel (2, 1)
    // shows red 2, green 1 and blue 7.
    EXPECT_TRUE(Same(PanePixel(pane, r.left + 2, r.top), {0, 0, 0, 255})); // framed in black
    EXPECT_TRUE(Same(PanePixel(pane, r.left + 2, r.top + 1), {2, 1, 7, 255}));
    // A left click on that pixel sets the fill to its colour and reports the fill id.
    PressPane(KW_Point(r.left + 2, r.top + 1), 1);
    EXPECT_TRUE(Same(shape->fMyStyle.fFillCol.value, {2, 1, 7, 255}));
    EXPECT_EQ(keys.back(), 10024);

    // A broken file keeps the old image.
    KW_Message bad(StyleWnd::kMsgCustomSwatch);
    bad.AddString("path", broken.c_str());
    palette->DispatchMessage(&bad);
    EXPECT_EQ(SwatchImage().Width(), 4);

    // Wide in a tall area: fitted to the width and centred down.
    KW_Message w(StyleWnd::kMsgCustomSwatch);
    w.AddString("path", wide.c_str());
    palette->DispatchMessage(&w);
    r = pane->SwatchRect();
    // Fitted to the width. For an area 150 wide, 150 / 180 = 0.833, so 20 rows become about 16.7
    // and the top is area.top + lround((111 - 16.7) / 2) = area.top + 47.
    const float scale = static_cast<float>(area.Width()) / static_cast<float>(wideWidth);
    EXPECT_FLOAT_EQ(palette->SwatchScale(), scale);
    EXPECT_EQ(r.left, area.left);
    EXPECT_EQ(r.right, area.right);
    EXPECT_EQ(r.top, area.top + static_cast<int>(std::lround((111.0f - scale * 20.0f) / 2.0f)));
    pane->Draw();
    // The middle is scaled, so only blue can be checked, since it is 7 everywhere in the ramp. The
    // tolerance of 1 allows for blending.
    const rgb_color middle = PanePixel(pane, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_NEAR(middle.b, 7, 1);

    // The right edge picks column W - 1; the right button sets the line.
    PressPane(KW_Point(r.right, r.top), 2);
    EXPECT_EQ(shape->fMyStyle.fLineCol.value.r, (wideWidth - 1) % 256);
    EXPECT_EQ(keys.back(), 10026);
    // Alt with the left button while the line swatch is disabled: the fill.
    shape->fHasOutline = false;
    palette->UpdateFromSelection();
    // The line swatch is disabled, so the pick goes to the fill. The left edge is column 0, so red
    // is 0.
    PressPane(KW_Point(r.left, r.top), 1, 4);
    EXPECT_EQ(shape->fMyStyle.fFillCol.value.r, 0);
    EXPECT_EQ(keys.back(), 10024);
}

TEST(SwatchMenu, TakesTheFirstHundredImagesSortedAndLoadsOne)
{
    InitImageCodecs();
    SwatchImage().Free();
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // 101 image names (empty files: listed, not loadable) and a text file.
    for (int i = 0; i < 101; i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "s%03d.bmp", i);
        FILE* f = std::fopen(folder.Path(name).c_str(), "wb");
        std::fclose(f);
    }
    FILE* f = std::fopen(folder.Path("notes.txt").c_str(), "wb");
    std::fclose(f);

    // 100 image items, the separator and "Custom Image..." make 102. notes.txt is not listed, and
    // one of the 101 images is left out.
    KW_Menu* menu = BuildSwatchMenu(folder.Path().c_str());
    ASSERT_EQ(menu->CountItems(), 102);
    EXPECT_STREQ(menu->ItemLabelAt(101), "Custom Image...");
    EXPECT_EQ(menu->ItemMessage(101), StyleWnd::kMsgCustomSwatch);
    for (int i = 1; i < 100; i++)
        EXPECT_LT(std::string(menu->ItemLabelAt(i - 1)), std::string(menu->ItemLabelAt(i)));
    // The one left out is the last in listing order.
    std::string last;
    KW_DirLister lister(folder.Path().c_str());
    while (const char* name = lister.NextName()) {
        if (std::string(name) != "notes.txt")
            last = name;
    }
    ASSERT_FALSE(last.empty());
    for (int i = 0; i < 100; i++)
        EXPECT_NE(last, menu->ItemLabelAt(i));
    for (int i = 0; i < 100; i++) {
        const int32_t message = menu->ItemMessage(i);
        EXPECT_GE(message, StyleWnd::kMsgFirstSwatch);
        EXPECT_LE(message, StyleWnd::kMsgLastSwatch);
    }
    // The empty files cannot be loaded, so no swatch image is left loaded.
    EXPECT_FALSE(SwatchImage().IsValid());

    // A folder with one good image among names: it is loaded and ticked.
    TempFolder second;
    KW_BaseImage image;
    FillRamp(&image, 5, 5);
    ASSERT_EQ(SaveImage(second.Path("b.png").c_str(), &image, PngWriterIndex, 90), 0);
    menu = BuildSwatchMenu(second.Path().c_str());
    ASSERT_EQ(menu->CountItems(), 3);
    // b.png is the only image, so it is the first swatch item and is loaded at once.
    EXPECT_TRUE(menu->IsChecked(StyleWnd::kMsgFirstSwatch));
    EXPECT_EQ(SwatchImage().Width(), 5);

    // An empty or missing folder: the separator and "Custom Image..." only.
    menu = BuildSwatchMenu(folder.Path("missing").c_str());
    EXPECT_EQ(menu->CountItems(), 2);
    SwatchImage().Free();
}

// --- Brush Settings ----------------------------------------------------------------

class BrushSettings : public StylePalette {
protected:
    // The palette setup runs first, and the test stops if that was skipped, so the brush folder is
    // checked only when there is a display.
    void SetUp() override
    {
        StylePalette::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(brushes.Ok());
    }

    // n brushes "bK_1_30_50.png" of 8 x 8 pixels.
    void LoadBrushes(int n)
    {
        // Each brush is an 8 by 8 ramp named "bK_1_30_50.png". The OK test finds angle 30, align
        // on and spacing 0.5 for such a brush.
        for (int i = 0; i < n; i++) {
            char name[32];
            std::snprintf(name, sizeof(name), "b%d_1_30_50.png", i);
            WriteRamp(brushes, name, 8, 8);
        }
        // LoadBrushesFrom returns how many brushes it loaded, which must be n.
        ASSERT_EQ(LoadBrushesFrom(brushes.Path().c_str()), n);
    }

    TempFolder brushes;
};

TEST_F(BrushSettings, PickerRowsFollowTheBrushCount)
{
    // A row 320 wide holds ten 32-pixel cells. With cell 0 for None, nine brushes fit in one row
    // and a tenth starts a second.
    EXPECT_EQ(BrushPicker::SizeFor(0), KW_Point(320, 32));
    EXPECT_EQ(BrushPicker::SizeFor(9), KW_Point(320, 32));
    EXPECT_EQ(BrushPicker::SizeFor(10), KW_Point(320, 64));
    LoadBrushes(9);
    T_Style style(0);
    // Built with no parent and never run; only its picker size is read.
    auto dialog = std::make_unique<BrushDlog>(&style, nullptr);
    EXPECT_EQ(dialog->Picker()->Size(), KW_Point(320, 32));
}

TEST_F(BrushSettings, OkWritesThePickedBrushAndCancelNothing)
{
    LoadBrushes(3);
    T_Shape* shape = AddShape(layer, "s");
    shape->fHasOutline = true;
    // A name that matches no loaded brush makes the dialog open with nothing selected.
    shape->fMyStyle.fBrushName = "gone.png"; // no loaded brush has it
    shape->fMyStyle.fBrushSteady = true;
    Open();
    SelectShape(shape);

    // Cancel after picking a brush: nothing changes.
    bool noneShown = false;
    std::string steadyShown;
    {
        ModalScript script({[&](KW_Wnd* w) {
            auto* d = static_cast<BrushDlog*>(w->LayerAt(0));
            noneShown = d->Selected() == nullptr;
            steadyShown = d->SteadyBox()->Value() ? "on" : "off";
            KW_Message m;
            // x = 37 lies in the second 32-pixel cell.
            d->Picker()->MouseDown(KW_Point(32 + 5, 5), 1, 0, &m); // cell 1 = the first brush
            // Escape cancels, so the pick and the steady box are thrown away.
            w->KeyDown(KEY_ESCAPE, 0);
        }});
        palette->PostMessage(StyleWnd::kMsgBrush);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(noneShown);
    EXPECT_EQ(steadyShown, "on");
    EXPECT_STREQ(shape->fMyStyle.fBrushName.Text(), "gone.png");

    // OK after picking the second brush: its name and its own settings.
    std::string angle;
    {
        ModalScript script({[&](KW_Wnd* w) {
            auto* d = static_cast<BrushDlog*>(w->LayerAt(0));
            KW_Message m;
            // x = 69 lies in cell 2, the second brush.
            d->Picker()->MouseDown(KW_Point(2 * 32 + 5, 5), 1, 0, &m);
            angle = d->AngleField()->Value();
            d->SteadyBox()->SetValue(false);
            w->KeyDown(KEY_RETURN, 0);
        }});
        palette->PostMessage(StyleWnd::kMsgBrush);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(angle, "30");
    T_Style& s = shape->fMyStyle;
    // Cell 2 is the list's item 1, so the picker follows BrushList order.
    EXPECT_STREQ(s.fBrushName.Text(), BrushList().GetItem(1)->fName.Text()); // the list's order
    EXPECT_TRUE(s.fBrushAlign);
    // 30 degrees stored as radians, about 0.5236.
    EXPECT_NEAR(s.fBrushJitter, 30.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_NEAR(s.fBrushSpacing, 0.5f, 1e-5f);
    EXPECT_FALSE(s.fBrushSteady);
    ASSERT_NE(palette->ShownBrush(), nullptr);
    // The style draws with the shown brush's own render image, referenced by pointer.
    EXPECT_EQ(s.fBrushRenderImage, &palette->ShownBrush()->fRenderImage);
    EXPECT_TRUE(doc->CanUndo());

    // An unknown name opens on "None", and OK clears it.
    s.fBrushName = "unknown.png";
    {
        // Return at once gives OK with None selected.
        ModalScript script({[&](KW_Wnd* w) { w->KeyDown(KEY_RETURN, 0); }});
        palette->PostMessage(StyleWnd::kMsgBrush);
    }
    EXPECT_STREQ(s.fBrushName.Text(), "");
    EXPECT_EQ(palette->ShownBrush(), nullptr);
}

TEST_F(BrushSettings, OutOfRangeFieldsAreSetToTheirBoundAndKeepTheDialogOpen)
{
    T_Style style(0);
    std::string shown[2];
    bool stillOpen = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = static_cast<BrushDlog*>(w->LayerAt(0));
            // Both values are over their bounds: 400 degrees and a spacing of 1500.
            d->AngleField()->SetValue("400");
            d->SpacingField()->SetValue("1500");
            // This first OK is refused. The fields are set to 360 and 1000, and the dialog stays
            // open for the second step.
            w->KeyDown(KEY_RETURN, 0);
        },
        [&](KW_Wnd* w) {
            auto* d = static_cast<BrushDlog*>(w->LayerAt(0));
            stillOpen = true;
            shown[0] = d->AngleField()->Value();
            shown[1] = d->SpacingField()->Value();
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    // DoModal runs the script steps in order while the dialog is open, and returns MSG_OK from the
    // second Return.
    auto* dialog = new BrushDlog(&style, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown[0], "360");
    EXPECT_EQ(shown[1], "1000");
    // 360 degrees is stored as 2 pi radians. The spacing field's 1000 is stored as 10, a hundredth
    // of the field, as 50 gave 0.5 above.
    EXPECT_NEAR(style.fBrushJitter, 2.0f * 3.14159265f, 1e-4f);
    EXPECT_FLOAT_EQ(style.fBrushSpacing, 10.0f);
}

} // namespace
