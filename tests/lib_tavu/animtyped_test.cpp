// The vector, colour, boolean and string channels: their values, defaults,
// component-wise and step-wise evaluation, and the switch values around a
// frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim_test_support.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"

namespace {

using TypedChannel = AnimTest;

// Cubic smoothstep 3t² − 2t³, which maps 0 to 0, 0.5 to 0.5 and 1 to 1. For example, 0.3 gives
// 0.27 − 0.054 = 0.216. The tests use it as the expected fraction for smooth and zero-amplitude
// noisy keys, and apply it twice for ease keys.
float Smooth01(float t)
{
    return 3 * t * t - 2 * t * t * t;
}

// Every component of a new channel reads zero, both as `value` and through GetValue. The only
// exception is colour alpha, which is opaque: byte 255 in `value` and 1.0 in the float result.
TEST_F(TypedChannel, DefaultsOfNewChannels)
{
    AnimVec2 v2;
    EXPECT_FLOAT_EQ(0.0f, v2.value.x);
    EXPECT_FLOAT_EQ(0.0f, v2.GetValue(5).y);
    AnimVec3 v3;
    EXPECT_FLOAT_EQ(0.0f, v3.GetValue(5).z);
    AnimBool b;
    EXPECT_FALSE(b.value);
    EXPECT_FALSE(b.GetValue(3));
    AnimString s;
    EXPECT_STREQ("", s.value.Text());
    EXPECT_STREQ("", s.GetValue(3));

    AnimColor c;
    EXPECT_EQ(0, c.value.r);
    EXPECT_EQ(0, c.value.g);
    EXPECT_EQ(0, c.value.b);
    EXPECT_EQ(255, c.value.a);
    // For colours, GetValue returns floats in 0..1, so byte 255 reads back as 1.0.
    KW_ColorVector k = c.GetValue(0);
    EXPECT_FLOAT_EQ(0.0f, k.r);
    EXPECT_FLOAT_EQ(0.0f, k.g);
    EXPECT_FLOAT_EQ(0.0f, k.b);
    EXPECT_FLOAT_EQ(1.0f, k.a);
}

TEST_F(TypedChannel, EmptyChannelsGiveTheZeroValue)
{
    AnimColor c;
    // These calls set a key, then delete key 0 and clear; the next assertion expects no keys left.
    c.SetValue(5, MakeColor(255, 255, 255, 255));
    c.DeleteKey(0);
    c.Clear();
    ASSERT_EQ(0, c.CountKeys());
    // With no keys, the colour evaluates to black with alpha 1, the same as a new channel.
    KW_ColorVector k = c.GetValue(9);
    EXPECT_FLOAT_EQ(0.0f, k.r);
    EXPECT_FLOAT_EQ(1.0f, k.a);

    AnimString s;
    s.SetValue(5, "x");
    s.DeleteKey(0);
    s.Clear();
    EXPECT_STREQ("", s.GetValue(9));
    // A single key answers for every frame, including frames before it such as -9.
    s.SetValue(2, "y");
    EXPECT_STREQ("y", s.GetValue(-9));
}

TEST_F(TypedChannel, ColourKeysAreFloatsAndValueIsBytes)
{
    AnimColor c;
    c.SetValue(0, MakeColor(255, 128, 0, 255));
    KW_ColorVector k = c.GetValue(0);
    EXPECT_FLOAT_EQ(1.0f, k.r);
    // Byte 128 becomes 128 / 255 = 0.50196.
    EXPECT_NEAR(0.50196f, k.g, 1e-5);
    EXPECT_FLOAT_EQ(0.0f, k.b);
    EXPECT_FLOAT_EQ(1.0f, k.a);
    EXPECT_EQ(255, c.value.r);
    EXPECT_EQ(128, c.value.g);
    EXPECT_EQ(0, c.value.b);
    EXPECT_EQ(255, c.value.a);

    // The current value rounds the evaluated floats half away from zero.
    c.SetValue(10, KW_ColorVector(0.0f, 0.0f, 0.0f, 0.0f));
    // Key 0 now runs linearly to all-zero at frame 10, so frame 5 is halfway. Red gives 255 / 2 =
    // 127.5, which rounds to 128. Green gives 0.50196 / 2 × 255 = 64, and alpha gives 127.5, which
    // rounds to 128.
    c.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    c.SetCurFrame(5);
    EXPECT_EQ(128, c.value.r); // 127.5
    EXPECT_EQ(64, c.value.g);  // 0.250980 * 255 = 64.0
    EXPECT_EQ(128, c.value.a);

    // AddKey at the current frame keys `value` with 8-bit precision.
    c.value = MakeColor(10, 20, 30, 40);
    // The current frame is still 5 here, so the stored bytes come back as byte / 255 floats.
    c.StoreValue();
    k = c.GetValue(5);
    EXPECT_FLOAT_EQ(10 / 255.0f, k.r);
    EXPECT_FLOAT_EQ(40 / 255.0f, k.a);
}

TEST_F(TypedChannel, VectorsEvaluatePerComponent)
{
    // This is a linear run from (0, 0) at frame 0 to (10, -10) at frame 10, so frame 5 is halfway.
    AnimVec2 v2;
    v2.SetValue(10, KW_Vector2(10, -10));
    v2.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    KW_Vector2 a = v2.GetValue(5);
    EXPECT_FLOAT_EQ(5.0f, a.x);
    EXPECT_FLOAT_EQ(-5.0f, a.y);

    struct Case {
        int kind;
        int frame;
        float fraction;
    };
    // Each fraction is how far the value has gone from key 0 (zero) towards key 10 at the given
    // frame. Step keys stay at 0 through frame 9 and jump at 10, and frame 30, past the last key,
    // holds the full value.
    const Case cases[] = {
        {INTERP_LINEAR, 3, 0.3f},
        {INTERP_SMOOTH, 3, Smooth01(0.3f)},
        {INTERP_EASE, 3, Smooth01(Smooth01(0.3f))},
        {INTERP_STEP, 9, 0.0f},
        {INTERP_STEP, 10, 1.0f},
        {INTERP_NOISY, 3, Smooth01(0.3f)},
        {INTERP_LINEAR, 30, 1.0f},
    };
    for (const Case& c : cases) {
        AnimVec3 v3;
        v3.SetValue(10, KW_Vector3(10, -20, 40));
        v3.SetKeyInterp(0, c.kind, 0, 0); // noisy with amplitude 0 is smooth
        KW_Vector3 v = v3.GetValue(c.frame);
        EXPECT_NEAR(10 * c.fraction, v.x, 1e-4) << c.kind;
        EXPECT_NEAR(-20 * c.fraction, v.y, 1e-4) << c.kind;
        EXPECT_NEAR(40 * c.fraction, v.z, 1e-4) << c.kind;

        AnimColor col;
        col.SetValue(10, KW_ColorVector(1.0f, 0.5f, 0.25f, 0.0f));
        col.SetKeyInterp(0, c.kind, 0, 0);
        KW_ColorVector k = col.GetValue(c.frame);
        EXPECT_NEAR(c.fraction, k.r, 1e-5) << c.kind;
        EXPECT_NEAR(0.5f * c.fraction, k.g, 1e-5) << c.kind;
        // Alpha starts at the default 1 and falls to 0, so the expected alpha is 1 minus the
        // fraction.
        EXPECT_NEAR(1.0f - c.fraction, k.a, 1e-5) << c.kind;
    }
}

TEST_F(TypedChannel, ColourNoiseLeavesAlphaOnTheCurve)
{
    AnimColor c;
    c.SetValue(20, KW_ColorVector(1.0f, 1.0f, 1.0f, 0.0f));
    // The test expects r, g and b to stay within 0.2 of the smooth curve, which matches the first
    // parameter given to both keys.
    c.SetKeyInterp(0, INTERP_NOISY, 0.2f, 0.7f);
    c.SetKeyInterp(20, INTERP_NOISY, 0.2f, 0.7f);
    // Counts, per component, the frames where the value leaves the smooth curve by more than 1e-4.
    // Each count must be above zero, so every colour component gets noise.
    int differing[3] = {0, 0, 0};
    for (int f = 1; f < 20; f++) {
        float s = Smooth01(f / 20.0f);
        KW_ColorVector k = c.GetValue(f);
        EXPECT_NEAR(1.0f - s, k.a, 1e-5) << f;
        const float comps[3] = {k.r, k.g, k.b};
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(s, comps[i], 0.2f + 1e-4f);
            if (std::fabs(comps[i] - s) > 1e-4f)
                differing[i]++;
        }
    }
    for (int i = 0; i < 3; i++)
        EXPECT_GT(differing[i], 0) << i;
    // After the last key: noise around the last colour, alpha stays.
    for (int f = 21; f < 40; f++) {
        KW_ColorVector k = c.GetValue(f);
        EXPECT_FLOAT_EQ(0.0f, k.a);
        EXPECT_NEAR(1.0f, k.r, 0.2f + 1e-4f);
    }
    // The components get different noise.
    KW_ColorVector k = c.GetValue(7);
    EXPECT_FALSE(k.r == k.g && k.g == k.b);
}

TEST_F(TypedChannel, VectorPoseAndCycleTakeTheWholeValue)
{
    AnimVec2 ch;
    ch.ActivateAction("wave");
    ch.SetValue(4, KW_Vector2(4, 8));
    ch.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    ch.ActivateAction(nullptr);
    ch.SetValue(10, KW_Vector2(1, 1));
    ch.SetKeyInterp(10, INTERP_POSE, 0, -1);
    // The pose key's p1 of 0 selects action 0, wave. Its keys are (0, 0) and (4, 8), linear, so
    // action frame 1 is (1, 2).
    KW_Vector2 v = ch.GetValue(10); // the action at its frame 1
    EXPECT_FLOAT_EQ(1.0f, v.x);
    EXPECT_FLOAT_EQ(2.0f, v.y);
    // Action frame 3 is 3/4 of the way through the action, so the value goes 0.75 of the way from
    // the pose value (1, 1) to (4, 8): 1 + 3 × 0.75 and 1 + 7 × 0.75.
    v = ch.GetValue(12); // frame 3, starting from (1, 1)
    EXPECT_FLOAT_EQ(1 + 3 * 0.75f, v.x);
    EXPECT_FLOAT_EQ(1 + 7 * 0.75f, v.y);
    // Long after the action ends, the channel holds the action's last value.
    v = ch.GetValue(50);
    EXPECT_FLOAT_EQ(4.0f, v.x);
    EXPECT_FLOAT_EQ(8.0f, v.y);

    AnimVec3 cyc;
    cyc.SetValue(4, KW_Vector3(4, 40, 400));
    cyc.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    // A cycle key at 4 with both parameters 0 repeats frames 1 to 4. Frame 5 maps to 1 and frame 6
    // to 2, which is half of (4, 40, 400).
    cyc.SetKeyInterp(4, INTERP_CYCLE, 0, 0);
    KW_Vector3 w = cyc.GetValue(6); // frame 2
    EXPECT_FLOAT_EQ(2.0f, w.x);
    EXPECT_FLOAT_EQ(20.0f, w.y);
    EXPECT_FLOAT_EQ(200.0f, w.z);
}

TEST_F(TypedChannel, BooleansHoldUntilTheNextKey)
{
    // Includes 17, a kind with no name. Whatever the kind, the test expects a boolean to hold
    // false until the key at 10.
    const int kinds[] = {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE,    INTERP_STEP,
                         INTERP_NOISY,  kInterpEaseIn, kInterpEaseOut, 17};
    for (int kind : kinds) {
        AnimBool b;
        b.SetValue(10, true);
        b.SetKeyInterp(0, kind, 1, 1);
        for (int f = -2; f < 10; f++)
            EXPECT_FALSE(b.GetValue(f)) << kind << " " << f;
        for (int f = 10; f < 14; f++)
            EXPECT_TRUE(b.GetValue(f)) << kind << " " << f;
    }
    AnimBool cyc;
    cyc.SetValue(8, true);
    cyc.SetValue(10, true);
    // A p2 of 5 makes frames 6 to 10 the cycle, giving a period of 5.
    cyc.SetKeyInterp(10, INTERP_CYCLE, 0, 5);
    // Frames after 10 repeat frames 6 to 10: false, false, true, true, true.
    const bool expected[] = {false, false, true, true, true};
    for (int f = 11; f < 26; f++)
        EXPECT_EQ(expected[(f - 11) % 5], cyc.GetValue(f)) << f;
}

TEST_F(TypedChannel, StringPoseKeyPlaysItsAction)
{
    AnimString s;
    s.SetValue(0, "a");
    s.ActivateAction("act");
    s.SetValue(3, "y");
    s.ActivateAction(nullptr);
    s.SetValue(10, "p");
    s.SetKeyInterp(10, INTERP_POSE, 0, -1);
    // The asserted sequence is a at frames 9 and 10, p at 11, then y from 12 until another key
    // appears.
    EXPECT_STREQ("a", s.GetValue(9));
    EXPECT_STREQ("a", s.GetValue(10));
    EXPECT_STREQ("p", s.GetValue(11));
    for (int f = 12; f < 30; f++)
        EXPECT_STREQ("y", s.GetValue(f)) << f;
    s.SetValue(30, "z");
    EXPECT_STREQ("y", s.GetValue(29));
    EXPECT_STREQ("z", s.GetValue(30));
    // The action keeps its own texts.
    AnimString* act = static_cast<AnimString*>(s.Action(0));
    EXPECT_STREQ("a", act->GetValue(0));
    EXPECT_STREQ("y", act->GetValue(3));

    // A pose key with an invalid index holds its text.
    s.SetKeyInterp(10, INTERP_POSE, 5, -1);
    EXPECT_STREQ("p", s.GetValue(10));
    EXPECT_STREQ("p", s.GetValue(20));

    // Setting the current text: `value` follows, AddKey copies safely.
    s.SetCurFrame(20);
    EXPECT_STREQ("p", s.value.Text());
    s.SetValue(20, s.GetValue(10));
    EXPECT_STREQ("p", s.GetValue(20));
    s.Reset(25);
    EXPECT_STREQ("a", s.GetValue(25));
}

// GetSurroundingValues writes the texts on either side of a frame and t, the fraction between
// their keys. For example, frame 15 lies between keys 10 and 20, so t = 0.5. Before the first key
// t goes negative: frame -5 gives −5 / 10. Past the last key it gives the last text twice and t =
// 0.
TEST_F(TypedChannel, SurroundingValues)
{
    struct Case {
        int frame;
        const char* from;
        const char* to;
        float t;
    };

    AnimString s;
    s.SetValue(0, "a");
    s.SetValue(10, "b");
    s.SetValue(20, "c");
    for (int f : {0, 10, 20})
        s.SetKeyInterp(f, INTERP_STEP, 0, 0);
    const Case plain[] = {
        {15, "b", "c", 0.5f}, {25, "c", "c", 0.0f}, {20, "c", "c", 0.0f},
        {0, "a", "b", 0.0f},  {4, "a", "b", 0.4f},  {-5, "a", "b", -0.5f},
    };
    KW_String from, to;
    // t starts at 9, so a call that left t unwritten would fail the checks.
    float t = 9;
    for (const Case& c : plain) {
        s.GetSurroundingValues(c.frame, from, to, t);
        EXPECT_STREQ(c.from, from.Text()) << c.frame;
        EXPECT_STREQ(c.to, to.Text()) << c.frame;
        EXPECT_FLOAT_EQ(c.t, t) << c.frame;
    }

    // A cycle key on the last key: the values around the mapped frame.
    s.SetKeyInterp(20, INTERP_CYCLE, 0, 5);
    const Case cycled[] = {
        {21, "a", "b", 0.6f}, // mapped to 6
        {24, "a", "b", 0.9f}, // mapped to 9
        {25, "b", "c", 0.0f}, // mapped to 10
        {35, "c", "c", 1.0f}, // mapped to 20, the last key
    };
    for (const Case& c : cycled) {
        s.GetSurroundingValues(c.frame, from, to, t);
        EXPECT_STREQ(c.from, from.Text()) << c.frame;
        EXPECT_STREQ(c.to, to.Text()) << c.frame;
        EXPECT_FLOAT_EQ(c.t, t) << c.frame;
    }
    // At the cycle key itself its own text decides.
    s.GetSurroundingValues(20, from, to, t);
    EXPECT_STREQ("c", from.Text());
    EXPECT_STREQ("c", to.Text());

    // A pose key: the run of frames showing the same text.
    AnimString p;
    p.SetValue(0, "a");
    p.ActivateAction("act");
    p.SetValue(3, "y");
    p.ActivateAction(nullptr);
    p.SetValue(10, "p");
    p.SetKeyInterp(10, INTERP_POSE, 0, -1);
    p.GetSurroundingValues(11, from, to, t);
    EXPECT_STREQ("p", from.Text());
    EXPECT_STREQ("y", to.Text());
    EXPECT_FLOAT_EQ(0.0f, t);
    p.GetSurroundingValues(15, from, to, t); // y from 12 on, nothing differs after
    EXPECT_STREQ("y", from.Text());
    EXPECT_STREQ("y", to.Text());
    EXPECT_FLOAT_EQ(3.0f / 204.0f, t);

    AnimString empty;
    empty.SetValue(4, "q");
    empty.DeleteKey(0);
    empty.Clear();
    // An emptied channel gives two empty texts and t = 0.
    empty.GetSurroundingValues(3, from, to, t);
    EXPECT_STREQ("", from.Text());
    EXPECT_STREQ("", to.Text());
    EXPECT_FLOAT_EQ(0.0f, t);
}

TEST_F(TypedChannel, TypedActionsAndCopies)
{
    AnimColor c;
    c.SetValue(0, MakeColor(10, 20, 30, 255));
    c.ActivateAction("flash");
    // Reads 10 / 255, so the new action starts with the main channel's colour at frame 0.
    KW_ColorVector first = c.GetValue(0);
    EXPECT_FLOAT_EQ(10 / 255.0f, first.r);
    c.SetValue(5, MakeColor(255, 255, 255, 255));
    c.SetCurFrame(5);
    EXPECT_EQ(255, c.value.r);
    // Turning the action off brings `value` back to the main channel's colour at frame 5.
    c.ActivateAction(nullptr);
    EXPECT_EQ(10, c.value.r);

    // The copy's action reads 0 at frame 0, while the original's still reads 10 / 255. So the two
    // channels hold separate action data.
    AnimColor copy(c);
    copy.SetValue(0, MakeColor(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(10 / 255.0f, static_cast<AnimColor*>(c.Action(0))->GetValue(0).r);
    EXPECT_FLOAT_EQ(0.0f, static_cast<AnimColor*>(copy.Action(0))->GetValue(0).r);

    AnimString s;
    s.ActivateAction("x");
    s.SetValue(2, "two");
    AnimString t;
    // Assignment carries over the active action name and its keys. A later change to s must not
    // reach t.
    t = s;
    s.SetValue(2, "changed");
    EXPECT_STREQ("x", t.CurrentAction());
    EXPECT_STREQ("two", t.GetValue(2));

    // Growth of a string channel keeps its texts.
    AnimString many;
    // Forty keys go in from frame 40 down to frame 1, forcing storage to grow and keys to be
    // placed before existing ones. Every text must still come back at its own frame.
    for (int f = 1; f <= 40; f++)
        many.SetValue(41 - f, std::to_string(41 - f).c_str());
    for (int f = 1; f <= 40; f++)
        EXPECT_STREQ(std::to_string(f).c_str(), many.GetValue(f));
}

} // namespace
