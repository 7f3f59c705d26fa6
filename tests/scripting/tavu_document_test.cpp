// The document and layer classes as scripts see them: the layer list, the
// settings, undo steps, camera members, the outside view; layers created by
// scripts, their flags, modes, origin, transforms and actions, and a
// document edited by a script, saved and read back.
#include "tests/scripting/script_fixture.h"

#include "app/cmdline_render.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/test_support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// The document holds three mesh layers, Back, Same and Same, then a group named Group whose only
// child is Inner; scripts see it as doc.
class TavuDocumentTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        fDoc = std::make_unique<TavuDoc>();
        // The two layers named Same check which one a name lookup returns.
        for (const char* name : {"Back", "Same", "Same"}) {
            TavuLayer* layer = new MeshLayer();
            layer->SetName(name);
            fDoc->AddLayer(layer);
        }
        // Kept as a raw pointer so tests can reach the child directly.
        fGroup = new GroupLayer();
        fGroup->SetName("Group");
        TavuLayer* child = new MeshLayer();
        child->SetName("Inner");
        fGroup->AddLayer(child);
        fDoc->AddLayer(fGroup);
        SetGlobalObject("doc", fDoc.get(), "TavuDoc");
    }

    void TearDown() override
    {
        ScriptFixture::TearDown(); // the interpreter goes before the document
        fDoc.reset();
    }

    std::unique_ptr<TavuDoc> fDoc;
    GroupLayer* fGroup = nullptr; // owned by the document
};

TEST_F(TavuDocumentTest, LayerList)
{
    // Only the four top-level layers count; Inner lies inside the group.
    EXPECT_EQ(Number("doc:CountLayers()"), 4);
    EXPECT_EQ(Text("doc:Layer(0):Name()"), "Back");
    // Indexes are cut toward zero (1.9 gives 1, -0.5 gives 0), and the string '3' is taken as 3.
    EXPECT_EQ(Text("doc:Layer(1.9):Name()"), "Same");
    EXPECT_EQ(Text("doc:Layer(-0.5):Name()"), "Back");
    EXPECT_EQ(Text("doc:Layer('3'):Name()"), "Group");
    EXPECT_EQ(Text("tolua.type(doc:Layer(3))"), "TavuLayer"); // whatever its kind
    EXPECT_EQ(TakeErrors(), "");
    // Index 4 and index -1 are both out of range: each gives nil and writes the line read below.
    EXPECT_EQ(Text("doc:Layer(doc:CountLayers())"), "nil");
    EXPECT_EQ(Text("doc:Layer(-1)"), "nil");
    EXPECT_EQ(TakeErrors(), "TavuDoc:Layer - out of range\nTavuDoc:Layer - out of range\n");
    // The first Same is at index 1, and rawequal shows it is the same script object both ways.
    EXPECT_TRUE(Truth("rawequal(doc:LayerByName('Same'), doc:Layer(1))"));
    // Lookup is by exact name among top-level layers only: Inner, inside the group, is not found,
    // nor is the lower-case 'same'.
    EXPECT_EQ(Text("doc:LayerByName('Inner')"), "nil");
    EXPECT_EQ(Text("doc:LayerByName('same')"), "nil");
    // A top-level layer has no parent.
    EXPECT_EQ(Text("doc:Layer(3):Parent()"), "nil");
    // A child's parent is its group, under the group's class.
    SetGlobalObject("inner", fGroup->Layer(0), "TavuLayer");
    EXPECT_EQ(Text("tolua.type(inner:Parent())"), "GroupLayer");
}

TEST_F(TavuDocumentTest, SettingsAndRange)
{
    EXPECT_EQ(Text("doc:Path()"), "");
    ASSERT_EQ(Run("doc:SetShape(320, 240)"), "");
    EXPECT_EQ(Number("doc:Width()"), 320);
    EXPECT_EQ(Number("doc:Height()"), 240);
    // The ratio is worked out in float, 320.0f / 240.0f, so the expectation is made the same way
    // before widening.
    EXPECT_EQ(Number("doc:AspectRatio()"), static_cast<double>(320.0f / 240.0f));
    // A key at frame 72 makes the animation 72 frames long.
    fDoc->Layer(0)->fAlpha.SetValue(72, 0.5f);
    // End frame 0 falls back to the animation's duration, 72; start frame 3.9 is cut to 3.
    ASSERT_EQ(Run("doc:SetEndFrame(0) doc:SetStartFrame(3.9)"), "");
    EXPECT_EQ(Number("doc:EndFrame()"), Number("doc:AnimDuration()"));
    EXPECT_EQ(Number("doc:AnimDuration()"), 72);
    EXPECT_EQ(Number("doc:StartFrame()"), 3);
    // An end frame below the duration is kept.
    ASSERT_EQ(Run("doc:SetEndFrame(48)"), "");
    EXPECT_EQ(Number("doc:EndFrame()"), 48);
    EXPECT_EQ(Number("doc:Fps()"), static_cast<double>(fDoc->Fps()));
    EXPECT_EQ(Text("doc:Soundtrack()"), "");
    fDoc->SetSoundtrack("/music/track.wav");
    EXPECT_EQ(Text("doc:Soundtrack()"), "/music/track.wav");
    EXPECT_FALSE(fDoc->IsDirty());
    // SetDirty sets the flag that IsDirty reads; DepthSort only has to run without a script error.
    ASSERT_EQ(Run("doc:SetDirty() doc:DepthSort()"), "");
    EXPECT_TRUE(fDoc->IsDirty());
    EXPECT_EQ(Run("doc:Soundtrack(true)"), ArgError("Soundtrack", 2, "boolean", "[no object]"));
    EXPECT_EQ(Run("TAVU.TavuDoc.Soundtrack(nil)"), "invalid 'self' in function 'Soundtrack'");
}

TEST_F(TavuDocumentTest, UndoStepsAndOutsideView)
{
    // After 33 steps are prepared, only 32 can be undone; the loop is capped at 100 so a count
    // that never ends still stops.
    ASSERT_EQ(Run("for i = 1, 33 do doc:PrepUndo(doc:Layer(0)) end"), "");
    EXPECT_TRUE(fDoc->CanUndo());
    int undos = 0;
    while (fDoc->CanUndo() && undos < 100) {
        fDoc->Undo();
        ++undos;
    }
    EXPECT_EQ(undos, 32);
    // After one fresh step, PrepUndo(nil) leaves nothing to undo.
    ASSERT_EQ(Run("doc:PrepUndo(doc:Layer(0)) doc:PrepUndo(nil)"), "");
    EXPECT_FALSE(fDoc->CanUndo());

    // The outside view starts off.
    EXPECT_FALSE(Truth("doc:IsOutsideViewEnabled()"));
    // m is translated by 5 first; it maps (1, 2, 3) to itself afterwards rather than to (6, 7, 8),
    // so GetOutsideViewMatrix overwrote it.
    ASSERT_EQ(Run("m = KW.Matrix:new_local() m:Translate(5, 5, 5) doc:GetOutsideViewMatrix(m)"
                  "v = KW.Vector3:new_local() v:Set(1, 2, 3) m:Transform(v)"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g', v.x, v.y, v.z)"), "1 2 3");
    // A nil matrix is accepted with no error.
    EXPECT_EQ(Run("doc:GetOutsideViewMatrix(nil)"), ""); // nothing to fill
}

TEST_F(TavuDocumentTest, CameraMembers)
{
    EXPECT_EQ(Text("tolua.type(doc.fCameraTrack) .. ' ' .. tolua.type(doc.fCameraZoom) .. ' ' .. "
                   "tolua.type(doc.fCameraPanTilt)"),
              "AnimVec3 AnimVal AnimVec2");
    // The first member shares the document's address; both values keep their class.
    EXPECT_EQ(Text("tolua.type(doc)"), "TavuDoc");
    EXPECT_EQ(Number("doc:CountLayers()"), 4);
    // SetValue on a camera member edits the document's own channel; assigning a layer's opacity
    // copies that whole channel.
    ASSERT_EQ(Run("local v = KW.Vector3:new_local() v:Set(1, 2, -30) doc.fCameraTrack:SetValue(12, v)"
                  "doc.fCameraZoom = doc:Layer(0).fAlpha"),
              "");
    EXPECT_EQ(fDoc->fCameraTrack.GetValue(12).z, -30.0f);
    // A fresh opacity channel reads 1 at frame 0, and the zoom now does too.
    EXPECT_EQ(fDoc->fCameraZoom.GetValue(0), 1.0f); // a copy of the opacity channel
    // fCameraRoll takes only an AnimVal.
    EXPECT_EQ(Run("doc.fCameraRoll = doc.fCameraTrack"), AssignError("AnimVec3", "AnimVal"));
    // Calls the member getter from the class's '.get' table directly, with nil as self.
    EXPECT_EQ(Run("rawget(TAVU.TavuDoc, '.get').fCameraTrack(nil)"),
              "invalid 'self' in accessing variable 'fCameraTrack'");
}

TEST_F(TavuDocumentTest, LayersCreatedByScripts)
{
    // A layer made with new is not owned by the script.
    ASSERT_EQ(Run("l = TAVU.TavuLayer:new()"), "");
    TavuLayer* made = static_cast<TavuLayer*>(GlobalAddress("l"));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsScriptOwned(made));
    // Defaults of a bare layer: type 0, no group or bone type, an empty name and parent bone -2.
    EXPECT_EQ(Number("l:LayerType()"), 0);
    EXPECT_FALSE(Truth("l:IsGroupType()"));
    EXPECT_FALSE(Truth("l:IsBoneType()"));
    EXPECT_EQ(Text("l:Name()"), "");
    EXPECT_EQ(Number("l:LayerParentBone()"), -2);
    // Survives collection; the document can take it over.
    ASSERT_EQ(Run("l = nil"), "");
    CollectAll();
    fDoc->AddLayer(made);
    SetGlobalObject("held", made, "TavuLayer");
    // Deleting is refused for a layer held by the document, whether reached through a global or
    // through doc:Layer, and for one inside a group; the count stays at 5.
    EXPECT_EQ(Run("held:delete()"), "cannot delete a layer that a document or a group layer holds");
    EXPECT_EQ(Run("doc:Layer(3):delete()"), "cannot delete a layer that a document or a group layer holds");
    SetGlobalObject("inner", fGroup->Layer(0), "TavuLayer");
    EXPECT_EQ(Run("inner:delete()"), "cannot delete a layer that a document or a group layer holds");
    EXPECT_EQ(fDoc->CountLayers(), 5);

    // new_local: destroyed when collected, or at once by delete, never twice.
    ASSERT_EQ(Run("for i = 1, 20 do local x = TAVU.TavuLayer:new_local() x:SetName('n' .. i) end "
                  "d = TAVU.TavuLayer:new_local() d:delete() d2 = TAVU.TavuLayer:new() d2:delete()"),
              "");
    // After delete, the deleted object no longer works as self.
    EXPECT_EQ(Run("d:Name()"), "invalid 'self' in function 'Name'");
    ASSERT_EQ(Run("d = nil"), "");
    CollectAll();
    // Dot calls get no class as argument 1, and new_local reports under the name new.
    EXPECT_EQ(Run("TAVU.TavuLayer.new()"), ArgError("new", 1, "[no object]", "TavuLayer"));
    EXPECT_EQ(Run("TAVU.TavuLayer.new_local(5)"), ArgError("new", 1, "number", "TavuLayer"));
}

TEST_F(TavuDocumentTest, LayerFlagsModesAndOrigin)
{
    SetGlobalObject("l", fDoc->Layer(0), "TavuLayer");
    TavuLayer* layer = fDoc->Layer(0);
    // The name has quotes, a negative fractional bone and a blending mode with no named value.
    ASSERT_EQ(
        Run("l:SetName('a \"b\" c') l:SetRenderOnly(true) l:SetEditOnly(true) l:SetScaleCompensation(false)"
            "l:SetRotateToFollow(true) l:SetFaceCamera(true) l:SetImmuneToCamera(true) l:SetImmuneToDof(true)"
            "l:SetMaskingMode(TAVU.MM_ADD_MASK) l:SetBlendingMode(42) l:SetLayerParentBone(-7.9)"
            "l:SetHsvImage('/x/hsv.png') l:ShowConstructionCurves(false)"),
        "");
    // The quotes are dropped from the stored name.
    EXPECT_STREQ(layer->Name(), "a b c");
    EXPECT_TRUE(layer->IsRenderOnly() && layer->IsEditOnly() && layer->DoesRotateToFollow() &&
                layer->DoesFaceCamera() && layer->IsImmuneToCamera() && layer->IsImmuneToDof());
    EXPECT_FALSE(layer->HasScaleCompensation());
    // MM_ADD_MASK reads back as 2, and the unnamed mode 42 is kept as given.
    EXPECT_EQ(Number("l:MaskingMode()"), 2);
    EXPECT_EQ(Number("l:BlendingMode()"), 42);
    // -7.9 is cut toward zero to -7.
    EXPECT_EQ(Number("l:LayerParentBone()"), -7);
    EXPECT_EQ(Text("l:HsvImage()"), "/x/hsv.png");
    // ShowConstructionCurves(false) clears bit 2 of the quality flags.
    EXPECT_EQ(layer->QualityFlags() & 2, 0);
    EXPECT_EQ(Text("tostring(l:IsRenderOnly()) .. tostring(l:HasScaleCompensation())"), "truefalse");
    // nil empties the name and image and clears the flag.
    ASSERT_EQ(Run("l:SetName(nil) l:SetHsvImage(nil) l:SetRenderOnly(nil)"), "");
    EXPECT_STREQ(layer->Name(), "");
    EXPECT_STREQ(layer->HsvImage(), "");
    EXPECT_FALSE(layer->IsRenderOnly());

    // Origin returns a copy that the script owns; the layer changes only through SetOrigin.
    ASSERT_EQ(Run("o = l:Origin() o.x = 9"), "");
    EXPECT_EQ(layer->Origin().x, 0.0f); // a copy until SetOrigin
    ASSERT_EQ(Run("l:SetOrigin(o)"), "");
    EXPECT_EQ(layer->Origin().x, 9.0f);
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("o")));

    // These calls only have to run without a script error.
    ASSERT_EQ(Run("l:UpdateCurFrame() l:UpdateCurFrame(true) l:DeleteParentBone(0)"), "");
    // The self errors of the three action methods name CurrentPose, ActivatePose and InsertPose.
    ExpectErrors({
        {"l:SetRenderOnly(1)", ArgError("SetRenderOnly", 2, "number", "boolean")},
        {"l:CurrentAction(1)", ArgError("CurrentAction", 2, "number", "[no object]")},
        {"TAVU.TavuLayer.CurrentAction(nil)", "invalid 'self' in function 'CurrentPose'"},
        {"TAVU.TavuLayer.ActivateAction(nil, 'x')", "invalid 'self' in function 'ActivatePose'"},
        {"l:ActivateAction('x', true)", ArgError("ActivateAction", 3, "boolean", "[no object]")},
        {"l:ActivateAction({})", ArgError("ActivateAction", 2, "table", "string")},
        {"TAVU.TavuLayer.InsertAction(nil, 'x', 0, false)", "invalid 'self' in function 'InsertPose'"},
        {"l:SetOrigin(nil)", ArgError("SetOrigin", 2, "nil", "KW_Vector2")},
        {"l:GetLayerTransform(0, nil, doc)", ArgError("GetLayerTransform", 3, "nil", "KW_Matrix")},
        {"l:GetLayerTransform(0, KW.Matrix:new_local(), 5)",
         ArgError("GetLayerTransform", 4, "number", "TavuDoc")},
        {"rawget(TAVU.TavuLayer, '.get').fAlpha(nil)", "invalid 'self' in accessing variable 'fAlpha'"},
    });
}

TEST_F(TavuDocumentTest, LayerTransformsAndChannels)
{
    SetGlobalObject("inner", fGroup->Layer(0), "TavuLayer");
    SetGlobalObject("group", fGroup, "TavuLayer");
    // Frame 0 gets a translation of (1, 0, 0) on the group and (0, 2, 0) on Inner.
    ASSERT_EQ(Run("local v = KW.Vector3:new_local() v:Set(1, 0, 0) group.fTranslation:SetValue(0, v)"
                  "v:Set(0, 2, 0) inner.fTranslation:SetValue(0, v)"),
              "");
    fDoc->SetCurrentFrame(0);
    EXPECT_EQ(fGroup->fTranslation.GetValue(0).x, 1.0f); // the layer's own channel changed
    // Each matrix moves the origin: the layer's own gives (0, 2), the full one adds the group's
    // move to give (1, 2), and the parent's gives only the group's (1, 0).
    ASSERT_EQ(Run("own = KW.Matrix:new_local() full = KW.Matrix:new_local() parent = KW.Matrix:new_local()"
                  "inner:GetLayerTransform(0, own, nil) inner:GetFullTransform(0, full, nil)"
                  "inner:GetParentTransform(0, parent, nil)"
                  "a = KW.Vector3:new_local() b = KW.Vector3:new_local() c = KW.Vector3:new_local()"
                  "own:Transform(a) full:Transform(b) parent:Transform(c)"),
              "");
    EXPECT_EQ(Text("string.format('%g %g | %g %g | %g %g', a.x, a.y, b.x, b.y, c.x, c.y)"),
              "0 2 | 1 2 | 1 0");
    // Assigning another channel replaces every key.
    ASSERT_EQ(Run("inner.fTranslation = group.fTranslation"), "");
    // Inner now has the group's (1, 0) at frame 0.
    EXPECT_EQ(fGroup->Layer(0)->fTranslation.GetValue(0).x, 1.0f);
    EXPECT_EQ(fGroup->Layer(0)->fTranslation.GetValue(0).y, 0.0f);
}

TEST_F(TavuDocumentTest, Actions)
{
    SetGlobalObject("group", fGroup, "TavuLayer");
    EXPECT_EQ(Text("group:CurrentAction()"), "");
    // Activating an action on the group creates one pose on the group and the same active pose on
    // its child.
    ASSERT_EQ(Run("group:ActivateAction('walk')"), "");
    EXPECT_EQ(Text("group:CurrentAction()"), "walk");
    EXPECT_EQ(fGroup->CountPoses(), 1);
    EXPECT_STREQ(fGroup->Layer(0)->CurrentPose(), "walk");
    EXPECT_EQ(fGroup->Layer(0)->CountPoses(), 1);
    // Inserting the active action changes nothing.
    ASSERT_EQ(Run("group:InsertAction('walk', 10, true)"), "");
    EXPECT_FALSE(fGroup->fAlpha.HasKey(10));
    // The key at frame 4 goes into walk, which is then deactivated.
    ASSERT_EQ(Run("group.fAlpha:SetValue(4, 0.5) group:ActivateAction(nil)"), "");
    EXPECT_EQ(Text("group:CurrentAction()"), "");
    const int before = fGroup->fAlpha.CountKeys();
    // Inserting with false copies the action's keys onto the base channel, so the count grows.
    ASSERT_EQ(Run("group:InsertAction('walk', 10, false)"), "");
    EXPECT_GT(fGroup->fAlpha.CountKeys(), before); // a copy of the action's keys
    // Inserting with true instead leaves a key at frame 40 whose interpolation is INTERP_POSE.
    ASSERT_EQ(Run("group:InsertAction('walk', 40, true)"), "");
    EXPECT_EQ(fGroup->fAlpha.GetKeyInterpType(40), INTERP_POSE);
}

// A script edits a document that is then saved, read back and rendered.
TEST_F(TavuDocumentTest, ScriptEditsSurviveSavingAndReading)
{
    // SetUp made layer 0 a MeshLayer, so the cast holds.
    MeshLayer* layer = static_cast<MeshLayer*>(fDoc->Layer(0));
    SetGlobalObject("mesh", layer->Mesh(), "T_Mesh");
    // The edits touch the layer, its channels, its mesh and the document's shape and range, so
    // each should come back after reading.
    ASSERT_EQ(
        Run("local l = doc:Layer(0) doc:PrepUndo(l) l:SetName('Edited') l:SetBlendingMode(TAVU.BM_SCREEN)"
            "l.fAlpha:SetValue(24, 0.25) l.fShadowColor:SetValue(0, KW.ColorVector:new_local())"
            "local v = KW.Vector2:new_local() v:Set(-0.5, -0.5) mesh:AddPoint(v, -1, 0)"
            "v:Set(0.5, 0.5) mesh:AppendPoint(v, 0) doc:SetShape(64, 48) doc:SetEndFrame(24) doc:SetDirty()"),
        "");
    test_support::TempFolder folder;
    const std::string path = folder.Path() + "/scripted.tavu";
    fDoc->SetPath(path.c_str());
    // Save returns 0 on success.
    ASSERT_EQ(fDoc->Save(nullptr), 0);

    KW_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), true), 0);
    // The document is rebuilt from the stream; on a read error the stream's error text is printed.
    TavuDoc reread(&stream);
    ASSERT_FALSE(reread.HasReadError()) << stream.Error().Text();
    EXPECT_EQ(reread.Width(), 64);
    EXPECT_EQ(reread.EndFrame(), 24);
    // Finding the layer by its new name shows the rename was saved.
    TavuLayer* edited = reread.LayerByName("Edited");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->BlendingMode(), BM_SCREEN);
    EXPECT_EQ(edited->fAlpha.GetValue(24), 0.25f);
    // The type is checked before the cast to MeshLayer.
    ASSERT_EQ(edited->LayerType(), LT_VECTOR);
    T_Mesh* mesh = static_cast<MeshLayer*>(edited)->Mesh();
    // The read-back mesh has three points on one curve.
    EXPECT_EQ(mesh->GetNumPoints(), 3);
    EXPECT_EQ(mesh->GetNumCurves(), 1);

    // The command-line renderer takes the file.
    if (CountImageWriters() == 0)
        InitImageCodecs();
    // Frames 0 to 0, so one PNG image is rendered from the saved file.
    CommandLineRenderOptions options;
    options.inputPath = path.c_str();
    options.outputPath = folder.Path("frame.png").c_str();
    options.format = PngWriterIndex;
    options.startFrame = 0;
    options.endFrame = 0;
    KW_FileStream input;
    ASSERT_EQ(input.Open(path.c_str(), true), 0);
    // The renderer prints into a temporary file rather than the console.
    FILE* printed = tmpfile();
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(RenderDocumentFromCommandLine(options, &input, printed), 0);
    fclose(printed);
    // Counts non-empty PNG files in the folder; one frame should leave exactly one.
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        images += entry.path().extension() == ".png" && entry.file_size() > 0;
    EXPECT_EQ(images, 1);
}

} // namespace
