#pragma once
// The build and removal previews against a real session: the server's world, registry, shape
// database and request handling (the host's own view of the world is the same registry), the
// client physics facade over that world, the client request queues, a recording audio factory,
// and look rays made by hand. deliver() sends the queued requests through the wire form to the
// server's handlers, as the network would.
#include <vector>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

namespace buildingtest {

using requesttest::kAlice;
using requesttest::kBearing;
using requesttest::kBlock;
using requesttest::kButton;

// A part two cells long on x, and a face-mounted part.
inline const Uuid kLongPart = uuidFromString("53000000-0000-4000-8000-000000000001");

class BuildingWorld {
public:
    BuildingWorld()
    {
        EXPECT_TRUE(w.shapes.parsePartList(shapetest::json(R"({"partList":[
            {"uuid":"53000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":2,"y":1,"z":1}}]})"),
                                           0))
            << w.shapes.getLastError();
        physics.m_pBase = &w.s.physics();
    }

    // A hit on a body (or a joint of it): the eye stands `back` units out along the normal, so the
    // ray meets the face at the point.
    static RaycastResult hit(PhysicsProxyType type, std::int32_t id, std::int32_t extra, const btTransform& frame,
                             const btVector3& pointLocal, const btVector3& normalLocal, float back = 2.0f)
    {
        return rayFrom(type, id, extra, frame, pointLocal, normalLocal, pointLocal + normalLocal * back);
    }
    // The same hit seen from another eye (local), for drags.
    static RaycastResult rayFrom(PhysicsProxyType type, std::int32_t id, std::int32_t extra, const btTransform& frame,
                                 const btVector3& pointLocal, const btVector3& normalLocal, const btVector3& eyeLocal)
    {
        RaycastResult r;
        r.valid = true;
        r.type = type;
        r.id = id;
        r.extra = extra;
        r.objectTransform = frame;
        r.interpolatedTransform = frame;
        r.pointLocal = pointLocal;
        r.normalLocal = normalLocal;
        r.pointWorld = frame * pointLocal;
        r.normalWorld = frame.getBasis() * normalLocal;
        r.originWorld = frame * eyeLocal;
        r.directionWorld = frame.getBasis() * (pointLocal - eyeLocal).normalized() * 7.5f;
        return r;
    }
    // A ray from the eye of an earlier hit through another point (a drag), local to the frame.
    static RaycastResult dragTo(const RaycastResult& press, const btVector3& eyeLocal, const btVector3& targetLocal)
    {
        RaycastResult r = press;
        r.originWorld = press.objectTransform * eyeLocal;
        r.directionWorld = press.objectTransform.getBasis() * (targetLocal - eyeLocal).normalized() * 7.5f;
        return r;
    }

    // Every queued message, as the network client would send it.
    std::vector<std::vector<std::uint8_t>> drain()
    {
        std::vector<std::vector<std::uint8_t>> messages;
        events.drain([&](const std::uint8_t* data, std::uint32_t size) { messages.emplace_back(data, data + size); });
        return messages;
    }

    // The queued build and removal requests through the wire to the server; how many it accepted.
    int deliver()
    {
        int accepted = 0;
        for (const std::vector<std::uint8_t>& message : drain()) {
            BitStream in(message.data(), message.size());
            std::uint8_t id = 0;
            EXPECT_TRUE(in.read(id));
            if (id == ID_C_BUILD_SHAPE) {
                BuildRecord record;
                EXPECT_TRUE(readRecord(in, record));
                accepted += w.requests->handleBuildShape(record, kAlice) ? 1 : 0;
            } else if (id == ID_C_REMOVE_SHAPE) {
                RemoveRecord record;
                EXPECT_TRUE(readRecord(in, record));
                accepted += w.requests->handleRemoveShape(record, kAlice) ? 1 : 0;
            } else if (id == ID_C_REMOVE_JOINT) {
                std::uint32_t joint = 0;
                EXPECT_TRUE(in.read(joint));
                accepted += w.requests->handleRemoveJoint(joint, kAlice) ? 1 : 0;
            }
        }
        w.frame();
        return accepted;
    }

    std::function<void(ECharacterEvent)> recordEvents()
    {
        return [this](ECharacterEvent event) { raised.push_back(static_cast<int>(event)); };
    }

    requesttest::RequestWorld w;
    Physics physics;
    Client2ServerEvents events;
    AudioEventRecorder audio;
    std::vector<int> raised;
};

// The image of a 32-bit value as a reversed record carries it: most significant byte first.
inline void appendBigEndian(std::vector<std::uint8_t>& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace buildingtest
