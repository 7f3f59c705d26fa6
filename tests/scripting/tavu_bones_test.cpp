// Bones and skeletons as scripts see them: adding (with automatic names),
// selecting, the tree queries, deleting with renumbering, the matrices of a
// small arm, locks and inverse kinematics, the bone members with their
// conversions and copies, and the errors of the bindings.
#include "tests/scripting/script_fixture.h"

#include "foundation/kw_services.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"

#include <cmath>
#include <string>

namespace {

const float kPi = 3.14159265f;

class TavuBonesTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        SetGlobalObject("skel", &fSkeleton, "T_Skeleton");
        // Scripts' helpers: two numbers as text to four places, the tip of
        // a bone through its moved matrix, and a bone made at frame 0 with
        // its rest values keyed.
        ASSERT_EQ(Run("function Fmt(x, y) local function r(a) return math.floor(a * 1e4 + 0.5) / 1e4 end "
                      "  return string.format('%.4f %.4f', r(x), r(y)) end "
                      "function Tip(b) local v = KW.Vector2:new_local() v:Set(b.fLength, 0) "
                      "  b.fMovedMatrix:Transform(v) return v.x, v.y end "
                      "function AddArmBone(parent, x, angle) local b = skel:AddBone(0) "
                      "  local v = KW.Vector2:new_local() v:Set(x, 0) b.fAnimPos:SetValue(0, v) b.fPos = v "
                      "  b.fAnimAngle:SetValue(0, angle) b.fAngle = angle b.fLength = 1 b.fParent = parent "
                      "  return b end"),
                  "");
    }

    // Two trees: 0 with the children 1 and 2 (2 has the child 5), and 3
    // with the child 4.
    void BuildForest()
    {
        for (int parent : {-1, 0, 0, -1, 3, 2})
            fSkeleton.AddBone(0)->fParent = parent;
    }

    // The tip of a bone through its moved matrix, read here.
    KW_Vector2 TipOf(int bone)
    {
        const T_Bone* b = fSkeleton.GetBone(bone);
        KW_Vector2 v(b->fLength, 0.0f);
        b->fMovedMatrix.Transform(v);
        return v;
    }

    T_Skeleton fSkeleton;
};

// Answers the automatic naming preference as set.
class NamingServices : public ScriptTestServices {
public:
    bool autoNaming = false;
    bool AutoNaming() override { return autoNaming; }
};

TEST_F(TavuBonesTest, NewSkeletonAndAddedBones)
{
    EXPECT_EQ(Number("skel:CountBones()"), 0);
    EXPECT_EQ(Number("skel:SelectedBoneID()"), -1);
    EXPECT_EQ(Number("(function() local v = KW.Vector2:new_local() return skel:NearestBone(v) end)()"), -1);
    EXPECT_EQ(Number("skel.fBindingMode"), FLEXI_BINDING);

    // With automatic naming the bones are named by their count; without, not.
    NamingServices naming;
    naming.autoNaming = true;
    KW_Services* old = KW_SetServices(&naming);
    ASSERT_EQ(Run("for i = 1, 3 do skel:AddBone(0) end"), "");
    naming.autoNaming = false;
    ASSERT_EQ(Run("b = skel:AddBone(12.5)"), "");
    KW_SetServices(old);
    EXPECT_EQ(Text("skel:Bone(0):Name() .. skel:Bone(1):Name() .. skel:Bone(2):Name()"), "123");
    EXPECT_EQ(Text("b:Name()"), "");
    EXPECT_EQ(Number("skel:CountBones()"), 4);

    // The bone is the skeleton's, keyed at the frame it was made for.
    EXPECT_EQ(Text("tolua.type(b)"), "T_Bone");
    EXPECT_EQ(GlobalAddress("b"), fSkeleton.GetBone(3));
    EXPECT_FALSE(IsScriptOwned(fSkeleton.GetBone(3)));
    EXPECT_TRUE(Truth("rawequal(skel:Bone(3), b)"));
    EXPECT_TRUE(Truth("b.fAnimAngle:HasKey(12) and b.fIKLock:HasKey(12)"));
    EXPECT_NEAR(Number("b.fAnimAngle:GetValue(12)"), kPi / 2, 1e-6);
    EXPECT_EQ(Text("b.fTempLength .. ' ' .. b.fTempAngle .. ' ' .. b.fTempScale"), "0 0 0");
    ASSERT_EQ(Run("b = nil"), "");
    CollectAll();
    EXPECT_EQ(fSkeleton.GetNumBones(), 4);

    // Bone IDs: a bone of another skeleton, nil and the end of the list.
    T_Skeleton other;
    SetGlobalObject("foreign", other.AddBone(0), "T_Bone");
    EXPECT_EQ(Number("skel:BoneID(skel:Bone(2))"), 2);
    EXPECT_EQ(Number("skel:BoneID(foreign)"), -1);
    EXPECT_EQ(Number("skel:BoneID(nil)"), -1);
    EXPECT_EQ(Text("skel:Bone(skel:CountBones())"), "nil");
    EXPECT_EQ(Text("skel:Bone(-1)"), "nil");
    EXPECT_EQ(TakeErrors(), ""); // silently
}

TEST_F(TavuBonesTest, Selection)
{
    BuildForest();
    ASSERT_EQ(Run("skel:SelectAll()"), "");
    EXPECT_EQ(Number("skel:SelectedBoneID()"), 0);
    ASSERT_EQ(Run("skel:SelectNone() skel:Bone(4).fSelected = true"), "");
    EXPECT_EQ(Number("skel:SelectedBoneID()"), 4);
    ASSERT_EQ(Run("skel:SelectInverse()"), "");
    EXPECT_EQ(
        Text("(function() local t = {} for i = 0, 5 do t[#t + 1] = tostring(skel:Bone(i).fSelected) end "
             "return table.concat(t, ' ') end)()"),
        "true true true true false true");
    // One leaf selected: its whole tree, nothing of the other.
    ASSERT_EQ(Run("skel:SelectNone() skel:Bone(5).fSelected = true skel:SelectConnected()"), "");
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(fSkeleton.GetBone(i)->fSelected, i != 3 && i != 4) << i;
    EXPECT_EQ(Run("skel.fBindingMode = 7.9"), "");
    EXPECT_EQ(fSkeleton.fBindingMode, 7); // any integer is stored
    EXPECT_EQ(Run("skel.fBindingMode = TAVU.REGION_BINDING"), "");
    EXPECT_EQ(fSkeleton.fBindingMode, REGION_BINDING);
}

TEST_F(TavuBonesTest, TreeQueries)
{
    BuildForest();
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"skel:IsBoneChild(1, 1)", "true"},    {"skel:IsBoneParent(1, 1)", "true"},
        {"skel:IsBoneChild(0, 5)", "true"},    {"skel:IsBoneChild(2, 0)", "false"},
        {"skel:IsBoneChild(3, 5)", "false"},   {"skel:IsBoneParent(5, 0)", "true"},
        {"skel:IsBoneParent(0, 5)", "false"},  {"skel:IsBoneChild(-1, 0)", "false"},
        {"skel:IsBoneParent(0, -1)", "false"}, {"skel:IsBoneChild(0, 99)", "false"},
        {"skel:CountBoneChildren(0)", "2"},    {"skel:GetFirstChildBone(0)", "1"},
        {"skel:CountBoneChildren(5)", "0"},    {"skel:GetFirstChildBone(5)", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.call), c.result) << c.call;
    // Only free children: bone 1 follows another bone's angle.
    ASSERT_EQ(Run("skel:Bone(1).fAngleControlParent = 3"), "");
    EXPECT_EQ(Number("skel:CountBoneChildren(0, true)"), 1);
    EXPECT_EQ(Number("skel:GetFirstChildBone(0, true)"), 2);
    EXPECT_EQ(Number("skel:CountBoneChildren(0, false)"), 2);
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(Number("skel:CountBoneChildren(6)"), 0);
    EXPECT_EQ(Number("skel:GetFirstChildBone(-1, true)"), -1);
    EXPECT_EQ(TakeErrors(),
              "T_Skeleton:CountBoneChildren - out of range\nT_Skeleton:GetFirstChildBone - out of range\n");
}

TEST_F(TavuBonesTest, DeleteBoneRenumbers)
{
    BuildForest();
    fSkeleton.GetBone(3)->fAngleControlParent = 2;
    fSkeleton.GetBone(4)->fPosControlParent = 3;
    SetGlobalObject("kept", fSkeleton.GetBone(4), "T_Bone");
    // The root 0 goes with its children 1 and 2 and its grandchild 5.
    ASSERT_EQ(Run("skel:DeleteBone(0)"), "");
    EXPECT_EQ(Number("skel:CountBones()"), 2);
    EXPECT_EQ(Number("skel:Bone(0).fAngleControlParent"), -1);
    EXPECT_EQ(Number("skel:Bone(0).fParent"), -1);
    EXPECT_TRUE(Truth("rawequal(skel:Bone(1), kept)"));
    EXPECT_EQ(Number("kept.fParent"), 0);
    EXPECT_EQ(Number("kept.fPosControlParent"), 0);
    EXPECT_EQ(TakeErrors(), "");
    // A depth other than 0 leaves no hole either; out of range only prints.
    ASSERT_EQ(Run("skel:DeleteBone(1, 3)"), "");
    EXPECT_EQ(Number("skel:CountBones()"), 1);
    EXPECT_TRUE(Truth("skel:Bone(0) ~= nil"));
    ASSERT_EQ(Run("skel:DeleteBone(1) skel:DeleteBone(-1)"), "");
    EXPECT_EQ(TakeErrors(), "T_Skeleton:DeleteBone - out of range\nT_Skeleton:DeleteBone - out of range\n");
    EXPECT_EQ(fSkeleton.GetNumBones(), 1);
}

// An arm of two bones of length 1 along x: 0 at the origin, 1 at 0's tip.
TEST_F(TavuBonesTest, MatricesOfAnArm)
{
    ASSERT_EQ(Run("upper = AddArmBone(-1, 0, 0) lower = AddArmBone(0, 1, 0) skel:UpdateBoneMatrix(-5)"), "");
    EXPECT_NEAR(TipOf(1).x, 2.0f, 1e-5);
    EXPECT_NEAR(TipOf(1).y, 0.0f, 1e-5);
    // Turning the upper bone a quarter turn carries the lower one along.
    ASSERT_EQ(Run("upper.fAngle = math.pi / 2 skel:UpdateBoneMatrix()"), "");
    EXPECT_EQ(Text("Fmt(Tip(lower))"), "0.0000 2.0000");
    EXPECT_EQ(Text("Fmt(Tip(upper))"), "0.0000 1.0000");
    // The point matrix carries a rest point to its place now.
    ASSERT_EQ(Run("p = KW.Vector2:new_local() p:Set(2, 0) lower.fPtMatrix:Transform(p)"), "");
    EXPECT_EQ(Text("Fmt(p.x, p.y)"), "0.0000 2.0000");
    // The nearest bone measures the rest pose.
    ASSERT_EQ(Run("q = KW.Vector2:new_local() q:Set(1.8, 0.3)"), "");
    EXPECT_EQ(Number("skel:NearestBone(q)"), 1);

    // An assigned matrix holds until the next update; the script's matrix stays its own.
    ASSERT_EQ(Run("m = KW.Matrix:new_local() m:Translate(5, 0, 0) lower.fMovedMatrix = m m:Identity()"), "");
    EXPECT_EQ(Text("Fmt(Tip(lower))"), "6.0000 0.0000");
    ASSERT_EQ(Run("skel:UpdateBoneMatrix(1)"), "");
    EXPECT_EQ(Text("Fmt(Tip(lower))"), "0.0000 2.0000");

    // A bone that follows the upper bone's angle at half the rate.
    ASSERT_EQ(Run("follower = AddArmBone(-1, 5, 0) follower.fAngleControlParent = 0 "
                  "follower.fAngleControlScale = 0.5 skel:UpdateBoneMatrix(2)"),
              "");
    EXPECT_NEAR(Number("follower.fAngle"), kPi / 4, 1e-6);
}

TEST_F(TavuBonesTest, LocksAndInverseKinematics)
{
    ASSERT_EQ(Run("upper = AddArmBone(-1, 0, 0) lower = AddArmBone(0, 1, 0) "
                  "upper.fAngle = math.pi / 2 skel:UpdateBoneMatrix()"),
              "");
    // A root bone cannot be locked.
    ASSERT_EQ(Run("skel:LockBone(0, 10)"), "");
    EXPECT_FALSE(fSkeleton.GetBone(0)->fIKLock.HasKey(10));
    EXPECT_FALSE(fSkeleton.GetBone(0)->fIKParentTarget.HasKey(10));
    // The lower bone: the parent's tip and its own world angle are held.
    ASSERT_EQ(Run("skel:LockBone(1, 10.8)"), "");
    const T_Bone* lower = fSkeleton.GetBone(1);
    EXPECT_TRUE(lower->fIKLock.HasKey(10));
    EXPECT_TRUE(const_cast<T_Bone*>(lower)->fIKLock.GetValue(10));
    EXPECT_EQ(Text("(function() local t = lower.fIKParentTarget:GetValue(10) "
                   "return Fmt(t.x, t.y) end)()"),
              "0.0000 1.0000");
    EXPECT_NEAR(Number("lower.fIKGlobalAngle:GetValue(10)"), kPi / 2, 1e-5);
    ASSERT_EQ(Run("skel:UnlockBone(1, 20)"), "");
    EXPECT_FALSE(Truth("lower.fIKLock:GetValue(20)"));
    EXPECT_TRUE(Truth("lower.fIKGlobalAngle:HasKey(20) and lower.fIKParentTarget:HasKey(20)"));

    // No iterations, or a bone that is not free: nothing moves.
    ASSERT_EQ(Run("target = KW.Vector2:new_local() target:Set(1, 1) skel:IKAngleSolver(1, target, 0)"), "");
    EXPECT_NEAR(fSkeleton.GetBone(0)->fAngle, kPi / 2, 1e-6);
    ASSERT_EQ(
        Run("lower.fScaleControlParent = 0 skel:IKAngleSolver(1, target, 5) lower.fScaleControlParent = -1"),
        "");
    EXPECT_NEAR(fSkeleton.GetBone(0)->fAngle, kPi / 2, 1e-6);
    ASSERT_EQ(Run("skel:IKAngleSolver(7, target)"), "");

    // The chain bends until the lower tip reaches (1, 1); no keys are set.
    const int keys = fSkeleton.GetBone(0)->fAnimAngle.CountKeys();
    ASSERT_EQ(Run("skel:IKAngleSolver(1, target, 5)"), "");
    EXPECT_NEAR(TipOf(1).x, 1.0f, 1e-3);
    EXPECT_NEAR(TipOf(1).y, 1.0f, 1e-3);
    EXPECT_NEAR(TipOf(0).x * TipOf(0).x + TipOf(0).y * TipOf(0).y, 1.0f, 1e-4); // lengths kept
    EXPECT_EQ(fSkeleton.GetBone(0)->fAnimAngle.CountKeys(), keys);

    // Within its limits: the upper bone may turn at most 0.1 from its rest angle 0.
    ASSERT_EQ(Run("upper.fAngle = 0 lower.fAngle = 0 skel:UpdateBoneMatrix() upper.fConstraints = true "
                  "upper.fMinConstraint = -0.1 upper.fMaxConstraint = 0.1 "
                  "target:Set(0, 2) skel:IKAngleSolver(1, target, 3)"),
              "");
    EXPECT_LE(fSkeleton.GetBone(0)->fAngle, 0.1f + 1e-6f);
}

TEST_F(TavuBonesTest, BoneMembers)
{
    fSkeleton.AddBone(0);
    fSkeleton.AddBone(0)->fName.Set("say \"hi\"");
    SetGlobalObject("b", fSkeleton.GetBone(0), "T_Bone");
    SetGlobalObject("c", fSkeleton.GetBone(1), "T_Bone");
    T_Bone* bone = fSkeleton.GetBone(0);

    ASSERT_EQ(Run("b:SetName('a \"quoted\" name')"), "");
    EXPECT_EQ(Text("b:Name()"), "a quoted name");
    // Assigning a KW_String copies the text as it is.
    EXPECT_EQ(Text("tolua.type(b.fName)"), "KW_String");
    ASSERT_EQ(Run("b.fName = c.fName"), "");
    EXPECT_STREQ(bone->Name(), "say \"hi\"");

    // Object members are the bone's own; the same value each time.
    EXPECT_TRUE(Truth("rawequal(b.fPos, b.fPos)"));
    ASSERT_EQ(Run("b.fPos.x = 3 b.fOffset.y = -2"), "");
    EXPECT_EQ(bone->fPos.x, 3.0f);
    EXPECT_EQ(bone->fOffset.y, -2.0f);

    // Numbers, integers and flags.
    ASSERT_EQ(Run("b.fParent = 2.9 b.fAngleControlParent = -2.9 b.fLength = '1.5' b.fConstraints = true "
                  "b.fStrength = 0.25 b.fTempScale = 4 b.fSelected = nil"),
              "");
    EXPECT_EQ(bone->fParent, 2);
    EXPECT_EQ(bone->fAngleControlParent, -2);
    EXPECT_EQ(bone->fLength, 1.5f);
    EXPECT_TRUE(bone->fConstraints);
    EXPECT_EQ(bone->fTempScale, 4.0f);
    EXPECT_FALSE(bone->fSelected);
    EXPECT_EQ(Number("b.fMinConstraint"), static_cast<double>(bone->fMinConstraint));
    EXPECT_EQ(Text("b.fTorqueForce .. ' ' .. b.fSpringForce .. ' ' .. b.fDampingForce"), "2 2 1");

    // A channel member gets a copy: later keys stay on their own bone.
    ASSERT_EQ(Run("c.fAnimAngle:SetValue(5, 2) b.fAnimAngle = c.fAnimAngle c.fAnimAngle:SetValue(9, 7)"
                  "b.fBoneDynamics = c.fBoneDynamics b.fIKParentTarget = c.fAnimPos"),
              "");
    EXPECT_EQ(bone->fAnimAngle.GetValue(5), 2.0f);
    EXPECT_FALSE(bone->fAnimAngle.HasKey(9));
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v:Set(4, 4) b.fPosControlScale = v v.x = 0"), "");
    EXPECT_EQ(bone->fPosControlScale.x, 4.0f);

    ExpectErrors({
        {"b.fAnimAngle = b.fAnimPos", AssignError("AnimVec2", "AnimVal")},
        {"b.fIKLock = b.fAnimAngle", AssignError("AnimVal", "AnimBool")},
        {"b.fRestMatrix = 5", AssignError("number", "KW_Matrix")},
        {"b.fPos = nil", AssignError("nil", "KW_Vector2")},
        {"b.fParent = 'root'", AssignError("string", "number")},
        {"b.fSelected = 1", AssignError("number", "boolean")},
        {"b:SetName({})", ArgError("SetName", 2, "table", "string")},
        {"TAVU.T_Bone.Name(nil)", "invalid 'self' in function 'Name'"},
        {"rawget(TAVU.T_Bone, '.get').fPos(nil)", "invalid 'self' in accessing variable 'fPos'"},
        {"rawget(TAVU.T_Bone, '.set').fLength(nil, 1)", "invalid 'self' in accessing variable 'fLength'"},
    });
    EXPECT_EQ(bone->fParent, 2); // nothing reached the bone
}

TEST_F(TavuBonesTest, RegisteredNames)
{
    EXPECT_EQ(Text(SortedFunctionNames("TAVU.T_Bone")), "Name SetName");
    EXPECT_EQ(Text(SortedFunctionNames("rawget(TAVU.T_Bone, '.set')")),
              "fAngle fAngleControlParent fAngleControlScale fAnimAngle fAnimPos fAnimScale fBoneDynamics "
              "fConstraints fDampingForce fIKGlobalAngle fIKLock fIKParentTarget fLength fMaxConstraint "
              "fMinConstraint fMovedMatrix fName fOffset fParent fPos fPosControlParent fPosControlScale "
              "fPtMatrix fRestMatrix fScale fScaleControlParent fScaleControlScale fSelected fSpringForce "
              "fStrength fTempAngle fTempLength fTempPos fTempScale fTorqueForce");
    EXPECT_EQ(
        Text(SortedFunctionNames("TAVU.T_Skeleton")),
        "AddBone Bone BoneID CountBoneChildren CountBones DeleteBone GetFirstChildBone IKAngleSolver "
        "IsBoneChild IsBoneParent LockBone NearestBone SelectAll SelectConnected SelectInverse SelectNone "
        "SelectedBoneID UnlockBone UpdateBoneMatrix");
    EXPECT_EQ(Text(SortedFunctionNames("rawget(TAVU.T_Skeleton, '.set')")), "fBindingMode");
    // Nothing for scripts to create, own or destroy.
    for (const char* cls : {"T_Bone", "T_Skeleton"})
        EXPECT_EQ(Text(std::string("tostring(TAVU.") + cls + ".new) .. tostring(rawget(TAVU." + cls +
                       ", 'delete'))"),
                  "nilnil")
            << cls;
}

TEST_F(TavuBonesTest, SkeletonErrors)
{
    BuildForest();
    ExpectErrors({
        {"skel:CountBones(1)", ArgError("CountBones", 2, "number", "[no object]")},
        {"TAVU.T_Skeleton.CountBones(nil)", "invalid 'self' in function 'GetNumBones'"},
        {"skel:Bone()", ArgError("Bone", 2, "[no object]", "number")},
        {"TAVU.T_Skeleton.Bone(nil, 0)", "invalid 'self' in function 'GetBone'"},
        {"skel:BoneID(5)", ArgError("BoneID", 2, "number", "T_Bone")},
        {"skel:BoneID(skel)", ArgError("BoneID", 2, "T_Skeleton", "T_Bone")},
        {"TAVU.T_Skeleton.BoneID(nil, nil)", "invalid 'self' in function 'GetBoneID'"},
        {"skel:AddBone()", ArgError("AddBone", 2, "[no object]", "number")},
        {"skel:UpdateBoneMatrix(nil)", ArgError("UpdateBoneMatrix", 2, "nil", "number")},
        {"TAVU.T_Skeleton.UpdateBoneMatrix(nil)", "invalid 'self' in function 'UpdateBoneMatrix'"},
        {"skel:CountBoneChildren(0, 1)", ArgError("CountBoneChildren", 3, "number", "boolean")},
        {"skel:IsBoneChild(0)", ArgError("IsBoneChild", 3, "[no object]", "number")},
        {"skel:NearestBone(nil)", ArgError("NearestBone", 2, "nil", "KW_Vector2")},
        {"skel:IKAngleSolver(0, KW.Vector2:new_local(), nil)", ArgError("IKAngleSolver", 4, "nil", "number")},
        {"skel:IKAngleSolver(0, KW.Vector3:new_local())",
         ArgError("IKAngleSolver", 3, "KW_Vector3", "KW_Vector2")},
        {"skel:LockBone(1)", ArgError("LockBone", 3, "[no object]", "number")},
        {"skel:DeleteBone(0, 0, 0)", ArgError("DeleteBone", 4, "number", "[no object]")},
        {"skel.fBindingMode = true", AssignError("boolean", "number")},
        {"rawget(TAVU.T_Skeleton, '.get').fBindingMode(nil)",
         "invalid 'self' in accessing variable 'fBindingMode'"},
    });
    EXPECT_EQ(fSkeleton.GetNumBones(), 6);
}

} // namespace
