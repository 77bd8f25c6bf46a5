// A hosted session saves its creation into its save file as it plays and when it ends; a new
// process started on that file, as the program is started on a save, brings back the same
// objects with the same ids, transforms and contents.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Application/GameInfo.h"
#include "game/SaveGame/SessionSave.h"
#include "game/Session/Managers/GenericDataManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "Game/HostedSessionTest.h"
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
    lines.clear();
    const auto& joints = registry.getJointMap();
    for (std::uint32_t i = 0; i < joints.count(); ++i) {
        const auto& joint = joints.valueAt(i);
        if (joint->wantsDestruction()) continue;
        std::ostringstream line;
        line << "joint " << joint->getId() << " type " << int(joint->getTypeId()) << " bodies "
             << (joint->getBodyA() ? joint->getBodyA()->getId() : -1) << " "
             << (joint->getBodyB() ? joint->getBodyB()->getId() : -1) << " world " << joint->getWorldId() << " "
             << saveForm(*joint);
        lines[joint->getId()] = line.str();
    }
    for (const auto& [id, line] : lines) out << line << "\n";
    // The host player's hotbar and carry slot, made while the world loaded, are the file's too.
    if (const PlayerBase* player = getPlayerPtrByUserId(g_localUserId))
        out << "player hotbar " << player->getHotbarContainerId() << " carry " << player->getCarryContainerId() << "\n";
    if (g_vorlixContainerManager != nullptr)
        for (const auto& [id, container] : g_vorlixContainerManager->getContainerMap())
            if (!container->wantsDestruction()) out << "container " << id << " " << saveForm(*container) << "\n";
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

// The shipped scripted part that counts its presses in its storage.
const Uuid kCounterPart = uuidFromString("4f0d5b8e-6a1c-4c2e-9b7d-2e81a3c5d6f1");
// A player's record as the players' generic data channel keeps it.
const DataKey kPlayerRecord{77, GenericDataChannel::kNoWorld, GenericDataChannel::PlayerSave};
const std::string kPlayerBytes = "a player's saved record";

std::shared_ptr<ScriptController> findCounter(const GOMBase& registry)
{
    const auto& controllers = registry.getControllerMap();
    for (std::uint32_t i = 0; i < controllers.count(); ++i)
        if (auto script = std::dynamic_pointer_cast<ScriptController>(controllers.valueAt(i))) return script;
    return nullptr;
}

// One hosted session on the save file the environment names, as a start with -new (no file yet)
// or -open (the file exists) makes it. Runs only as the child of the test below.
class DISABLED_SessionSaveChild : public HostedSessionTest {
protected:
    void SetUp() override
    {
        m_path = environmentValue("VORLIX_SESSION_SAVE_PATH");
        m_description = environmentValue("VORLIX_SESSION_SAVE_DESCRIPTION");
        ASSERT_FALSE(m_path.empty());
        ASSERT_FALSE(m_description.empty());
        GameInfo info = hostedGame();
        info.m_iSeed = 77;
        info.m_savePath = m_path;
        // No file yet is a start on a new world; an existing one is opened as it is.
        ASSERT_NO_FATAL_FAILURE(startSession(info, !std::filesystem::exists(m_path)));
        ASSERT_NE(m_session->sessionSave(), nullptr);
    }
    Uuid firstShape(bool block) const
    {
        for (const Uuid& uuid : m_session->shapeManager()->getShapeUuids())
            if (m_session->shapeManager()->isBlock(uuid) == block) return uuid;
        return Uuid();
    }

    std::string m_path;
    std::string m_description;
};

// Builds a creation in a new save, lets it play for a while and ends the session; the
// description of what it ended with goes to a file for the next process.
TEST_F(DISABLED_SessionSaveChild, BuildsAndEnds)
{
    ASSERT_EQ(m_registry->getBodyMap().count(), 0u) << "the save was not new";
    // The host's character: the host's player row goes into the save, naming its containers.
    ASSERT_NE(m_session->playerManager()->giveCharacter(g_localUserId, ""), nullptr);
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
    // The counter on the pillar, pressed twice by the host's player: its storage holds 2.
    auto counterShape = m_registry->createChildShape({2, 0, 3}, {0, 0, 1}, {1, 0, 0}, shapes.createPartShape(kCounterPart, 0xFF224466u));
    m_registry->attachShapeToBody(counterShape, pillar, true);
    auto counter = std::dynamic_pointer_cast<ScriptController>(shapes.createController(kCounterPart));
    ASSERT_NE(counter, nullptr);
    counterShape->setController(counter);
    ASSERT_TRUE(m_registry->addController(counter));
    runFrames(5);
    counter->onInteract(nullptr);
    runFrames(5);
    counter->onInteract(nullptr);
    runFrames(5);
    ASSERT_FLOAT_EQ(counter->getPower(), 2.0f) << "the counter did not count its presses";
    counter.reset();
    ASSERT_EQ(m_session->genericDataManager()->setData(kPlayerRecord, BlobFlags::Save, kPlayerBytes.data(),
                                                       std::uint32_t(kPlayerBytes.size())),
              GenericDataManager::Result::Success);
    // A one-block wheel hanging on a bearing at the pillar's side.
    auto wheel = m_registry->createDynamicBody(at(2.5f, -2, 0.25f), 0);
    m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                               shapes.createBlockShape(block, 0xFF445566u, {1, 1, 1})),
                                  wheel, true);
    auto bearing = m_registry->createRotationalJoint(part, 0xFF0000FFu);
    const auto pillarShape = pillar->getShapes().front();
    const auto wheelShape = wheel->getShapes().front();
    bearing->setAttachmentA({-1, 0, 1}, {-1, 0, 0}, {0, 1, 0}, pillarShape);
    pillarShape->addJoint({-1, 0, 1}, bearing);
    bearing->setAttachmentB({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, wheelShape);
    wheelShape->addJoint({1, 0, 0}, bearing);
    // A chest's worth of items; one slot is filled after the last frame.
    ASSERT_NE(g_vorlixContainerManager, nullptr);
    auto chest = g_vorlixContainerManager->createContainer(6, 40);
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(chest->setItem(0, ItemData{block, -1, 0}, 12));
    ASSERT_TRUE(chest->setItem(3, ItemData{part, 7, 0}, 1));
    chest->markChanged();
    auto emptied = g_vorlixContainerManager->createContainer(2, 10);
    runFrames(120);
    ASSERT_LT(falling->getStoredTransform().getOrigin().z(), 1.0f) << "the body never fell";
    ASSERT_EQ(bearing->getBodyB(), wheel) << "the bearing lost its wheel";
    // A container that leaves the game leaves the file too.
    emptied->destroy();
    ASSERT_TRUE(chest->setItem(5, ItemData{block, -1, 0}, 40));
    chest->markChanged();

    // Changed after the last frame: only the save at the session's end can hold this.
    setMode(*gates[0], LogicMode_Nor);

    const std::string description = describe(*m_registry);
    EXPECT_EQ(countLines(description, "body"), 3u) << description;
    // Equal neighbouring blocks merged: one block per body, and the two parts.
    EXPECT_EQ(countLines(description, "shape"), 6u) << description;
    EXPECT_EQ(countLines(description, "controller"), 3u) << description;
    EXPECT_EQ(countLines(description, "joint"), 1u) << description;
    // The chest, the host's hotbar and its carry slot.
    EXPECT_EQ(countLines(description, "container"), 3u) << description;
    EXPECT_EQ(countLines(description, "player"), 1u) << description;
    std::ofstream(m_description) << description;
    gates.clear();
    pillar.reset();
    falling.reset();
    wheel.reset();
    bearing.reset();
    chest.reset();
    emptied.reset();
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
    // The counter's script starts again from what its storage kept, and counts on from there.
    auto counter = findCounter(*m_registry);
    ASSERT_NE(counter, nullptr);
    runFrames(5);
    EXPECT_FLOAT_EQ(counter->getPower(), 2.0f);
    counter->onInteract(nullptr);
    runFrames(5);
    EXPECT_FLOAT_EQ(counter->getPower(), 3.0f);
    counter.reset();
    // The players' generic data came back from the file.
    EXPECT_TRUE(m_session->genericDataManager()->hasData(kPlayerRecord));
    // New objects continue after the saved ids.
    const auto& bodies = m_registry->getBodyMap();
    std::int32_t highest = 0;
    for (std::uint32_t i = 0; i < bodies.count(); ++i) highest = std::max(highest, bodies.keyAt(i));
    EXPECT_GT(g_vorlixUniqueIdProvider->peekNextId(UniqueIdKind::Body), highest);
    for (const auto& [id, container] : g_vorlixContainerManager->getContainerMap())
        EXPECT_GT(g_vorlixUniqueIdProvider->peekNextId(UniqueIdKind::Container), id);
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

// A save whose player row names a carry container the file lacks (written before a player's
// containers made while the world loaded were saved): the host gets an empty one of its own, and
// the next container made takes no id a row names.
TEST_F(DISABLED_SessionSaveChild, OpensWithoutTheHostsCarryContainer)
{
    const std::int32_t missing = std::stoi(environmentValue("VORLIX_SESSION_SAVE_MISSING"));
    const PlayerBase* player = getPlayerPtrByUserId(g_localUserId);
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->getCarryContainerId(), missing);
    const auto carry = g_vorlixContainerManager->getContainer(player->getCarryContainerId());
    ASSERT_NE(carry, nullptr) << "the host has no carry container";
    EXPECT_EQ(carry->getSize(), 1u);
    ASSERT_NE(g_vorlixContainerManager->getContainer(player->getHotbarContainerId()), nullptr);
    // A joining friend's hotbar, say.
    const auto next = g_vorlixContainerManager->createContainer(30, 65535);
    ASSERT_NE(next, nullptr);
    for (std::int32_t named : {missing, player->getHotbarContainerId(), player->getCarryContainerId()})
        EXPECT_GT(next->getId(), named);
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

// While another program holds the file, saves fail: the player is told once, and what the
// failed runs held is written once the file is free again.
TEST_F(DISABLED_SessionSaveChild, ShowsAFailedSaveAndCatchesUpLater)
{
    StandInPopUpManager popUps;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto block = m_registry->createStaticBody(at(1, 1, 0), 0);
    m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                               m_session->shapeManager()->createBlockShape(
                                                                   firstShape(true), 0xFF00FF00u, {1, 1, 1})),
                                  block, true);
    runFrames(10);
    // The save runs in the background: on a busy machine it may not have failed yet. A bound
    // against a hang, not a speed limit.
    for (int waited = 0; waited < 1000 && popUps.pending().empty(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        runFrames(1);
    }
    std::vector<PopUpMessage> shown = popUps.pending();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "DATABASE_ERROR_MESSAGE");
    EXPECT_NE(shown[0].text.find("Error code: 5"), std::string::npos) << shown[0].text;

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    runFrames(2);
    block.reset();
    endSession();
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM RigidBody", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), 1);
    sqlite3_finalize(query);
    sqlite3_close_v2(other);
    EXPECT_EQ(popUps.pending().size(), 1u);
}

// Leaving while the file is held by another program: the player is asked, with the reason, and
// nothing goes until the answer. "No" keeps the game going; once the file may be written again
// leaving saves and goes at once. "Yes" leaves without the save.
TEST_F(DISABLED_SessionSaveChild, AsksBeforeLeavingWhenTheSaveFails)
{
    StandInPopUpManager popUps;
    SessionSave& save = *m_session->sessionSave();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto block = m_registry->createStaticBody(at(1, 1, 0), 0);
    m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                               m_session->shapeManager()->createBlockShape(
                                                                   firstShape(true), 0xFF00FF00u, {1, 1, 1})),
                                  block, true);
    int left = 0;
    const auto leave = [&left] { ++left; };
    EXPECT_FALSE(save.confirmLeave(m_session->tickCount(), leave));
    // One question while it is open, however often the player tries.
    EXPECT_FALSE(save.confirmLeave(m_session->tickCount(), leave));
    std::vector<PopUpMessage> asked = popUps.pending();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "#{ERRMSG_TITLE_ERROR}");
    EXPECT_NE(asked[0].text.find("could not be saved: database is locked"), std::string::npos) << asked[0].text;
    EXPECT_NE(asked[0].text.find("Leave anyway?"), std::string::npos) << asked[0].text;
    ASSERT_TRUE(asked[0].onNo);
    asked[0].onNo();
    EXPECT_EQ(left, 0);
    runFrames(3);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(save.confirmLeave(m_session->tickCount(), leave));
    EXPECT_EQ(popUps.pending().size(), 1u);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM RigidBody", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), 1);
    sqlite3_finalize(query);

    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto second = m_registry->createStaticBody(at(4, 1, 0), 0);
    m_registry->attachShapeToBody(m_registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                               m_session->shapeManager()->createBlockShape(
                                                                   firstShape(true), 0xFF00FF00u, {1, 1, 1})),
                                  second, true);
    EXPECT_FALSE(save.confirmLeave(m_session->tickCount(), leave));
    asked = popUps.pending();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_TRUE(asked[1].onClose);
    asked[1].onClose();
    EXPECT_EQ(left, 1);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
    block.reset();
    second.reset();
    endSession();
}

TEST(SessionSave, AQuitWithASaveThatFailsAsksFirst)
{
    testsupport::TempFolder temp;
    const auto run = testsupport::runInFreshProcess(
        {"DISABLED_SessionSaveChild.AsksBeforeLeavingWhenTheSaveFails",
         {{"VORLIX_SESSION_SAVE_PATH", temp / "world.db"},
          {"VORLIX_SESSION_SAVE_DESCRIPTION", temp / "unused.txt"},
          {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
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

    // The host's carry container taken out of the file, with the containers after it.
    std::ifstream in(description);
    std::string line;
    std::int32_t carry = 0;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "player hotbar %*d carry %d", &carry) == 1) break;
    ASSERT_GT(carry, 0);
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string remove = "DELETE FROM Container WHERE id >= " + std::to_string(carry);
    EXPECT_EQ(sqlite3_exec(file, remove.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(file);
    const auto without = testsupport::runInFreshProcess({"DISABLED_SessionSaveChild.OpensWithoutTheHostsCarryContainer",
                                                         {{"VORLIX_SESSION_SAVE_PATH", path},
                                                          {"VORLIX_SESSION_SAVE_DESCRIPTION", description},
                                                          {"VORLIX_SESSION_SAVE_MISSING", std::to_string(carry)},
                                                          {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    EXPECT_TRUE(without.passedExactly(1)) << without.output;
}

}  // namespace

namespace {

TEST(SessionSave, AFailedSaveIsShownToThePlayerAndWrittenLater)
{
    testsupport::TempFolder temp;
    const auto run = testsupport::runInFreshProcess(
        {"DISABLED_SessionSaveChild.ShowsAFailedSaveAndCatchesUpLater",
         {{"VORLIX_SESSION_SAVE_PATH", temp / "world.db"},
          {"VORLIX_SESSION_SAVE_DESCRIPTION", temp / "unused.txt"},
          {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
}

}  // namespace

namespace {

// Another program holding a save's write lock, from a process of its own (the SQLite library of
// this process is set up by the save under test and must not be in use before it).
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            sqlite3* db = nullptr;
            char done = 0;
            const bool held = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            done = held ? 1 : 2;
            (void)!::write(ready[1], &done, 1);
            (void)!::read(m_release[0], &done, 1);
            ::_exit(0);
        }
        char answer = 0;
        m_bHeld = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder()
    {
        if (m_pid <= 0) return;
        const char done = 0;
        (void)!::write(m_release[1], &done, 1);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_release[0]);
        ::close(m_release[1]);
    }
    bool held() const { return m_bHeld; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_bHeld = false;
};

// A save that cannot be written when the game starts (here another program holds its write
// lock) is refused untouched, and the player is told why in the game's pop-up.
TEST(SessionSave, ASaveThatCannotBeWrittenAtTheStartIsRefusedWithItsReason)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    const std::string path = temp / "world.db";
    UniqueIdProvider ids;
    GameInfo info;
    info.m_eGameMode = EGameMode::Creative;
    info.m_savePath = path;
    {
        GameObjectManager registry;
        SessionSave first(registry, nullptr, nullptr, nullptr);
        ASSERT_TRUE(first.open(info)) << console.dump();
    }
    LockHolder other(path);
    ASSERT_TRUE(other.held());

    StandInPopUpManager popUps;
    GameObjectManager registry;
    SessionSave save(registry, nullptr, nullptr, nullptr);
    EXPECT_FALSE(save.open(info));
    const std::vector<PopUpMessage> shown = popUps.pending();
    ASSERT_EQ(shown.size(), 1u) << console.dump();
    EXPECT_EQ(shown[0].title, "DATABASE_ERROR_MESSAGE");
    EXPECT_NE(shown[0].text.find("database is locked"), std::string::npos) << shown[0].text;
    EXPECT_EQ(console.count("cannot be used: database is locked"), 1) << console.dump();
}

}  // namespace
