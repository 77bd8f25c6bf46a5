// Lift welds, creation welds and lift placements from a hostile client, straight into the
// server's handlers, against a scene where they can succeed: user 2's lift holding two touching
// static bodies, a free dynamic creation beside it, and user 3's lift with a body of its own.
// The input is a run of [u8 user][u8 kind: 0 merge, 1 shape weld, 2 joint weld, 3 place lift]
// [record bytes as they travel]. Ids below 8 name the scene's objects; anything else goes in as
// it is. Every record is applied within its checks or refused, and the world stays whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/FuzzSupport.h"

namespace {

// Builds a small scene in the session world, then cuts the input into merge, weld and lift
// placement records and hands each decoded one to ClientCommunication, with a physics frame after
// each. The block and body helpers make one-block bodies for that scene, and sceneId turns small
// ids from the input into the real ids of those bodies and shapes. The registry, id provider and
// containers live for one input, while the world and its physics are borrowed by reference and
// outlast it.
std::shared_ptr<ChildShape> liftWeldBlock(GOMBase& registry, const Vec3i& cell)
{
    auto shape = std::make_shared<BoxShape>(Uuid(), 0xFFFFFFFFu, Vec3i(1, 1, 1), 500.0f, true);
    return registry.createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape);
}

// Adds one block at the given cell and returns the same pointer, so creating and filling a body
// fit in one expression. A null body comes back null, which is why the scene code tests each
// result before using it.
template <typename Body>
std::shared_ptr<Body> liftWeldBody(GOMBase& registry, std::shared_ptr<Body> body, const Vec3i& cell)
{
    if (body) registry.attachShapeToBody(liftWeldBlock(registry, cell), body, true);
    return body;
}

// The table holds body and shape ids in pairs, so an even id names a body and the odd one after it
// that body's first shape: 0 is the first body, 5 the shape on user 3's body, 6 the free creation.
// An id of 8 or more is returned unchanged.
std::uint32_t sceneId(std::uint32_t id, const std::vector<std::int32_t>& scene)
{
    return id < scene.size() ? static_cast<std::uint32_t>(scene[id]) : id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WorldManager& worlds = fuzzsupport::setUpWorld();
    World& world = *worlds.getSessionWorld();
    PhysicsBase& physics = *world.getPhysicsBase();
    // The tick state is a global, so it is reset here to keep one input's physics from carrying
    // into the next and making a result depend on input order.
    g_physicsTickState = PhysicsTickState{};
    {
        UniqueIdProvider ids;
        NetObjManager replication;
        GOMBase registry;
        ContainerManager2 containers;
        const auto senders = fuzzsupport::joinedSenders(registry, world, &containers);
        ClientCommunication requests(fuzzsupport::requestServices(registry, world, senders, &containers));

        // The scene.
        const auto at = [&](float x, float y, float z) {
            return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
        };
        PlaceLiftRecord empty;
        // Both lifts are placed by the same handler the input's records reach, with -1 in place of
        // a body id; the record is reused and only its position changes for user 3.
        empty.bodyId = -1;
        const auto ownLift = requests.handlePlaceLift(empty, 2);
        empty.position = {-8, 0, 0};
        const auto otherLift = requests.handlePlaceLift(empty, 3);
        const auto first = liftWeldBody(registry, registry.createStaticBody(at(0, 0, 1), world.getWorldId()), {0, 0, 0});
        // A quarter unit along x from the first body, which is what makes the two blocks touch.
        const auto second = liftWeldBody(registry, registry.createStaticBody(at(0.25f, 0, 1), world.getWorldId()), {0, 0, 0});
        const auto theirs = liftWeldBody(registry, registry.createStaticBody(at(-2, 0, 1), world.getWorldId()), {0, 0, 0});
        const auto creation = liftWeldBody(registry, registry.createDynamicBody(at(0, 1, 1), world.getWorldId()), {0, 0, 0});
        // Only bodies given a lift id belong to a lift; the dynamic creation gets none and so
        // stays free.
        if (ownLift && first && second) {
            first->setLiftId(ownLift->getId());
            second->setLiftId(ownLift->getId());
        }
        if (otherLift && theirs) theirs->setLiftId(otherLift->getId());
        std::vector<std::int32_t> scene;
        for (const auto& body : {std::shared_ptr<RigidBody>(first), std::shared_ptr<RigidBody>(second),
                                 std::shared_ptr<RigidBody>(theirs), std::shared_ptr<RigidBody>(creation)}) {
            // A missing body or shape is entered as 0 rather than skipped, so the table keeps
            // eight entries and each index keeps its meaning.
            scene.push_back(body ? body->getId() : 0);
            scene.push_back(body && !body->getShapes().empty() ? body->getShapes()[0]->getId() : 0);
        }
        fuzzsupport::runFrame(registry, physics);

        fuzzsupport::InputReader input(data, size);
        int frames = 0;
        // Each pass uses up at least the user and kind bytes, so the loop ends; the cap of 64
        // bounds the physics frames one input can cost.
        while (input.remaining() >= 2 && frames < 64) {
            const std::uint64_t user = input.take<std::uint8_t>() % 4;
            const std::uint8_t kind = input.take<std::uint8_t>() % 4;
            // Up to 76 bytes are taken whatever the record's kind needs: with 100 left, 76 go to
            // this record and the next user byte is the 77th.
            const std::string bytes = input.takeBytes(std::min<std::size_t>(input.remaining(), 76));
            BitStream record(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
                if (kind == 3) {
                    PlaceLiftRecord lift;
                    if (readRecord(record, lift)) {
                        // As unsigned, -1 becomes 0xFFFFFFFF, lies past the table and comes back
                        // as -1, so a placement without a body survives the mapping.
                        lift.bodyId = static_cast<std::int32_t>(sceneId(static_cast<std::uint32_t>(lift.bodyId), scene));
                        (void)requests.handlePlaceLift(lift, user);
                    }
                } else {
                    const std::uint8_t id = kind == 0 ? ID_C_MERGE_BODIES : kind == 1 ? ID_C_WELD_SHAPES : ID_C_WELD_JOINT;
                    WeldRequest weld;
                    if (readWeld(record, id, weld)) {
                        weld.idA = sceneId(weld.idA, scene);
                        weld.idB = sceneId(weld.idB, scene);
                        if (kind == 0)
                            (void)requests.handleMergeBodies(weld.idA, weld.idB, user);
                        else if (kind == 1)
                            (void)requests.handleWeldShapes(weld.idA, weld.idB, weld.matrix, user);
                        else
                            (void)requests.handleWeldJoint(weld.idA, weld.idB, weld.jointId, weld.matrix, user);
                    }
                }
            fuzzsupport::runFrame(registry, physics);
            ++frames;
        }
        // Runs while the id provider, replication and containers declared above still exist.
        registry.cleanUp();
    }
    return 0;
}
