/*
 * Gives a test objects to hand to the save code and records what comes back, with all state in
 * public members. Changes queued in FakeFeed are handed out once, while its ticking objects are
 * handed out at every call. FakeAccess writes an object's index fields as a header and builds
 * FakeObjects from streams, keeping those it creates for inspection. What FakeObject writes and
 * what FakeAccess reads must keep the same layout. FakeAccess casts without a check, so it may be
 * given only FakeObjects.
 */
#pragma once
// Objects, a change feed and an object side that record what the database task does with them,
// for tests of the task without the object model.
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

namespace savetest {

class FakeObject : public NetObj {
public:
    FakeObject(NetObjType type, NetObjTypeId typeId, std::int32_t id, std::vector<std::uint8_t> creation = {},
               std::uint32_t state = 0)
        : NetObj(id), m_type(type), m_typeId(typeId), m_creation(std::move(creation)), m_state(state)
    {
    }
    NetObjType getNetObjType() const override { return m_type; }
    NetObjTypeId getTypeId() const override { return m_typeId; }
    bool isPersistent() const override { return m_persistent; }
    // Creation data: u32 byte count and the bytes. Update state: one u32.
    void writeCreationData(BitStream& stream, bool) const override
    {
        // The count is written even for an empty list, so the reader finds one in every case. The
        // data {1, 2} gives a count of 2 and two bytes.
        stream.write(static_cast<std::uint32_t>(m_creation.size()));
        if (!m_creation.empty()) stream.writeBytes(m_creation.data(), m_creation.size());
    }
    void writeUpdateState(BitStream& stream, bool, bool) const override { stream.write(m_state); }

    NetObjType m_type;
    NetObjTypeId m_typeId;
    std::vector<std::uint8_t> m_creation;
    std::uint32_t m_state = 0;
    bool m_persistent = true;
    bool m_postLoaded = false;
    // Index fields a row of this object carries.
    std::uint16_t m_worldId = 0;
    // In the order minX, maxX, minY, maxY, as body() fills them.
    float m_bounds[4] = {0, 0, 0, 0};
    // With all bits set until a test gives a parent; read as signed this is -1.
    std::uint32_t m_parentId = 0xFFFFFFFFu;
};

class FakeFeed : public SaveChangeFeed {
public:
    // Keeps the order of the calls within a type, and adding an object twice queues it twice.
    void add(NetObjUpdateKind kind, const std::shared_ptr<NetObj>& object)
    {
        m_changes[static_cast<int>(object->getNetObjType())].push_back({kind, object});
    }
    // Appends to what the caller already has and empties this type's queue, so a second call adds
    // nothing until the next add.
    void takeChanges(NetObjType type, std::vector<SaveChange>& out) override
    {
        auto& list = m_changes[static_cast<int>(type)];
        out.insert(out.end(), list.begin(), list.end());
        list.clear();
    }
    // Leaves m_ticking untouched, so the same objects are returned each time.
    void getTickStateObjects(NetObjType type, std::vector<std::shared_ptr<NetObj>>& out) override
    {
        for (const auto& object : m_ticking)
            if (object->getNetObjType() == type) out.push_back(object);
    }
    std::map<int, std::vector<SaveChange>> m_changes;
    std::vector<std::shared_ptr<NetObj>> m_ticking;
};

class FakeAccess : public SaveObjectAccess {
public:
    void writeTypeHeader(const NetObj& object, BitStream& stream) override
    {
        const auto& fake = static_cast<const FakeObject&>(object);
        switch (object.getNetObjType()) {
        case NetObjType::Body:
        case NetObjType::Harvestable:
            stream.write(fake.m_worldId);
            stream.writeCompound(fake.m_bounds, 4);
            break;
        case NetObjType::Shape:
            stream.write(fake.m_parentId);
            break;
        // Both ends of a joint get the same parent id, since a FakeObject holds just one.
        case NetObjType::Joint:
            stream.write(fake.m_parentId);
            stream.write(fake.m_parentId);
            break;
        case NetObjType::Interactable:
            stream.write(fake.m_parentId);
            stream.write(std::uint8_t(1));
            break;
        // The remaining types have no index fields and add nothing to the stream.
        default:
            break;
        }
    }
    std::shared_ptr<NetObj> createObject(NetObjType type, NetObjTypeId typeId, std::int32_t id,
                                         BitStream& stream) override
    {
        std::vector<std::uint8_t> creation;
        // Mirrors writeCreationData and accepts at most 1,048,576 bytes. On a failed read the
        // caller gets null and nothing is recorded.
        if (!stream.readBytes32(creation, 1u << 20)) return nullptr;
        auto object = std::make_shared<FakeObject>(type, typeId, id, creation);
        m_created.push_back(object);
        return object;
    }
    void readUpdateState(NetObj& object, BitStream& stream) override
    {
        (void)stream.read(static_cast<FakeObject&>(object).m_state);
    }
    void postLoad(NetObj& object) override { static_cast<FakeObject&>(object).m_postLoaded = true; }
    void getLoadedIds(std::vector<std::int32_t>& bodies, std::vector<std::int32_t>& harvestables) override
    {
        // Replaces the caller's lists instead of adding to them.
        bodies = m_loadedBodies;
        harvestables = m_loadedHarvestables;
    }

    std::vector<std::shared_ptr<FakeObject>> m_created;
    std::vector<std::int32_t> m_loadedBodies;
    std::vector<std::int32_t> m_loadedHarvestables;
};

// Y is fixed at -1 to 1, so tests place bodies along X alone.
inline std::shared_ptr<FakeObject> body(std::int32_t id, float minX, float maxX, std::uint32_t state = 0)
{
    auto object = std::make_shared<FakeObject>(NetObjType::Body, NetObjTypeId::DynamicBody, id,
                                               std::vector<std::uint8_t>{1, 2}, state);
    object->m_bounds[0] = minX;
    object->m_bounds[1] = maxX;
    object->m_bounds[2] = -1;
    object->m_bounds[3] = 1;
    return object;
}

// The state is derived from the id, so shape 7 carries 107 and a mixed-up state can be traced to
// its shape.
inline std::shared_ptr<FakeObject> shapeOf(std::int32_t id, std::int32_t bodyId)
{
    auto object = std::make_shared<FakeObject>(NetObjType::Shape, NetObjTypeId::BlockChildShape, id,
                                               std::vector<std::uint8_t>{7}, 100 + id);
    object->m_parentId = static_cast<std::uint32_t>(bodyId);
    return object;
}

}  // namespace savetest
