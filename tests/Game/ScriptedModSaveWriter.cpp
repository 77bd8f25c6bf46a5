// Writes the save that scripts/measure-script-hog.sh opens in the game program: a new world that
// needs the mods named in VORLIX_SCRIPTED_MODS (local ids, blank-separated), with their scripted
// parts standing in a row on a static body ahead of the spawn point. The parts are defined in the
// part set file VORLIX_SCRIPTED_PART_SET (the mods' part lists as the game reads them);
// VORLIX_SCRIPTED_PARTS names each part to place and how many of it ("<uuid>:<count>", blank-
// separated).
// Runs only when that script asks for it, with the file to write in VORLIX_SCRIPTED_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ScriptedModSave.Writes
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/SaveWriterSession.h"

namespace {

const Uuid kConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");

class DISABLED_ScriptedModSave : public testsupport::SaveWriterSession {};

std::vector<std::string> words(const char* text)
{
    std::vector<std::string> all;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

TEST_F(DISABLED_ScriptedModSave, Writes)
{
    const char* partSet = std::getenv("VORLIX_SCRIPTED_PART_SET");
    ASSERT_NE(partSet, nullptr);
    std::vector<ContentId> content;
    for (const std::string& localId : words(std::getenv("VORLIX_SCRIPTED_MODS"))) content.push_back({0, uuidFromString(localId)});
    ASSERT_FALSE(content.empty());
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_SCRIPTED_SAVE_PATH", EGameMode::Creative, content));
    ASSERT_TRUE(shapeManager().loadPartSetFile(partSet)) << partSet;

    // The row is long enough for every part, one in every second cell.
    int count = 0;
    for (const std::string& entry : words(std::getenv("VORLIX_SCRIPTED_PARTS")))
        count += entry.find(':') == std::string::npos ? 0 : std::atoi(entry.c_str() + entry.find(':') + 1);
    auto row = objectManager().createStaticBody(fromSpawnGround(-16.0f, 12.0f, 0.0f), 0);
    objectManager().attachShapeToBody(block(kConcrete, {0, 0, 0}, {std::max(128, 2 * count), 2, 1}, 0xFF808080u), row,
                                      true);
    std::vector<std::shared_ptr<ControllerBase>> parts;
    int cell = 0;
    for (const std::string& entry : words(std::getenv("VORLIX_SCRIPTED_PARTS"))) {
        const std::size_t colon = entry.find(':');
        ASSERT_NE(colon, std::string::npos) << entry;
        const Uuid kind = uuidFromString(entry.substr(0, colon));
        for (int i = std::atoi(entry.c_str() + colon + 1); i > 0; --i, cell += 2) {
            parts.push_back(addPart(row, kind, {cell, 0, 1}));
            ASSERT_NE(parts.back(), nullptr);
        }
    }
    ASSERT_GT(cell, 0);
    settle();
    parts.clear();
    row.reset();
    closeSave();
}

}  // namespace
