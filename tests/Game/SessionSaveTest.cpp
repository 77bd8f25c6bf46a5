// A hosted session saves its creation into its save file as it plays and when it ends; a new
// process started on that file, as the program is started on a save, brings back the same
// objects with the same ids, transforms and contents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "game/Application/StandInServices.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/SaveGame/SessionSave.h"
#include "SessionTestSupport.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

using namespace sessiontest;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string hex(const BitStream& stream)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < stream.getNumberOfBytesUsed(); ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", stream.getData()[i]);
        text += digits;
    }
    return text;
}

// The object's save form: what the file holds of it.
std::string saveForm(const NetObj& object)
{
    BitStream creation;
    object.writeCreationData(creation, true);
    BitStream state;
    object.writeUpdateState(state, true, false);
    return hex(creation) + " / " + hex(state);
}

// One line per object of the registry, by kind and id: what must survive the file.
std::string describe(const GOMBase& registry)
{
    std::ostringstream out;
    out.precision(5);
    out << std::fixed;
    const auto& bodies = registry.getBodyMap();
    std::map<std::int32_t, std::string> lines;
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const auto& body = bodies.valueAt(i);
        if (body->wantsDestruction()) continue;
        const btTransform& t = body->getStoredTransform();
        const btQuaternion q = t.getRotation();
        std::ostringstream line;
        line.precision(4);
        line << std::fixed << "body " << body->getId() << " type " << int(body->getTypeId()) << " world "
             << body->getWorldId() << " at " << t.getOrigin().x() << " " << t.getOrigin().y() << " "
             << t.getOrigin().z() << " turned " << q.x() << " " << q.y() << " " << q.z() << " " << q.w();
        lines[body->getId()] = line.str();
    }
    for (const auto& [id, line] : lines) out << line << "\n";
    lines.clear();
    const auto& shapes = registry.getChildShapeMap();
    for (std::uint32_t i = 0; i < shapes.count(); ++i) {
        const auto& shape = shapes.valueAt(i);
        if (shape->wantsDestruction()) continue;
        std::ostringstream line;
        line << "shape " << shape->getId() << " in " << (shape->getParentBody() ? shape->getParentBody()->getId() : -1)
             << " controller " << (shape->getController() ? shape->getController()->getId() : 0) << " "
             << saveForm(*shape);
        lines[shape->getId()] = line.str();
    }
    for (const auto& [id, line] : lines) out << line << "\n";
    lines.clear();
    const auto& controllers = registry.getControllerMap();
    for (std::uint32_t i = 0; i < controllers.count(); ++i) {
        const auto& controller = controllers.valueAt(i);
        std::ostringstream line;
        line << "controller " << controller->getId() << " type " << int(controller->getTypeId()) << " children";
        for (const auto& child : controller->getChildren()) line << " " << child->getId();
        line << " " << saveForm(*controller);
        lines[controller->getId()] = line.str();
    }
    for (const auto& [id, line] : lines) out << line << "\n";
    return out.str();
}

std::size_t countLines(const std::string& text, const std::string& kind)
{
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(kind + " ", 0) == 0;
    return count;
}

// A mode change as the host receives it from a player.
void setMode(LogicController& gate, std::uint8_t mode)
{
    BitStream request;
    request.write(mode);
    gate.readClientState(request);
}

btTransform at(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

// One hosted session on the save file the environment names, as a start with -new (no file yet)
// or -open (the file exists) makes it. Runs only as the child of the test below.
class DISABLED_SessionSaveChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_localUserId = 42;
        m_path = environmentValue("VORLIX_SESSION_SAVE_PATH");
        m_description = environmentValue("VORLIX_SESSION_SAVE_DESCRIPTION");
        ASSERT_FALSE(m_path.empty());
        ASSERT_FALSE(m_description.empty());
        m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
        GameInfo info = hostedGame();
        info.m_iSeed = 77;
        info.m_savePath = m_path;
        // No file yet is a start on a new world; an existing one is opened as it is.
        const bool newWorld = !std::filesystem::exists(m_path);
        m_session = std::make_unique<GameInstance>(true, newWorld, info,
                                                   SessionServices{&m_audio, &m_content, &m_workshop, kTestContactPool});
        startHostedSession(*m_session);
        m_registry = m_session->gameObjectManager();
        ASSERT_NE(m_registry, nullptr);
        ASSERT_NE(m_session->sessionSave(), nullptr);
    }
    // The end of the session, as the play state ends it.
    void endSession()
    {
        m_session->cleanupGameObjects();
        m_session->cleanup();
        m_session.reset();
    }
    void runFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            m_session->advanceTicks(GameInstance::kTickLength);
            m_session->synchronizedUpdate(GameInstance::kTickLength);
            runFrameChores(m_tasks, *m_session, GameInstance::kTickLength);
            m_session->synchronize(GameInstance::kTickLength);
        }
    }
    Uuid firstShape(bool block) const
    {
        for (const Uuid& uuid : m_session->shapeManager()->getShapeUuids())
            if (m_session->shapeManager()->isBlock(uuid) == block) return uuid;
        return Uuid();
    }

    testsupport::RecordingConsole m_console{testsupport::AssertMode::Record};
    DirectoryManager m_directories;
    NetObjManager m_server;
    GameAudioManager m_audio{std::make_unique<platform::audio::SilentAudioDevice>()};
    StandInContentManager m_content;
    StandInWorkshopManager m_workshop;
    TaskManager m_tasks;
    std::unique_ptr<GameInstance> m_session;
    GameObjectManager* m_registry = nullptr;
    std::string m_path;
    std::string m_description;
};

// Builds a creation in a new save, lets it play for a while and ends the session; the
// description of what it ended with goes to a file for the next process.
TEST_F(DISABLED_SessionSaveChild, BuildsAndEnds)
{
    ASSERT_EQ(m_registry->getBodyMap().count(), 0u) << "the save was not new";
    const Uuid block = firstShape(true);
    const Uuid part = firstShape(false);
    ASSERT_FALSE(block.isNil());
    ASSERT_FALSE(part.isNil());
    ShapeManager& shapes = *m_session->shapeManager();

    // A pillar, and on it two parts with wired logic gates; a dynamic body of three blocks
    // dropped turned beside it, which falls and comes to rest on the ground.
    auto pillar = m_registry->createStaticBody(at(3, -2, 0), 0);
    for (int z = 0; z < 3; ++z)
        m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, z}, {0, 0, 1}, {1, 0, 0},
                                                                   shapes.createBlockShape(block, 0xFF00FF00u, {1, 1, 1})),
                                      pillar, true);
    std::vector<std::shared_ptr<LogicController>> gates;
    for (int i = 0; i < 2; ++i) {
        auto shape = m_registry->createChildShape({i, 0, 3}, {0, 0, 1}, {1, 0, 0}, shapes.createPartShape(part, 0xFF112233u));
        m_registry->attachShapeToBody(shape, pillar, true);
        auto gate = std::make_shared<LogicController>(
            static_cast<std::uint32_t>(g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Controller)));
        gate->setSelf(gate);
        shape->setController(gate);
        ASSERT_TRUE(m_registry->addController(gate));
        gates.push_back(gate);
    }
    ASSERT_TRUE(gates[0]->connectController(gates[1]));
    setMode(*gates[1], LogicMode_Xnor);
    btTransform turned(btQuaternion(btVector3(0, 0, 1), 0.7f), btVector3(-4, 5, 2.5f));
    auto falling = m_registry->createDynamicBody(turned, 0);
    for (int x = 0; x < 3; ++x)
        m_registry->attachShapeToBody(m_registry->createChildShape({x, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                                   shapes.createBlockShape(block, 0xFFABCDEFu, {1, 1, 1})),
                                      falling, true);
    runFrames(120);
    ASSERT_LT(falling->getStoredTransform().getOrigin().z(), 1.0f) << "the body never fell";

    // Changed after the last frame: only the save at the session's end can hold this.
    setMode(*gates[0], LogicMode_Nor);

    const std::string description = describe(*m_registry);
    EXPECT_EQ(countLines(description, "body"), 2u) << description;
    // Equal neighbouring blocks merged: one block per body, and the two parts.
    EXPECT_EQ(countLines(description, "shape"), 4u) << description;
    EXPECT_EQ(countLines(description, "controller"), 2u) << description;
    std::ofstream(m_description) << description;
    gates.clear();
    pillar.reset();
    falling.reset();
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

// Opens the save the last process ended and compares what it brought back.
TEST_F(DISABLED_SessionSaveChild, OpensAndCompares)
{
    std::ifstream in(m_description);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(describe(*m_registry), expected);
    // The mode set after the last frame came back too.
    std::map<std::int32_t, int> modes;
    const auto& controllers = m_registry->getControllerMap();
    for (std::uint32_t i = 0; i < controllers.count(); ++i)
        if (auto gate = std::dynamic_pointer_cast<LogicController>(controllers.valueAt(i))) modes[gate->getId()] = gate->getMode();
    std::vector<int> inOrder;
    for (const auto& [id, mode] : modes) inOrder.push_back(mode);
    EXPECT_EQ(inOrder, (std::vector<int>{LogicMode_Nor, LogicMode_Xnor}));
    // New objects continue after the saved ids.
    const auto& bodies = m_registry->getBodyMap();
    std::int32_t highest = 0;
    for (std::uint32_t i = 0; i < bodies.count(); ++i) highest = std::max(highest, bodies.keyAt(i));
    EXPECT_GT(g_vorlixUniqueIdProvider->peekNextId(UniqueIdKind::Body), highest);
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

TEST(SessionSave, ACreationSavedByOneProcessComesBackInTheNextWithItsIdsTransformsAndContents)
{
    testsupport::TempFolder temp;
    const std::string path = temp / "world.db";
    const std::string description = temp / "description.txt";
    const auto child = [&](const char* test) {
        return testsupport::runInFreshProcess({std::string("DISABLED_SessionSaveChild.") + test,
                                               {{"VORLIX_SESSION_SAVE_PATH", path},
                                                {"VORLIX_SESSION_SAVE_DESCRIPTION", description},
                                                {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    };
    const auto built = child("BuildsAndEnds");
    ASSERT_TRUE(built.passedExactly(1)) << built.output;
    // The description of the save matches what the session was started with.
    const SaveGameInfo info = DatabaseManager::fetchGameInfo(path);
    EXPECT_EQ(info.m_iGameMode, static_cast<std::int32_t>(EGameMode::Creative));
    EXPECT_EQ(info.m_iSeed, 77);
    const auto opened = child("OpensAndCompares");
    EXPECT_TRUE(opened.passedExactly(1)) << opened.output;
}

}  // namespace
