// The layer kinds with a script class of their own, on a document built
// here: image, group, switch, particle and 3D layers, their registered
// bases, the children they hand out, their settings and the errors of
// their bindings.
#include "tests/scripting/script_fixture.h"

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

#include <memory>
#include <string>

namespace {

using test_support::TempFolder;
using test_support::WriteWholeFile;

template <class Layer> Layer* AddNamed(TavuDoc* doc, const char* name)
{
    auto* layer = new Layer();
    layer->SetName(name);
    doc->AddLayer(layer);
    return layer;
}

TavuLayer* AddChild(GroupLayer* group, const char* name)
{
    TavuLayer* child = new MeshLayer();
    child->SetName(name);
    group->AddLayer(child);
    return child;
}

// A document of one layer of each kind; the group holds "A", "B", "A".
class TavuLayerKindsTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        fDoc = std::make_unique<TavuDoc>();
        fImage = AddNamed<ImageLayer>(fDoc.get(), "Image");
        fGroup = AddNamed<GroupLayer>(fDoc.get(), "Group");
        for (const char* name : {"A", "B", "A"})
            AddChild(fGroup, name);
        fSwitch = AddNamed<SwitchLayer>(fDoc.get(), "Switch");
        for (const char* name : {"left", "right"})
            AddChild(fSwitch, name);
        fParticles = AddNamed<ParticleLayer>(fDoc.get(), "Particles");
        fMesh3D = AddNamed<Mesh3DLayer>(fDoc.get(), "Model");
        SetGlobalObject("doc", fDoc.get(), "TavuDoc");
        SetGlobalObject("image", fImage, "ImageLayer");
        SetGlobalObject("group", fGroup, "GroupLayer");
        SetGlobalObject("switch", fSwitch, "SwitchLayer");
        SetGlobalObject("particles", fParticles, "ParticleLayer");
        SetGlobalObject("model", fMesh3D, "Mesh3DLayer");
    }

    void TearDown() override
    {
        ScriptFixture::TearDown(); // the interpreter goes before the document
        fDoc.reset();
    }

    std::unique_ptr<TavuDoc> fDoc;
    // Owned by the document.
    ImageLayer* fImage = nullptr;
    GroupLayer* fGroup = nullptr;
    SwitchLayer* fSwitch = nullptr;
    ParticleLayer* fParticles = nullptr;
    Mesh3DLayer* fMesh3D = nullptr;
};

TEST_F(TavuLayerKindsTest, ClassesAndBases)
{
    struct Case {
        const char* global;
        const char* base;
        int type;
    };
    for (const Case& c : {Case{"image", "class TavuLayer", 2}, Case{"group", "class TavuLayer", 3},
                          Case{"switch", "class GroupLayer", 5}, Case{"particles", "class GroupLayer", 6},
                          Case{"model", "class TavuLayer", 8}}) {
        const std::string g = c.global;
        EXPECT_EQ(Number(g + ":LayerType()"), c.type) << g;
        EXPECT_EQ(Text("tolua.type(getmetatable(TAVU[tolua.type(" + g + ")]))"), c.base) << g;
        // No class functions, no delete: the document owns every layer.
        EXPECT_EQ(Text("TAVU[tolua.type(" + g + ")].new"), "nil") << g;
        EXPECT_EQ(Text("rawget(TAVU[tolua.type(" + g + ")], 'delete')"), "nil") << g;
    }
    // Group methods on the switch and particle kinds, layer methods on all.
    EXPECT_EQ(Number("switch:CountLayers()"), 2);
    EXPECT_EQ(Number("particles:CountLayers()"), 0);
    EXPECT_EQ(Text("model:Name() .. image:Name() .. switch:Name()"), "ModelImageSwitch");
    // Any kind is accepted where a layer or a group is asked for.
    ASSERT_EQ(Run("doc:PrepUndo(switch) doc:PrepUndo(model)"), "");
    EXPECT_TRUE(fDoc->CanUndo());
    // The document hands its layers out as TavuLayer; a value handed out
    // under its kind before keeps the kind, and a cast reaches it too.
    EXPECT_TRUE(Truth("rawequal(doc:Layer(0), image)"));
    EXPECT_EQ(Text("tolua.type(doc:Layer(0))"), "ImageLayer");
    AddNamed<SwitchLayer>(fDoc.get(), "Unseen");
    EXPECT_EQ(Text("tolua.type(doc:Layer(5))"), "TavuLayer");
    EXPECT_EQ(Number("tolua.cast(doc:Layer(5), 'SwitchLayer'):CountLayers()"), 0);
    // Neither a plain layer nor an image layer is a group.
    EXPECT_EQ(Run("TAVU.GroupLayer.CountLayers(group:Layer(0))"),
              ArgError("CountLayers", 1, "TavuLayer", "GroupLayer"));
    EXPECT_EQ(Run("TAVU.GroupLayer.CountLayers(image)"),
              ArgError("CountLayers", 1, "ImageLayer", "GroupLayer"));
}

TEST_F(TavuLayerKindsTest, MethodsOfEachClass)
{
    // A class's own methods (not those of its bases), sorted; no members.
    struct Case {
        const char* name;
        const char* methods;
    };
    const Case cases[] = {
        {"ImageLayer", "PixelHeight PixelWidth SetSourceImage SourceImage"},
        {"GroupLayer",
         "CountLayers DepthSort Expand FullDepthSort GetGroupMask IsExpanded Layer LayerByDepth "
         "LayerByName SetGroupMask"},
        {"SwitchLayer", "GetValue InterpMode SetInterpMode SetSourceFile SetValue SwitchValues"},
        {"ParticleLayer",
         "Damping EvenlySpaced FinalizeSettings FreeFloating FullSpeedStart GetAcceleration "
         "GetDirection GetNumParticles GetVelocity Lifetime Orientation RandomStartTime "
         "RunningTrack SetAcceleration SetDamping SetDirection SetEvenlySpaced SetFreeFloating "
         "SetFullSpeedStart SetLifetime SetNumParticles SetOrientation SetRandomSeed "
         "SetRandomStartTime SetSourceDimensions SetVelocity SourceDimensions"},
        {"Mesh3DLayer", "EdgeOffset SetEdgeOffset SetSourceMesh SourceMesh"},
    };
    for (const Case& c : cases) {
        const std::string cls = std::string("TAVU.") + c.name;
        EXPECT_EQ(Text(SortedFunctionNames(cls)), c.methods) << c.name;
        EXPECT_EQ(Text("next(rawget(" + cls + ", '.get') or {})"), "nil") << c.name;
    }
}

TEST_F(TavuLayerKindsTest, ImageLayer)
{
    EXPECT_EQ(Text("image:SourceImage()"), "");
    EXPECT_EQ(Number("image:PixelWidth()"), -1);
    ImageLayer::MakePlaceholder(fImage->Image()); // as a first drawing would load it
    EXPECT_EQ(Number("image:PixelWidth()"), ImageLayer::kPlaceholderWidth);
    EXPECT_EQ(Number("image:PixelHeight()"), ImageLayer::kPlaceholderHeight);
    ASSERT_EQ(Run("image:SetSourceImage('/pictures/face.png')"), "");
    EXPECT_EQ(Text("image:SourceImage()"), "/pictures/face.png");
    // The old image is dropped; the new one loads when the layer is drawn.
    EXPECT_EQ(Number("image:PixelWidth()"), -1);
    EXPECT_EQ(Number("image:PixelHeight()"), -1);
    ASSERT_EQ(Run("image:SetSourceImage(nil)"), "");
    EXPECT_EQ(Text("image:SourceImage()"), "");
    ExpectErrors({
        {"image:SetSourceImage({})", ArgError("SetSourceImage", 2, "table", "string")},
        {"image:PixelWidth(1)", ArgError("PixelWidth", 2, "number", "[no object]")},
        {"TAVU.ImageLayer.SourceImage(group)", ArgError("SourceImage", 1, "GroupLayer", "ImageLayer")},
        {"TAVU.ImageLayer.PixelHeight(nil)", "invalid 'self' in function 'PixelHeight'"},
    });
}

TEST_F(TavuLayerKindsTest, GroupChildren)
{
    EXPECT_EQ(Number("group:CountLayers()"), 3);
    EXPECT_EQ(Text("group:Layer(1.9):Name()"), "B");
    EXPECT_EQ(Text("tolua.type(group:Layer(0))"), "TavuLayer");
    // The first of two children of one name, in child order.
    EXPECT_TRUE(Truth("rawequal(group:LayerByName('A'), group:Layer(0))"));
    EXPECT_EQ(Text("group:LayerByName('a')"), "nil");
    EXPECT_EQ(Text("group:LayerByName(nil)"), "nil");
    EXPECT_TRUE(Truth("rawequal(group:Layer(0):Parent(), group)"));
    EXPECT_EQ(TakeErrors(), "");
    for (const char* call : {"group:Layer(-1)", "group:Layer(group:CountLayers())", "group:LayerByDepth(3)"})
        EXPECT_EQ(Text(call), "nil") << call;
    EXPECT_EQ(TakeErrors(),
              "GroupLayer:Layer - out of range\nGroupLayer:Layer - out of range\n"
              "GroupLayer:LayerByDepth - out of range\n");

    // Depth order: with depth sorting on, the farthest child comes first.
    fGroup->SetDepthSort(true);
    ASSERT_EQ(
        Run("local v = KW.Vector3:new_local() v:Set(0, 0, -5) group:Layer(2).fTranslation:SetValue(0, v)"
            "group:Layer(2):UpdateCurFrame()"),
        "");
    ASSERT_EQ(Run("group:FullDepthSort(doc)"), "");
    EXPECT_TRUE(Truth("rawequal(group:LayerByDepth(0), group:Layer(2))"));
    EXPECT_TRUE(Truth("rawequal(group:LayerByDepth(1), group:Layer(0))"));
    // Back in front: DepthSort reorders the depth list it has.
    ASSERT_EQ(Run("local v = KW.Vector3:new_local() v:Set(0, 0, 5) group:Layer(2).fTranslation:SetValue(0, v)"
                  "group:Layer(2):UpdateCurFrame() group:DepthSort()"),
              "");
    EXPECT_TRUE(Truth("rawequal(group:LayerByDepth(2), group:Layer(2))"));
    EXPECT_EQ(TakeErrors(), "");

    ExpectErrors({
        {"group:Layer('first')", ArgError("Layer", 2, "string", "number")},
        {"group:Layer()", ArgError("Layer", 2, "[no object]", "number")},
        {"group:FullDepthSort(5)", ArgError("FullDepthSort", 2, "number", "TavuDoc")},
        {"group:DepthSort(doc, doc)", ArgError("DepthSort", 3, "TavuDoc", "[no object]")},
        {"group.CountLayers()", ArgError("CountLayers", 1, "[no object]", "GroupLayer")},
        {"TAVU.GroupLayer.LayerByName(nil, 'A')", "invalid 'self' in function 'LayerByName'"},
    });
}

TEST_F(TavuLayerKindsTest, GroupSettings)
{
    EXPECT_FALSE(Truth("group:IsExpanded()"));
    ASSERT_EQ(Run("group:Expand(true)"), "");
    EXPECT_TRUE(fGroup->IsExpanded());
    ASSERT_EQ(Run("group:Expand(nil)"), "");
    EXPECT_FALSE(fGroup->IsExpanded());
    EXPECT_EQ(Number("group:GetGroupMask()"), 0);
    ASSERT_EQ(Run("group:SetGroupMask(TAVU.GROUP_MASK_HIDE_ALL)"), "");
    EXPECT_EQ(fGroup->GetGroupMask(), GROUP_MASK_HIDE_ALL);
    ASSERT_EQ(Run("group:SetGroupMask(42.8)"), ""); // any value is stored
    EXPECT_EQ(Number("group:GetGroupMask()"), 42);
    ExpectErrors({
        {"group:Expand(1)", ArgError("Expand", 2, "number", "boolean")},
        {"group:SetGroupMask(true)", ArgError("SetGroupMask", 2, "boolean", "number")},
    });
}

TEST_F(TavuLayerKindsTest, SwitchKeys)
{
    // A new switch layer shows "" everywhere: its only key, at frame 0, is empty.
    EXPECT_EQ(Text("switch:GetValue(0) .. '|' .. switch:GetValue(50)"), "|");
    EXPECT_EQ(Number("switch:SwitchValues():CountKeys()"), 1);
    ASSERT_EQ(Run("switch:SetValue(10, 'right')"), "");
    EXPECT_EQ(Text("switch:GetValue(12.7)"), "right");
    EXPECT_EQ(Text("switch:GetValue(9)"), "");
    // The channel is the layer's own: keys set through it change the layer.
    EXPECT_TRUE(Truth("rawequal(switch:SwitchValues(), switch:SwitchValues())"));
    EXPECT_EQ(Text("tolua.type(switch:SwitchValues())"), "AnimString");
    ASSERT_EQ(Run("switch:SwitchValues():SetValue(20, 'left')"), "");
    EXPECT_STREQ(fSwitch->GetValue(25), "left");
    EXPECT_FALSE(IsScriptOwned(fSwitch->SwitchValues()));

    EXPECT_FALSE(Truth("switch:InterpMode()"));
    ASSERT_EQ(Run("switch:SetInterpMode(true)"), "");
    EXPECT_TRUE(fSwitch->InterpMode());
    ExpectErrors({
        {"switch:SetValue(5)", ArgError("SetValue", 3, "[no object]", "string")},
        {"switch:GetValue('now')", ArgError("GetValue", 2, "string", "number")},
        {"switch:SetInterpMode(0)", ArgError("SetInterpMode", 2, "number", "boolean")},
        {"TAVU.SwitchLayer.GetValue(group, 0)", ArgError("GetValue", 1, "GroupLayer", "SwitchLayer")},
        {"TAVU.SwitchLayer.SwitchValues(nil)", "invalid 'self' in function 'SwitchValues'"},
    });
}

TEST_F(TavuLayerKindsTest, SwitchDataFiles)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string good = folder.File("good.txt");
    WriteWholeFile(good, "TavuSwitch1\n5   right  \nnot a key\n12 left\n30\n");
    const std::string bad = folder.File("bad.txt");
    WriteWholeFile(bad, "TavuSwitch2\n5 right\n");

    ASSERT_EQ(Run("switch:SetValue(40, 'right')"), "");
    ASSERT_EQ(Run("switch:SetSourceFile('" + good + "')"), "");
    EXPECT_EQ(Number("switch:SwitchValues():CountKeys()"), 3); // frames 0, 5 and 12
    EXPECT_EQ(Text("switch:GetValue(7)"), "right");
    EXPECT_EQ(Text("switch:GetValue(40)"), "left");

    // A wrong first line: only the key at frame 0 is left.
    ASSERT_EQ(Run("switch:SetSourceFile('" + bad + "')"), "");
    EXPECT_EQ(Number("switch:SwitchValues():CountKeys()"), 1);
    EXPECT_EQ(Text("switch:GetValue(7)"), "");
    // So for a file that cannot be opened; an empty path only stores the path.
    ASSERT_EQ(Run("switch:SetValue(3, 'left') switch:SetSourceFile('" + folder.File("none.txt") + "')"), "");
    EXPECT_EQ(Number("switch:SwitchValues():CountKeys()"), 1);
    ASSERT_EQ(Run("switch:SetValue(3, 'left') switch:SetSourceFile('')"), "");
    EXPECT_EQ(Number("switch:SwitchValues():CountKeys()"), 2);
    EXPECT_STREQ(fSwitch->SourceFile(), "");
}

TEST_F(TavuLayerKindsTest, ParticleSettings)
{
    // Counts: the preview never above the count; the pool only grows.
    ASSERT_EQ(Run("particles:SetNumParticles(50.9, 80)"), "");
    EXPECT_EQ(Text("table.concat({particles:GetNumParticles(0, 0)}, ' ')"), "50 50");
    ASSERT_EQ(Run("particles:SetNumParticles(300, 7) particles:FinalizeSettings()"), "");
    EXPECT_EQ(Text("table.concat({particles:GetNumParticles(-1, 99)}, ' ')"), "300 7");
    EXPECT_EQ(fParticles->CountParticles(), 300);

    // The two-result getters answer the stored values, not what is passed in.
    ASSERT_EQ(Run("particles:SetDirection(1.5, 0.25) particles:SetVelocity(3, 0.5) "
                  "particles:SetAcceleration(-0.5, 8)"),
              "");
    EXPECT_EQ(Text("table.concat({particles:GetDirection(0, 0)}, ' ')"), "1.5 0.25");
    EXPECT_EQ(Text("table.concat({particles:GetVelocity(9, 9)}, ' ')"), "3 0.5");
    EXPECT_EQ(Text("table.concat({particles:GetAcceleration(0, 0)}, ' ')"), "-0.5 8");

    ASSERT_EQ(Run("particles:SetLifetime(12.6) particles:SetDamping(0.125) particles:SetRandomSeed(7)"
                  "particles:SetOrientation(false) particles:SetFreeFloating(false) "
                  "particles:SetEvenlySpaced(true) particles:SetRandomStartTime(true) "
                  "particles:SetFullSpeedStart(false)"),
              "");
    EXPECT_EQ(Number("particles:Lifetime()"), 12);
    EXPECT_EQ(Number("particles:Damping()"), 0.125);
    EXPECT_EQ(fParticles->RandomSeed(), 7);
    EXPECT_EQ(Text("tostring(particles:Orientation()) .. tostring(particles:FreeFloating()) .. "
                   "tostring(particles:EvenlySpaced()) .. tostring(particles:RandomStartTime()) .. "
                   "tostring(particles:FullSpeedStart())"),
              "falsefalsetruetruefalse");

    // The emitter size goes in and out as copies.
    ASSERT_EQ(Run("v = KW.Vector3:new_local() v:Set(4, 2, 1) particles:SetSourceDimensions(v) v.x = 100 "
                  "d = particles:SourceDimensions() d.y = 100"),
              "");
    EXPECT_EQ(fParticles->SourceDimensions().x, 4.0f);
    EXPECT_EQ(fParticles->SourceDimensions().y, 2.0f);
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("d")));

    // The emission channel is the layer's own.
    EXPECT_EQ(Text("tolua.type(particles:RunningTrack())"), "AnimBool");
    ASSERT_EQ(Run("particles:RunningTrack():SetValue(10, false)"), "");
    EXPECT_FALSE(fParticles->RunningTrack()->GetValue(15));
    EXPECT_FALSE(IsScriptOwned(fParticles->RunningTrack()));

    ExpectErrors({
        {"particles:GetNumParticles()", ArgError("GetNumParticles", 2, "[no object]", "number")},
        {"particles:GetDirection(0)", ArgError("GetDirection", 3, "[no object]", "number")},
        {"particles:SetSourceDimensions(nil)", ArgError("SetSourceDimensions", 2, "nil", "KW_Vector3")},
        {"particles:SetSourceDimensions(KW.Vector2:new_local())",
         ArgError("SetSourceDimensions", 2, "KW_Vector2", "KW_Vector3")},
        {"particles:SetOrientation('yes')", ArgError("SetOrientation", 2, "string", "boolean")},
        {"TAVU.ParticleLayer.FinalizeSettings(nil)", "invalid 'self' in function 'FinalizeSettings'"},
    });
}

TEST_F(TavuLayerKindsTest, Mesh3DLayerSource)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string obj = folder.File("tri.obj");
    WriteWholeFile(obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

    EXPECT_EQ(Text("model:SourceMesh()"), "");
    ASSERT_EQ(Run("model:SetSourceMesh('" + obj + "')"), "");
    EXPECT_EQ(Text("model:SourceMesh()"), obj);
    EXPECT_EQ(fMesh3D->Mesh3D()->CountPoints(), 3);
    EXPECT_EQ(fMesh3D->Mesh3D()->CountFaces(), 1);
    // "" clears the path and keeps the mesh imported before.
    ASSERT_EQ(Run("model:SetSourceMesh('')"), "");
    EXPECT_EQ(Text("model:SourceMesh()"), "");
    EXPECT_EQ(fMesh3D->Mesh3D()->CountPoints(), 3);
    // A file that cannot be read: the path stays set, the mesh as it was.
    ASSERT_EQ(Run("model:SetSourceMesh('" + folder.File("missing.obj") + "')"), "");
    EXPECT_EQ(Text("model:SourceMesh()"), folder.File("missing.obj"));
    EXPECT_EQ(fMesh3D->Mesh3D()->CountPoints(), 3);

    EXPECT_EQ(Number("model:EdgeOffset()"), static_cast<double>(0.05f));
    ASSERT_EQ(Run("model:SetEdgeOffset('0.2')"), "");
    EXPECT_EQ(fMesh3D->EdgeOffset(), 0.2f);
    ExpectErrors({
        {"model:SetEdgeOffset()", ArgError("SetEdgeOffset", 2, "[no object]", "number")},
        {"model:SetSourceMesh(model)", ArgError("SetSourceMesh", 2, "Mesh3DLayer", "string")},
        {"TAVU.Mesh3DLayer.EdgeOffset(nil)", "invalid 'self' in function 'EdgeOffset'"},
    });
}

} // namespace
