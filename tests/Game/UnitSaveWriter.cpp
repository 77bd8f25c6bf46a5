// Writes the save that units_two_games.sh opens in the game program: the record of one unit that
// stands 8 m ahead of the spawn point (along +y), as a save holds a unit between sessions. The
// session that opens the save gives the unit a new character there.
// Runs only when a script asks for it, with the file to write in VORLIX_UNIT_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_UnitSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "game/Session/Managers/GenericDataManager.h"
#include "support/SaveWriterSession.h"

namespace {

constexpr std::uint32_t kUnitId = 1;
// The character the unit had when it was saved; characters are not saved, so it no longer exists.
constexpr std::int32_t kFormerCharacter = 4000;

class DISABLED_UnitSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_UnitSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_UNIT_SAVE_PATH"));
    const btVector3 at = PlayerManager::spawnPoint() + btVector3(0.0f, 8.0f, 0.0f);
    ActorBase unit(kUnitId, kFormerCharacter);
    unit.setPlace(0, {float(at.x()), float(at.y()), float(at.z())}, {}, 3.14159265f, 0.0f);
    BitStream record;
    unit.write(record, true);
    ASSERT_NE(g_vorlixGenericDataManager, nullptr);
    ASSERT_EQ(g_vorlixGenericDataManager->setData({kUnitId, GenericDataChannel::kNoWorld, GenericDataChannel::UnitSave},
                                                  BlobFlags::Initial | BlobFlags::Save, record.getData(),
                                                  std::uint32_t(record.getNumberOfBytesUsed())),
              GenericDataManager::Result::Success);
    settle();
    closeSave();
}

}  // namespace
