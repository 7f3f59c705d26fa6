// The help page that Help > Help opens (help.html of the data folder) lists
// every tool that comes with the program under its palette label with the
// key that selects it, as the script host loads them.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "foundation/kw_services.h"
#include "scripting/scripthost.h"
#include "scripting/scriptpackages.h"
#include "tests/test_support/files.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"

namespace {

class HelpPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOldServices = KW_SetServices(&fServices);
        fOldSink = KW_SetConsoleSink([](const char*, rgb_color) {});
        KW_InstallScriptPackages();
        fHost = std::make_unique<ScriptHost>(&fSettings);
        fHost->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        fHost->LoadAllScripts();
    }
    void TearDown() override
    {
        fHost.reset();
        KW_SetConsoleSink(fOldSink);
        KW_SetServices(fOldServices);
    }

    KW_Services fServices;
    KW_Services* fOldServices = nullptr;
    KW_ConsoleSink fOldSink;
    KW_Message fSettings;
    std::unique_ptr<ScriptHost> fHost;
};

} // namespace

TEST_F(HelpPageTest, ListsEveryToolWithItsKey)
{
    const std::string page = test_support::ReadWholeFile(TAVU_SOURCE_DIR "/data/help.html");
    ASSERT_NE("", page) << "no data/help.html";
    ASSERT_GT(fHost->CountToolScripts(), 20);
    for (int i = 0; i < fHost->CountToolScripts(); i++) {
        const ToolScript* tool = fHost->ToolScriptAt(i);
        if (tool->fShortcut == 0)
            continue;
        const std::string key(1, static_cast<char>(std::toupper(tool->fShortcut)));
        const std::string row = "<tr><td><kbd>" + key + "</kbd></td><td>" + tool->fUILabel.Text() + "</td>";
        EXPECT_NE(std::string::npos, page.find(row)) << row;
    }
}
