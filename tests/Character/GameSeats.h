#pragma once
// The game's own seats, read from its shape set, built on creations standing some way, and the
// rag doll settled in one of them by the game's own physics world.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "game/Character/RagDoll.h"

namespace gameseats {

struct GameSeat {
    bool driver = false;
    Json::Value part;
    std::shared_ptr<SeatController> seat;
    Vec3i size;
};

// Every part of the interactive shape set that seats a character: the seat and the driver's seat.
inline std::vector<GameSeat> load()
{
    std::ifstream shapeSet(std::string(VORLIX_DATA_DIR) + "/Data/Objects/Database/ShapeSets/interactive.json");
    Json::Value parts;
    shapeSet >> parts;
    std::vector<GameSeat> seats;
    for (const Json::Value& part : parts["partList"]) {
        GameSeat seat;
        seat.driver = part.isMember("steering");
        if (!seat.driver && !part.isMember("seat")) continue;
        seat.part = part;
        seat.seat = std::make_shared<SeatController>(5);
        EXPECT_TRUE(seat.seat->loadDefinition(part[seat.driver ? "steering" : "seat"]));
        seat.size = Vec3i(part["box"]["x"].asInt(), part["box"]["y"].asInt(), part["box"]["z"].asInt());
        seats.push_back(std::move(seat));
    }
    return seats;
}

// A creation's orientation and how the seat is built on it: the part's z and x axes in the
// creation's cells (a seat's up is its +y and its front its +z, as its model is drawn).
struct Mount {
    const char* what;
    btQuaternion creation;
    Vec3i zAxis;
    Vec3i xAxis;
};

// The seat built at cell (2, -3, 1) of a creation standing at (12, -30, 4).
struct BuiltSeat {
    BuiltSeat(const GameSeat& seat, const Mount& mount)
        : shape({2, -3, 1}, mount.zAxis, mount.xAxis, std::make_shared<BoxShape>(Uuid(), 0u, seat.size, 1.0f, false), 9),
          frame(btTransform(mount.creation, btVector3(12, -30, 4)) * shape.getLocalTransform())
    {
    }
    ChildShape shape;
    btTransform frame;
};

// What the rag doll sees of a seat that stands still at the frame.
inline RagDoll2::SeatLookup lookupAt(const btTransform& frame, const std::shared_ptr<SeatController>& seat)
{
    return [frame, seat](std::int32_t, RagDoll2::SeatState& state) {
        state = {};
        state.shapeExists = state.frameKnown = true;
        state.shapeWorld = frame;
        state.seat = seat;
    };
}

// Two seconds of the game's physics world (its gravity, solver and step), the rag doll following
// its seat from the step callback as the client world does; then predicted for a frame.
inline void settle(PhysicsBase& physics, RagDoll2& ragDoll)
{
    physics.setPostTickCallback([&](std::uint32_t) { ragDoll.followSeat(); });
    const std::uint32_t ticksBefore = g_physicsTickState.ticksThisFrame;
    g_physicsTickState.ticksThisFrame = 1;
    for (int step = 0; step < 80; ++step) physics.stepTicks();
    g_physicsTickState.ticksThisFrame = ticksBefore;
    physics.setPostTickCallback(nullptr);
    ragDoll.predictTransforms(1, 0.0f);
}

}  // namespace gameseats
