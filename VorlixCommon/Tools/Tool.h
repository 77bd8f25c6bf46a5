#pragma once
// The replicated object behind one tool a player holds: its kind (the tool database's uuid), its
// owner and optional network data. The server's tool manager creates it; clients get replicas,
// to which their tool manager binds a behaviour.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class IToolImpl;
class IToolNetworkData;

class Tool : public NetObj {
public:
    static constexpr std::int32_t kNoOwner = -1;

    // A replica made before its creation data is read has the nil kind.
    explicit Tool(std::int32_t id, const Uuid& typeId = Uuid());
    ~Tool() override;

    NetObjType getNetObjType() const override { return NetObjType::Tool; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::None; }
    bool isPersistent() const override { return true; }
    std::int32_t getTickStatePriority() const override { return 0; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t) const override { return 0; }

    // The kind's uuid, 128 bits.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // Owner (32 bits), then in the network form the network data's values.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    // Asserts "m_typeId != UuidNil"; the tool stays in use.
    void checkTypeId() const;
    // Server only (asserts elsewhere, and stores all the same). A change tells the tool manager.
    void setOwner(std::int32_t playerId);
    std::int32_t getPlayerId() const { return m_iOwner; }
    const Uuid& getToolTypeId() const { return m_typeId; }

    // Set by the tool's script: while the local player holds the tool, its character moves slowed
    // down. Neither saved nor replicated.
    bool isMovementSlowedDown() const { return m_bMovementSlowDown; }
    void setMovementSlowDown(bool slowDown) { m_bMovementSlowDown = slowDown; }

    const std::shared_ptr<IToolImpl>& getImplementation() const { return m_pToolImplementation; }
    void setImplementation(std::shared_ptr<IToolImpl> implementation) { m_pToolImplementation = std::move(implementation); }
    IToolNetworkData* getNetworkData() const { return m_pNetworkData.get(); }
    // Takes ownership; the old data is deleted.
    void setNetworkData(std::unique_ptr<IToolNetworkData> data);

private:
    Uuid m_typeId;
    std::int32_t m_iOwner = kNoOwner;
    bool m_bMovementSlowDown = false;
    std::shared_ptr<IToolImpl> m_pToolImplementation;
    std::unique_ptr<IToolNetworkData> m_pNetworkData;
};
