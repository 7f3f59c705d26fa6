// Evaluation of the number channel: every interpolation kind, cycles, pose
// keys that play actions, and the key edits that evaluation relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "anim_test_support.h"
#include "lib_tavu/animval.h"

namespace {

using NumberChannel = AnimTest;

// Keys (0, 0) and (10, 10), the first of the given kind.
void Ramp(AnimVal& ch, int kind, float p1 = 0.1f, float p2 = 0.5f)
{
    ch.SetValue(10, 10);
    ch.SetKeyInterp(0, kind, p1, p2);
}

float Smooth01(float t)
{
    return 3 * t * t - 2 * t * t * t;
}

TEST_F(NumberChannel, NewChannelIsZeroEverywhere)
{
    AnimVal ch;
    for (int f : {-100, 0, 1, 50})
        EXPECT_FLOAT_EQ(0.0f, ch.GetValue(f));
    EXPECT_FLOAT_EQ(0.0f, ch.value);

    ch.SetValue(10, 5); // default kind: smooth
    EXPECT_FLOAT_EQ(0.0f, ch.GetValue(-4));
    EXPECT_FLOAT_EQ(0.0f, ch.GetValue(0));
    EXPECT_FLOAT_EQ(5.0f, ch.GetValue(10));
    EXPECT_FLOAT_EQ(5.0f, ch.GetValue(1000));
    EXPECT_NEAR(5.0f * Smooth01(0.3f), ch.GetValue(3), 1e-5);
}

TEST_F(NumberChannel, EveryKindBetweenTwoKeys)
{
    const float s2 = Smooth01(0.2f);      // 0.104
    const float e2 = 10 * Smooth01(s2);   // ease in/out at frame 2
    const float c2 = 10 * Smooth01(0.2f); // flat-ended cubic at frame 2
    struct Case {
        int kind;
        int frame;
        float expected;
    };
    const Case cases[] = {
        {INTERP_LINEAR, 5, 5.0f},
        {INTERP_LINEAR, 3, 3.0f},
        {INTERP_LINEAR, -3, 0.0f},
        {INTERP_LINEAR, 20, 10.0f},
        {INTERP_SMOOTH, 1, 0.28f},
        {INTERP_SMOOTH, 5, 5.0f},
        {INTERP_SMOOTH, 9, 9.72f},
        {INTERP_EASE, 5, 5.0f},
        {INTERP_EASE, 2, e2},
        {INTERP_STEP, 0, 0.0f},
        {INTERP_STEP, 1, 0.0f},
        {INTERP_STEP, 9, 0.0f},
        {INTERP_STEP, 10, 10.0f},
        {INTERP_NOISY, 1, 0.28f}, // amplitude 0: the smooth value
        {kInterpEaseIn, 5, 5.0f},
        {kInterpEaseIn, 2, e2 + (c2 - e2) * s2},
        {kInterpEaseOut, 5, 5.0f},
        {kInterpEaseOut, 2, c2 + (e2 - c2) * s2},
        {42, 3, 3.0f},
        {-1, 7, 7.0f},           // unknown kinds are linear
        {INTERP_POSE, 4, 4.0f},  // no action to play: linear
        {INTERP_CYCLE, 4, 0.0f}, // cycle back to frame 0 from key 0: holds
    };
    for (const Case& c : cases) {
        AnimVal ch;
        Ramp(ch, c.kind, c.kind == INTERP_NOISY ? 0.0f : 0.1f, 0.5f);
        EXPECT_NEAR(c.expected, ch.GetValue(c.frame), 1e-4) << "kind " << c.kind << " frame " << c.frame;
    }
    EXPECT_NEAR(0.302f, e2, 1e-3);
}

TEST_F(NumberChannel, SmoothUsesTheNeighbourSlopes)
{
    // Keys 0, 10, 20 at 0, 10, 20: the middle key's slope carries through.
    AnimVal ch;
    ch.SetValue(10, 10);
    ch.SetValue(20, 20);
    // Segment 10..20: P0 (0, 0), P1 (10, 10), P2 (20, 20), P3 (30, 20):
    // C1 = 10 + 10 * 0.333333 * 20 / 20, C2 = 20 (flat after).
    float c1 = 10 + 10 * 0.333333f * 20 / 20;
    float u = 0.5f;
    float expected = 10 * (1 - u) * (1 - u) * (1 - u) + 3 * c1 * u * (1 - u) * (1 - u) +
                     3 * 20 * u * u * (1 - u) + 20 * u * u * u;
    EXPECT_NEAR(expected, ch.GetValue(15), 1e-4);
    // Never overshoots: a peak key stays the maximum.
    AnimVal peak;
    peak.SetValue(10, 10);
    peak.SetValue(20, 0);
    for (int f = 0; f <= 20; f++) {
        EXPECT_LE(peak.GetValue(f), 10.0f + 1e-5f) << f;
        EXPECT_GE(peak.GetValue(f), 0.0f - 1e-5f) << f;
    }
}

TEST_F(NumberChannel, NoisyKeysVaryAroundTheCurve)
{
    AnimVal ch;
    ch.SetValue(10, 10);
    ch.SetKeyInterp(10, INTERP_NOISY, 1.0f, 0.5f);
    float lo = 1e9f, hi = -1e9f;
    for (int f = 11; f < 80; f++) {
        float v = ch.GetValue(f);
        EXPECT_NEAR(10.0f, v, 1.0f + 1e-4f) << f;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        EXPECT_FLOAT_EQ(v, ch.GetValue(f)) << "not repeatable at " << f;
    }
    EXPECT_GT(hi - lo, 0.05f);

    AnimVal between;
    Ramp(between, INTERP_NOISY, 1.0f, 0.5f);
    int differing = 0;
    for (int f = 1; f < 10; f++) {
        float smooth = 10 * Smooth01(f / 10.0f);
        EXPECT_NEAR(smooth, between.GetValue(f), 1.0f + 1e-4f);
        if (std::fabs(smooth - between.GetValue(f)) > 1e-4f)
            differing++;
    }
    EXPECT_GT(differing, 0);
}

TEST_F(NumberChannel, CycleKeysRepeatEarlierFrames)
{
    struct Case {
        float p1, p2;
        int firstRepeated;
    };
    const Case cases[] = {
        {0.1f, 0.0f, 1},  // back to frame 0: frames 1..10 repeat
        {4.0f, -1.0f, 7}, // four frames back: 7..10 repeat
        {4.4f, -0.5f, 7}, // p1 rounds to 4
        {0.0f, 3.0f, 4},  // back to frame 3
    };
    for (const Case& c : cases) {
        AnimVal ch;
        Ramp(ch, INTERP_LINEAR);
        ch.SetKeyInterp(10, INTERP_CYCLE, c.p1, c.p2);
        int period = 10 - c.firstRepeated + 1;
        for (int f = 11; f < 11 + 3 * period; f++) {
            int mapped = c.firstRepeated + (f - 11) % period;
            EXPECT_FLOAT_EQ(static_cast<float>(mapped), ch.GetValue(f)) << f << " p2 " << c.p2;
        }
    }
    // A cycle key whose target is not before it holds its value.
    AnimVal hold;
    Ramp(hold, INTERP_LINEAR);
    hold.SetKeyInterp(10, INTERP_CYCLE, 0, 10);
    EXPECT_FLOAT_EQ(10.0f, hold.GetValue(15));
    hold.SetKeyInterp(10, INTERP_CYCLE, 0, 50);
    EXPECT_FLOAT_EQ(10.0f, hold.GetValue(15));

    // A cycle key between keys maps the frames up to the next key.
    AnimVal mid;
    Ramp(mid, INTERP_LINEAR);
    mid.SetValue(30, 100);
    mid.SetKeyInterp(10, INTERP_CYCLE, 0, 0);
    EXPECT_FLOAT_EQ(5.0f, mid.GetValue(15));
    EXPECT_FLOAT_EQ(10.0f, mid.GetValue(20));
    EXPECT_FLOAT_EQ(1.0f, mid.GetValue(21));
    EXPECT_FLOAT_EQ(100.0f, mid.GetValue(30));
}

TEST_F(NumberChannel, PoseKeyPlaysAnAction)
{
    AnimVal ch;
    ch.ActivateAction("act");
    ch.SetValue(5, 10);
    ch.ActivateAction(nullptr);
    ch.SetValue(20, 2);
    ch.SetKeyInterp(20, INTERP_POSE, 0, -1);
    ch.SetValue(40, 0);
    AnimVal* act = static_cast<AnimVal*>(ch.Action(0));

    // At the pose key: the action at its frame 1 from its own first value.
    EXPECT_NEAR(10 * Smooth01(0.2f), ch.GetValue(20), 1e-4);
    // While it lasts: the action at frame k + 1, starting from the pose value 2.
    for (int k = 1; k <= 4; k++) {
        float u = (k + 1) / 5.0f;
        EXPECT_NEAR(2 + 8 * Smooth01(u), ch.GetValue(20 + k), 1e-4) << k;
    }
    EXPECT_FLOAT_EQ(10.0f, ch.GetValue(24));
    // After its end: from its last value towards the next key by its last kind.
    float prev = 10.0f;
    for (int f = 25; f < 40; f++) {
        float u = (f - 20 + 1 - 5) / 16.0f;
        float expected = 10 * (1 - Smooth01(u));
        EXPECT_NEAR(expected, ch.GetValue(f), 1e-4) << f;
        EXPECT_LE(ch.GetValue(f), prev + 1e-5f);
        prev = ch.GetValue(f);
    }
    EXPECT_FLOAT_EQ(0.0f, ch.GetValue(40));

    // The action is left exactly as it was.
    ASSERT_EQ(2, act->CountKeys());
    EXPECT_EQ(5, act->GetKeyWhen(1));
    EXPECT_FLOAT_EQ(0.0f, act->GetValue(0));
    EXPECT_FLOAT_EQ(10.0f, act->GetValue(5));

    // A pose key as last key plays the action and holds its end.
    AnimVal last;
    last.ActivateAction("act");
    last.SetValue(5, 10);
    last.ActivateAction(nullptr);
    last.SetValue(20, 2);
    last.SetKeyInterp(20, INTERP_POSE, 0, -1);
    EXPECT_NEAR(2 + 8 * Smooth01(0.4f), last.GetValue(21), 1e-4);
    EXPECT_FLOAT_EQ(10.0f, last.GetValue(24));
    EXPECT_FLOAT_EQ(10.0f, last.GetValue(300));
    // The segment before the pose key moves towards the value the pose shows.
    float shown = last.GetValue(20);
    last.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    EXPECT_NEAR(shown / 2, last.GetValue(10), 1e-4);
    // An invalid action index: its own value at and after the key.
    last.SetKeyInterp(20, INTERP_POSE, 3, -1);
    EXPECT_FLOAT_EQ(2.0f, last.GetValue(20));
    EXPECT_FLOAT_EQ(2.0f, last.GetValue(30));
}

TEST_F(NumberChannel, SetValueKeepsRecordsAndOrder)
{
    AnimVal ch;
    ch.SetValue(10, 1);
    ch.SetKeyInterp(10, INTERP_STEP, 0, 0);
    ch.SetValue(10, 2); // replacing a value keeps the record
    EXPECT_EQ(INTERP_STEP, ch.GetKeyInterpType(10));
    ch.SetValue(5, 3);
    ch.SetValue(-5, 4);
    ch.SetValue(7, 5);
    ASSERT_EQ(5, ch.CountKeys());
    const int frames[] = {-5, 0, 5, 7, 10};
    const float values[] = {4, 0, 3, 5, 2};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(frames[i], ch.GetKeyWhen(i));
        EXPECT_FLOAT_EQ(values[i], ch.GetValue(frames[i]));
    }
    // Setting the value at the current frame updates `value` at once.
    ch.SetCurFrame(7);
    EXPECT_FLOAT_EQ(5.0f, ch.value);
    ch.SetValue(7, 6);
    EXPECT_FLOAT_EQ(6.0f, ch.value);
    ch.SetValue(8, 1);
    EXPECT_FLOAT_EQ(6.0f, ch.value);
}

TEST_F(NumberChannel, DeleteKeyNeverDeletesTheLastKey)
{
    AnimVal ch;
    ch.DeleteKey(0);
    EXPECT_EQ(1, ch.CountKeys());
    ch.SetValue(10, 1);
    ch.DeleteKey(5);
    EXPECT_EQ(2, ch.CountKeys());
    ch.DeleteKey(0);
    ASSERT_EQ(1, ch.CountKeys());
    EXPECT_EQ(10, ch.GetKeyWhen(0));
    EXPECT_FLOAT_EQ(1.0f, ch.GetValue(0));
    ch.DeleteKey(10);
    EXPECT_EQ(1, ch.CountKeys());
}

TEST_F(NumberChannel, AddKeyAndResetKeyWhatIsShown)
{
    AnimVal ch;
    ch.SetValue(10, 10);
    ch.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    ch.AddKey(4);
    EXPECT_TRUE(ch.HasKey(4));
    EXPECT_FLOAT_EQ(4.0f, ch.GetValue(4));
    EXPECT_EQ(INTERP_SMOOTH, ch.GetKeyInterpType(4));
    // At the current frame AddKey stores `value`, as scripts do.
    ch.SetCurFrame(6);
    ch.value = 42;
    ch.StoreValue();
    EXPECT_FLOAT_EQ(42.0f, ch.GetValue(6));
    ch.Reset(8);
    EXPECT_FLOAT_EQ(0.0f, ch.GetValue(8));
    ch.SetCurFrame(9);
    EXPECT_FLOAT_EQ(ch.GetValue(9), ch.value);
}

} // namespace
