/*
 * Stores a placed resource and moves it through a bit stream as its creation record. Writing and
 * reading use the same field order for network and save file, so a change to one side needs the
 * same change on the other. An object made from an id alone becomes valid once a record has been
 * read completely.
 */
#include "VorlixCommon/Terrain/Harvestable.h"

#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"

Harvestable::Harvestable(std::int32_t id, std::uint16_t worldId, const Uuid& uuid, const Vec3f& position,
                         const std::array<float, 4>& rotation)
    : NetObj(id), m_uWorldId(worldId), m_uuid(uuid), m_position(position), m_rotation(rotation), m_bValid(true)
{
}

Harvestable::Harvestable(std::int32_t id) : NetObj(id) {}

Harvestable::~Harvestable() = default;

void Harvestable::writeCreationData(BitStream& stream, bool) const
{
    stream.write(m_uWorldId);
    stream.write(m_uuid);
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    stream.writeCompound(position, 3);
    stream.writeCompound(m_rotation.data(), 4);
}

// Reads into locals and assigns the members after the last check, so a refused record cannot leave
// a half-changed object.
bool Harvestable::readCreationRecord(BitStream& stream)
{
    std::uint16_t world = 0;
    Uuid uuid;
    float position[3] = {};
    std::array<float, 4> rotation{};
    // The || chain stops at the first read that fails, so nothing is read past it.
    if (!stream.read(world) || !stream.read(uuid) || !stream.readCompound(position, 3) ||
        !stream.readCompound(rotation.data(), 4)) {
        LOG_ERROR("Harvestable ", m_iId, ": creation data too short");
        return false;
    }
    for (float value : position) {
        if (!std::isfinite(value)) {
            LOG_ERROR("Harvestable ", m_iId, ": position is not finite");
            return false;
        }
    }
    for (float value : rotation) {
        if (!std::isfinite(value)) {
            LOG_ERROR("Harvestable ", m_iId, ": rotation is not finite");
            return false;
        }
    }
    m_uWorldId = world;
    m_uuid = uuid;
    m_position = {position[0], position[1], position[2]};
    m_rotation = rotation;
    m_bValid = true;
    return true;
}

void Harvestable::readCreationData(BitStream& stream, bool fromDatabase)
{
    // A harvestable read from the save file is new to every client: its first revision lets
    // replication create it there.
    if (readCreationRecord(stream) && fromDatabase) markChanged();
}

// A harvestable at (10, 5, 0) gets the box (9, 4, -1) to (11, 6, 1), whatever its kind or
// rotation.
Aabb Harvestable::getAabb() const
{
    const btVector3 centre(m_position.x, m_position.y, m_position.z);
    Aabb box;
    box.min = centre - btVector3(1, 1, 1);
    box.max = centre + btVector3(1, 1, 1);
    box.state = Aabb::Finite;
    return box;
}
