/*
 * Two levels live side by side here: m_stiffnessLevel is in force and matches the joint, while
 * m_requestedStiffnessLevel waits to be sent. The request does not touch the level in force, so
 * getStiffnessLevel keeps returning the old one until an answer or update arrives.
 */
#pragma once
// The suspension spring's part, hosted by its spring joint: the player picks one of the
// definition's stiffness levels and it is written into the joint.
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

class SpringJoint;

class SpringController : public ControllerBase {
public:
    static constexpr float kDefaultStiffness = 20000.0f;

    explicit SpringController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SpringController; }
    bool loadDefinition(const Json::Value& typeData) override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    void requestStiffnessLevel(std::uint8_t level);
    std::uint8_t getStiffnessLevel() const { return m_stiffnessLevel; }
    const std::vector<float>& getStiffnessLevels() const { return m_stiffnessLevels; }

private:
    SpringJoint* hostSpring() const;
    void applyLevel(std::uint32_t level);

    // Starts with one entry so that level 0 is a valid index even before a definition is loaded.
    std::vector<float> m_stiffnessLevels{kDefaultStiffness};
    std::uint8_t m_stiffnessLevel = 0;
    std::uint8_t m_requestedStiffnessLevel = 0;
    // Set by requestStiffnessLevel and cleared through clearClientStateDirty; it says that a
    // request is waiting to be written.
    bool m_clientStateDirty = false;
};
