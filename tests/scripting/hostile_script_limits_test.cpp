// The limits of a layer script's native requests, called as the bindings
// call them: a refused request counts nothing against the document's room,
// a refusal that spends the budget stops the script on the thread that
// runs, a coroutine included, and a call that would spend it does nothing
// and returns to Lua before the stop (no longjmp passes its C++ frames).
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <functional>
#include <string>

#include "lib_tavu/animstring.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/limitedbindings.h"
#include "scripting/scriptlimits.h"
#include "tests/lib_tavu/t_mesh_test_support.h"
#include "ui/kw_luahost.h"

namespace {

using vector_mesh_test::BuildCurve;

class HostileScriptLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fLimits.SetScript("limits.lua", fHost.State());
        SetCurrentScriptLimits(fHost.State(), &fLimits);
    }
    void TearDown() override { SetCurrentScriptLimits(fHost.State(), nullptr); }

    // Leaves the document room for keyBytes more bytes of keys.
    void LeaveKeyRoom(size_t keyBytes)
    {
        ASSERT_TRUE(fLimits.ChargeKeys(1, static_cast<size_t>(ScriptLimits::kMaxAddedKeyBytes) - keyBytes));
    }

    KW_LuaHost fHost;
    ScriptLimits fLimits;
};

TEST_F(HostileScriptLimitsTest, ARefusedRequestCountsNothing)
{
    // A curvature key: its slot and a float.
    const size_t curvatureKey = ScriptLimits::kKeySlotBytes + sizeof(float);

    {
        SCOPED_TRACE("a point on two curves with room for one key");
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
        BuildCurve(mesh, {{1, 1}, {1, 2}});
        ASSERT_TRUE(mesh.WeldPoints(3, 1, 0));
        T_Point* junction = mesh.GetPoint(1);
        ASSERT_EQ(2, junction->GetNumCurves());
        LeaveKeyRoom(curvatureKey + curvatureKey / 2);
        const int64_t used = fLimits.Used(ScriptLimits::kKeys);

        SetCurvature(junction, fHost.State(), 0.25f, 10);

        EXPECT_EQ(used, fLimits.Used(ScriptLimits::kKeys));
        for (int i = 0; i < junction->GetNumCurves(); i++) {
            int at = 0;
            T_Curve* curve = junction->GetCurve(i, at);
            EXPECT_FALSE(curve->CurvatureChannel(at)->HasKey(10)) << "curve " << i;
        }
    }
    {
        // InsertAction of the layer's current action adds nothing.
        SCOPED_TRACE("the current action inserted");
        TavuLayer layer;
        layer.ActivatePose("walk", true);
        const int64_t used = fLimits.Used(ScriptLimits::kKeys);

        InsertPose(&layer, fHost.State(), "walk", 5, true);

        EXPECT_EQ(used, fLimits.Used(ScriptLimits::kKeys));
    }
}

// Each call refuses a frame move (what a refusal costs is charged).
int RefuseAFrameMove(lua_State* L)
{
    ScriptLimitsOf(L)->RefuseFrameMove(1);
    return 0;
}

TEST_F(HostileScriptLimitsTest, ARefusalThatSpendsTheBudgetInACoroutineStopsTheCoroutineItself)
{
    lua_State* L = fHost.State();
    lua_register(L, "refuse", RefuseAFrameMove);
    ASSERT_EQ(0, luaL_loadstring(L,
                                 "co = coroutine.create(function()\n"
                                 "    for i = 1, 10 do refuse() end\n"
                                 "end)\n"
                                 "coroutine.resume(co)\n"
                                 "while true do end\n"));
    // Ten refusals spend twice the budget.
    fHost.ArmBudget(1u << 20, 5 * ScriptLimits::kRefusalWork);
    const int status = fHost.ProtectedCall(0, 0, 0);
    fHost.DisarmBudget();
    EXPECT_NE(0, status);
    lua_settop(L, 0);

    // The coroutine ended as a coroutine does, by its error or its return,
    // and not with the caller's stop thrown past its resume, which leaves
    // its calls open.
    lua_getglobal(L, "co");
    lua_State* co = lua_tothread(L, -1);
    ASSERT_NE(co, nullptr);
    lua_Debug ar;
    EXPECT_TRUE(lua_status(co) == LUA_ERRRUN || lua_getstack(co, 0, &ar) == 0);
    lua_settop(L, 0);
}

// Inserts the action "walk" into the layer of upvalue 1 and notes that the
// binding came back.
int InsertWalk(lua_State* L)
{
    auto* layer = static_cast<TavuLayer*>(lua_touserdata(L, lua_upvalueindex(1)));
    InsertPose(layer, L, "walk", 5, false);
    lua_pushboolean(L, 1);
    lua_setglobal(L, "insertReturned");
    return 0;
}

TEST_F(HostileScriptLimitsTest, ACallThatWouldSpendTheBudgetReturnsBeforeTheStop)
{
    // An action whose 200 text keys the call would copy: more than the
    // budget left.
    SwitchLayer layer;
    layer.ActivatePose("walk", true);
    for (int frame = 1; frame <= 200; frame++)
        layer.SwitchValues()->SetValue(frame, "step");
    layer.ActivatePose("", true);
    ASSERT_STREQ(layer.CurrentPose(), "");
    const int keys = layer.SwitchValues()->CountKeys();

    lua_State* L = fHost.State();
    lua_pushlightuserdata(L, &layer);
    lua_pushcclosure(L, InsertWalk, 1);
    lua_setglobal(L, "insertWalk");
    ASSERT_EQ(0, luaL_loadstring(L, "insertWalk()\nafter = true\n"));
    fHost.ArmBudget(1u << 20, 50);
    const int status = fHost.ProtectedCall(0, 0, 0);
    fHost.DisarmBudget();
    lua_settop(L, 0);

    // The binding returned (its frames unwound as C++ unwinds them), having
    // inserted nothing; the script stopped at its next instruction.
    EXPECT_NE(0, status);
    lua_getglobal(L, "insertReturned");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "after");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    EXPECT_EQ(layer.SwitchValues()->CountKeys(), keys);
}

} // namespace
