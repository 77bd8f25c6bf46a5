// The host's loading of saved areas around walking characters: which moves ask for a new square,
// where that square lies, and what is logged for a request and for its result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Network/AreaRequests.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "support/TestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"

namespace {

using testsupport::RecordingConsole;

struct Request {
    std::uint16_t worldId;
    // Lowest x, highest x, lowest y, highest y, each 64 units from the centre. A character at (10,
    // 20) gives 10 - 64, 10 + 64, 20 - 64 and 20 + 64, which is -54, 74, -44, 84.
    float area[4];
};

struct Place {
    std::int32_t character;
    std::uint16_t worldId;
    float x;
    float y;
};

struct MoveCase {
    const char* name;
    // Where the characters stand before each update, one update per entry.
    std::vector<std::vector<Place>> steps;
    // The requests each update makes, in the order of the characters' ids.
    std::vector<std::vector<Request>> expected;
};

// Puts the characters where the step says, keeping the ones it does not name.
void place(GameObjectManager& registry, const std::vector<Place>& places)
{
    for (const Place& p : places) {
        // A character that moves is removed and made again under its old id, so the centre
        // remembered for it has to outlast the character object.
        if (auto old = registry.getCharacter(p.character)) registry.removeCharacter(old);
        registry.makeCharacter(p.character, p.worldId, 1, "{}", btVector3(p.x, p.y, 0.0f));
    }
}

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class AreaRequestMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(AreaRequestMoves, AskForTheSquareAroundCharactersThatWentFarEnough)
{
    RecordingConsole console;
    const MoveCase& c = GetParam();
    GameObjectManager registry;
    // One object serves all the steps, because it remembers where each character's last request
    // was centred.
    AreaRequests requests;
    std::vector<std::uint32_t> pending;
    // Ids count up from 7, so a case with two requests must leave 7 and 8 in the pending list.
    std::uint32_t nextId = 7;
    for (std::size_t step = 0; step < c.steps.size(); ++step) {
        place(registry, c.steps[step]);
        std::vector<Request> made;
        requests.update(
            registry,
            [&](std::uint16_t worldId, const float area[4]) {
                // The area arrives as a pointer to four floats, so the values are copied for the
                // checks after the update.
                made.push_back({worldId, {area[0], area[1], area[2], area[3]}});
                return nextId++;
            },
            &pending);
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(made.size(), c.expected[step].size()) << "step " << step;
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].worldId, c.expected[step][i].worldId) << "step " << step;
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(made[i].area[k], c.expected[step][i].area[k]) << "step " << step;
        }
    }
    // Every request made went onto the pending list, in order.
    ASSERT_EQ(pending.size(), nextId - 7);
    for (std::size_t i = 0; i < pending.size(); ++i) EXPECT_EQ(pending[i], 7 + i);
}

// A new request needs a move of more than 16 units on at least one axis, measured from the centre
// of the last request and not from the last position. In TheCentreFollowsOnlyTheRequests, x = 10
// asks for nothing and the centre stays at 0; x = 20 is 20 away and asks; x = 30 is only 10 from
// the new centre and does not.
INSTANTIATE_TEST_SUITE_P(
    Moves, AreaRequestMoves,
    ::testing::Values(
        MoveCase{"FirstSightAsksAtOnce", {{{1, 0, 10, 20}}}, {{{0, {-54, 74, -44, 84}}}}},
        MoveCase{"SixteenAlongXIsNotEnough",
                 {{{1, 0, 0, 0}}, {{1, 0, 16, 0}}, {{1, 0, -16, 0}}},
                 {{{0, {-64, 64, -64, 64}}}, {}, {}}},
        MoveCase{"SixteenOnBothAxesIsNotEnough", {{{1, 0, 0, 0}}, {{1, 0, 16, -16}}}, {{{0, {-64, 64, -64, 64}}}, {}}},
        MoveCase{"OneMoreUnitAsksAroundTheNewPlace",
                 {{{1, 0, 0, 0}}, {{1, 0, 0, 17}}, {{1, 0, 0, 20}}},
                 {{{0, {-64, 64, -64, 64}}}, {{0, {-64, 64, -47, 81}}}, {}}},
        MoveCase{"TheCentreFollowsOnlyTheRequests",
                 {{{1, 0, 0, 0}}, {{1, 0, 10, 0}}, {{1, 0, 20, 0}}, {{1, 0, 30, 0}}},
                 {{{0, {-64, 64, -64, 64}}}, {}, {{0, {-44, 84, -64, 64}}}, {}}},
        MoveCase{"BackwardsCountsAsMuch",
                 {{{1, 0, 100, 100}}, {{1, 0, 83, 100}}},
                 {{{0, {36, 164, 36, 164}}}, {{0, {19, 147, 36, 164}}}}},
        MoveCase{"EachCharacterHasItsOwnCentreAndWorld",
                 {{{1, 0, 0, 0}, {2, 3, 500, -500}}, {{1, 0, 40, 0}, {2, 3, 505, -500}}},
                 {{{0, {-64, 64, -64, 64}}, {3, {436, 564, -564, -436}}}, {{0, {-24, 104, -64, 64}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AreaRequests, TheLogNamesTheSquareAndTheRequest)
{
    RecordingConsole console;
    GameObjectManager registry;
    registry.makeCharacter(1, 0, 1, "{}", btVector3(10.0f, 20.0f, 0.0f));
    AreaRequests requests;
    // The pending list is left out here, so a caller need not pass one.
    requests.update(registry, [](std::uint16_t, const float*) { return 42u; });
    EXPECT_EQ(console.count("Started loading area ( -54, 74, -44, 84 ). Request id: 42"), 1) << console.dump();
}

TEST(AreaRequests, ALoadedAreaLogsOneLinePerKindItBrought)
{
    RecordingConsole console;
    // The index is the kind, and a kind with a count of zero gets no line. Two of the nine counts
    // are set, so the log holds the heading and two lines.
    std::vector<std::uint32_t> counts(9, 0);
    counts[0] = 3;  // bodies
    counts[1] = 12;  // shapes
    logLoadedArea(5, counts);
    const std::vector<std::string> lines = console.texts();
    ASSERT_EQ(lines.size(), 3u) << console.dump();
    EXPECT_NE(lines[0].find("Loaded area request 5 result:"), std::string::npos);
    EXPECT_NE(lines[1].find("Body: 3"), std::string::npos);
    EXPECT_NE(lines[2].find("Shape: 12"), std::string::npos);
}

}  // namespace
