// A save writer for the required-items run: a new world that needs one mod, named by
// VORLIX_REQUIRED_MOD_FILE_ID and VORLIX_REQUIRED_MOD_LOCAL_ID.
//
// Runs only when a script asks for it, with the file to write in VORLIX_REQUIRED_MOD_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=RequiredModSaveWriter.*
#include <cstdlib>

#include "support/SaveWriterSession.h"

namespace {

class RequiredModSaveWriter : public testsupport::SaveWriterSession {};

}  // namespace

TEST_F(RequiredModSaveWriter, DISABLED_WritesAWorldNeedingAMod)
{
    const char* fileId = std::getenv("VORLIX_REQUIRED_MOD_FILE_ID");
    const char* localId = std::getenv("VORLIX_REQUIRED_MOD_LOCAL_ID");
    ASSERT_TRUE(fileId && localId);
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_REQUIRED_MOD_SAVE_PATH", EGameMode::Creative, {{std::strtoull(fileId, nullptr, 10), uuidFromString(localId)}}));
    settle();
    closeSave();
}
