// The user a host plays under over direct UDP: the local user, as the store platform would know
// it, so that the save finds the host's own player (place, hotbar, inventory) in the next session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "game/Network/LiveNetwork.h"
#include "support/TestSupport.h"

namespace {

// Sets or clears VORLIX_USER_ID for one scope and puts back what was there.
class DirectHostUserId {
public:
    explicit DirectHostUserId(const char* value)
    {
        if (const char* before = std::getenv("VORLIX_USER_ID")) m_before = before;
        if (value != nullptr)
            ::setenv("VORLIX_USER_ID", value, 1);
        else
            ::unsetenv("VORLIX_USER_ID");
    }
    ~DirectHostUserId()
    {
        if (m_before)
            ::setenv("VORLIX_USER_ID", m_before->c_str(), 1);
        else
            ::unsetenv("VORLIX_USER_ID");
    }

private:
    std::optional<std::string> m_before;
};

std::uint64_t directHostUser()
{
    LiveListenServer server(nullptr, "");
    server.initialize();
    const std::uint64_t id = server.hostUserId();
    server.shutdown();
    return id;
}

TEST(DirectHostUser, TheHostPlaysUnderTheLocalUsersIdInEverySession)
{
    testsupport::RecordingConsole console;
    {
        DirectHostUserId set("4201");
        EXPECT_EQ(directHostUser(), 4201u);
        EXPECT_EQ(directHostUser(), 4201u);
    }
    // Without a setting, the same id for the same login, session after session.
    DirectHostUserId cleared(nullptr);
    const std::uint64_t first = directHostUser();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(directHostUser(), first);
}

}  // namespace
