// Key storage, key lookup, index errors and actions of the channel base,
// exercised through the number channel.
#include <gtest/gtest.h>

#include <memory>

#include "anim_test_support.h"
#include "lib_tavu/animval.h"

namespace {

using ChannelBase = AnimTest;

// Keys at the given frames, values equal to the frames.
void KeyAt(AnimVal& ch, std::initializer_list<int> frames)
{
    // Every AnimVal already has a key at 0, so KeyAt(ch, {10, 20}) gives frames 0, 10, 20 with
    // values equal to the frames.
    for (int f : frames)
        ch.SetValue(f, static_cast<float>(f));
}

// CountKeys and GetKeyWhen go to the active action when there is one, so this lists the timeline
// in use.
std::vector<int> Frames(const AnimChannel& ch)
{
    std::vector<int> out;
    for (int i = 0; i < ch.CountKeys(); i++)
        out.push_back(ch.GetKeyWhen(i));
    return out;
}

TEST_F(ChannelBase, NewChannelHasOneDefaultKeyFromTheServices)
{
    // Kinds 1, 0, 3 and 8 from the services become the new key's kind, while the parameters stay
    // 0.1 and 0.5 for each.
    for (int kind : {1, 0, 3, 8}) {
        services.interpKind = kind;
        // The loop relies on channel type ids running without gaps from CHANNEL_VAL to
        // CHANNEL_VEC3.
        for (int type = CHANNEL_VAL; type <= CHANNEL_VEC3; type++) {
            std::unique_ptr<AnimChannel> ch(AnimChannel::NewChannel(type));
            ASSERT_TRUE(ch) << type;
            EXPECT_EQ(type, ch->ChannelType());
            ASSERT_EQ(1, ch->CountKeys());
            EXPECT_EQ(0, ch->GetKeyWhen(0));
            // Every field starts at -1 so the checks show GetKeyInterpByID filled each one.
            KeyInterp r = Interp(-1, -1, -1);
            ch->GetKeyInterpByID(0, r);
            EXPECT_EQ(kind, r.kind);
            EXPECT_FLOAT_EQ(0.1f, r.p1);
            EXPECT_FLOAT_EQ(0.5f, r.p2);
            EXPECT_EQ(0, ch->CountActions());
            EXPECT_EQ(nullptr, ch->CurrentAction());
        }
    }
    // Types 0 and 7 lie outside the known kinds and give null.
    EXPECT_EQ(nullptr, AnimChannel::NewChannel(0));
    EXPECT_EQ(nullptr, AnimChannel::NewChannel(7));
}

TEST_F(ChannelBase, ClosestKeyIdAndHasKey)
{
    AnimVal ch;
    KeyAt(ch, {10, 20});
    struct Case {
        int frame;
        int id;
        bool has;
    };
    // The id is the index of the last key at or before the frame, clamped to 0 before the first
    // key; HasKey holds only on a key's exact frame.
    const Case cases[] = {
        {-3, 0, false}, {0, 0, true},  {9, 0, false},  {10, 1, true},
        {15, 1, false}, {20, 2, true}, {99, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, ch.GetClosestKeyID(c.frame)) << c.frame;
        EXPECT_EQ(c.has, ch.HasKey(c.frame)) << c.frame;
    }

    // Many keys: the search must still find the segment.
    AnimVal many;
    // Keys 0, 3, ..., 297 make 100 keys; frame f lies after key f / 3, and beyond 297 the id stays
    // at index 99.
    for (int f = 3; f < 300; f += 3)
        many.SetValue(f, 1.0f);
    for (int frame = -1; frame < 310; frame++) {
        int id = many.GetClosestKeyID(frame);
        int expected = frame <= 0 ? 0 : std::min(frame / 3, many.CountKeys() - 1);
        EXPECT_EQ(expected, id) << frame;
    }

    AnimVal empty;
    // Clear keeps a key only when it sits at frame 0, so moving that key to 5 makes the next Clear
    // drop everything.
    empty.Clear(); // first key at 0 stays
    empty.SetKeyWhen(0, 5);
    empty.Clear(); // now no key
    EXPECT_EQ(0, empty.CountKeys());
    // With no keys the lookup gives 0, HasKey false and Duration 0.
    EXPECT_EQ(0, empty.GetClosestKeyID(5));
    EXPECT_FALSE(empty.HasKey(5));
    EXPECT_EQ(0, empty.Duration());
}

TEST_F(ChannelBase, SetKeyWhenKeepsTheOrder)
{
    struct Case {
        int id;
        int frame;
        std::vector<int> after;
        bool printed;
    };
    // Moving a key onto a neighbour's frame (id 1 to 0 or 20, id 0 to 10) leaves all frames
    // unchanged without a message; only ids outside 0..2 print the out-of-range line.
    const Case cases[] = {
        {1, 20, {0, 10, 20}, false}, {1, 0, {0, 10, 20}, false},      {1, 19, {0, 19, 20}, false},
        {1, 1, {0, 1, 20}, false},   {0, -5, {-5, 10, 20}, false},    {0, 10, {0, 10, 20}, false},
        {2, 11, {0, 10, 11}, false}, {2, 1000, {0, 10, 1000}, false}, {3, 5, {0, 10, 20}, true},
        {-1, 5, {0, 10, 20}, true},
    };
    for (const Case& c : cases) {
        services.lines.clear();
        AnimVal ch;
        KeyAt(ch, {10, 20});
        ch.SetKeyWhen(c.id, c.frame);
        EXPECT_EQ(c.after, Frames(ch)) << c.id << " -> " << c.frame;
        if (c.printed) {
            ASSERT_EQ(1u, services.lines.size());
            EXPECT_EQ("AnimChannel:SetKeyWhen - out of range", services.lines[0]);
        } else {
            EXPECT_TRUE(services.lines.empty());
        }
    }
    // The value and record travel with the key.
    AnimVal ch;
    KeyAt(ch, {10, 20});
    ch.SetKeyInterp(10, INTERP_STEP, 2, 3);
    // The value 10 and the STEP record of frame 10 travel to frame 15.
    ch.SetKeyWhen(1, 15);
    EXPECT_FLOAT_EQ(10.0f, ch.GetValue(15));
    EXPECT_EQ(INTERP_STEP, ch.GetKeyInterpType(15));
}

TEST_F(ChannelBase, OutOfRangeTextsAndFallbacks)
{
    AnimVal ch;
    KeyAt(ch, {10, 20});
    KeyInterp r = Interp(4, 7, 8);

    // Bad ids give fallbacks: frame 0, and kind 1 from GetKeyInterpTypeByID.
    EXPECT_EQ(0, ch.GetKeyWhen(-1));
    EXPECT_EQ(0, ch.GetKeyWhen(3));
    EXPECT_EQ(1, ch.GetKeyInterpTypeByID(7));
    // A bad id leaves r untouched.
    ch.GetKeyInterpByID(3, r);
    ch.SetKeyInterpByID(-2, INTERP_STEP, 0, 0);
    ch.SetKeyInterpByID(5, Interp(INTERP_STEP, 0, 0));

    // Each bad call prints one line naming its method, in call order.
    const std::vector<std::string> expected = {
        "AnimChannel:GetKeyWhen - out of range",           "AnimChannel:GetKeyWhen - out of range",
        "AnimChannel:GetKeyInterpTypeByID - out of range", "AnimChannel:GetKeyInterpByID - out of range",
        "AnimChannel:SetKeyInterpByID - out of range",     "AnimChannel:SetKeyInterpByID - out of range",
    };
    EXPECT_EQ(expected, services.lines);
    EXPECT_EQ(4, r.kind); // left unchanged
    EXPECT_FLOAT_EQ(7.0f, r.p1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1, ch.GetKeyInterpTypeByID(i));
    EXPECT_EQ(6u, services.lines.size()); // valid ids print nothing
}

TEST_F(ChannelBase, InterpRecordsByFrameAndById)
{
    // With EASE as the default, frames without a key report the default record.
    services.interpKind = INTERP_EASE;
    AnimVal ch;
    KeyAt(ch, {10});
    ch.SetKeyInterp(10, INTERP_NOISY, 0.25f, 3.0f);
    KeyInterp r;
    ch.GetKeyInterp(10, r);
    EXPECT_EQ(INTERP_NOISY, r.kind);
    EXPECT_FLOAT_EQ(0.25f, r.p1);
    EXPECT_FLOAT_EQ(3.0f, r.p2);
    // No key at the frame: the default record, and setting does nothing.
    ch.GetKeyInterp(5, r);
    EXPECT_EQ(INTERP_EASE, r.kind);
    EXPECT_FLOAT_EQ(0.1f, r.p1);
    EXPECT_FLOAT_EQ(0.5f, r.p2);
    EXPECT_EQ(INTERP_EASE, ch.GetKeyInterpType(5));
    // Setting a record where no key exists adds none, leaving the keys at 0 and 10.
    ch.SetKeyInterp(5, INTERP_STEP, 0, 0);
    EXPECT_EQ(2, ch.CountKeys());
    ch.SetKeyInterpByID(0, Interp(INTERP_LINEAR, 1, 2));
    EXPECT_EQ(INTERP_LINEAR, ch.GetKeyInterpType(0));
    // Changing the default never touches existing keys.
    services.interpKind = INTERP_STEP;
    EXPECT_EQ(INTERP_NOISY, ch.GetKeyInterpType(10));
    // Frame 3 has no key, so its kind follows the new default at once.
    EXPECT_EQ(INTERP_STEP, ch.GetKeyInterpType(3));
}

TEST_F(ChannelBase, ClearKeepsOnlyARestKey)
{
    AnimVal a;
    KeyAt(a, {10, 20});
    a.Clear();
    EXPECT_EQ(std::vector<int>({0}), Frames(a));

    AnimVal b;
    b.SetValue(5, 1);
    b.SetValue(10, 2);
    // Removing the key at frame 0 leaves Clear nothing to keep.
    b.DeleteKey(0);
    ASSERT_EQ(std::vector<int>({5, 10}), Frames(b));
    b.Clear();
    EXPECT_EQ(0, b.CountKeys());
    EXPECT_FLOAT_EQ(0.0f, b.GetValue(7));
    // The next value set gives the first key.
    b.SetValue(3, 4);
    EXPECT_EQ(std::vector<int>({3}), Frames(b));
    // A sole key holds its value before its own frame too.
    EXPECT_FLOAT_EQ(4.0f, b.GetValue(-100));
}

TEST_F(ChannelBase, CapacityDoublesAndKeepsKeys)
{
    AnimVal ch;
    for (int f = 100; f > 0; f--) // every insert at index 1
        ch.SetValue(f, static_cast<float>(f) * 2);
    // The 100 inserts plus the key at 0 make 101 keys, each still in order with its value after
    // every growth of storage.
    ASSERT_EQ(101, ch.CountKeys());
    for (int i = 0; i <= 100; i++) {
        EXPECT_EQ(i, ch.GetKeyWhen(i));
        EXPECT_FLOAT_EQ(2.0f * i, ch.GetValue(i));
    }
    // Inserting before the first key when full.
    AnimVal first;
    // The negative frames insert ahead of the existing key at 0.
    first.SetValue(5, 1);
    first.SetValue(-5, 2);
    first.SetValue(-10, 3);
    EXPECT_EQ(std::vector<int>({-10, -5, 0, 5}), Frames(first));
}

TEST_F(ChannelBase, CycleFrameTable)
{
    struct Case {
        int frame, key, target, expected;
    };
    // The cases show frames after the key cycling through target + 1 to key: with key 10 and
    // target 4 the cycle is 5..10, so 11 gives 5, 13 gives 7, 16 gives 10 and 17 gives 5 again; a
    // target at or past the key gives the key.
    const Case cases[] = {
        {13, 10, 4, 7},  {16, 10, 4, 10}, {17, 10, 4, 5}, {11, 10, 4, 5},  {25, 10, 10, 10}, {25, 10, 12, 10},
        {11, 10, 9, 10}, {12, 10, 9, 10}, {11, 10, 0, 1}, {20, 10, 0, 10}, {21, 10, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AnimChannel::CycleFrame(c.frame, c.key, c.target))
            << c.frame << " " << c.key << " " << c.target;
}

TEST_F(ChannelBase, DurationFollowsAPoseKeyAtTheEnd)
{
    AnimVal ch;
    ch.ActivateAction("walk");
    ch.SetValue(12, 5);
    ch.ActivateAction(nullptr);
    ch.SetValue(30, 1);
    EXPECT_EQ(30, ch.Duration());
    ch.SetKeyInterp(30, INTERP_POSE, 0, -1);
    // A pose key at the end adds the posed action's length: walk ends at 12, so 30 + 12 - 1 = 41.
    EXPECT_EQ(41, ch.Duration());
    // The action index 1 does not exist, so the pose adds nothing.
    ch.SetKeyInterp(30, INTERP_POSE, 1, -1); // no such action
    EXPECT_EQ(30, ch.Duration());
    ch.SetKeyInterp(30, INTERP_POSE, 0.4f, -1); // rounds to 0
    EXPECT_EQ(41, ch.Duration());
}

TEST_F(ChannelBase, ActivateActionCreatesAndReturns)
{
    AnimVal ch;
    ch.SetValue(0, 7);
    ch.SetValue(10, 1);
    ch.SetCurFrame(10);
    // A new action gets one key at 0 carrying the main first value 7.
    ch.ActivateAction("walk");
    EXPECT_STREQ("walk", ch.CurrentAction());
    ASSERT_EQ(1, ch.CountActions());
    EXPECT_STREQ("walk", ch.ActionName(0));
    AnimChannel* walk = ch.Action(0);
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(CHANNEL_VAL, walk->ChannelType());
    ASSERT_EQ(1, walk->CountKeys());
    EXPECT_FLOAT_EQ(7.0f, static_cast<AnimVal*>(walk)->GetValue(0));
    // Queries and evaluation now go to the action.
    EXPECT_EQ(1, ch.CountKeys());
    EXPECT_FLOAT_EQ(7.0f, ch.value);
    // The action has no key at 10, so its frame-0 value holds there.
    EXPECT_FLOAT_EQ(7.0f, ch.GetValue(10));

    // Activating it again does not make another.
    ch.ActivateAction("walk");
    EXPECT_EQ(1, ch.CountActions());
    ch.ActivateAction("run");
    EXPECT_EQ(2, ch.CountActions());
    EXPECT_STREQ("run", ch.CurrentAction());

    // An empty name returns to the main timeline just as null does.
    ch.ActivateAction("");
    EXPECT_EQ(nullptr, ch.CurrentAction());
    EXPECT_EQ(2, ch.CountKeys());
    EXPECT_FLOAT_EQ(1.0f, ch.value);
    // Indexes outside the list give null.
    EXPECT_EQ(nullptr, ch.ActionName(2));
    EXPECT_EQ(nullptr, ch.Action(-1));

    ch.RenameAction("walk", "stroll");
    // Renaming an unknown action changes nothing.
    ch.RenameAction("missing", "x");
    EXPECT_STREQ("stroll", ch.ActionName(0));
    EXPECT_STREQ("run", ch.ActionName(1));
}

TEST_F(ChannelBase, DeleteActionRenumbersPoseKeys)
{
    AnimVal ch;
    for (const char* name : {"A", "B", "C"}) {
        ch.ActivateAction(name);
        ch.SetValue(4, 1);
    }
    ch.ActivateAction(nullptr);
    for (int i = 0; i < 3; i++) {
        ch.SetValue(10 * (i + 1), 0);
        // The key at 10 poses action 0 (A), the one at 20 poses B, and the one at 30 poses C.
        ch.SetKeyInterp(10 * (i + 1), INTERP_POSE, static_cast<float>(i), -1);
    }
    // EASE is set before the deletion so the record that replaces B's pose shows the current
    // default.
    services.interpKind = INTERP_EASE;
    // The pose of B becomes a default record, C's index drops from 2 to 1, and A keeps 0.
    ch.DeleteAction("B");
    ASSERT_EQ(2, ch.CountActions());
    EXPECT_STREQ("A", ch.ActionName(0));
    EXPECT_STREQ("C", ch.ActionName(1));
    KeyInterp r;
    ch.GetKeyInterp(10, r);
    EXPECT_EQ(INTERP_POSE, r.kind);
    EXPECT_FLOAT_EQ(0.0f, r.p1);
    ch.GetKeyInterp(20, r);
    EXPECT_EQ(INTERP_EASE, r.kind);
    EXPECT_FLOAT_EQ(0.1f, r.p1);
    EXPECT_FLOAT_EQ(0.5f, r.p2);
    ch.GetKeyInterp(30, r);
    EXPECT_EQ(INTERP_POSE, r.kind);
    EXPECT_FLOAT_EQ(1.0f, r.p1);

    ch.DeleteAction("nothing");
    EXPECT_EQ(2, ch.CountActions());

    // Deleting the active action returns to the main timeline.
    ch.ActivateAction("C");
    ch.DeleteAction("C");
    EXPECT_EQ(nullptr, ch.CurrentAction());
    ch.ActivateAction("A");
    ch.DeleteAllActions();
    EXPECT_EQ(0, ch.CountActions());
    EXPECT_EQ(nullptr, ch.CurrentAction());
    // The main keys 0, 10, 20 and 30 remain.
    EXPECT_EQ(4, ch.CountKeys());
}

TEST_F(ChannelBase, FirstKeyValueIsSharedWithActions)
{
    AnimVal ch;
    ch.ActivateAction("a");
    ch.SetValue(5, 1);
    ch.ActivateAction("b");
    ch.SetValue(0, 3); // frame 0 while an action is active: action and main
    ch.SetValue(5, 9); // only the action
    ch.ActivateAction(nullptr);
    EXPECT_FLOAT_EQ(3.0f, ch.GetValue(0));
    EXPECT_EQ(1, ch.CountKeys());
    for (int i = 0; i < 2; i++)
        EXPECT_FLOAT_EQ(3.0f, static_cast<AnimVal*>(ch.Action(i))->GetValue(0)) << i;
    EXPECT_FLOAT_EQ(9.0f, static_cast<AnimVal*>(ch.Action(1))->GetValue(5));
    EXPECT_FLOAT_EQ(1.0f, static_cast<AnimVal*>(ch.Action(0))->GetValue(5));
    // Setting the main first key reaches every action.
    ch.SetValue(0, -2);
    for (int i = 0; i < 2; i++)
        EXPECT_FLOAT_EQ(-2.0f, static_cast<AnimVal*>(ch.Action(i))->GetValue(0)) << i;
}

TEST_F(ChannelBase, KeyEditsWhileAnActionIsActive)
{
    AnimVal ch;
    ch.SetValue(10, 1);
    ch.ActivateAction("a");
    ch.SetValue(3, 2);
    ch.SetValue(6, 3);
    // The action has its own keys 0, 3 and 6; the main key at 10 is not seen.
    EXPECT_EQ(3, ch.CountKeys());
    EXPECT_TRUE(ch.HasKey(6));
    ch.DeleteKey(3);
    EXPECT_EQ(std::vector<int>({0, 6}), Frames(ch));
    ch.SetKeyInterpByID(1, Interp(INTERP_STEP, 0, 0));
    EXPECT_EQ(INTERP_STEP, ch.GetKeyInterpType(6));
    // Duration is the last key of the active action.
    EXPECT_EQ(6, ch.Duration());
    ch.SetCurFrame(6);
    EXPECT_EQ(6, ch.CurFrame());
    // StoreValue writes value into the key at the current frame 6.
    ch.value = 11;
    ch.StoreValue();
    EXPECT_FLOAT_EQ(11.0f, ch.GetValue(6));
    ch.Reset(8);
    EXPECT_FLOAT_EQ(0.0f, ch.GetValue(8));
    ch.ActivateAction(nullptr);
    EXPECT_EQ(std::vector<int>({0, 10}), Frames(ch));
    // The main key at 10 keeps its default kind; the STEP set inside the action did not reach it.
    EXPECT_EQ(INTERP_SMOOTH, ch.GetKeyInterpType(10));
}

TEST_F(ChannelBase, InsertActionReference)
{
    AnimVal ch;
    ch.ActivateAction("walk");
    ch.SetValue(10, 5);
    ch.ActivateAction("still"); // only its frame-0 key
    ch.ActivateAction(nullptr);
    ch.SetValue(100, 1);

    // An action with only its frame-0 key and an unknown name both insert nothing.
    ch.InsertActionReference("still", 20);
    ch.InsertActionReference("missing", 20);
    EXPECT_EQ(std::vector<int>({0, 100}), Frames(ch));

    ch.InsertActionReference("walk", 20);
    // A reference to walk at 20 adds keys at 19, 20 and 29, the last being 20 plus walk's last
    // frame 10 minus 1.
    EXPECT_EQ(std::vector<int>({0, 19, 20, 29, 100}), Frames(ch));
    KeyInterp r;
    ch.GetKeyInterp(20, r);
    EXPECT_EQ(INTERP_POSE, r.kind);
    EXPECT_FLOAT_EQ(0.0f, r.p1);
    // The pose record names action index 0 in p1 and holds -1 in p2.
    EXPECT_FLOAT_EQ(-1.0f, r.p2);
    EXPECT_FLOAT_EQ(5.0f, ch.GetValue(29));  // the action's last value is held
    EXPECT_EQ(2, ch.Action(0)->CountKeys()); // the action keeps its keys

    // While an action is active the reference goes into it and it stays active.
    ch.ActivateAction("walk");
    ch.InsertActionReference("walk", 3);
    EXPECT_STREQ("walk", ch.CurrentAction());
    EXPECT_TRUE(ch.HasKey(3));
}

TEST_F(ChannelBase, InsertActionCopy)
{
    AnimVal ch;
    ch.ActivateAction("walk");
    ch.SetValue(1, 10);
    ch.SetValue(5, 50);
    ch.SetValue(9, 90);
    ch.SetKeyInterp(5, INTERP_STEP, 0.3f, 0.7f);
    ch.ActivateAction("still");
    ch.ActivateAction(nullptr);
    ch.SetValue(22, 7);
    ch.SetValue(25, 7);
    ch.SetValue(40, 4);

    // An action with only its frame-0 key and an unknown name both copy nothing.
    ch.InsertActionCopy("still", 20);
    ch.InsertActionCopy("missing", 20);
    EXPECT_EQ(std::vector<int>({0, 22, 25, 40}), Frames(ch));

    ch.InsertActionCopy("walk", 20);
    // Walk's keys move by the insert frame minus 1, here 19: 0, 1, 5 and 9 land at 19, 20, 24 and
    // 28; the main keys 22 and 25 inside that span are gone, while 40 stays.
    EXPECT_EQ(std::vector<int>({0, 19, 20, 24, 28, 40}), Frames(ch));
    EXPECT_FLOAT_EQ(10.0f, ch.GetValue(20));
    EXPECT_FLOAT_EQ(50.0f, ch.GetValue(24));
    EXPECT_FLOAT_EQ(90.0f, ch.GetValue(28));
    KeyInterp r;
    ch.GetKeyInterp(24, r);
    // The copied key keeps its STEP kind and parameters.
    EXPECT_EQ(INTERP_STEP, r.kind);
    EXPECT_FLOAT_EQ(0.3f, r.p1);
    EXPECT_FLOAT_EQ(0.7f, r.p2);

    // An empty name copies the main timeline into the active action.
    ch.ActivateAction("walk");
    // Copying the active action into itself at 3 shifts its frame-0 key by 2, and walk stays
    // active.
    ch.InsertActionCopy("walk", 3);
    EXPECT_STREQ("walk", ch.CurrentAction());
    EXPECT_TRUE(ch.HasKey(2));
    ch.ActivateAction("still");
    ch.InsertActionCopy(nullptr, 1);
    EXPECT_STREQ("still", ch.CurrentAction());
    // Copying the main timeline at 1 shifts by 0, so main's last key reaches 40 in "still".
    EXPECT_EQ(40, ch.Duration());
    EXPECT_FLOAT_EQ(4.0f, ch.GetValue(40));
}

TEST_F(ChannelBase, CopiesShareNothing)
{
    AnimVal ch;
    ch.SetValue(10, 1);
    ch.ActivateAction("a");
    ch.SetValue(4, 2);
    // The copy also takes the active action.
    AnimVal copy(ch);
    EXPECT_STREQ("a", copy.CurrentAction());
    copy.SetValue(4, 3);
    copy.ActivateAction(nullptr);
    copy.SetValue(10, 5);
    // Edits to the copy leave the original's action and main keys unchanged.
    EXPECT_FLOAT_EQ(2.0f, ch.GetValue(4));
    ch.ActivateAction(nullptr);
    EXPECT_FLOAT_EQ(1.0f, ch.GetValue(10));

    AnimVal assigned;
    assigned = copy;
    copy.DeleteAllActions();
    // Assignment copies the actions as well, so deleting the source's actions leaves these intact.
    EXPECT_EQ(1, assigned.CountActions());
    EXPECT_FLOAT_EQ(5.0f, assigned.GetValue(10));
    EXPECT_FLOAT_EQ(3.0f, static_cast<AnimVal*>(assigned.Action(0))->GetValue(4));

    // Duplicate from a base pointer gives the same type with its actions.
    std::unique_ptr<AnimChannel> dup(AnimChannel::Duplicate(&assigned));
    ASSERT_TRUE(dup);
    EXPECT_EQ(CHANNEL_VAL, dup->ChannelType());
    EXPECT_EQ(1, dup->CountActions());
}

} // namespace
