// The KW package: the value types with their defaults, methods, overloads,
// members and operators; the number helpers; the constants; the binding
// conventions every package shares (argument and assignment errors, nil
// self, script fields, identity, equality); and the ownership of created,
// copied and deleted objects.
#include "tests/scripting/script_fixture.h"

#include "foundation/kw_geometry.h"

#include <cmath>
#include <vector>

namespace {

using KWPackageTest = ScriptFixture;

TEST_F(KWPackageTest, NewObjectsStartWithTheirInitialValues)
{
    ASSERT_EQ(Run("c = KW.rgb_color:new_local() p = KW.Point:new_local() r = KW.Rect:new_local()"
                  "v = KW.Vector2:new_local() w = KW.Vector3:new_local() m = KW.Matrix:new_local()"
                  "cv = KW.ColorVector:new_local()"),
              "");
    EXPECT_EQ(Text("string.format('%d %d %d %d', c.r, c.g, c.b, c.a)"), "0 0 0 0");
    EXPECT_EQ(Text("string.format('%d %d', p.x, p.y)"), "0 0");
    EXPECT_EQ(Text("string.format('%d %d %d %d', r.left, r.top, r.right, r.bottom)"), "0 0 0 0");
    EXPECT_EQ(Text("string.format('%g %g %g %g %g', v.x, v.y, w.x, w.y, w.z)"), "0 0 0 0 0");
    EXPECT_EQ(Text("string.format('%g %g %g %g', cv.r, cv.g, cv.b, cv.a)"), "1 1 1 1");
    // The identity leaves a point where it is.
    ASSERT_EQ(Run("q = KW.Vector3:new_local() q:Set(1, 2, 3) m:Transform(q)"), "");
    EXPECT_EQ(Text("string.format('%g %g %g', q.x, q.y, q.z)"), "1 2 3");
    EXPECT_EQ(Text("tolua.type(v)"), "KW_Vector2");
    EXPECT_EQ(Text("tolua.type(cv)"), "KW_ColorVector");
}

TEST_F(KWPackageTest, IntegerMembersTruncateAndBytesKeepTheirLowBits)
{
    struct Case {
        const char* assigned;
        double byte;  // what rgb_color.r reads back
        double point; // what KW_Point.x reads back
    } cases[] = {
        {"300", 44, 300},
        {"-1", 255, -1},
        {"255.9", 255, 255},
        {"-2.9", 254, -2},
        {"'7'", 7, 7}, // a string that reads as a number
        {"1e300", 255, 2147483647},
        {"-1e300", 0, -2147483648.0},
        {"0/0", 0, 0},
    };
    ASSERT_EQ(Run("c = KW.rgb_color:new_local() p = KW.Point:new_local()"), "");
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("c.r = ") + c.assigned + " p.x = " + c.assigned), "") << c.assigned;
        EXPECT_EQ(Number("c.r"), c.byte) << c.assigned;
        EXPECT_EQ(Number("p.x"), c.point) << c.assigned;
    }
    // Float members take the number at single precision.
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v.x = 0.1"), "");
    EXPECT_EQ(Number("v.x"), static_cast<double>(0.1f));
}

TEST_F(KWPackageTest, NumberHelpers)
{
    struct Case {
        const char* expr;
        double result;
    } cases[] = {
        {"KW.Round(2.5)", 3},           {"KW.Round(-2.5)", -3},
        {"KW.Round(-0.4)", 0},          {"KW.Round(0.49999999)", 1}, // 0.5 at single precision
        {"KW.Round(0.49999997)", 0},                                 // below 0.5 even at single precision
        {"KW.Round(1e30)", 2147483647}, {"KW.Clamp(5, 0, 1)", 1},
        {"KW.Clamp(-1, 0, 1)", 0},      {"KW.Clamp(0.5, 1, 0)", 1}, // min tested first
        {"KW.Clamp(2, 1, 0)", 0},       {"KW.Lerp(0.5, 10, 20)", 15},
        {"KW.Slerp(0.5, 10, 20)", 15},  {"KW.Slerp(0.25, 0, 1)", 0.15625},
        {"KW.Lerp(2, 0, 1)", 2},        {"KW.Round('2.5')", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.expr), c.result) << c.expr;
    EXPECT_EQ(Run("KW.Snooze(0) KW.Beep()"), "");
    EXPECT_EQ(Run("KW.Round()"), ArgError("Round", 1, "[no object]", "number"));
    EXPECT_EQ(Run("KW.Clamp(1, 2)"), ArgError("Clamp", 3, "[no object]", "number"));
}

TEST_F(KWPackageTest, AxisConstants)
{
    const std::vector<std::pair<const char*, double>> constants = {
        {"X_AXIS", 0},    {"Y_AXIS", 1},    {"Z_AXIS", 2},    {"NEGX_AXIS", 3},
        {"NEGY_AXIS", 4}, {"NEGZ_AXIS", 5}, {"FREE_AXIS", 6},
    };
    for (const auto& c : constants)
        EXPECT_EQ(Number(std::string("KW.") + c.first), c.second) << c.first;
}

TEST_F(KWPackageTest, VectorMath)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v:Set(3, 4) z = KW.Vector2:new_local()"
                  "w = KW.Vector3:new_local() w:Set(1, 2, 2) z3 = KW.Vector3:new_local()"),
              "");
    EXPECT_EQ(Number("v:Mag()"), 5);
    EXPECT_EQ(Number("v:SquaredMag()"), 25);
    EXPECT_EQ(Number("w:Mag()"), 3);
    EXPECT_EQ(Text("string.format('%g %g', z:Norm().x, z:Norm().y)"), "0 1");
    EXPECT_EQ(Text("string.format('%g %g %g', z3:Norm().x, z3:Norm().y, z3:Norm().z)"), "0 0 1");
    EXPECT_EQ(Text("string.format('%g %g', v:Norm().x, v:Norm().y)"), "0.6 0.8");
    EXPECT_EQ(Text("string.format('%g %g', v:GetOrthogonal().x, v:GetOrthogonal().y)"), "-4 3");
    ASSERT_EQ(Run("u = KW.Vector2:new_local() u:Set(v) u:NormMe() z:NormMe()"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', u.x, u.y, z.x, z.y)"), "0.6 0.8 0 1");
    ASSERT_EQ(Run("r = KW.Vector2:new_local() r:Set(1, 0) r:Rotate(math.pi / 2)"), "");
    EXPECT_NEAR(Number("r.x"), 0, 1e-6);
    EXPECT_NEAR(Number("r.y"), 1, 1e-6);
    ASSERT_EQ(Run("a = KW.Vector3:new_local() a:Set(1, 0, 0) b = KW.Vector3:new_local() b:Set(0, 1, 0)"
                  "c = a:Cross(b)"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g', c.x, c.y, c.z)"), "0 0 1");
    EXPECT_EQ(Number("a:Dot(b)"), 0);
    // GetOrthogonals writes into its two arguments; the zero vector gives the x and y axes.
    ASSERT_EQ(Run("o1 = KW.Vector3:new_local() o2 = KW.Vector3:new_local() z3:GetOrthogonals(o1, o2)"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g %g %g', o1.x, o1.y, o1.z, o2.x, o2.y, o2.z)"), "1 0 0 0 1 0");
    ASSERT_EQ(Run("w:GetOrthogonals(o1, o2)"), "");
    EXPECT_NEAR(Number("o1:Dot(w)"), 0, 1e-6);
    EXPECT_NEAR(Number("o2:Dot(w)"), 0, 1e-6);
    EXPECT_NEAR(Number("o1:Dot(o2)"), 0, 1e-6);
    // Any axis but x, y and z leaves vector and matrix alone.
    ASSERT_EQ(Run("w:Rotate(KW.FREE_AXIS, 1) m = KW.Matrix:new_local() m:Rotate(KW.FREE_AXIS, 1)"
                  "m:Rotate(KW.NEGX_AXIS, 1) m:Transform(w)"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g', w.x, w.y, w.z)"), "1 2 2");
    ASSERT_EQ(Run("w:Rotate(KW.Z_AXIS, math.pi)"), "");
    EXPECT_NEAR(Number("w.x"), -1, 1e-6);
    EXPECT_NEAR(Number("w.y"), -2, 1e-6);
}

TEST_F(KWPackageTest, MatrixTransformOverloads)
{
    ASSERT_EQ(Run("m = KW.Matrix:new_local() m:Translate(1, 2, 3) m:Scale(2, 2, 2)"
                  "v3 = KW.Vector3:new_local() v3:Set(1, 1, 1) m:Transform(v3)"
                  "v2 = KW.Vector2:new_local() v2:Set(1, 1) m:Transform(v2)"),
              "");
    // The scale was built last, so it acts first.
    EXPECT_EQ(Text("string.format('%g %g %g', v3.x, v3.y, v3.z)"), "3 4 5");
    EXPECT_EQ(Text("string.format('%g %g', v2.x, v2.y)"), "3 4");
    // The 3D form divides by w; with w at zero it multiplies by 10.
    ASSERT_EQ(Run("p = KW.Matrix:new_local() p:Perspective(math.pi / 2, 1, 10, 1)"
                  "q = KW.Vector3:new_local() q:Set(1, 1, 0) p:Transform(q)"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g', q.x, q.y, q.z)"), "10 10 22.2222");
    // The 2D form takes 1e6 for 1/w when w is below 1e-6, and clamps.
    ASSERT_EQ(Run("q2 = KW.Vector2:new_local() q2:Set(1, 2) p:Transform(q2)"), "");
    EXPECT_EQ(Text("string.format('%g %g', q2.x, q2.y)"), "1e+06 2e+06");
    // Anything else: the error of the form tried last (the 2D one).
    EXPECT_EQ(Run("m:Transform(5)"), ArgError("Transform", 2, "number", "KW_Vector2"));
    EXPECT_EQ(Run("m:Transform(KW.Point:new_local())"), ArgError("Transform", 2, "KW_Point", "KW_Vector2"));
    // Multiply puts its argument first; Invert undoes; Set copies.
    ASSERT_EQ(Run("t = KW.Matrix:new_local() t:Translate(5, 0, 0) s = KW.Matrix:new_local() s:Scale(2, 2, 2)"
                  "t:Multiply(s) a = KW.Vector3:new_local() a:Set(1, 0, 0) t:Transform(a)"
                  "i = KW.Matrix:new_local() i:Set(t) i:Invert() i:Transform(a)"),
              "");
    EXPECT_NEAR(Number("a.x"), 1, 1e-6);
    ASSERT_EQ(Run("t:Identity() b = KW.Vector3:new_local() b:Set(1, 2, 3) t:Transform(b)"), "");
    EXPECT_EQ(Text("string.format('%g %g %g', b.x, b.y, b.z)"), "1 2 3");
}

TEST_F(KWPackageTest, PointRectAndColourMethods)
{
    ASSERT_EQ(Run("p = KW.Point:new_local() p:Set(2.7, -2.7) q = KW.Point:new_local() q:Set(p)"), "");
    EXPECT_EQ(Text("string.format('%d %d %d %d', p.x, p.y, q.x, q.y)"), "2 -2 2 -2");
    ASSERT_EQ(Run("r = KW.Rect:new_local() r.left = 10 r.top = 20 r.right = 0 r.bottom = 5 r:Normalize()"),
              "");
    EXPECT_EQ(Text("string.format('%d %d %d %d', r.left, r.top, r.right, r.bottom)"), "0 5 10 20");
    // Every side belongs to the rectangle.
    for (const char* xy : {"0, 12", "10, 12", "4, 5", "4, 20"})
        EXPECT_TRUE(Truth(std::string("(function() p:Set(") + xy + ") return r:Contains(p) end)()")) << xy;
    for (const char* xy : {"-1, 12", "11, 12", "4, 4", "4, 21"})
        EXPECT_FALSE(Truth(std::string("(function() p:Set(") + xy + ") return r:Contains(p) end)()")) << xy;

    ASSERT_EQ(Run("c = KW.ColorVector:new_local() c:Set(0.2, 0.4, 0.6, 0.5) c:Set(0.5, 0.5, 0.5)"), "");
    EXPECT_EQ(Number("c.a"), 1);
    ASSERT_EQ(Run("b = KW.rgb_color:new_local() b.r = 255 b.g = 0 b.b = 51 b.a = 255 c:Set(b)"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', c.r, c.g, c.b, c.a)"), "1 0 0.2 1");
    ASSERT_EQ(Run("d = KW.ColorVector:new_local() d:Set(c) d:Invert()"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', d.r, d.g, d.b, d.a)"), "0 1 0.8 1");
    ASSERT_EQ(Run("d:Set(2, -1, 0.5, 3) d:Normalize()"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', d.r, d.g, d.b, d.a)"), "1 0 0.5 1");
    ASSERT_EQ(Run("k = KW.ColorVector:new_local() k:Set(0, 0, 0, 0)"), "");
    EXPECT_EQ(Text("tostring(k:IsBlack()) .. tostring(k:IsTransparent()) .. tostring(k:IsWhite()) .. "
                   "tostring(k:IsOpaque())"),
              "truetruefalsefalse");
    ASSERT_EQ(Run("k:Set(0.5, 0.25, 0.998, 0.4) s = k:AsColorStruct()"), "");
    EXPECT_EQ(Text("string.format('%d %d %d %d', s.r, s.g, s.b, s.a)"), "128 64 254 102");
    EXPECT_EQ(Text("tolua.type(s)"), "rgb_color");
    ASSERT_EQ(Run("k:Set(3, 4, 0)"), "");
    EXPECT_EQ(Number("k:Mag()"), 5);
    EXPECT_EQ(Number("k:SquaredMag()"), 25);
    // The colour overloads: a wrong argument gets the error of the form tried last.
    EXPECT_EQ(Run("k:Set('red')"), ArgError("Set", 2, "string", "number"));
}

TEST_F(KWPackageTest, ScriptOperators)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v:Set(1, 2) w = KW.Vector2:new_local() w:Set(3, 5)"
                  "s = v + w d = w - v m = v * 2 q = w / 2"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g %g %g %g %g %g', s.x, s.y, d.x, d.y, m.x, m.y, q.x, q.y)"),
              "4 7 2 3 2 4 1.5 2.5");
    // The operands stay as they were.
    EXPECT_EQ(Text("string.format('%g %g', v.x, v.y)"), "1 2");
    EXPECT_EQ(Run("x = 2 * v"), "Attempt to perform operation on an invalid operand");
    EXPECT_EQ(Run("x = v * w"), ArgError(".mul", 2, "KW_Vector2", "number"));
    EXPECT_EQ(Run("x = v + 1"), ArgError(".add", 2, "number", "KW_Vector2"));
    EXPECT_EQ(Run("x = v + KW.Vector3:new_local()"), ArgError(".add", 2, "KW_Vector3", "KW_Vector2"));
    EXPECT_EQ(Run("x = KW.Point:new_local() + KW.Point:new_local()"),
              "Attempt to perform operation on an invalid operand");
    ASSERT_EQ(Run("a = KW.Vector3:new_local() a:Set(1, 2, 3) b = a * 2 - a / 2 + a"), "");
    EXPECT_EQ(Text("string.format('%g %g %g', b.x, b.y, b.z)"), "2.5 5 7.5");

    ASSERT_EQ(Run("c = KW.ColorVector:new_local() c:Set(0.5, 0.5, 0.5, 0.25)"
                  "e = KW.ColorVector:new_local() e:Set(0.5, 0.2, 0.1, 0.75)"
                  "p = c * 2 q = c * e r = c + e t = c - e u = c / 2"),
              "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', p.r, p.g, p.b, p.a)"), "1 1 1 0.25");
    EXPECT_EQ(Text("string.format('%g %g %g %g', q.r, q.g, q.b, q.a)"), "0.25 0.1 0.05 0.25");
    EXPECT_NEAR(Number("r.g"), 0.7, 1e-6);
    EXPECT_EQ(Number("r.a"), 0.25); // the left operand's alpha
    EXPECT_NEAR(Number("t.b"), 0.4, 1e-6);
    EXPECT_EQ(Number("t.a"), 0.25);
    EXPECT_EQ(Number("u.r"), 0.25);
    // Neither product form fits: the error of the form tried last.
    EXPECT_EQ(Run("x = c * 'x'"), ArgError(".mul", 2, "string", "KW_ColorVector"));
}

TEST_F(KWPackageTest, EqualityIsIdentityAndRaisesBetweenTwoValuesOfOneClass)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() w = KW.Vector2:new_local() t = KW.Vector3:new_local()"), "");
    EXPECT_EQ(Run("x = (v == w)"), "Attempt to perform operation on an invalid operand");
    EXPECT_TRUE(Truth("v == v"));
    EXPECT_FALSE(Truth("v == t"));
    EXPECT_FALSE(Truth("v == 1"));
    EXPECT_EQ(Run("x = (v < w)"), "Attempt to perform operation on an invalid operand");
    EXPECT_EQ(Run("x = (v <= w)"), "Attempt to perform operation on an invalid operand");
}

TEST_F(KWPackageTest, ArgumentChecksAndTheirErrors)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() p = KW.Point:new_local()"), "");
    ExpectErrors({
        {"v:Dot()", ArgError("Dot", 2, "[no object]", "KW_Vector2")},
        {"v:Dot(nil)", ArgError("Dot", 2, "nil", "KW_Vector2")},
        {"v:Dot(p)", ArgError("Dot", 2, "KW_Point", "KW_Vector2")},
        {"v:Dot(newproxy(false))", ArgError("Dot", 2, "userdata", "KW_Vector2")},
        {"v:Dot(io.stdout)", ArgError("Dot", 2, "[undefined]", "KW_Vector2")},
        {"v:Mag(1)", ArgError("Mag", 2, "number", "[no object]")},
        {"KW.Vector2.Mag(5)", ArgError("Mag", 1, "number", "KW_Vector2")},
        {"v.Mag({})", ArgError("Mag", 1, "table", "KW_Vector2")},
        {"v:Rotate(true)", ArgError("Rotate", 2, "boolean", "number")},
        {"v:Rotate('x')", ArgError("Rotate", 2, "string", "number")},
        {"v:Rotate(print)", ArgError("Rotate", 2, "function", "number")},
        {"v.Dot(KW.Vector2, v)", ArgError("Dot", 1, "class KW_Vector2", "KW_Vector2")},
        {"KW.Vector2.new()", ArgError("new", 1, "[no object]", "KW_Vector2")},
        {"KW.Vector2.new_local()", ArgError("new", 1, "[no object]", "KW_Vector2")},
        {"KW.Vector2:new(1)", ArgError("new", 2, "number", "[no object]")},
        // Set with a point tried first, then with two numbers, whose error shows.
        {"p:Set(v)", ArgError("Set", 2, "KW_Vector2", "number")},
        {"p:Set(nil)", ArgError("Set", 2, "nil", "number")},
        // nil passes the self check and then raises the error of the operation called.
        {"KW.Vector2.Mag(nil)", "invalid 'self' in function 'Mag'"},
        {"KW.Matrix.Transform(nil, v)", "invalid 'self' in function 'Transform'"},
        {"KW.Matrix.Transform(nil, KW.Vector3:new_local())", "invalid 'self' in function 'TransformHomo'"},
        {"KW.Vector2['.mul'](nil, 2)", "invalid 'self' in function 'operator*'"},
        {"KW.Vector2.delete(nil)", "invalid 'self' in function 'delete'"},
        {"v.x = 'abc'", AssignError("string", "number")},
        {"v.x = nil", AssignError("nil", "number")},
        {"rawget(KW.Vector2, '.get').x(nil)", "invalid 'self' in accessing variable 'x'"},
    });
}

TEST_F(KWPackageTest, ScriptFieldsLiveOnTheValueAndHideMethods)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v.note = 'mine' v.Mag = 12"), "");
    EXPECT_EQ(Text("v.note"), "mine");
    EXPECT_EQ(Number("v.Mag"), 12);
    EXPECT_EQ(Text("v.nothing"), "nil");
    // Another value of the class keeps the method.
    EXPECT_EQ(Number("KW.Vector2:new_local():Mag()"), 0);
}

TEST_F(KWPackageTest, OneValuePerAddressAndClassFamily)
{
    KW_Vector2 vector(1.0f, 2.0f);
    SetGlobalObject("a", &vector, "KW_Vector2");
    SetGlobalObject("b", &vector, "KW_Vector2");
    EXPECT_TRUE(Truth("rawequal(a, b)"));
    // The same address handed out as a class of another family (a member at
    // the start of its object) gets a value of its own, and the first value
    // keeps its class.
    SetGlobalObject("c", &vector, "KW_Point");
    EXPECT_FALSE(Truth("rawequal(a, c)"));
    EXPECT_EQ(Text("tolua.type(a) .. ' ' .. tolua.type(c)"), "KW_Vector2 KW_Point");
    EXPECT_EQ(Number("a:Mag()"), std::sqrt(5.0f));
    ASSERT_EQ(Run("a.x = 3"), "");
    EXPECT_EQ(vector.x, 3.0f); // a reference changes the object in place
}

TEST_F(KWPackageTest, ResultsAreScriptOwnedCopies)
{
    ASSERT_EQ(Run("v = KW.Vector2:new_local() v:Set(3, 4) n = v:Norm() n2 = v:Norm()"), "");
    EXPECT_FALSE(Truth("rawequal(n, n2)"));
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("n")));
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("v")));
    ASSERT_EQ(Run("n.x = 100"), "");
    EXPECT_EQ(Number("n2.x"), 0.6f);
    // Collected copies are destroyed by the collector (checked under ASan).
    ASSERT_EQ(Run("for i = 1, 2000 do local x = v:Norm() + v:GetOrthogonal() end n = nil n2 = nil"), "");
    CollectAll();
}

TEST_F(KWPackageTest, NewSurvivesCollectionAndDeleteDestroysAtOnce)
{
    ASSERT_EQ(Run("v = KW.Vector2:new() v.x = 7"), "");
    KW_Vector2* kept = static_cast<KW_Vector2*>(GlobalAddress("v"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(IsScriptOwned(kept));
    ASSERT_EQ(Run("v = nil"), "");
    CollectAll();
    EXPECT_EQ(kept->x, 7.0f); // still alive (ASan would see a freed block)
    delete kept;

    // delete of a script-owned object: destroyed once, not again when collected.
    ASSERT_EQ(Run("w = KW.Vector3:new_local()"), "");
    void* owned = GlobalAddress("w");
    EXPECT_TRUE(IsScriptOwned(owned));
    ASSERT_EQ(Run("w2 = w w:delete()"), "");
    EXPECT_FALSE(IsScriptOwned(owned));
    // The deleted value forgot its object: using it again raises instead of
    // touching freed memory.
    EXPECT_EQ(Run("w:Mag()"), "invalid 'self' in function 'Mag'");
    EXPECT_EQ(Run("w2:delete()"), "invalid 'self' in function 'delete'");
    EXPECT_EQ(Run("x = w.x"), "invalid 'self' in accessing variable 'x'");
    EXPECT_EQ(Run("KW.Vector3:new_local():Set(w)"), ArgError("Set", 2, "KW_Vector3", "number"));
    EXPECT_EQ(Run("KW.Vector3:new_local():Dot(w)"), ArgError("Dot", 2, "KW_Vector3", "KW_Vector3"));
    ASSERT_EQ(Run("w = nil w2 = nil"), "");
    CollectAll();

    // A new object at a freed address gets a fresh value.
    ASSERT_EQ(
        Run("for i = 1, 200 do local a = KW.Matrix:new_local() a:delete() "
            "local b = KW.Matrix:new() b:Translate(i, 0, 0) "
            "if tolua.type(b) ~= 'KW_Matrix' or rawequal(b, a) then error('stale value') end b:delete() end"),
        "");

    // Every class can be created, deleted and collected.
    for (const char* cls : {"rgb_color", "Point", "Rect", "Vector2", "Vector3", "Matrix", "ColorVector"}) {
        const std::string c = std::string("KW.") + cls;
        EXPECT_EQ(Run("local a = " + c + ":new() a:delete() local b = " + c +
                      ":new_local() b:delete() "
                      "for i = 1, 50 do local x = " +
                      c + ":new_local() end"),
                  "")
            << cls;
    }
    CollectAll();
}

TEST_F(KWPackageTest, OwnershipCanBeHandedOverThroughTheRuntimeTable)
{
    ASSERT_EQ(Run("v = KW.Vector2:new() tolua.takeownership(v)"), "");
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("v")));
    ASSERT_EQ(Run("w = KW.Vector2:new_local() tolua.releaseownership(w)"), "");
    KW_Vector2* released = static_cast<KW_Vector2*>(GlobalAddress("w"));
    EXPECT_FALSE(IsScriptOwned(released));
    ASSERT_EQ(Run("v = nil w = nil"), "");
    CollectAll();
    delete released;
}

} // namespace
