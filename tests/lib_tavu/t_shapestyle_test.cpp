// Shape effects: the factory by type id and menu code, the default values,
// the effects' values in the style block and their read-back, and what a
// confirmed or cancelled edit does to the document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/ss_angledpen.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_halo.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_splotchy.h"
#include "lib_tavu/ss_spots.h"
#include "lib_tavu/ss_texture.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/tavudoc.h"
#include "tests/test_support/temp_folder.h"

namespace {

using test_support::TempFolder;

// Renders the effect's values as text through a memory stream opened for writing, so the tests can
// compare exact output.
std::string WriteEffect(T_ShapeStyle& effect)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    effect.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Feeds the text to the effect's Read and passes back its success flag; values read before a
// failure stay set.
bool ReadEffect(T_ShapeStyle& effect, const std::string& text)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    return effect.Read(&stream);
}

// Pairs a type id with the class the factory must build for it, compared through typeid of the
// dynamic object.
struct FactoryCase {
    int type;
    const std::type_info* cls;
};

// Type ids run from 0 to 8, one per effect class.
const FactoryCase kFactoryCases[] = {
    {0, &typeid(SS_Shaded)},  {1, &typeid(SS_Splotchy)}, {2, &typeid(SS_Soft)},
    {3, &typeid(SS_Spots)},   {4, &typeid(SS_Halo)},     {5, &typeid(SS_Gradient)},
    {6, &typeid(SS_Texture)}, {7, &typeid(SS_Sketchy)},  {8, &typeid(SS_AngledPen)},
};

} // namespace

// The menu code is 10203 plus the type id, so type 5 is code 10208 and yields an SS_Gradient;
// StyleType must give back the id it was built from.
TEST(ShapeStyleFactory, CreatesEachClassByTypeAndCode)
{
    for (const FactoryCase& c : kFactoryCases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<T_ShapeStyle> byType(CreateShapeStyleByType(c.type));
        ASSERT_NE(byType, nullptr);
        EXPECT_EQ(typeid(*byType), *c.cls);
        EXPECT_EQ(byType->StyleType(), c.type);
        std::unique_ptr<T_ShapeStyle> byCode(CreateShapeStyle(10203 + c.type));
        ASSERT_NE(byCode, nullptr);
        EXPECT_EQ(typeid(*byCode), *c.cls);
    }
}

TEST(ShapeStyleFactory, UnknownTypesAndCodesGiveNull)
{
    // Nine is one past the last type, and 10203 is a menu code, not a type id.
    for (int type : {-1, 9, 10, 10203, INT_MAX, INT_MIN})
        EXPECT_EQ(CreateShapeStyleByType(type), nullptr) << type;
    // 10202 is "<plain>": no effect.
    for (int code : {0, 10202, 10212, -10203})
        EXPECT_EQ(CreateShapeStyle(code), nullptr) << code;
}

// Floats are written with six decimals, flags as true or false, colours as four integers from 0 to
// 255, and every value is followed by a space; the gradient writes three bracketed key blocks and
// then its flag.
TEST(ShapeStyleValues, DefaultsWriteTheirExactValueLines)
{
    const struct {
        int type;
        const char* text;
    } cases[] = {
        {0, "2.356194 0.033333 0.033333 0 0 0 128 false "},
        {1, "24 0.133333 true "},
        {2, "0.016667 "},
        {3, "0.066667 0.016667 0.133333 0.033333 0.785398 255 0 0 255 "},
        {4, "0.016667 0.033333 255 255 0 255 false "},
        {5,
         "[\n\tkeys 1\n\t\t0 1 0.1 0.5 4.712389\n]\n\t\t"
         "[\n\tkeys 1\n\t\t0 1 0.1 0.5 1 1 1 1\n]\n\t\t"
         "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0 0 1\n]\n\t\tfalse "},
        {6, "\"\" 0 "},
        {7, "0.004167 "},
        {8, "0.016667 0.785398 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(c.type));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(WriteEffect(*effect), c.text);
        // A freshly built effect has no keys past frame 0, so its duration is 0.
        EXPECT_EQ(effect->AnimDuration(), 0);
    }
}

TEST(ShapeStyleValues, ChangedValuesReadBackToSixDecimals)
{
    // The offset 0.0123456 is written as 0.012346, which is why the read-back is checked against
    // that rounded value.
    SS_Shaded shaded(1.25f, 0.0123456f, 0.5f, MakeColor(1, 2, 3, 4));
    shaded.fShadowOnly = true;
    SS_Shaded shadedBack;
    ASSERT_TRUE(ReadEffect(shadedBack, WriteEffect(shaded)));
    EXPECT_NEAR(shadedBack.fLightAngle, 1.25f, 1e-6);
    EXPECT_NEAR(shadedBack.fShadeOffset, 0.012346f, 1e-6);
    EXPECT_NEAR(shadedBack.fShadeBlur, 0.5f, 1e-6);
    EXPECT_EQ(shadedBack.fShadeColor.r, 1);
    EXPECT_EQ(shadedBack.fShadeColor.a, 4);
    EXPECT_TRUE(shadedBack.fShadowOnly);

    SS_Splotchy splotchy;
    // The magnitude is an integer field, so a negative value must survive unchanged.
    splotchy.fMagnitude = -7;
    splotchy.fSplotchScale = 3.0f;
    splotchy.fMonochrome = false;
    SS_Splotchy splotchyBack;
    ASSERT_TRUE(ReadEffect(splotchyBack, WriteEffect(splotchy)));
    EXPECT_EQ(splotchyBack.fMagnitude, -7);
    EXPECT_FLOAT_EQ(splotchyBack.fSplotchScale, 3.0f);
    EXPECT_FALSE(splotchyBack.fMonochrome);

    SS_Spots spots;
    spots.fSpotLength = 0.1f;
    spots.fSpotWidth = 0.2f;
    spots.fLengthSpacing = 0.3f;
    spots.fWidthSpacing = 0.4f;
    spots.fSpotAngle = -1.5f;
    spots.fSpotColor = MakeColor(9, 8, 7, 6);
    SS_Spots spotsBack;
    ASSERT_TRUE(ReadEffect(spotsBack, WriteEffect(spots)));
    EXPECT_NEAR(spotsBack.fSpotLength, 0.1f, 1e-6);
    EXPECT_NEAR(spotsBack.fSpotWidth, 0.2f, 1e-6);
    EXPECT_NEAR(spotsBack.fLengthSpacing, 0.3f, 1e-6);
    EXPECT_NEAR(spotsBack.fWidthSpacing, 0.4f, 1e-6);
    EXPECT_NEAR(spotsBack.fSpotAngle, -1.5f, 1e-6);
    EXPECT_EQ(spotsBack.fSpotColor.g, 8);

    SS_Halo halo;
    halo.fInsetRadius = 0.25f;
    halo.fBlurRadius = 0.125f;
    halo.fHaloColor = MakeColor(0, 255, 0, 100);
    halo.fHaloOnly = true;
    SS_Halo haloBack;
    ASSERT_TRUE(ReadEffect(haloBack, WriteEffect(halo)));
    EXPECT_FLOAT_EQ(haloBack.fInsetRadius, 0.25f);
    EXPECT_FLOAT_EQ(haloBack.fBlurRadius, 0.125f);
    EXPECT_EQ(haloBack.fHaloColor.a, 100);
    EXPECT_TRUE(haloBack.fHaloOnly);

    SS_AngledPen pen;
    pen.fPenRadius = 0.05f;
    pen.fPenAngle = 2.0f;
    SS_AngledPen penBack;
    ASSERT_TRUE(ReadEffect(penBack, WriteEffect(pen)));
    EXPECT_FLOAT_EQ(penBack.fPenRadius, 0.05f);
    EXPECT_FLOAT_EQ(penBack.fPenAngle, 2.0f);

    SS_Soft soft(0.75f);
    SS_Sketchy sketchy;
    sketchy.fRoughness = 0.01f;
    SS_Soft softBack;
    SS_Sketchy sketchyBack;
    ASSERT_TRUE(ReadEffect(softBack, WriteEffect(soft)));
    ASSERT_TRUE(ReadEffect(sketchyBack, WriteEffect(sketchy)));
    EXPECT_FLOAT_EQ(softBack.fBlurRadius, 0.75f);
    EXPECT_FLOAT_EQ(sketchyBack.fRoughness, 0.01f);

    SS_Texture texture;
    // The quotes around the written path keep the space inside it from splitting the value.
    texture.fTexturePath = "/images/paper grain.png";
    texture.fFillMode = kTextureStretch;
    SS_Texture textureBack;
    ASSERT_TRUE(ReadEffect(textureBack, WriteEffect(texture)));
    EXPECT_EQ(std::string(textureBack.fTexturePath.Text()), "/images/paper grain.png");
    EXPECT_EQ(textureBack.fFillMode, kTextureStretch);
}

TEST(ShapeStyleValues, ColourComponentsAreClampedOnReading)
{
    SS_Shaded shaded;
    // The fields run r, g, b, a: 300 is clamped to 255 and -5 to 0, while 10 and 0 are kept.
    ASSERT_TRUE(ReadEffect(shaded, "0.5 0.1 0.1 300 -5 10 0 true "));
    EXPECT_EQ(shaded.fShadeColor.r, 255);
    EXPECT_EQ(shaded.fShadeColor.g, 0);
    EXPECT_EQ(shaded.fShadeColor.b, 10);
    EXPECT_EQ(shaded.fShadeColor.a, 0);
}

TEST(ShapeStyleValues, ReadStopsAtTheFirstMissingValue)
{
    SS_Shaded shaded;
    // Only the light angle is present, so it is set and every later field keeps its default, such
    // as the offset of one thirtieth and the alpha of 128.
    EXPECT_FALSE(ReadEffect(shaded, "0.5"));
    EXPECT_FLOAT_EQ(shaded.fLightAngle, 0.5f);
    EXPECT_FLOAT_EQ(shaded.fShadeOffset, 1.0f / 30.0f);
    EXPECT_EQ(shaded.fShadeColor.a, 128);

    // A value of the wrong kind fails as well.
    const struct {
        int type;
        const char* text;
    } cases[] = {
        {0, "0.5 0.1 0.1 0 0 0 128 maybe "},
        {1, "many 0.1 true "},
        {2, ""},
        {3, "0.1 0.1 0.1 0.1 0.1 255 0 0 "},
        {4, "0.1 0.1 255 255 0 255 "},
        {5, "[ keys 1 0 1 0.1 0.5 1 ] [ keys 1 0 1 0.1 0.5 1 1 1 1 ] "},
        {6, "no-quotes 0 "},
        {6, "\"a.png\" "},
        {7, "x "},
        {8, "0.1 "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(c.type));
        EXPECT_FALSE(ReadEffect(*effect, c.text)) << c.type << ": " << c.text;
    }
}

TEST(ShapeStyleValues, GradientKeepsItsKeysAndDuration)
{
    SS_Gradient gradient;
    // A key at frame 48, on top of the one at frame 0, sets the duration to 48; after the read
    // both keys are present and writing again gives the same text.
    gradient.fColor2.SetValue(48, MakeColor(0, 0, 255, 255));
    gradient.fRadial = true;
    EXPECT_EQ(gradient.AnimDuration(), 48);

    std::string text = WriteEffect(gradient);
    SS_Gradient back;
    ASSERT_TRUE(ReadEffect(back, text));
    EXPECT_EQ(back.AnimDuration(), 48);
    ASSERT_EQ(back.fColor2.CountKeys(), 2);
    EXPECT_EQ(back.fColor2.GetKeyWhen(1), 48);
    EXPECT_TRUE(back.fRadial);
    EXPECT_EQ(WriteEffect(back), text);

    // The duration is the longest of the three channels.
    back.fGradientAngle.SetValue(60, 1.0f);
    // The duration follows the longest channel, so a later key on the angle raises it to 60.
    EXPECT_EQ(back.AnimDuration(), 60);
}

TEST(ShapeStyleValues, TexturePathIsRelativeInsideTheFileFolder)
{
    TempFolder folder("tavu_texture");
    ASSERT_TRUE(folder.Ok());
    std::string file = folder.Path("doc.txt");

    SS_Texture texture;
    // The path lies inside the folder that holds the written file, so it is stored relative to
    // that folder and made absolute again on reading.
    texture.fTexturePath = folder.Path("tex/wood.png").c_str();
    KW_FileStream out;
    // Opening with false writes and with true reads; 0 means success.
    ASSERT_EQ(out.Open(file.c_str(), false), 0);
    texture.Write(&out);
    // The newline ends the record so that ScanLine can read it as one line.
    out.WriteNewline();
    out.Close();

    KW_FileStream in;
    ASSERT_EQ(in.Open(file.c_str(), true), 0);
    char line[256] = {0};
    ASSERT_TRUE(in.ScanLine(sizeof line, line));
    EXPECT_STREQ(line, "\"tex/wood.png\" 0 ");
    // Rewinding lets Read start at the record that ScanLine just consumed.
    in.Rewind();
    SS_Texture back;
    ASSERT_TRUE(back.Read(&in));
    EXPECT_EQ(std::string(back.fTexturePath.Text()), folder.Path("tex/wood.png"));
    in.Close();
}

namespace {

// --- The editor ------------------------------------------------------------------------

// Services whose editor answers as told and records what it was handed.
class EditorServices : public KW_Services {
public:
    // Records what the editor was handed and answers with the preset confirm flag, without opening
    // any window.
    bool EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor, const rgb_color&, float lineWidth,
                        KW_Wnd*, TavuDoc*) override
    {
        calls++;
        edited = effect;
        style = styleColor;
        width = lineWidth;
        return confirm;
    }
    bool confirm = false;
    int calls = 0;
    T_ShapeStyle* edited = nullptr;
    rgb_color style = {0, 0, 0, 0};
    float width = 0;
};

// Swaps in the given services for as long as the object lives and puts the previous ones back when
// it is destroyed.
struct InstalledServices {
    explicit InstalledServices(KW_Services* s) : fBefore(KW_SetServices(s)) {}
    ~InstalledServices() { KW_SetServices(fBefore); }
    KW_Services* fBefore;
};

TEST(ShapeStyleEditor, OnlyAConfirmedEditEmptiesTheUndoHistoryAndMarksTheDocumentDirty)
{
    const struct {
        bool installed;
        bool confirm;
        bool historyKept;
        bool dirty;
    } cases[] = {{false, false, true, false}, {true, false, true, false}, {true, true, false, true}};
    for (const auto& c : cases) {
        TavuDoc doc;
        MeshLayer* layer = new MeshLayer();
        doc.AddLayer(layer);
        // PrepUndo records one undo step, so the history has something that a confirmed edit can
        // clear.
        doc.PrepUndo(layer);
        ASSERT_TRUE(doc.CanUndo());
        ASSERT_FALSE(doc.IsDirty());
        EditorServices services;
        services.confirm = c.confirm;
        std::unique_ptr<InstalledServices> installed;
        if (c.installed)
            installed = std::make_unique<InstalledServices>(&services);
        SS_Halo halo;
        // The first colour is the one the editor receives as the style colour, so services.style.b
        // reads 3.
        halo.EditDialog(rgb_color{1, 2, 3, 4}, rgb_color{9, 9, 9, 9}, 6.0f, nullptr, &doc);
        EXPECT_EQ(doc.CanUndo(), c.historyKept) << c.installed << c.confirm;
        EXPECT_EQ(doc.IsDirty(), c.dirty) << c.installed << c.confirm;
        if (c.installed) {
            EXPECT_EQ(services.calls, 1);
            EXPECT_EQ(services.edited, &halo);
            EXPECT_EQ(services.style.b, 3);
            EXPECT_FLOAT_EQ(services.width, 6.0f);
        }
    }
}

} // namespace
