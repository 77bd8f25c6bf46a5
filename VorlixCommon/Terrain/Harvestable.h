#pragma once
// A terrain resource placed as a replicated, saved world object: a kind, a world position and a
// rotation. Its look and collision come from the harvestable manager's tables for its world.
#include <array>
#include <cstdint>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Bodies/Aabb.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class Harvestable : public NetObj {
public:
    static constexpr std::uint16_t kNoWorld = 0xFFFF;
    // World id, uuid, position and rotation: the whole creation record, network and save alike.
    static constexpr std::size_t kCreationDataBytes = 2 + 16 + 12 + 16;

    Harvestable(std::int32_t id, std::uint16_t worldId, const Uuid& uuid, const Vec3f& position,
                const std::array<float, 4>& rotation);
    // For replication and the save file: the creation data fills in the rest.
    explicit Harvestable(std::int32_t id);
    ~Harvestable() override;

    NetObjType getNetObjType() const override { return NetObjType::Harvestable; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::None; }

    // Each value as one block in network order: the u16 world id, the uuid's bytes reversed, the
    // position reversed as a whole (z, y, x), the rotation likewise (w, z, y, x).
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    // A record that ends early, or whose position or rotation is not finite, is logged and leaves
    // the object unchanged (isValid stays false for a new object).
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // The same read, answering whether the record was taken.
    bool readCreationRecord(BitStream& stream);

    // Position +- 1 on every axis; the save file indexes its x and y range.
    Aabb getAabb() const;

    bool isValid() const { return m_bValid; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    const Uuid& getUuid() const { return m_uuid; }
    const Vec3f& getPosition() const { return m_position; }
    // x, y, z, w.
    const std::array<float, 4>& getRotation() const { return m_rotation; }

private:
    std::uint16_t m_uWorldId = kNoWorld;
    Uuid m_uuid;
    Vec3f m_position;
    std::array<float, 4> m_rotation{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bValid = false;
};
