// Shared by the canvas's mouse tests (headless and through the X server): a
// Lua interpreter with the KW and TAVU packages and the canvas class open, a
// tool script that records its mouse callbacks, and a pane that records the
// messages its views post.
#ifndef TAVU_TESTS_APP_CANVAS_TEST_SUPPORT_H
#define TAVU_TESTS_APP_CANVAS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tavuview.h"
#include "app/tavuview_package.h"
#include "scripting/scripthost.h"
#include "scripting/scriptpackages.h"
#include "scripting/tavupackage.h"
#include "ui/core/kw_message.h"
#include "ui/kw_cursor.h"
#include "ui/kw_layer.h"
#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace canvas_test {

// Gives the canvas a zoom, pan and view rotation and redraws it.
inline void SetView(TavuView* view, float zoom, float panX, float panY, float rotation)
{
    XGraphics* g = view->Graphics();
    g->SetZoom(zoom);
    g->SetPan(panX, panY);
    g->SetViewRotation(rotation);
    view->DrawMe();
}

// Records each mouse callback in the global list "calls": its name, the
// record's point, start point, position, start position, keys, pressure,
// and whether the record and the interface name the same canvas.
const char* const kRecordingTool = R"(
RecordingTool = {}
calls = {}
local function record(name, si, e)
    table.insert(calls, {
        name = name, x = e.pt.x, y = e.pt.y, sx = e.startPt.x, sy = e.startPt.y,
        vx = e.vec.x, vy = e.vec.y, svx = e.startVec.x, svy = e.startVec.y,
        shift = e.shiftKey, ctrl = e.ctrlKey, alt = e.altKey, pressure = e.penPressure,
        sameView = e.view ~= nil and tolua.type(e.view) == "TavuView" and si.view ~= nil })
end
function RecordingTool:OnMouseDown(si, e) record("down", si, e) end
function RecordingTool:OnMouseMoved(si, e) record("moved", si, e) end
function RecordingTool:OnMouseUp(si, e) record("up", si, e) end
)";

struct Call {
    std::string name;
    KW_Point pt, startPt;
    KW_Vector2 vec, startVec;
    bool shift = false, ctrl = false, alt = false;
    float pressure = 0.0f;
    bool sameView = false;
};

class Scripts {
public:
    Scripts()
    {
        KW_InstallScriptPackages();
        host.OpenKWPackages();
        OpenTavuPackage(host.State());
        OpenTavuViewPackage(host.State());
    }

    // "" when the chunk ran, else its error.
    std::string Run(const std::string& chunk)
    {
        lua_State* L = host.State();
        std::string error;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
        }
        return error;
    }

    // The recording tool, loaded into this interpreter.
    ToolScript* RecordingTool()
    {
        EXPECT_EQ(Run(kRecordingTool), "");
        tool = std::make_unique<ToolScript>(&host);
        tool->LoadInfo("RecordingTool");
        return tool.get();
    }

    std::vector<Call> Calls()
    {
        lua_State* L = host.State();
        std::vector<Call> out;
        lua_getglobal(L, "calls");
        for (int i = 1; lua_istable(L, -1); i++) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            auto number = [&](const char* key) {
                lua_getfield(L, -1, key);
                const double v = lua_tonumber(L, -1);
                lua_pop(L, 1);
                return v;
            };
            auto truth = [&](const char* key) {
                lua_getfield(L, -1, key);
                const bool v = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
                return v;
            };
            Call c;
            lua_getfield(L, -1, "name");
            c.name = lua_tostring(L, -1);
            lua_pop(L, 1);
            c.pt = KW_Point((int)number("x"), (int)number("y"));
            c.startPt = KW_Point((int)number("sx"), (int)number("sy"));
            c.vec = KW_Vector2((float)number("vx"), (float)number("vy"));
            c.startVec = KW_Vector2((float)number("svx"), (float)number("svy"));
            c.shift = truth("shift");
            c.ctrl = truth("ctrl");
            c.alt = truth("alt");
            c.pressure = (float)number("pressure");
            c.sameView = truth("sameView");
            out.push_back(c);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    KW_LuaHost host;
    std::unique_ptr<ToolScript> tool;
};

// A pane that keeps the codes of the messages that reach it.
class MessagePane : public KW_Layer {
public:
    explicit MessagePane(int followFlags = 0) : KW_Layer(followFlags) {}
    void HandleMessage(KW_Message* message) override { messages.push_back(message->fWhat); }
    std::vector<int> messages;
};

} // namespace canvas_test

#endif
