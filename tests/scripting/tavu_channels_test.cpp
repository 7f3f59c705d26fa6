// The channel classes as scripts see them: key queries and edits, the out-of-
// range lines on the console, each kind's values, the value members, actions,
// and whole channels assigned to members.
#include "tests/scripting/script_fixture.h"

#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/tavulayer.h"

namespace {

class TavuChannelsTest : public ScriptFixture {
protected:
    // Runs the base SetUp before anything else, then gives fVal keys at frames 0, 10 and 20 with
    // values 1, 2 and 3.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Keys at 0, 10 and 20.
        fVal.SetValue(0, 1.0f);
        fVal.SetValue(10, 2.0f);
        fVal.SetValue(20, 3.0f);
        // Scripts reach fVal itself through the global val, so a script edit shows at once in
        // fVal, as KeyEdits checks on the C++ side.
        SetGlobalObject("val", &fVal, "AnimVal");
    }

    // Lives as long as the fixture, so each test starts from the same three keys.
    AnimVal fVal;
};

TEST_F(TavuChannelsTest, KeyQueries)
{
    // AnimVal reports kind 1; ValuesOfEachKind checks kinds 2 to 6 for the other channels.
    EXPECT_EQ(Number("val:ChannelType()"), 1);
    EXPECT_EQ(Number("val:CountKeys()"), 3);
    // The duration is the frame of the last key, 20.
    EXPECT_EQ(Number("val:Duration()"), 20);
    // Each pair is a frame and the key id expected back, the last key at or before that frame: 9
    // gives 0 although frame 10 is nearer, 19.9 gives 1, -5 still gives 0 and 500 gives 2.
    const std::pair<const char*, double> closest[] = {{"-5", 0},   {"0", 0},  {"9", 0},  {"10", 1},
                                                      {"19.9", 1}, {"20", 2}, {"500", 2}};
    for (const auto& c : closest)
        EXPECT_EQ(Number(std::string("val:GetClosestKeyID(") + c.first + ")"), c.second) << c.first;
    // 10.7 is cut to frame 10, which holds a key, and the string '20' is taken as the number 20.
    EXPECT_TRUE(Truth("val:HasKey(10.7)"));
    EXPECT_TRUE(Truth("val:HasKey('20')"));
    EXPECT_FALSE(Truth("val:HasKey(11)"));
    EXPECT_EQ(Number("val:GetKeyWhen(1)"), 10);
    // Frame 15 lies halfway between the keys at 10 and 20, so the value is halfway between 2 and
    // 3.
    EXPECT_EQ(Number("val:GetValue(15)"), 2.5);
    // None of the queries above may write to the console.
    EXPECT_EQ(TakeErrors(), "");
    // Ids run 0 to 2, so id 3 gives 0 and writes the out-of-range line read below.
    EXPECT_EQ(Number("val:GetKeyWhen(3)"), 0);
    EXPECT_EQ(TakeErrors(), "AnimChannel:GetKeyWhen - out of range\n");
}

TEST_F(TavuChannelsTest, KeyEdits)
{
    // Frames 20 and 0 belong to keys 2 and 0, so key 1 stays at frame 10, and neither call writes
    // a console line.
    ASSERT_EQ(Run("val:SetKeyWhen(1, 20) val:SetKeyWhen(1, 0)"), "");
    EXPECT_EQ(fVal.GetKeyWhen(1), 10);
    // Frame 15 is free, so key 1 moves there.
    ASSERT_EQ(Run("val:SetKeyWhen(1, 15)"), "");
    EXPECT_EQ(fVal.GetKeyWhen(1), 15);
    // Ids 7 and -1 are both outside 0 to 2: the script still runs without error and each call
    // writes one line.
    ASSERT_EQ(Run("val:SetKeyWhen(7, 3) val:SetKeyInterpByID(-1, 1, 0, 0)"), "");
    EXPECT_EQ(TakeErrors(),
              "AnimChannel:SetKeyWhen - out of range\nAnimChannel:SetKeyInterpByID - out of range\n");
    // Interpolation records are stored as given, kinds without a constant too.
    ASSERT_EQ(Run("val:SetKeyInterp(15, 8, 0.25, 2) val:SetKeyInterpByID(0, TAVU.INTERP_STEP, 0, 0)"
                  "val:SetKeyInterp(16, 1, 0, 0)"),
              "");
    KeyInterp interp;
    // Key 1 sits at frame 15 since the move above, so SetKeyInterp(15, ...) reached it by frame.
    fVal.GetKeyInterpByID(1, interp);
    EXPECT_EQ(interp.kind, 8);
    EXPECT_EQ(interp.p1, 0.25f);
    // With a step record on key 0, frames 0 to 14 keep key 0's value.
    EXPECT_EQ(fVal.GetKeyInterpTypeByID(0), INTERP_STEP);
    EXPECT_EQ(Number("val:GetValue(14)"), 1); // held by the step key
    ASSERT_EQ(Run("val:DeleteKey(15) val:DeleteKey(16)"), "");
    // Deleting the key at 15 leaves the keys at 0 and 20.
    EXPECT_EQ(fVal.CountKeys(), 2);
    ASSERT_EQ(Run("val:AddKey(5) val:Reset(30)"), "");
    EXPECT_TRUE(fVal.HasKey(5));
    EXPECT_EQ(fVal.GetValue(30), 1.0f); // the frame-0 value
    // Clear leaves one key here, the one at frame 0.
    ASSERT_EQ(Run("val:Clear()"), "");
    EXPECT_EQ(fVal.CountKeys(), 1);
    ASSERT_EQ(Run("val:DeleteKey(0)"), "");
    EXPECT_EQ(fVal.CountKeys(), 1); // the only key stays

    AnimVal late; // keys at 5 and 9 only: Clear leaves none
    late.SetValue(5, 1.0f);
    late.SetValue(9, 2.0f);
    // A new AnimVal starts with a key at frame 0; it can be deleted here because keys at 5 and 9
    // remain.
    late.DeleteKey(0);
    SetGlobalObject("late", &late, "AnimVal");
    // Clear removes all keys of this channel, and SetKeyInterp on a channel with no keys still
    // runs without a script error.
    ASSERT_EQ(Run("late:Clear() late:SetKeyInterp(5, 1, 0, 0)"), "");
    EXPECT_EQ(Number("late:CountKeys()"), 0);
    EXPECT_FALSE(Truth("late:HasKey(0)"));
    // With no keys, the closest id and the value both come back as 0.
    EXPECT_EQ(Number("late:GetClosestKeyID(3)"), 0);
    EXPECT_EQ(Number("late:GetValue(3)"), 0);
    // SetValue on the empty channel creates its only key.
    ASSERT_EQ(Run("late:SetValue(4, 6)"), "");
    EXPECT_EQ(Number("late:CountKeys()"), 1);
}

TEST_F(TavuChannelsTest, ValuesOfEachKind)
{
    AnimVec2 vec2;
    AnimVec3 vec3;
    AnimColor color;
    AnimBool flag;
    AnimString text;
    SetGlobalObject("v2", &vec2, "AnimVec2");
    SetGlobalObject("v3", &vec3, "AnimVec3");
    SetGlobalObject("col", &color, "AnimColor");
    SetGlobalObject("flag", &flag, "AnimBool");
    SetGlobalObject("text", &text, "AnimString");
    // One channel of each kind, each reporting its own kind number.
    EXPECT_EQ(Text("string.format('%d %d %d %d %d', v2:ChannelType(), col:ChannelType(), flag:ChannelType(),"
                   "text:ChannelType(), v3:ChannelType())"),
              "2 3 4 5 6");
    // Empty-ish defaults.
    EXPECT_EQ(Text("text:GetValue(0)"), "");
    EXPECT_FALSE(Truth("flag:GetValue(3)"));

    // p.x is changed after SetValue; the reads below still see 1 and 2, so the channel kept its
    // own copy of p.
    ASSERT_EQ(Run("local p = KW.Vector2:new_local() p:Set(2, 4) v2:SetValue(10, p) p.x = 99 "
                  "local q = KW.Vector3:new_local() q:Set(1, 2, 3) v3:SetValue(0, q)"
                  "flag:SetValue(5, true) text:SetValue(5, 'five')"),
              "");
    // The new channel has (0, 0) at frame 0 and (2, 4) at frame 10, so frame 5 gives (1, 2).
    EXPECT_EQ(Text("string.format('%g %g', v2:GetValue(5).x, v2:GetValue(5).y)"), "1 2");
    // Setting frame 0 replaces the default key, so frame 7 keeps (1, 2, 3).
    EXPECT_EQ(Text("string.format('%g %g %g', v3:GetValue(7).x, v3:GetValue(7).y, v3:GetValue(7).z)"),
              "1 2 3");
    // Boolean values are not blended: true holds from frame 5, and frame 4 is still false.
    EXPECT_TRUE(Truth("flag:GetValue(6)"));
    EXPECT_FALSE(Truth("flag:GetValue(4)"));
    // Text holds 'five' after frame 5, while frame 0 keeps the empty default.
    EXPECT_EQ(Text("text:GetValue(9)"), "five");
    EXPECT_EQ(Text("text:GetValue(0)"), "");

    // rgb_color tried first, KW_ColorVector next; neither fits a number.
    ASSERT_EQ(Run("local c = KW.rgb_color:new_local() c.r = 255 c.a = 255 col:SetValue(0, c)"), "");
    // The bytes 255 come back as 1, so GetValue gives components from 0 to 1.
    EXPECT_EQ(
        Text("(function() local g = col:GetValue(0) return string.format('%g %g %g %g', g.r, g.g, g.b, g.a) "
             "end)()"),
        "1 0 0 1");
    // Key 10 gets a colour with r 0; g is a script-owned copy, so setting g.r leaves the channel
    // alone.
    ASSERT_EQ(Run("local c = KW.ColorVector:new_local() c:Set(0, 0.5, 1, 1) col:SetValue(10, c)"
                  "local g = col:GetValue(10) g.r = 1"),
              "");
    EXPECT_EQ(color.GetValue(10).r, 0.0f); // the script's copy changed, not the channel
    // The message names KW_ColorVector, the last type tried.
    EXPECT_EQ(Run("col:SetValue(0, 5)"), ArgError("SetValue", 3, "number", "KW_ColorVector"));
    // A Vector3 is refused where a Vector2 is asked for.
    EXPECT_EQ(Run("v2:SetValue(0, v3:GetValue(0))"), ArgError("SetValue", 3, "KW_Vector3", "KW_Vector2"));
    // Numbers are not taken as booleans.
    EXPECT_EQ(Run("flag:SetValue(0, 1)"), ArgError("SetValue", 3, "number", "boolean"));
    // The value member of a text channel reaches scripts as KW_String.
    EXPECT_EQ(Text("tolua.type(text.value)"), "KW_String");
}

TEST_F(TavuChannelsTest, ValueMembersChangeTheCurrentValueNotTheKeys)
{
    AnimVec2 vec2;
    AnimColor color;
    SetGlobalObject("v2", &vec2, "AnimVec2");
    SetGlobalObject("col", &color, "AnimColor");
    // Each line writes the value member only, not a key.
    ASSERT_EQ(Run("v2.value.x = 3 val.value = 7 col.value.g = 200"), "");
    EXPECT_EQ(vec2.value.x, 3.0f);
    EXPECT_EQ(fVal.value, 7.0f);
    EXPECT_EQ(color.value.g, 200);
    // The fresh channel still has only its frame-0 key, and that key is still 0.
    EXPECT_EQ(vec2.CountKeys(), 1);
    EXPECT_EQ(vec2.GetValue(0).x, 0.0f);
    // StoreValue turns each value member into a key.
    ASSERT_EQ(Run("v2:StoreValue() val:StoreValue()"), "");
    EXPECT_EQ(vec2.GetValue(0).x, 3.0f); // keyed at the current frame, 0
    EXPECT_EQ(fVal.GetValue(0), 7.0f);
    // Assigning p copies it: setting p.x to 0 afterwards leaves the member at 5.
    ASSERT_EQ(Run("local p = KW.Vector2:new_local() p:Set(5, 6) v2.value = p p.x = 0"), "");
    EXPECT_EQ(vec2.value.x, 5.0f);
    // Wrong types are refused with an assignment error naming both types.
    EXPECT_EQ(Run("val.value = 'x'"), AssignError("string", "number"));
    EXPECT_EQ(Run("v2.value = val"), AssignError("AnimVal", "KW_Vector2"));
}

TEST_F(TavuChannelsTest, ActionsRedirectKeyEdits)
{
    // While an action is active, key queries and edits go to that action's keys instead of the
    // channel's own.
    fVal.ActivateAction("wave");
    const int actionKeys = fVal.CountKeys();
    EXPECT_EQ(Number("val:CountKeys()"), actionKeys);
    ASSERT_EQ(Run("val:SetValue(5, 9)"), "");
    // The new key went into the action.
    EXPECT_EQ(Number("val:CountKeys()"), actionKeys + 1);
    fVal.ActivateAction(nullptr);
    // Deactivating brings back the three original keys, and none of them is at frame 5.
    EXPECT_EQ(fVal.CountKeys(), 3);
    EXPECT_FALSE(fVal.HasKey(5));
}

TEST_F(TavuChannelsTest, ErrorsOfTheChannelMethods)
{
    // Argument positions count self as 1, so extra or missing arguments are reported from position
    // 2 on, and a dot call takes the number as self.
    ExpectErrors({
        {"val:GetValue()", ArgError("GetValue", 2, "[no object]", "number")},
        {"val:GetValue(1, 2)", ArgError("GetValue", 3, "number", "[no object]")},
        {"val.GetValue(1)", ArgError("GetValue", 1, "number", "AnimVal")},
        {"TAVU.AnimChannel.GetKeyWhen(nil, 0)", "invalid 'self' in function 'GetKeyWhen'"},
        {"TAVU.AnimChannel.GetKeyWhen(KW.Vector2:new_local(), 0)",
         ArgError("GetKeyWhen", 1, "KW_Vector2", "AnimChannel")},
    });
    // An AnimVal is an AnimChannel: its methods are found, and it passes where one is asked for.
    EXPECT_EQ(Number("TAVU.AnimChannel.CountKeys(val)"), 3);
    // Scripts have no constructor for AnimVal under either spelling.
    EXPECT_EQ(Text("TAVU.AnimVal.New"), "nil");
    EXPECT_EQ(Text("TAVU.AnimVal.new"), "nil");
}

TEST_F(TavuChannelsTest, AssigningAChannelMemberCopiesTheWholeChannel)
{
    TavuLayer a;
    TavuLayer b;
    SetGlobalObject("a", &a, "TavuLayer");
    SetGlobalObject("b", &b, "TavuLayer");
    // Key 10 goes to the base keys; key 3 goes into the fade action that was activated just
    // before.
    b.fAlpha.SetValue(10, 0.5f);
    b.fAlpha.ActivateAction("fade");
    b.fAlpha.SetValue(3, 0.25f);
    ASSERT_EQ(Run("a.fAlpha = b.fAlpha"), "");
    // Both channels have fade active here, so the counts compare the action's keys.
    EXPECT_EQ(a.fAlpha.CountKeys(), b.fAlpha.CountKeys()); // the copy has the active action too
    EXPECT_STREQ(a.fAlpha.CurrentAction(), "fade");
    a.fAlpha.ActivateAction(nullptr);
    b.fAlpha.ActivateAction(nullptr);
    // The base key at 10 came along in the copy.
    EXPECT_EQ(a.fAlpha.GetValue(10), 0.5f);
    // They share nothing afterwards.
    ASSERT_EQ(Run("a.fAlpha:SetValue(20, 1) b.fAlpha:SetValue(30, 0)"), "");
    EXPECT_FALSE(b.fAlpha.HasKey(20));
    EXPECT_FALSE(a.fAlpha.HasKey(30));
    // Self-assignment leaves the channel as it was.
    ASSERT_EQ(Run("a.fAlpha = a.fAlpha"), "");
    // Three keys: frame 0, 10 from the copy and 20 set on a.
    EXPECT_EQ(a.fAlpha.CountKeys(), 3);
    // A channel of another class, or nil, is refused, and the keys are unchanged.
    EXPECT_EQ(Run("a.fAlpha = a.fTranslation"), AssignError("AnimVec3", "AnimVal"));
    EXPECT_EQ(Run("a.fAlpha = nil"), AssignError("nil", "AnimVal"));
    EXPECT_EQ(a.fAlpha.CountKeys(), 3);
}

} // namespace
