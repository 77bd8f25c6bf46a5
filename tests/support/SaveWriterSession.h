#pragma once
// The hosted session behind the save writers: disabled tests that a script of the real game
// program runs to write the world it opens. The script names the file to write in an environment
// variable. A writer opens the session, builds its world through objectManager() and
// shapeManager(), lets it settle, drops its own references to the objects and closes the
// session, which writes the save:
//
//   ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_..._SAVE_PATH"));
//   ...build...
//   settle();
//   ...reset the objects the writer keeps...
//   closeSave();
//
// Places are given from the ground under the spawn point (fromSpawnGround); block() and
// addPart() make the blocks and the parts, stationWalls() the corner the tool runs walk into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Game/HostedSessionTest.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/Managers/PlayerManager.h"

namespace testsupport {

class SaveWriterSession : public sessiontest::HostedSessionTest {
protected:
    // A new player's capsule comes to rest with its centre this high above the ground at the
    // spawn point.
    static constexpr float kCapsuleCentreHeight = 0.7f;

    // Starts a hosted session that saves to the file the variable names, which must not exist yet,
    // in the flat world unless another game mode is asked for (0: the tile island); the world
    // needs the content listed.
    void openSave(const char* variable, EGameMode mode = EGameMode::Creative, const std::vector<ContentId>& content = {})
    {
        const char* path = std::getenv(variable);
        ASSERT_NE(path, nullptr) << variable << " names no file to write";
        ASSERT_FALSE(std::filesystem::exists(path)) << path << " exists already";
        m_savePath = path;
        GameInfo info = sessiontest::hostedGame();
        info.m_savePath = m_savePath;
        info.m_eGameMode = mode;
        info.m_vecContent = content;
        ASSERT_NO_FATAL_FAILURE(startSession(info, true));
    }

    GameObjectManager& objectManager() { return *m_session->gameObjectManager(); }
    ShapeManager& shapeManager() { return *m_session->shapeManager(); }
    PlayerManager* playerManager() { return m_session->playerManager(); }
    // The ground under the spawn point.
    static btVector3 spawnGround() { return PlayerManager::spawnPoint() - btVector3(0.0f, 0.0f, kCapsuleCentreHeight); }
    // An unturned place, in metres from the ground under the spawn point; a new player looks along +y.
    static btTransform fromSpawnGround(float x, float y, float z)
    {
        return btTransform(btQuaternion::getIdentity(), spawnGround() + btVector3(x, y, z));
    }
    // An unturned block of the kind at the cell, its size in cells, in the colour (0xAABBGGRR).
    std::shared_ptr<ChildShape> block(const Uuid& kind, const Vec3i& cell, const Vec3i& size, std::uint32_t colour)
    {
        return objectManager().createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shapeManager().createBlockShape(kind, colour, size));
    }
    // A part of the kind on the body at the cell, in the colour (0: the kind's own), its
    // controller registered and returned; null, the test failed, when the kind has none. The
    // part stands upright unless its axes are given.
    std::shared_ptr<ControllerBase> addPart(const std::shared_ptr<RigidBody>& body, const Uuid& kind, const Vec3i& cell,
                                            std::uint32_t colour = 0, const Vec3i& zAxis = {0, 0, 1},
                                            const Vec3i& xAxis = {1, 0, 0})
    {
        auto shape = objectManager().createChildShape(cell, zAxis, xAxis, shapeManager().createPartShape(kind, colour));
        objectManager().attachShapeToBody(shape, body, true);
        auto controller = shapeManager().createController(kind);
        EXPECT_NE(controller, nullptr) << kind << " has no controller";
        if (controller == nullptr) return nullptr;
        shape->setController(controller);
        EXPECT_TRUE(objectManager().addController(controller));
        return controller;
    }
    // The tool runs' station, a corner 8 m ahead that a player walking backwards from the spawn
    // point runs into: two walls 1.5 m tall, one behind the player (its face at y = 8.3, reaching
    // over the walk from the spawn point) and one on its right (its face at x = -2.3). A capsule of
    // 0.3 m radius stops against them at (-2, 8), facing the spawn point.
    std::shared_ptr<StaticBody> stationWalls(const Uuid& kind, std::uint32_t colour)
    {
        auto walls = objectManager().createStaticBody(fromSpawnGround(-2.55f, 7.55f, 0.0f), 0);
        objectManager().attachShapeToBody(block(kind, {0, 3, 0}, {13, 1, 6}, colour), walls, true);
        objectManager().attachShapeToBody(block(kind, {0, 0, 0}, {1, 3, 6}, colour), walls, true);
        return walls;
    }

    // A few frames, so that what was built is in place before the save.
    void settle() { runFrames(10); }

    // Closes the session, which writes the save; the writer holds no objects any more.
    void closeSave()
    {
        endSession();
        EXPECT_TRUE(std::filesystem::exists(m_savePath)) << m_savePath << " was not written";
        EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
    }

private:
    std::string m_savePath;
};

}  // namespace testsupport
