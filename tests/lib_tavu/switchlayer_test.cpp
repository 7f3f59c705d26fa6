// Switch layers: the shown child from the keys or a switch data file,
// blending of vector children, the layer block, rendering and drawing.
#include <gtest/gtest.h>

#include "lib_tavu/switchlayer.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/render_test_support.h"

using layer_test::LayerTest;
using layer_test::ReadFromMemory;
using layer_test::TempFolder;
using layer_test::WriteToMemory;
using layer_test::WriteWholeFile;

namespace {

// A switch layer with children of the given names (bottom first).
SwitchLayer* NewSwitch(std::initializer_list<const char*> names)
{
    // Each child is a group layer named in order, so Layer(0) carries the first name.
    SwitchLayer* s = new SwitchLayer;
    for (const char* n : names) {
        TavuLayer* child = TavuLayer::CreateLayer(LT_GROUP);
        child->SetName(n);
        s->AddLayer(child);
    }
    return s;
}

// The keys of the channel as "frame:name" lines.
std::string Keys(AnimString* c)
{
    // Walks the keys by index, reading each key's frame and then the channel's value at that
    // frame, so the empty frame-0 key prints as "0:".
    std::string out;
    for (int id = 0; id < c->CountKeys(); id++) {
        const int f = c->GetKeyWhen(id);
        out += std::to_string(f) + ":" + c->GetValue(f) + "\n";
    }
    return out;
}

class SwitchLayerTest : public LayerTest {};

TEST_F(SwitchLayerTest, KeysChooseTheChildByName)
{
    // The value at a frame is the latest key at or before it; from frame 20 the key names no
    // child, and the top child, "c", is shown.
    std::unique_ptr<SwitchLayer> s(NewSwitch({"a", "b", "c"}));
    s->SwitchValues()->SetValue(0, "a");
    s->SwitchValues()->SetValue(10, "b");
    s->SwitchValues()->SetValue(20, "nobody");
    const struct {
        int frame;
        const char* shown;
    } cases[] = {{0, "a"}, {9, "a"}, {10, "b"}, {19, "b"}, {20, "c"}, {30, "c"}};
    for (const auto& c : cases) {
        s->SetCurFrame(c.frame);
        ASSERT_NE(s->ShownChild(), nullptr);
        EXPECT_STREQ(c.shown, s->ShownChild()->Name()) << "frame " << c.frame;
    }
    EXPECT_STREQ("b", s->GetValue(12));

    // The editing view shows the child being edited whatever the keys say.
    s->SetCurFrame(0);
    // Given one of its children, ShownChild returns that child; given the switch layer itself, it
    // returns Layer(0).
    TavuLayer* c = s->Layer(2);
    EXPECT_EQ(c, s->ShownChild(c));
    EXPECT_EQ(s->Layer(0), s->ShownChild(s.get()));

    std::unique_ptr<SwitchLayer> empty(new SwitchLayer);
    // Without children nothing can be shown.
    EXPECT_EQ(nullptr, empty->ShownChild());
}

TEST_F(SwitchLayerTest, SetValueReevaluatesAtTheCurrentFrame)
{
    std::unique_ptr<SwitchLayer> s(NewSwitch({"a", "b"}));
    // SetValue re-evaluates at current frame 5: the key at 3 shows a, then a key at 5 itself
    // switches to b.
    s->SetCurFrame(5);
    s->SetValue(3, "a");
    EXPECT_STREQ("a", s->ShownChild()->Name());
    s->SetValue(5, "b");
    EXPECT_STREQ("b", s->ShownChild()->Name());
}

// Switch data files: the header must match exactly; lines without a number
// and numbers without a name set nothing; names keep their inner blanks.
TEST_F(SwitchLayerTest, SwitchDataFiles)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    // The line "7 " plus 200 x's is cut to 127 characters, which leaves the frame number, the
    // blank and 125 x's.
    const std::string longName(200, 'x');
    const struct {
        const char* name;
        std::string text;
        std::string keys;
    } cases[] = {
        {"lip-sync lines", "TavuSwitch1\n1 open\nx\n5\n9  rest pose  \n", "0:\n1:open\n9:rest pose\n"},
        {"later line for a frame wins", "TavuSwitch1\n4 a\n4 b\n", "0:\n4:b\n"},
        {"frame 0 and blank lines", "TavuSwitch1\n\n0 first\n\n   \n12\tmouth E\n", "0:first\n12:mouth E\n"},
        {"line ends of both kinds, no end at the end", "TavuSwitch1\r\n2 a\r\n3 b", "0:\n2:a\n3:b\n"},
        {"long names keep 127 characters", "TavuSwitch1\n7 " + longName + "\n8 y\n",
         "0:\n7:" + std::string(125, 'x') + "\n8:y\n"},
        {"other version", "TavuSwitch2\n1 open\n", "0:\n"},
        {"trailing blank on the header", "TavuSwitch1 \n1 open\n", "0:\n"},
        {"empty file", "", "0:\n"},
    };
    // Each case starts from an old key at 3; loading replaces every key, leaving an empty key at
    // frame 0 unless the file sets frame 0 itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.File("mouth.txt");
        WriteWholeFile(path, c.text);
        std::unique_ptr<SwitchLayer> s(NewSwitch({"a"}));
        s->SwitchValues()->SetValue(3, "old");
        s->SetSourceFile(path.c_str());
        EXPECT_STREQ(path.c_str(), s->SourceFile());
        EXPECT_EQ(c.keys, Keys(s->SwitchValues()));
    }

    // A file that cannot be opened clears the keys too; no path does nothing.
    std::unique_ptr<SwitchLayer> s(NewSwitch({"a"}));
    s->SwitchValues()->SetValue(3, "old");
    // An empty path leaves the keys untouched, while a path that cannot be opened still clears
    // them to the frame-0 key.
    s->SetSourceFile("");
    EXPECT_EQ("0:\n3:old\n", Keys(s->SwitchValues()));
    s->SetSourceFile(tmp.File("missing.txt").c_str());
    EXPECT_EQ("0:\n", Keys(s->SwitchValues()));

    // A device or an oversized file is not read (the keys stay cleared).
    s->SwitchValues()->SetValue(3, "old");
    // Neither a device nor a file of over five million line ends sets a key, even the one on its
    // second line; the old key is cleared all the same.
    s->SetSourceFile("/dev/zero");
    EXPECT_EQ("0:\n", Keys(s->SwitchValues()));
    const std::string huge = tmp.File("huge.txt");
    WriteWholeFile(huge, "TavuSwitch1\n1 a\n" + std::string(5 * 1024 * 1024, '\n'));
    s->SetSourceFile(huge.c_str());
    EXPECT_EQ("0:\n", Keys(s->SwitchValues()));

    // Many keys, last frame first, load quickly and in frame order.
    std::string many = "TavuSwitch1\n";
    // Frames 30000 down to 1, odd frames a and even frames b, give 30000 keys plus the frame-0
    // key, 30001 in all; 29998 is even so b, 29999 odd so a.
    for (int f = 30000; f >= 1; f--)
        many += std::to_string(f) + (f % 2 ? " a\n" : " b\n");
    const std::string manyPath = tmp.File("many.txt");
    WriteWholeFile(manyPath, many);
    s->SetSourceFile(manyPath.c_str());
    EXPECT_EQ(30001, s->SwitchValues()->CountKeys());
    EXPECT_STREQ("b", s->GetValue(29998));
    EXPECT_STREQ("a", s->GetValue(29999));
}

TEST_F(SwitchLayerTest, BlockRoundTripAndStoredKeysWinOverTheFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string data = tmp.File("lips.txt");
    WriteWholeFile(data, "TavuSwitch1\n2 b\n");

    std::unique_ptr<SwitchLayer> s(NewSwitch({"a", "b"}));
    s->SetName("mouth");
    s->SetSourceFile(data.c_str());
    s->SwitchValues()->SetValue(6, "a");
    s->SetInterpMode(true);
    s->Expand(true);
    // The written block holds a values section and the interpolation flag but no group_mask line,
    // a keyword a switch layer refuses when read.
    const std::string text = WriteToMemory(*s);
    EXPECT_NE(std::string::npos, text.find("### switch layer values\n"));
    EXPECT_NE(std::string::npos, text.find("\tswitch_interpolation true\n"));
    EXPECT_EQ(std::string::npos, text.find("\n\tgroup_mask"));

    // The file changes; the stored keys are read after it.
    WriteWholeFile(data, "TavuSwitch1\n4 a\n");
    std::unique_ptr<SwitchLayer> back(new SwitchLayer);
    std::string error;
    ASSERT_TRUE(ReadFromMemory(*back, text, &error)) << error;
    // The block read back writes out byte for byte as before; keys 2:b and 6:a come from the
    // block, and the data file's new 4:a does not survive.
    EXPECT_EQ(text, WriteToMemory(*back));
    EXPECT_EQ("0:\n2:b\n6:a\n", Keys(back->SwitchValues()));
    EXPECT_TRUE(back->InterpMode());
    EXPECT_TRUE(back->IsExpanded());
    EXPECT_EQ(2, back->CountLayers());
}

// A relative data file path in a document file is taken from the
// document's folder; the file's keys stand when the block stores none.
TEST_F(SwitchLayerTest, RelativeDataFileInAFileBlock)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    WriteWholeFile(tmp.File("lips.txt"), "TavuSwitch1\n3 b\n");
    const std::string block = tmp.File("block.txt");
    // The block names its data file relatively and stores no keys, so the file's key at 3 stands
    // and frame 3 shows b.
    WriteWholeFile(block,
                   "{\n\tname \"mouth\"\n\tswitch_data \"lips.txt\"\n"
                   "\tlayer_type 3\n\t{\n\t\tname \"a\"\n\t}\n"
                   "\tlayer_type 3\n\t{\n\t\tname \"b\"\n\t}\n}\n");
    SwitchLayer s;
    std::string error;
    ASSERT_TRUE(layer_test::BlockFromFile(s, block, &error)) << error;
    // The relative name is joined to the folder of the block file.
    EXPECT_EQ(std::string(tmp.Path()) + "/lips.txt", s.SourceFile());
    EXPECT_EQ("0:\n3:b\n", Keys(s.SwitchValues()));
    s.SetCurFrame(3);
    EXPECT_STREQ("b", s.ShownChild()->Name());
}

TEST_F(SwitchLayerTest, ReadErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n\tgroup_mask 1\n}\n", "Unknown keyword: group_mask at line 2"},
        {"{\n\texpanded maybe\n}\n", "Read error at line 2. In code file lib_tavu/switchlayer, line 51."},
        {"{\n\tswitch_data nothing\n}\n",
         "Read error at line 2. In code file lib_tavu/switchlayer, line 55."},
        {"{\n\tswitch_interpolation\n", "Read error at line 3. In code file lib_tavu/switchlayer, line 60."},
        {"{\n\tlayer_type x\n}\n", "Read error at line 2. In code file lib_tavu/switchlayer, line 65."},
    };
    for (const auto& c : cases) {
        SwitchLayer s;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(s, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST_F(SwitchLayerTest, ChannelGroupsPutTheKeysFirst)
{
    SwitchLayer s;
    BoneLayer bones;
    // A switch layer has one channel group more than a bone layer, and its own group with the key
    // channel comes first, at index 0, ahead of group 10030.
    EXPECT_EQ(bones.CountChannelGroups() + 1, s.CountChannelGroups());
    ChannelGroupInfo info;
    s.DescribeChannelGroup(0, &info);
    EXPECT_EQ(10040, info.id);
    EXPECT_STREQ("Switch Layer", info.name.Text());
    EXPECT_EQ(1, info.channelCount);
    EXPECT_FALSE(info.graphable);
    EXPECT_TRUE(info.gapAfter);
    EXPECT_EQ(s.SwitchValues(), s.Channel(0, 0, nullptr));
    // The key group holds one channel, so index 1 in it gives null.
    EXPECT_EQ(nullptr, s.Channel(0, 1, nullptr));
    s.DescribeChannelGroup(1, &info);
    EXPECT_EQ(10030, info.id);

    s.SwitchValues()->SetValue(40, "x");
    // The animation's duration follows the last key: a key at 40 gives 40.
    EXPECT_EQ(40, s.AnimDuration());
}

// Two vector children with the same number of points: between the keys the
// first one's points move toward the second one's.
TEST_F(SwitchLayerTest, InterpolatedSwitchingMorphs)
{
    for (bool equalCounts : {true, false}) {
        SCOPED_TRACE(equalCounts ? "equal point counts" : "unequal point counts");
        std::unique_ptr<SwitchLayer> s(new SwitchLayer);
        MeshLayer* a = new MeshLayer;
        MeshLayer* b = new MeshLayer;
        a->SetName("a");
        b->SetName("b");
        // a is a square of half-size 0.2 at the origin, b one of half-size 0.4 at (0.4, 0); with
        // unequal counts b gets a second square, so the point counts differ and a is left
        // unblended.
        render_test::AddSquare(*a->Mesh(), 0, 0, 0.2f, render_test::Rgba(255, 0, 0, 255));
        render_test::AddSquare(*b->Mesh(), 0.4f, 0, 0.4f, render_test::Rgba(0, 0, 255, 255));
        if (!equalCounts)
            render_test::AddSquare(*b->Mesh(), 0.4f, 0, 0.1f, render_test::Rgba(0, 0, 255, 255));
        s->AddLayer(a);
        s->AddLayer(b);
        s->SwitchValues()->SetValue(0, "a");
        s->SwitchValues()->SetValue(10, "b");
        s->SetInterpMode(true);

        // At frame 5, between the keys at 0 and 10, a stays the shown child while t, read from the
        // channel, gives the share of the way toward b: x = -0.2 + 0.2t and y = -0.2 - 0.2t.
        s->SetCurFrame(5);
        EXPECT_EQ(a, s->ShownChild());
        KW_String from, to;
        float t = 0;
        s->SwitchValues()->GetSurroundingValues(5, from, to, t);
        const KW_Vector2 p = a->Mesh()->GetPoint(0)->fPos; // (-0.2, -0.2) toward (0, -0.4)
        if (equalCounts) {
            EXPECT_NEAR(-0.2f + t * 0.2f, p.x, 1e-5f);
            EXPECT_NEAR(-0.2f - t * 0.2f, p.y, 1e-5f);
            EXPECT_GT(t, 0.0f);
            // A child that was blended is no longer flat.
            EXPECT_FALSE(a->IsFlat());
        } else {
            EXPECT_FLOAT_EQ(-0.2f, p.x);
            EXPECT_FLOAT_EQ(-0.2f, p.y);
        }
        // Evaluating again does not blend twice; frame 0 shows the rest.
        s->SetCurFrame(4);
        s->SetCurFrame(5);
        // Going to frame 4 and back to 5 gives the same position, so each evaluation starts from
        // a's own points.
        EXPECT_FLOAT_EQ(p.x, a->Mesh()->GetPoint(0)->fPos.x);
        s->SetCurFrame(0);
        EXPECT_FLOAT_EQ(-0.2f, a->Mesh()->GetPoint(0)->fPos.x);
    }
}

// A vector child added to a switch without interpolation is made flat; with interpolation turned
// on before the add, it is not.
TEST_F(SwitchLayerTest, VectorChildIsFlatWithoutInterpolation)
{
    std::unique_ptr<SwitchLayer> s(new SwitchLayer);
    MeshLayer* a = new MeshLayer;
    s->AddLayer(a);
    EXPECT_TRUE(a->IsFlat());
    MeshLayer* b = new MeshLayer;
    std::unique_ptr<SwitchLayer> t(new SwitchLayer);
    t->SetInterpMode(true);
    t->AddLayer(b);
    EXPECT_FALSE(b->IsFlat());
}

} // namespace
