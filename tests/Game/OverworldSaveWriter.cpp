// Writes the save that overworld_harvestables_two_games.sh opens in the game program: a new
// world on the overworld (game mode 14), where the cells a character visits spawn their
// harvestables the first time. Nothing is built in it: the harvestables come from the cells
// around the host's character once it plays. Runs only when that script asks for it, with the
// file to write in VORLIX_OVERWORLD_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_OverworldSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/World/WorldManager.h"
#include "support/SaveWriterSession.h"

namespace {

class DISABLED_OverworldSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_OverworldSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_OVERWORLD_SAVE_PATH", static_cast<EGameMode>(14)));
    ASSERT_NE(g_vorlixWorldManager, nullptr);
    ASSERT_EQ(g_vorlixWorldManager->getWorldTerrainType(0), TerrainType_Overworld);
    settle();
    closeSave();
}

}  // namespace
