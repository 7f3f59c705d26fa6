/*
 * Tests for T_Bone covering the values a new bone starts with and the keys it gets at its creation
 * frame, the cleanup of quotes in names, the rule for when a bone is free, the layout of its text
 * record, and reading that record back. The helpers WriteBone and ReadBone pass a bone through a
 * KW_MemStream, and Lines splits the written text so single lines can be compared. Every test
 * builds its own bones, so the tests do not depend on each other or on the order they run in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/t_bone.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"

namespace {

// Writes the bone to a new write stream with no indent and returns the bytes as a string, so each
// line starts at column zero.
std::string WriteBone(T_Bone& bone)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    bone.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Returns the result of Read. The offset goes to Read, which adds it to a parent index of zero or
// more, and the version is 14 unless a test picks an older record form.
bool ReadBone(T_Bone& bone, const std::string& text, int offset, int version = 14)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    // The version picks which record form Read accepts. The dynamics test uses 12 and 13 to tell
    // the bare switch apart from the keyed block.
    stream.SetVersion(version);
    return bone.Read(&stream, offset);
}

// Splits the text on '\n' and keeps only finished lines, so any text after the last newline is
// dropped. For example, "a\nb" gives {"a"}, and an empty string gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// A channel block holding one key at frame 0 with the value text.
std::string OneKeyBlock(const char* value)
{
    // For example, OneKeyBlock("true") gives "[\n\tkeys 1\n\t0 1 0.1 0.5 true\n]\n", which is one
    // key at frame 0 whose last field is the value.
    return std::string("[\n\tkeys 1\n\t0 1 0.1 0.5 ") + value + "\n]\n";
}

} // namespace

TEST(TBone, NewBoneAtFrameZeroHasOneKeyPerChannel)
{
    T_Bone b(0);
    EXPECT_STREQ(b.Name(), "");
    EXPECT_EQ(b.fParent, -1);
    EXPECT_EQ(b.fAngleControlParent, -1);
    EXPECT_EQ(b.fPosControlParent, -1);
    EXPECT_EQ(b.fScaleControlParent, -1);
    EXPECT_FLOAT_EQ(b.fLength, 0.25f);
    EXPECT_FLOAT_EQ(b.fStrength, 1.0f);
    // The limits are 70 degrees either side, in radians, which is about ±1.2217.
    EXPECT_NEAR(b.fMinConstraint, -70.0f * kTestPi / 180.0f, 1e-6);
    EXPECT_NEAR(b.fMaxConstraint, 70.0f * kTestPi / 180.0f, 1e-6);
    EXPECT_FLOAT_EQ(b.fAngle, kTestPi / 2);
    EXPECT_TRUE(b.IsFree());

    // Each of the seven channels starts with exactly one key.
    AnimChannel* channels[] = {&b.fAnimPos,        &b.fAnimAngle,     &b.fAnimScale,   &b.fIKLock,
                               &b.fIKParentTarget, &b.fIKGlobalAngle, &b.fBoneDynamics};
    for (AnimChannel* ch : channels)
        EXPECT_EQ(ch->CountKeys(), 1);
    EXPECT_FLOAT_EQ(b.fAnimAngle.GetValue(0), kTestPi / 2);
    EXPECT_FLOAT_EQ(b.fAnimScale.GetValue(0), 1.0f);
    EXPECT_FALSE(b.fIKLock.GetValue(0));
    EXPECT_FALSE(b.fBoneDynamics.GetValue(0));
}

TEST(TBone, NewBoneAtLaterFrameKeysThatFrame)
{
    T_Bone b(10);
    // A bone made at frame 10 keeps a key at frame 0 with value 0 and adds a key at frame 10 with
    // value pi/2, so the angle channel reads 0 at frame 0.
    ASSERT_EQ(b.fAnimAngle.CountKeys(), 2);
    EXPECT_EQ(b.fAnimAngle.GetKeyWhen(0), 0);
    EXPECT_EQ(b.fAnimAngle.GetKeyWhen(1), 10);
    EXPECT_FLOAT_EQ(b.fAnimAngle.GetValue(0), 0.0f);
    EXPECT_FLOAT_EQ(b.fAnimAngle.GetValue(10), kTestPi / 2);
    EXPECT_EQ(b.fAnimScale.CountKeys(), 2);
    EXPECT_FLOAT_EQ(b.fAnimScale.GetValue(10), 1.0f);
    EXPECT_EQ(b.fAnimPos.CountKeys(), 2);
    EXPECT_EQ(b.fIKLock.CountKeys(), 2);
    // Only moved to the frame, not keyed there.
    EXPECT_EQ(b.fIKParentTarget.CountKeys(), 1);
    EXPECT_EQ(b.fIKGlobalAngle.CountKeys(), 1);
    EXPECT_EQ(b.fBoneDynamics.CountKeys(), 1);
}

TEST(TBone, SetNameDropsDoubleQuotes)
{
    T_Bone b(0);
    // Every double quote is removed and the spaces stay, so the input becomes "left arm". A null
    // name gives an empty name.
    b.SetName("\"left\" arm\"");
    EXPECT_STREQ(b.Name(), "left arm");
    b.SetName(nullptr);
    EXPECT_STREQ(b.Name(), "");
}

TEST(TBone, FreeBoneNeedsNoControlsAndNoDynamics)
{
    // Only the first case is free: any control parent other than -1, or dynamics switched on,
    // makes IsFree false.
    struct Case {
        const char* what;
        int angleControl, posControl, scaleControl;
        bool dynamics;
        bool free;
    } cases[] = {
        {"plain", -1, -1, -1, false, true},
        {"angle control", 0, -1, -1, false, false},
        {"translation control", -1, 2, -1, false, false},
        {"scale control", -1, -1, 1, false, false},
        {"dynamics", -1, -1, -1, true, false},
    };
    for (const Case& c : cases) {
        T_Bone b(0);
        b.fAngleControlParent = c.angleControl;
        b.fPosControlParent = c.posControl;
        b.fScaleControlParent = c.scaleControl;
        b.fBoneDynamics.SetValue(0, c.dynamics);
        // Evaluates the channel at frame 0 after keying it, so that IsFree is checked against the
        // value just set.
        b.fBoneDynamics.SetCurFrame(0);
        EXPECT_EQ(b.IsFree(), c.free) << c.what;
    }
}

TEST(TBone, RecordLinesHaveTheFieldsInOrder)
{
    T_Bone b(0);
    b.SetName("arm");
    b.fParent = 2;
    b.fAngleControlParent = 0;
    b.fAngleControlScale = -0.5f;
    b.fPosControlScale.Set(2.0f, 0.25f);
    b.fSelected = true;
    b.fLength = 0.75f;
    b.fOffset.Set(0.5f, -1.0f);
    b.fConstraints = true;
    b.fMinConstraint = -0.25f;
    b.fMaxConstraint = 0.5f;
    b.fTorqueForce = 3.0f;
    b.fSpringForce = 1.5f;
    b.fDampingForce = 0.5f;

    KW_MemStream stream;
    stream.OpenWrite(0);
    // Two indents make every written line start with two tabs, as the expected strings show.
    stream.Indent();
    stream.Indent();
    b.Write(&stream);
    std::vector<std::string> lines = Lines(std::string(stream.Data(), stream.Size()));
    ASSERT_GE(lines.size(), 8u);
    // The fields in order: the quoted name, parent 2, angle control parent 0 and its scale -0.5,
    // position control parent -1 and its scale 2 0.25, scale control parent -1 and its scale 1,
    // selected true, length 0.75, strength 1, and offset 0.5 -1.
    EXPECT_EQ(lines[0], "\t\t\"arm\" 2 0 -0.5 -1 2 0.25 -1 1 true 0.75 1 0.5 -1");
    // The second line holds the constraint flag, then the minimum, then the maximum.
    EXPECT_EQ(lines[1], "\t\ttrue -0.25 0.5");
    // The dynamics block, then the forces.
    EXPECT_EQ(lines[2], "\t\t[");
    // The size of the dynamics block depends on what its channel holds, so the test looks for the
    // closing bracket instead of assuming a line number. The forces line comes right after it, and
    // then another block opens.
    size_t forces = 0;
    for (size_t i = 3; i < lines.size(); i++) {
        if (lines[i] == "\t\t]") {
            forces = i + 1;
            break;
        }
    }
    ASSERT_GT(forces, 0u);
    EXPECT_EQ(lines[forces], "\t\t3 1.5 0.5");
    EXPECT_EQ(lines[forces + 1], "\t\t[");
}

TEST(TBone, WriteThenReadGivesTheSameBone)
{
    T_Bone b(0);
    b.SetName("spine 2");
    b.fParent = 1;
    b.fAngleControlParent = 3;
    b.fAngleControlScale = 0.5f;
    b.fPosControlParent = 2;
    b.fPosControlScale.Set(-1.0f, 0.5f);
    b.fScaleControlParent = 0;
    b.fScaleControlScale = 1.5f;
    b.fLength = 0.4f;
    b.fStrength = 0.3f;
    b.fOffset.Set(0.125f, 0.25f);
    b.fConstraints = true;
    b.fMinConstraint = -0.3f;
    b.fMaxConstraint = 0.6f;
    b.fTorqueForce = 4.0f;
    b.fSpringForce = 5.0f;
    b.fDampingForce = 0.25f;
    b.fAnimPos.SetValue(0, KW_Vector2(0.5f, -0.25f));
    b.fAnimPos.SetValue(12, KW_Vector2(1.0f, 1.0f));
    b.fAnimAngle.SetValue(0, 1.0f);
    b.fAnimAngle.SetValue(5, 2.0f);
    b.fAnimScale.SetValue(0, 1.25f);
    b.fIKLock.SetValue(7, true);
    b.fIKParentTarget.SetValue(7, KW_Vector2(0.1f, 0.2f));
    b.fIKGlobalAngle.SetValue(7, 4.5f);
    b.fBoneDynamics.SetValue(3, true);
    // These evaluated values do not survive the round trip, because after reading they equal the
    // channels' values at frame 0 (checked below).
    b.fPos.Set(9.0f, 9.0f);
    b.fAngle = 9.0f;
    b.fScale = 9.0f;
    std::string text = WriteBone(b);

    T_Bone r(0);
    ASSERT_TRUE(ReadBone(r, text, 0));
    EXPECT_STREQ(r.Name(), "spine 2");
    EXPECT_EQ(r.fParent, 1);
    EXPECT_EQ(r.fAngleControlParent, 3);
    EXPECT_FLOAT_EQ(r.fAngleControlScale, 0.5f);
    EXPECT_EQ(r.fPosControlParent, 2);
    EXPECT_VEC_NEAR(r.fPosControlScale, -1.0f, 0.5f, 1e-6);
    EXPECT_EQ(r.fScaleControlParent, 0);
    EXPECT_FLOAT_EQ(r.fScaleControlScale, 1.5f);
    EXPECT_FLOAT_EQ(r.fLength, 0.4f);
    EXPECT_FLOAT_EQ(r.fStrength, 0.3f);
    EXPECT_VEC_NEAR(r.fOffset, 0.125f, 0.25f, 1e-6);
    EXPECT_TRUE(r.fConstraints);
    EXPECT_FLOAT_EQ(r.fMinConstraint, -0.3f);
    EXPECT_FLOAT_EQ(r.fMaxConstraint, 0.6f);
    EXPECT_FLOAT_EQ(r.fTorqueForce, 4.0f);
    EXPECT_FLOAT_EQ(r.fSpringForce, 5.0f);
    EXPECT_FLOAT_EQ(r.fDampingForce, 0.25f);
    EXPECT_EQ(r.fAnimPos.CountKeys(), 2);
    EXPECT_VEC_NEAR(r.fAnimPos.GetValue(12), 1.0f, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(r.fAnimAngle.GetValue(5), 2.0f);
    EXPECT_TRUE(r.fIKLock.GetValue(7));
    EXPECT_FLOAT_EQ(r.fIKGlobalAngle.GetValue(7), 4.5f);
    EXPECT_TRUE(r.fBoneDynamics.GetValue(3));
    EXPECT_FALSE(r.fBoneDynamics.GetValue(0));
    // The evaluated values are the frame-0 values.
    EXPECT_VEC_NEAR(r.fPos, 0.5f, -0.25f, 1e-6);
    EXPECT_FLOAT_EQ(r.fAngle, 1.0f);
    EXPECT_FLOAT_EQ(r.fScale, 1.25f);
    // Writing the bone that was read produces the same text byte for byte.
    EXPECT_EQ(WriteBone(r), text);
}

TEST(TBone, ReadShiftsOnlyNonNegativeParents)
{
    struct Case {
        int storedParent;
        int expectedParent;
    } cases[] = {{0, 3}, {2, 5}, {-1, -1}};
    for (const Case& c : cases) {
        T_Bone b(0);
        b.fParent = c.storedParent;
        b.fAngleControlParent = 0;
        b.fPosControlParent = 1;
        b.fScaleControlParent = 2;
        T_Bone r(0);
        ASSERT_TRUE(ReadBone(r, WriteBone(b), 3));
        EXPECT_EQ(r.fParent, c.expectedParent) << "stored " << c.storedParent;
        EXPECT_EQ(r.fAngleControlParent, 0);
        EXPECT_EQ(r.fPosControlParent, 1);
        EXPECT_EQ(r.fScaleControlParent, 2);
    }
}

TEST(TBone, DynamicsSwitchFormDependsOnVersion)
{
    // The head is the two header lines of a record with the name "b". The tail is the forces line
    // "2 2 1" followed by six one-key blocks, where blocks 0 and 4 hold "0 0", block 3 holds
    // "false", and the rest hold "1".
    const std::string head = "\"b\" -1 -1 1 -1 1 1 -1 1 false 0.25 1 0 0\nfalse -1 1\n";
    std::string tail = "2 2 1\n";
    for (int i = 0; i < 6; i++)
        tail += OneKeyBlock(i == 3 ? "false" : (i == 0 || i == 4 ? "0 0" : "1"));

    T_Bone old(0);
    // A version 12 record has a bare "true" where the dynamics switch goes, and Read turns it into
    // a channel with one key.
    ASSERT_TRUE(ReadBone(old, head + "true\n" + tail, 0, 12));
    EXPECT_TRUE(old.fBoneDynamics.GetValue(0));
    EXPECT_EQ(old.fBoneDynamics.CountKeys(), 1);

    T_Bone refused(0);
    // At version 13 the same bare switch makes Read fail, because a keyed block is expected there.
    EXPECT_FALSE(ReadBone(refused, head + "true\n" + tail, 0, 13));

    T_Bone current(0);
    ASSERT_TRUE(ReadBone(current, head + OneKeyBlock("true") + tail, 0, 13));
    EXPECT_TRUE(current.fBoneDynamics.GetValue(0));
}

TEST(TBone, EveryTruncatedRecordFailsToRead)
{
    T_Bone b(0);
    b.SetName("cut");
    b.fAnimAngle.SetValue(4, 1.0f);
    std::string text = WriteBone(b);
    // Cut after every token: the reader must fail, never succeed on a part.
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != ' ' && text[i] != '\n')
            continue;
        T_Bone r(0);
        EXPECT_FALSE(ReadBone(r, text.substr(0, i), 0)) << "cut at " << i;
    }
}
