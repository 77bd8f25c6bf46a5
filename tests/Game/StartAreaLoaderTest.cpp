// The host's start-area loading step against a real save file: the steps it reports, the areas
// it asks for, and the lines it logs for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "game/Application/GameInfo.h"
#include "game/Network/AreaRequests.h"
#include "game/Network/StartAreaLoader.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/SaveGame/SessionSave.h"
#include "support/TestSupport.h"

namespace {

struct Character {
    std::int32_t id;
    std::uint16_t worldId;
    float x;
    float y;
};

struct StartAreaCase {
    const char* name;
    bool areaLoadingMode;
    std::vector<Character> characters;
    std::vector<std::string> requested;  // the "Started loading area" lines, in order
};

// The defaulted comparison lets the test check the whole run of reports at once. Progress is
// compared exactly, which works because 0, 0.5 and 1 are exact in a float.
struct Reported {
    std::uint32_t status;
    float progress;
    friend bool operator==(const Reported&, const Reported&) = default;
};

// GoogleTest finds this through the argument's type, and failures then show the two numbers
// instead of raw bytes.
void PrintTo(const Reported& r, std::ostream* out) { *out << "{" << r.status << ", " << r.progress << "}"; }

class StartAreaSteps : public ::testing::TestWithParam<StartAreaCase> {};

TEST_P(StartAreaSteps, AskThenWaitThenReportDone)
{
    const StartAreaCase& c = GetParam();
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    UniqueIdProvider ids;
    GameObjectManager registry;
    for (const Character& character : c.characters)
        registry.makeCharacter(character.id, character.worldId, 1, "{}", btVector3(character.x, character.y, 0.0f));
    SessionSave save(registry, nullptr, nullptr, nullptr);
    GameInfo info;
    info.m_eGameMode = EGameMode::Creative;
    info.m_savePath = folder / "World.db";
    ASSERT_TRUE(save.open(info)) << console.dump();
    StartAreaLoader loader;
    AreaRequests areas;

    std::vector<Reported> reported;
    // The first call asks for the areas, the second still waits, and the third reports done. The
    // same three reports come even when there is no area to ask for.
    for (int call = 0; call < 3; ++call) {
        const LoadStepResult step = loader.loadStartArea(save, &registry, c.areaLoadingMode, areas);
        reported.push_back({step.status, step.progress});
        // Counted after the first call, which is the one that asks; once everything is loaded the
        // list must be empty again.
        if (call == 0) EXPECT_EQ(loader.pendingRequests().size(), c.requested.size());
    }
    const std::vector<Reported> expected = {{1, 0.0f}, {1, 0.5f}, {2, 1.0f}};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(loader.getState(), StartAreaLoader::ELoadState::Loaded);
    EXPECT_TRUE(loader.pendingRequests().empty());

    std::vector<std::string> started;
    for (const auto& line : console.lines())
        if (line.text.rfind("Started loading area", 0) == 0) started.push_back(line.text);
    EXPECT_EQ(started, c.requested);
    // Request ids start at 1 and go up in the order asked, and each must get exactly one result
    // line.
    for (std::size_t id = 1; id <= c.requested.size(); ++id)
        EXPECT_EQ(console.count("Loaded area request " + std::to_string(id) + " result:"), 1) << console.dump();

    // Done stays done and asks for nothing more.
    EXPECT_EQ(loader.loadStartArea(save, &registry, c.areaLoadingMode, areas).status, LoadStepResult::Done);
    EXPECT_EQ(console.count("Started loading area"), int(c.requested.size()));
}

// The numbers are min x, max x, min y, max y. With the mode off, the square reaches 704 each way
// around the origin and the character at 300, 10 plays no part. With it on, each character gets 64
// each way: 10, 20 gives -54 to 74 and -44 to 84.
INSTANTIATE_TEST_SUITE_P(
    Host, StartAreaSteps,
    ::testing::Values(
        StartAreaCase{"FixedSquareOfWorldZero", false, {{1, 0, 300.0f, 10.0f}},
                      {"Started loading area ( -704, 704, -704, 704 ). Request id: 1"}},
        StartAreaCase{"AroundEveryCharacter", true, {{1, 0, 10.0f, 20.0f}, {2, 0, -100.0f, 0.0f}},
                      {"Started loading area ( -54, 74, -44, 84 ). Request id: 1",
                       "Started loading area ( -164, -36, -64, 64 ). Request id: 2"}},
        StartAreaCase{"NoCharacterYet", true, {}, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
