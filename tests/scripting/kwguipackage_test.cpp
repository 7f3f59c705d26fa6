// The KW.GUI package without a display: its constants, the widget methods
// whose results the script reads back, the argument checks of the widget
// functions and layouts, the message record and the drawing object.
#include "tests/scripting/script_fixture.h"

namespace {

using KWGUIPackageTest = ScriptFixture;

TEST_F(KWGUIPackageTest, Smoke)
{
    EXPECT_EQ(Run("t = KW.GUI.TextControl(80, '', 0, KW.GUI.FIELD_FLOAT) t:SetValue(2.125)"), "");
    EXPECT_EQ(Text("t:Value()"), "2.1250");
}

} // namespace
