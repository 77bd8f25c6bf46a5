// Every test starts with no per-user file named, as a test program does at its start. A test that
// names them in a temporary folder of its own would otherwise leave them naming a folder that is
// gone, and a later test in the same program (the sanitizer run runs a shard's tests in one
// process) would have the application save the player's settings there, and be told so.
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"

namespace {

class UserFilePathsReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        g_settingsFilePath.clear();
        g_keyBindingsFilePath.clear();
        g_characterFilePath.clear();
        g_contentCacheFilePath.clear();
    }
};

const bool g_resetRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new UserFilePathsReset);
    return true;
}();

}  // namespace
