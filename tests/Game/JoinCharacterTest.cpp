// The look a player joins with: the one chosen in the main menu and kept in the user's character
// file, which the host makes the joining player's character of; without a usable file, the
// built-in look.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "SessionTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "game/Network/LiveNetwork.h"
#include "platform/store/PeerLink.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kHostUser = 7011;
constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

class JoinedLooks : public ServerRequestHandler {
public:
    void onPlayerJoined(std::uint64_t, const std::string&, const std::string& characterJson) override
    {
        looks.push_back(characterJson);
    }
    std::vector<std::string> looks;
};

// The description the host hears of as the local user joins its own game, with the character
// file holding the given text (none when it is empty).
std::string lookJoinedWith(const std::string& fileText)
{
    testsupport::TempFolder folder;
    const std::string savedPath = g_characterFilePath;
    g_characterFilePath = folder / "character.json";
    if (!fileText.empty()) std::ofstream(g_characterFilePath) << fileText;

    auto link = std::make_shared<platform::store::PeerLink>(kHostUser, folder / "p2p");
    EXPECT_TRUE(link->open());
    auto server = std::make_shared<LiveListenServer>(link, "");
    server->initialize();
    EXPECT_TRUE(server->start("", "0", sessiontest::hostedGame()));
    JoinedLooks joined;
    server->server()->setRequestHandler(&joined);
    LiveConnection host(link, "", server, "Host");
    host.initialize(true);
    EXPECT_TRUE(host.connectToHost(kHostUser, server->getConnectKey()));
    bool joinSent = false;
    for (int round = 0; round < kRounds && joined.looks.empty(); ++round) {
        host.receivePackets(true);
        if (!joinSent && host.getConnectionState() == SessionConnection::ConnectionState_GameInfoReceived) {
            host.setConnectionState(SessionConnection::ConnectionState_ReadyToJoin);
            host.sendJoinRequest();
            joinSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    host.disconnect();
    host.shutdown();
    server->shutdown();
    g_characterFilePath = savedPath;
    return joined.looks.empty() ? "<no join>" : joined.looks.front();
}

// "female", "male" or the whole text, of a description that the host accepts.
std::string kindOf(const std::string& look)
{
    if (!CharacterCustomization::isAcceptable(look)) return look;
    if (look.find("\"name\":\"char_female\"") != std::string::npos) return "female";
    if (look.find("\"name\":\"char_male\"") != std::string::npos) return "male";
    return look;
}

TEST(JoinCharacter, APlayerJoinsWithTheLookOfItsCharacterFileOrTheBuiltInOne)
{
    testsupport::RecordingConsole console;
    const struct {
        const char* file;
        std::string fileText;
        const char* joinedWith;
    } cases[] = {
        {"the female look chosen in the menu", defaultCharacterCustomizationJson(true), "female"},
        {"no file", "", "male"},
        {"a damaged file", "{\"version\":1,", "male"},
        {"a file of another version", "{\"version\":2,\"character\":{\"name\":\"char_female\"}}", "male"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(lookJoinedWith(c.fileText)), c.joinedWith) << c.file << "\n" << console.dump();
}

}  // namespace
