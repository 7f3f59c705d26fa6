// The TAVU package frame: its constants and type names, the mouse and key
// event records as scripts see them, and script preferences over a settings
// store.
#include "tests/scripting/script_fixture.h"

#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/scriptprefs.h"
#include "ui/core/kw_message.h"

#include <cstring>
#include <vector>

namespace {

using TavuPackageTest = ScriptFixture;

TEST_F(TavuPackageTest, Constants)
{
    const std::vector<std::pair<const char*, double>> constants = {
        {"MSG_BASE", -10000},
        {"CHANNEL_UNKNOWN", 0},
        {"CHANNEL_VAL", 1},
        {"CHANNEL_VEC2", 2},
        {"CHANNEL_COLOR", 3},
        {"CHANNEL_BOOL", 4},
        {"CHANNEL_STRING", 5},
        {"CHANNEL_VEC3", 6},
        {"INTERP_LINEAR", 0},
        {"INTERP_SMOOTH", 1},
        {"INTERP_EASE", 2},
        {"INTERP_STEP", 3},
        {"INTERP_NOISY", 4},
        {"INTERP_CYCLE", 5},
        {"INTERP_POSE", 6},
        {"LT_UNKNOWN", 0},
        {"LT_VECTOR", 1},
        {"LT_IMAGE", 2},
        {"LT_GROUP", 3},
        {"LT_BONE", 4},
        {"LT_SWITCH", 5},
        {"LT_PARTICLE", 6},
        {"LT_NOTE", 7},
        {"LT_3D", 8},
        {"MM_MASKED", 0},
        {"MM_NOTMASKED", 1},
        {"MM_ADD_MASK", 2},
        {"MM_SUB_MASK", 3},
        {"MM_ADD_MASK_INVIS", 4},
        {"MM_SUB_MASK_INVIS", 5},
        {"MM_CLEAR_ADD_MASK", 6},
        {"BM_NORMAL", 0},
        {"BM_MULTIPLY", 1},
        {"BM_SCREEN", 2},
        {"BM_OVERLAY", 3},
        {"BM_ADD", 4},
        {"BM_DIFFERENCE", 5},
        {"BM_HUE", 6},
        {"BM_SATURATION", 7},
        {"BM_COLOR", 8},
        {"BM_LUMINOSITY", 9},
        {"GROUP_MASK_NONE", 0},
        {"GROUP_MASK_SHOW_ALL", 1},
        {"GROUP_MASK_HIDE_ALL", 2},
        {"SMOOTH", 0.30000001192092896},
        {"PEAKED", 0.0010000000474974513},
        {"FLEXI_BINDING", 1},
        {"REGION_BINDING", 2},
    };
    ASSERT_EQ(constants.size(), 48u);
    for (const auto& c : constants)
        EXPECT_EQ(Number(std::string("TAVU.") + c.first), c.second) << c.first;
    // They are the package's only number fields.
    EXPECT_EQ(Number("(function() local n = 0 for k, v in pairs(TAVU) do "
                     "if type(v) == 'number' then n = n + 1 end end return n end)()"),
              48);
    // The KW package has its own constants, TAVU none of them.
    EXPECT_EQ(Text("TAVU.X_AXIS"), "nil");
}

TEST_F(TavuPackageTest, TypeNamesOfOtherPackagesAreKnown)
{
    // Objects of every declared name keep that name, whether or not a class
    // is registered for it yet.
    int object = 0;
    for (const char* name : {"T_Mesh", "AnimVal", "KW_String", "KW_TextList", "TavuView", "rgb_color"}) {
        SetGlobalObject("x", &object, name);
        EXPECT_EQ(Text("tolua.type(x)"), name);
        ASSERT_EQ(Run("x = nil"), "");
        CollectAll();
    }
    EXPECT_EQ(Text("tolua.type(TAVU.MouseEvent)"), "class MouseEvent");
    EXPECT_EQ(Text("TAVU.MouseEvent.new"), "nil"); // records are not created by scripts
    EXPECT_EQ(Text("TAVU.ScriptPrefs.delete"), "nil");
}

TEST_F(TavuPackageTest, MouseEventDefaultsAndMembers)
{
    MouseEvent event;
    SetGlobalObject("event", &event, "MouseEvent");
    EXPECT_EQ(Text("event.view"), "nil");
    EXPECT_EQ(Text("string.format('%d %d %d %d', event.pt.x, event.pt.y, event.startPt.x, event.startPt.y)"),
              "0 0 0 0");
    EXPECT_EQ(
        Text("string.format('%g %g %g %g', event.vec.x, event.vec.y, event.startVec.x, event.startVec.y)"),
        "0 0 0 0");
    EXPECT_EQ(Text("tostring(event.shiftKey) .. tostring(event.ctrlKey) .. tostring(event.altKey)"),
              "falsefalsefalse");
    EXPECT_EQ(Number("event.penPressure"), 0);

    // A member read is the record's own object; the same value every time.
    ASSERT_EQ(Run("event.pt.x = 5 event.vec.y = 2.5"), "");
    EXPECT_EQ(event.pt.x, 5);
    EXPECT_EQ(event.vec.y, 2.5f);
    EXPECT_TRUE(Truth("rawequal(event.pt, event.pt)"));
    EXPECT_EQ(Text("tolua.type(event.startVec)"), "KW_Vector2");

    // Assigning copies: later changes of the assigned object do not reach the record.
    ASSERT_EQ(Run("p = KW.Point:new_local() p:Set(7, 8) event.startPt = p p.x = 100 "
                  "v = KW.Vector2:new_local() v:Set(1.5, -1) event.vec = v v.y = 9"),
              "");
    EXPECT_EQ(event.startPt.x, 7);
    EXPECT_EQ(event.startPt.y, 8);
    EXPECT_EQ(event.vec.x, 1.5f);
    EXPECT_EQ(event.vec.y, -1.0f);
    ASSERT_EQ(Run("event.shiftKey = true event.altKey = nil event.penPressure = '0.75'"), "");
    EXPECT_TRUE(event.shiftKey);
    EXPECT_FALSE(event.altKey);
    EXPECT_EQ(event.penPressure, 0.75f);

    // The canvas's view object: the getter hands back the pointer it holds.
    int fakeView = 0;
    event.view = reinterpret_cast<TavuView*>(&fakeView);
    EXPECT_EQ(Text("tolua.type(event.view)"), "TavuView");
    ASSERT_EQ(Run("event.view = nil"), "");
    EXPECT_EQ(event.view, nullptr);

    ExpectErrors({
        {"event.pt = 5", AssignError("number", "KW_Point")},
        {"event.pt = KW.Vector2:new_local()", AssignError("KW_Vector2", "KW_Point")},
        {"event.pt = nil", AssignError("nil", "KW_Point")},
        {"event.vec = event.pt", AssignError("KW_Point", "KW_Vector2")},
        {"event.shiftKey = 1", AssignError("number", "boolean")},
        {"event.penPressure = 'soft'", AssignError("string", "number")},
        {"event.view = event.pt", AssignError("KW_Point", "TavuView")},
        {"rawget(TAVU.MouseEvent, '.get').pt(nil)", "invalid 'self' in accessing variable 'pt'"},
        {"rawget(TAVU.MouseEvent, '.set').penPressure(nil, 1)",
         "invalid 'self' in accessing variable 'penPressure'"},
    });
    EXPECT_EQ(event.startPt.x, 7); // nothing reached the record
}

TEST_F(TavuPackageTest, KeyEventKeepsItsOwnKeyText)
{
    {
        KeyEvent event;
        SetGlobalObject("key", &event, "KeyEvent");
        EXPECT_EQ(Text("key.key"), "");
        EXPECT_EQ(Text("type(key.key)"), "string");
        EXPECT_EQ(Number("key.keyCode"), 0);
        EXPECT_EQ(Text("tostring(key.shiftKey) .. tostring(key.ctrlKey) .. tostring(key.altKey)"),
                  "falsefalsefalse");
        ASSERT_EQ(Run("key.keyCode = 65.7 local s = string.rep('x', 2) .. 'y' key.key = s s = nil"), "");
        CollectAll(); // the script's string is gone; the record has its copy
        EXPECT_EQ(event.keyCode, 65);
        EXPECT_STREQ(event.key.Text(), "xxy");
        EXPECT_EQ(Text("key.key"), "xxy");
        ASSERT_EQ(Run("key.key = 9 key.ctrlKey = true"), "");
        EXPECT_STREQ(event.key.Text(), "9");
        EXPECT_TRUE(event.ctrlKey);
        ASSERT_EQ(Run("key.key = nil"), "");
        EXPECT_STREQ(event.key.Text(), "");
        EXPECT_EQ(Run("key.key = {}"), AssignError("table", "string"));
        EXPECT_EQ(Run("key.keyCode = 'A'"), AssignError("string", "number"));
        EXPECT_EQ(Run("rawget(TAVU.KeyEvent, '.set').key(nil, 'a')"),
                  "invalid 'self' in accessing variable 'key'");
        EXPECT_EQ(Run("rawget(TAVU.KeyEvent, '.get').key(nil)"),
                  "invalid 'self' in accessing variable 'key'");
        ASSERT_EQ(Run("key.key = 'abc' key = nil"), "");
    } // the record frees its own copy (checked under ASan)
    CollectAll();
}

class ScriptPrefsTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        SetGlobalObject("prefs", &fPrefs, "ScriptPrefs");
    }

    // The stored text of a key, "(absent)" when there is none.
    std::string Stored(const char* key)
    {
        const char* text = nullptr;
        return fSettings.FindString(key, &text) ? text : "(absent)";
    }

    KW_Message fSettings;
    ScriptPrefs fPrefs{&fSettings};
};

TEST_F(ScriptPrefsTest, TypedValuesRoundTrip)
{
    ASSERT_EQ(Run("prefs:SetBool('on', true) prefs:SetBool('off', false) prefs:SetInt('width', 7.9)"
                  "prefs:SetInt('neg', -7.9) prefs:SetFloat('third', 1 / 3)"
                  "prefs:SetString('name', 'a \"quoted\" name') prefs:SetString('empty', nil)"),
              "");
    EXPECT_EQ(Stored("on"), "TRUE");
    EXPECT_EQ(Stored("off"), "FALSE");
    EXPECT_EQ(Stored("width"), "7");
    EXPECT_EQ(Stored("neg"), "-7");
    EXPECT_EQ(Stored("third"), "0.333333");
    EXPECT_EQ(Stored("name"), "a quoted name");
    EXPECT_EQ(Stored("empty"), "");

    EXPECT_TRUE(Truth("prefs:GetBool('on', false)"));
    EXPECT_FALSE(Truth("prefs:GetBool('off', true)"));
    EXPECT_EQ(Number("prefs:GetInt('width', 0)"), 7);
    EXPECT_EQ(Number("prefs:GetFloat('third', 0)"), static_cast<double>(0.333333f));
    EXPECT_EQ(Text("prefs:GetString('name', '')"), "a quoted name");

    // Writing a key replaces its text whatever was there.
    ASSERT_EQ(Run("prefs:SetString('on', 'x') prefs:SetInt('name', 3)"), "");
    EXPECT_EQ(Stored("on"), "x");
    EXPECT_EQ(Number("prefs:GetInt('name', 0)"), 3);
}

TEST_F(ScriptPrefsTest, StoredTextsAndAbsentKeys)
{
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"1", true}, {"True", true}, {"TRUE", true}, {"yes", false}, {"0", false}, {"", false}};
    for (const BoolCase& c : bools) {
        fSettings.AddString("flag", c.text);
        EXPECT_EQ(Truth("prefs:GetBool('flag', true)"), c.value) << c.text;
    }
    // Absent and nil keys give the default unchanged; nil defaults come back as nil.
    EXPECT_EQ(Text("prefs:GetString('never', 'fallback')"), "fallback");
    EXPECT_EQ(Text("prefs:GetString('never', nil)"), "nil");
    EXPECT_EQ(Number("prefs:GetInt('never', -3.7)"), -3);
    EXPECT_EQ(Number("prefs:GetFloat('never', 2.5)"), 2.5);
    EXPECT_TRUE(Truth("prefs:GetBool('never', true)"));
    EXPECT_EQ(Number("prefs:GetInt(nil, 4)"), 4);
    // A text that does not start with a number gives the default.
    fSettings.AddString("word", "abc");
    EXPECT_EQ(Number("prefs:GetInt('word', 11)"), 11);
    EXPECT_EQ(Number("prefs:GetFloat('word', 1.5)"), 1.5);
    fSettings.AddString("big", "99999999999");
    EXPECT_EQ(Number("prefs:GetInt('big', 0)"), 2147483647);
    // Keys are exact: case matters.
    ASSERT_EQ(Run("prefs:SetInt('Size', 1) prefs:SetInt('size', 2)"), "");
    EXPECT_EQ(Stored("Size"), "1");
    EXPECT_EQ(Stored("size"), "2");
    // Nothing is stored under a nil key or a key the settings file cannot quote.
    const int32_t before = fSettings.CountFields();
    ASSERT_EQ(Run("prefs:SetInt(nil, 1) prefs:SetString(nil, 'x') prefs:SetBool('a\"b', true)"), "");
    EXPECT_EQ(fSettings.CountFields(), before);
}

TEST_F(ScriptPrefsTest, SharedByScriptsAndArgumentErrors)
{
    // One script writes, another (a fresh chunk with its own locals) reads.
    ASSERT_EQ(Run("local p = prefs p:SetString('LastFile', '/tmp/a.tavu')"), "");
    EXPECT_EQ(Text("(function(p) return p:GetString('LastFile', '') end)(prefs)"), "/tmp/a.tavu");
    ExpectErrors({
        {"prefs:GetBool('k', 2)", ArgError("GetBool", 3, "number", "boolean")},
        {"prefs:SetBool('k', 1)", ArgError("SetBool", 3, "number", "boolean")},
        {"prefs:SetInt('k')", ArgError("SetInt", 3, "[no object]", "number")},
        {"prefs:GetFloat('k', nil)", ArgError("GetFloat", 3, "nil", "number")},
        {"prefs:SetString({}, 'v')", ArgError("SetString", 2, "table", "string")},
        {"prefs:GetString('k', 'd', 1)", ArgError("GetString", 4, "number", "[no object]")},
        {"prefs.GetInt('k', 1)", ArgError("GetInt", 1, "string", "ScriptPrefs")},
        {"TAVU.ScriptPrefs.GetInt(nil, 'k', 1)", "invalid 'self' in function 'GetInt'"},
    });
    // A boolean parameter given nil receives false.
    ASSERT_EQ(Run("prefs:SetBool('b', nil)"), "");
    EXPECT_EQ(Stored("b"), "FALSE");
}

} // namespace
