/*
 * Checks which layout names a script may ask for and in which folder a name is then found. The
 * name test works on the text alone; the search goes through real files in a temporary folder.
 */
#include "game/Gui/ScriptLayoutNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TestSupport.h"

namespace {

// Separators, colons, line breaks and two dots in a row each rule a name out, even inside a name
// as in "a..layout"; a space is allowed.
TEST(ScriptLayoutNames, OnlyPlainFileNamesAreAccepted)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"MyWindow.layout", true}, {"a b.layout", true},          {"", false},
        {".", false},              {"../Gui/Secret.layout", false}, {"..", false},
        {"sub/Window.layout", false}, {"/etc/passwd", false},      {"sub\\Window.layout", false},
        {"C:Window.layout", false}, {"a..layout", false},          {"line\nbreak.layout", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainLayoutName(c.name), c.plain) << c.name;
}

TEST(ScriptLayoutNames, FoundInTheGuiFolderFirstThenTheModsOwn)
{
    testsupport::TempFolder temp;
    const std::filesystem::path gui = std::filesystem::path(temp.path()) / "Gui";
    const std::filesystem::path mod = std::filesystem::path(temp.path()) / "Mod";
    std::filesystem::create_directories(gui);
    std::filesystem::create_directories(mod / "Deeper");
    std::ofstream(gui / "Shared.layout") << "<MyGUI/>";
    std::ofstream(mod / "Shared.layout") << "<MyGUI/>";
    std::ofstream(mod / "Own.layout") << "<MyGUI/>";
    std::ofstream(mod / "Deeper" / "Hidden.layout") << "<MyGUI/>";
    // The order is the priority: Shared.layout exists in both folders and the first one wins.
    const std::vector<std::string> folders{gui.string(), mod.string()};

    EXPECT_EQ(findScriptLayout("Shared.layout", folders), (gui / "Shared.layout").string());
    EXPECT_EQ(findScriptLayout("Own.layout", folders), (mod / "Own.layout").string());
    EXPECT_EQ(findScriptLayout("Missing.layout", folders), "");
    // The file exists below the mod folder, yet a name with a separator finds nothing.
    EXPECT_EQ(findScriptLayout("Deeper/Hidden.layout", folders), "");
    EXPECT_EQ(findScriptLayout("../Mod/Own.layout", {gui.string()}), "");
    EXPECT_EQ(findScriptLayout("Deeper", folders), "") << "a folder is not a layout";
}

}  // namespace
