/*
 * Lets a ChildShape make its attach, joint, controller and render calls without a running game,
 * and leaves a trace that tests can compare. ChildShapeWorld owns the pieces: it fills the shape
 * database, and its RecordingLinks member installs itself in g_pChildShapeLinks, where calls made
 * through that pointer arrive. Attach, detach, render and controller calls become text lines in
 * events, in call order, while changes to a joint show up as fields of FakeJoint. Attaching and
 * detaching also call back into the shape, so its state follows at once. Shapes go through unlink
 * before they are dropped.
 */
#pragma once
// A small world for child-shape tests: a shape database with one block and one box part, the
// shape domain of the uuid network map, and recording links standing in for the object manager,
// bodies, joints, controllers and render registry.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NetObjTestSupport.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace testsupport {

// Byte i is 0x10 * tag + i cut to eight bits, so tag 1 starts 0x10, 0x11 and tag 2 starts 0x20,
// 0x21. Tags 0 to 15 give different uuids; tag 16 wraps round to the bytes of tag 0.
inline Uuid testUuid(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0x10 * tag + i);
    return Uuid(bytes);
}

class FakeBody : public NetObj {
public:
    FakeBody(std::int32_t id, NetObjTypeId typeId = NetObjTypeId::StaticBody) : NetObj(id), m_typeId(typeId) {}
    NetObjType getNetObjType() const override { return NetObjType::Body; }
    NetObjTypeId getTypeId() const override { return m_typeId; }
    // Only a ghost body counts as not persistent, so a test picks that behaviour through the type
    // id.
    bool isPersistent() const override { return m_typeId != NetObjTypeId::GhostBody; }
    NetObjTypeId m_typeId;
};

class FakeJoint : public NetObj {
public:
    explicit FakeJoint(std::int32_t id) : NetObj(id) {}
    NetObjType getNetObjType() const override { return NetObjType::Joint; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::RotationalJoint; }
    std::shared_ptr<ChildShape> a, b;
    Vec3i posA, posB;
    // Starts at a value other than kWorldId, so a test can tell whether setJointWorldId was
    // called.
    std::uint16_t worldId = 0xFFFF;
    bool hostedControllerDestroyed = false;
    bool disconnectedFromDriver = false;
};

class RecordingLinks : public ChildShapeLinks {
public:
    RecordingLinks() { g_pChildShapeLinks = this; }
    // Runs before the members are destroyed, so shapes whose last owner is the created list die
    // with the global pointer already null. Since it clears the pointer unconditionally, two
    // instances must not overlap.
    ~RecordingLinks() override { g_pChildShapeLinks = nullptr; }

    std::shared_ptr<NetObj> getBody(std::int32_t bodyId) override
    {
        auto it = bodies.find(bodyId);
        // An unknown id gives null, and using find keeps the lookup from adding an entry to
        // bodies.
        return it == bodies.end() ? nullptr : it->second;
    }
    void attachShapeToBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body, bool) override
    {
        // The line is written before the callback, so anything the shape triggers from onAttached
        // is listed after it. Shape 1 on body 5 reads "attach 1 to 5".
        events.push_back("attach " + std::to_string(shape->getId()) + " to " + std::to_string(body->getId()));
        shape->onAttached(body, 0, kWorldId);
    }
    void detachShapeFromBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body, bool) override
    {
        events.push_back("detach " + std::to_string(shape->getId()) + " from " + std::to_string(body->getId()));
        shape->onDetached();
    }
    std::shared_ptr<ChildShape> createChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                                 const std::shared_ptr<Shape>& shape) override
    {
        auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, shape, nextShapeId++);
        // The shape needs a shared pointer to itself, which its constructor cannot supply, so it
        // is set right after make_shared; makeBlock and makePart do the same.
        child->setSelf(child);
        created.push_back(child);
        return child;
    }
    bool isClearing() const override { return clearing; }

    // The cast is unchecked: a joint passed to these links must be a FakeJoint, or the access is
    // undefined.
    static FakeJoint& j(NetObj& joint) { return static_cast<FakeJoint&>(joint); }
    static const FakeJoint& j(const NetObj& joint) { return static_cast<const FakeJoint&>(joint); }
    std::shared_ptr<ChildShape> getJointChildShapeA(const NetObj& joint) override { return j(joint).a; }
    std::shared_ptr<ChildShape> getJointChildShapeB(const NetObj& joint) override { return j(joint).b; }
    void setJointWorldId(NetObj& joint, std::uint16_t worldId) override { j(joint).worldId = worldId; }
    void resetJointAttachment(NetObj& joint, bool sideA) override
    {
        (sideA ? j(joint).a : j(joint).b).reset();
        (sideA ? j(joint).posA : j(joint).posB) = Vec3i::ZERO;
    }
    std::pair<Vec3i, Vec3i> transformJointAttachment(NetObj& joint, bool sideA, const IntTransform& t) override
    {
        Vec3i& pos = sideA ? j(joint).posA : j(joint).posB;
        // pos is a reference into the joint, so the old position is copied before the transform
        // overwrites it; the caller gets old and new.
        const Vec3i old = pos;
        pos = t.transformPoint(pos);
        return {old, pos};
    }
    void replaceJointChildShape(NetObj& joint, const std::shared_ptr<ChildShape>& from,
                                const std::shared_ptr<ChildShape>& to) override
    {
        // Two separate tests, not an else, so a joint with both ends on the same shape is moved at
        // both.
        if (j(joint).a == from) j(joint).a = to;
        if (j(joint).b == from) j(joint).b = to;
    }
    void disconnectJointFromDriver(NetObj& joint) override { j(joint).disconnectedFromDriver = true; }
    void destroyJointHostedController(NetObj& joint) override { j(joint).hostedControllerDestroyed = true; }
    void setControllerHost(ControllerBase&, const std::shared_ptr<ChildShape>& host) override
    {
        // A null host means the controller is being taken off its shape and is logged as "unhost".
        events.push_back(host ? "host " + std::to_string(host->getId()) : std::string("unhost"));
    }
    void releaseControllerConnections(ControllerBase&) override { events.push_back("release controller"); }
    void addChildShapeRender(std::uint16_t, const std::shared_ptr<ChildShape>& shape) override
    {
        events.push_back("render add " + std::to_string(shape->getId()));
    }
    void removeChildShapeRender(std::uint16_t, std::int32_t shapeId) override
    {
        events.push_back("render remove " + std::to_string(shapeId));
    }
    void addJointRender(std::uint16_t, const std::shared_ptr<NetObj>& joint) override
    {
        events.push_back("joint render " + std::to_string(joint->getId()));
    }

    static constexpr std::uint16_t kWorldId = 3;
    std::map<std::int32_t, std::shared_ptr<NetObj>> bodies;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<ChildShape>> created;
    // Starts well above the default ids 1 and 2 of makeBlock and makePart, so shapes made through
    // the links stand out in events.
    std::int32_t nextShapeId = 100;
    bool clearing = false;
};

// The shape database holds a block (network id 0) and a 2 x 1 x 3 box part (network id 1).
class ChildShapeWorld {
public:
    ChildShapeWorld()
    {
        // Built in the body, when the log, network map, links and folder members already exist.
        m_shapes = std::make_unique<ShapeManager>(m_folder.path());
        ShapeEntry block;
        block.m_uuid = blockUuid;
        block.m_flags = ShapeFlag_Box | ShapeFlag_Block;
        block.m_color = 0xFF336699u;
        block.m_density = 500.0f;
        m_shapes->addShapeEntry(block);
        ShapeEntry part;
        part.m_uuid = partUuid;
        part.m_flags = ShapeFlag_Box;
        part.m_size = {2, 1, 3};
        part.m_color = 0xFF0000FFu;
        m_shapes->addShapeEntry(part);
        // Drops whatever the setup logged, so tests count messages from zero.
        log.clear();
    }
    ~ChildShapeWorld() { m_shapes.reset(); }

    std::shared_ptr<ChildShape> makeBlock(const Vec3i& position, const Vec3i& size, std::int32_t id = 1)
    {
        // Colour 0 selects the entry's own colour, and the size comes from the caller because the
        // entry sets none.
        auto shape = m_shapes->createBlockShape(blockUuid, 0, size);
        auto child = std::make_shared<ChildShape>(position, Vec3i{0, 0, 1}, Vec3i{1, 0, 0}, shape, id);
        child->setSelf(child);
        return child;
    }
    std::shared_ptr<ChildShape> makePart(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis, std::int32_t id = 2)
    {
        auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, m_shapes->createPartShape(partUuid), id);
        child->setSelf(child);
        return child;
    }

    const Uuid blockUuid = testUuid(1);
    const Uuid partUuid = testUuid(2);
    RecordingConsole log{AssertMode::Record};
    UuidNetworkMap networkMap;
    RecordingLinks links;

private:
    TempFolder m_folder;
    std::unique_ptr<ShapeManager> m_shapes;
};

// Releases a test shape's links so that its destructor's checks hold.
inline void unlink(const std::shared_ptr<ChildShape>& shape)
{
    shape->onDetached();
    while (shape->getJointCount() > 0) {
        // A copy, because removeJoint changes the map this list comes from. The outer loop starts
        // again at begin() each time and ends only because every removal lowers the joint count.
        const ChildShape::JointList joints = shape->getJointMap().begin()->second;
        for (const auto& joint : joints) shape->removeJoint(joint);
    }
}

}  // namespace testsupport
