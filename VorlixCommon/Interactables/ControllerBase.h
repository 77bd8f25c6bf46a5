#pragma once
// Base of every interactable part. A controller is a replicated object that sits on one host, a
// placed part or a joint; the kinds derive from it and fill in their own behaviour.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "VorlixCommon/ObjectModel/NetObj.h"

class ChildShape;
class Joint;

// Stored by each kind's constructor; a kind derived from another overwrites the base's value.
// The script API exposes the same numbers.
enum ControllerType : std::uint32_t {
    ControllerType_None = 0,
    ControllerType_ElectricMotor = 1,
    ControllerType_PetrolMotor = 2,
    ControllerType_Steering = 3,
    ControllerType_Seat = 4,
    ControllerType_Sequence = 5,
    ControllerType_Button = 6,
    ControllerType_Lever = 7,
    ControllerType_Sensor = 8,
    ControllerType_Thruster = 9,
    ControllerType_Radio = 10,
    ControllerType_Horn = 11,
    ControllerType_Tone = 12,
    ControllerType_Logic = 13,
    ControllerType_Timer = 14,
    ControllerType_ParticlePreview = 15,
    ControllerType_Spring = 16,
    ControllerType_SpotLight = 17,
    ControllerType_Light = 18,
    ControllerType_Chest = 19,
    ControllerType_Script = 20,
    ControllerType_Piston = 21,
    ControllerType_Simple = 22,
};

// Keys of a controller's audio event names, filled from the part definition.
enum ControllerAudioSlot : std::int32_t {
    ControllerAudioSlot_Enter = 0,
    ControllerAudioSlot_Exit = 1,
    ControllerAudioSlot_Enable = 2,
    ControllerAudioSlot_Disable = 3,
};

class ControllerBase : public NetObj {
public:
    explicit ControllerBase(std::uint32_t id);
    ~ControllerBase() override;

    NetObjType getNetObjType() const override { return NetObjType::Interactable; }

    // Takes the object under the part's type key; false refuses the definition.
    virtual bool loadDefinition(const Json::Value& typeData);
    // Server: returns the part to its idle state.
    virtual void resetState();
    // Once per tick in the session's simulation step: computes the next state from the outputs
    // the parents published.
    virtual void evaluate() {}
    // Publishes what evaluate computed; between the two ticks of a two-tick frame the step runs
    // it while the worlds wait.
    virtual void commit() {}

    ControllerType getControllerType() const { return m_controllerType; }
    const std::map<std::int32_t, std::string>& getAudioEvents() const { return m_audioEvents; }
    void setAudioEvent(std::int32_t slot, const std::string& eventName) { m_audioEvents[slot] = eventName; }

protected:
    ControllerType m_controllerType = ControllerType_None;
    // 0 no host, 1 a child shape, 2 a joint.
    std::uint8_t m_hostType = 0;
    std::uint16_t m_worldId = 0xFFFF;
    std::uint32_t m_hostId = 0;
    std::shared_ptr<ChildShape> m_hostChildShape;
    std::shared_ptr<Joint> m_hostJoint;
    std::uint32_t m_maxParentCount = 255;
    std::map<std::int32_t, std::string> m_audioEvents;
    std::uint32_t m_jointGroup = 0;
};
