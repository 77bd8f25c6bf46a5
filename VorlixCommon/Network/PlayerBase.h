#pragma once
// The lasting records behind players (and the actors of units): which character an actor has,
// where it last was, and for a player its user, name and containers. Two wire forms: the save
// record (generic data channel 4) and the shorter network record (channel 5) every client gets.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

class BitStream;
class Character;

class ActorBase {
public:
    static constexpr float kInitialViewPitch = 1.5707964f;

    ActorBase(std::uint32_t id, std::int32_t characterId) : m_uId(id), m_iCharacterId(characterId) {}
    virtual ~ActorBase() = default;

    // save selects the save form (with the stored place and view) over the network form.
    virtual void write(BitStream& stream, bool save) const;
    // False when the stream ends inside the record; fields read so far are kept.
    [[nodiscard]] virtual bool read(BitStream& stream, bool save);

    // Server only: asserts on a client and keeps the old id there.
    void setCharacterId(std::int32_t characterId);

    std::uint32_t getId() const { return m_uId; }
    std::int32_t getCharacterId() const { return m_iCharacterId; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    const Vec3f& getPosition() const { return m_position; }
    const Vec3f& getVelocity() const { return m_velocity; }
    float getViewYaw() const { return m_fViewYaw; }
    float getViewPitch() const { return m_fViewPitch; }
    // The live character of the character id, or empty.
    std::shared_ptr<Character> getCharacter() const;
    // Copies the live character's world, position, velocity and view; false (nothing copied)
    // without one.
    bool syncFromCharacter();
    // What the actor's character showed when last synchronised.
    void setPlace(std::uint16_t worldId, const Vec3f& position, const Vec3f& velocity, float yaw, float pitch);

protected:
    std::uint32_t m_uId;
    std::int32_t m_iCharacterId;
    std::uint16_t m_uWorldId = 0;
    Vec3f m_position;
    Vec3f m_velocity;
    float m_fViewYaw = 0.0f;
    float m_fViewPitch = kInitialViewPitch;
};

class PlayerBase : public ActorBase {
public:
    static constexpr std::int32_t kNoContainer = -1;
    // The network record's name length is one byte.
    static constexpr std::size_t kMaxNameBytes = 255;

    PlayerBase(std::uint32_t id, std::uint64_t userId) : ActorBase(id, -1), m_uUserId(userId) {}

    void write(BitStream& stream, bool save) const override;
    [[nodiscard]] bool read(BitStream& stream, bool save) override;

    std::uint64_t getUserId() const { return m_uUserId; }
    const std::string& getName() const { return m_name; }
    // Longer names are cut to 255 bytes at a character boundary, so the record can carry them.
    void setName(const std::string& name);
    std::int32_t getInventoryContainerId() const { return m_iInventoryContainerId; }
    std::int32_t getHotbarContainerId() const { return m_iHotbarContainerId; }
    std::int32_t getCarryContainerId() const { return m_iCarryContainerId; }
    void setContainers(std::int32_t inventory, std::int32_t hotbar, std::int32_t carry);

private:
    std::uint64_t m_uUserId;
    std::string m_name = "RENDIK";
    std::int32_t m_iInventoryContainerId = kNoContainer;
    std::int32_t m_iHotbarContainerId = kNoContainer;
    std::int32_t m_iCarryContainerId = kNoContainer;
};
