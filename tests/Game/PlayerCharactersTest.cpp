// A joining player gets a character on the host: at the spawn point the first time, back where it
// was after leaving, and the one it still owns when it never went away.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "game/Session/GenericDataStore.h"
#include "game/Session/Managers/PlayerManager.h"

namespace {

constexpr std::uint64_t kUser = 0x1100001000000031ull;
constexpr std::uint64_t kOtherUser = 0x1100001000000032ull;

// Both members are built after the base session and destroyed before it, the manager first and the
// store last. The manager is never handed the store or the registry, so the order of these
// declarations matters.
class PlayerCharacterSession : public registrytest::ServerSession {
public:
    // Only kUser is known from the start. Other users must be added by the test that needs them,
    // or giveCharacter returns nothing for them.
    PlayerCharacterSession() { players.addPlayer(kUser); }

    // The lookup is dereferenced unchecked. It also has to succeed after onPlayerLeft, because the
    // rejoin test reads the stored position through it before adding the user again.
    PlayerBase& player() { return *players.getPlayerByUserId(kUser); }

    // Removal happens in the registry's tick.
    void letItGo(const std::shared_ptr<Character>& character)
    {
        character->destroy();
        runFrames(1);
        ASSERT_EQ(registry->getCharacter(character->getId()), nullptr);
    }

    GenericDataStore data;
    PlayerManager players;
};

TEST(PlayerCharacters, TheFirstJoinStartsAtTheSpawnPointOnTheGround)
{
    PlayerCharacterSession s;
    const auto character = s.players.giveCharacter(kUser, "");
    ASSERT_TRUE(character);
    EXPECT_EQ(character->getOwnerId(), kUser);
    EXPECT_EQ(character->getWorldId(), 0);
    EXPECT_EQ(s.player().getCharacterId(), character->getId());
    // Dropped from high above the start area, it rests on the flat world's ground, not in it.
    EXPECT_FLOAT_EQ(character->getPosition().x(), 16.0f);
    EXPECT_FLOAT_EQ(character->getPosition().y(), 16.0f);
    EXPECT_GT(character->getPosition().z(), 0.0f);
    EXPECT_LT(character->getPosition().z(), 5.0f);
    // The player carries its character's id and place to the saved and published records.
    EXPECT_FLOAT_EQ(s.player().getPosition().z, float(character->getPosition().z()));
    // Giving a character works on the player added in the constructor and must not add a second
    // one.
    EXPECT_EQ(s.players.getAllPlayers().size(), 1u);
}

TEST(PlayerCharacters, AFirstJoinLandsOnTheGroundBesideCharactersStandingAtTheSpawnPoint)
{
    struct Case {
        const char* name;
        std::vector<btVector3> standing;  // z is the ground's
        // Only x and y are compared. The height is checked against the spawn point's z, so the
        // zeros here play no part.
        btVector3 expected;
    };
    // The cases pin the search order: the spot itself, then one metre to +x, then one to -x, and
    // two metres out once all nine inner places are taken. Someone at x = 16.5 is half a metre
    // from both 16 and 17, which rules out both and leaves 15.
    const std::vector<Case> cases = {
        {"nobody there", {}, {16, 16, 0}},
        {"someone at the spot", {{16, 16, 0}}, {17, 16, 0}},
        {"someone half a metre off it", {{16.5f, 16, 0}}, {15, 16, 0}},
        {"the spot and its first side taken", {{16, 16, 0}, {17, 16, 0}}, {15, 16, 0}},
        {"the inner ring taken",
         {{16, 16, 0}, {17, 16, 0}, {15, 16, 0}, {16, 15, 0}, {16, 17, 0}, {17, 15, 0}, {15, 15, 0}, {17, 17, 0}, {15, 17, 0}},
         {18, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps the characters of one case out of the next.
        PlayerCharacterSession s;
        const float standingZ = PlayerManager::spawnPoint().z();
        for (std::size_t i = 0; i < c.standing.size(); ++i) {
            // Adding i gives each bystander its own owner, from ...32 up to ...3a with nine of
            // them. None equals kUser (...31), so giveCharacter cannot return a bystander as a
            // character the user already owns.
            ASSERT_NE(s.registry->createCharacter(0, kOtherUser + i, "", c.standing[i] + btVector3(0, 0, standingZ)), nullptr);
        }
        s.runFrames(3);
        const auto character = s.players.giveCharacter(kUser, "");
        ASSERT_TRUE(character);
        EXPECT_NEAR(character->getPosition().x(), c.expected.x(), 0.01f);
        EXPECT_NEAR(character->getPosition().y(), c.expected.y(), 0.01f);
        EXPECT_NEAR(character->getPosition().z(), standingZ, 0.01f) << "not on the ground, or on another's head";
    }
}

TEST(PlayerCharacters, AJoinKeepsTheCharacterTheUserStillOwns)
{
    PlayerCharacterSession s;
    const auto first = s.players.giveCharacter(kUser, "");
    ASSERT_TRUE(first);
    // This compares pointers, so the very same object must come back, not a similar one.
    EXPECT_EQ(s.players.giveCharacter(kUser, ""), first);
    EXPECT_EQ(s.registry->getCharacterMap().count(), 1u);
}

TEST(PlayerCharacters, ARejoinStartsWhereThePlayerWasLast)
{
    PlayerCharacterSession s;
    const auto first = s.players.giveCharacter(kUser, "");
    ASSERT_TRUE(first);
    s.runFrames(20);
    // The position is copied before leaving, because leaving starts the character's destruction.
    const btVector3 rested = first->getPosition();
    s.players.onPlayerLeft(kUser);
    // Leaving only marks the character; the registry drops it in the next tick. The shared pointer
    // keeps the object alive, so its id can still be read below.
    EXPECT_TRUE(first->wantsDestruction());
    s.runFrames(1);
    EXPECT_EQ(s.registry->getCharacter(first->getId()), nullptr);
    EXPECT_FLOAT_EQ(s.player().getPosition().x, float(rested.x()));
    EXPECT_FLOAT_EQ(s.player().getPosition().z, float(rested.z()));

    s.players.addPlayer(kUser);
    const auto again = s.players.giveCharacter(kUser, "");
    ASSERT_TRUE(again);
    // A different id shows that a new character was made, and the player's stored id has to follow
    // it.
    EXPECT_NE(again->getId(), first->getId());
    EXPECT_EQ(s.player().getCharacterId(), again->getId());
    EXPECT_FLOAT_EQ(again->getPosition().x(), float(rested.x()));
    EXPECT_FLOAT_EQ(again->getPosition().z(), float(rested.z()));
}

TEST(PlayerCharacters, ACharacterIdOfAnotherUsersCharacterIsNotTakenOver)
{
    PlayerCharacterSession s;
    s.players.addPlayer(kOtherUser);
    const auto others = s.players.giveCharacter(kOtherUser, "");
    ASSERT_TRUE(others);
    // The player's stored id names the other user's live character (a save of another session).
    s.player().setCharacterId(others->getId());
    // The stored id alone would find a live character, so its owner has to be checked too. The
    // user gets a new character and the other one keeps its owner.
    const auto own = s.players.giveCharacter(kUser, "");
    ASSERT_TRUE(own);
    EXPECT_NE(own, others);
    EXPECT_EQ(own->getOwnerId(), kUser);
    EXPECT_EQ(others->getOwnerId(), kOtherUser);
}

TEST(PlayerCharacters, NoPlayerNoCharacter)
{
    PlayerCharacterSession s;
    // A refused request must leave nothing behind, so the registry is checked along with the empty
    // result.
    EXPECT_FALSE(s.players.giveCharacter(kOtherUser, ""));
    EXPECT_EQ(s.registry->getCharacterMap().count(), 0u);
}

}  // namespace
