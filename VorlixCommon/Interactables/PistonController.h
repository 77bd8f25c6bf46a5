#pragma once
// Drives the extension of the piston joint that hosts it: a logic parent extends the piston to
// the chosen range while on and retracts it while off, at the chosen speed level; a sequence
// parent drives it frame by frame through driveJoint.
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

class PistonJoint;

class PistonController : public ControllerBase {
public:
    static constexpr float kDefaultForce = 100000.0f;

    explicit PistonController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::PistonController; }
    // Needs the host joint: sets its length and force, the range and the speed levels.
    bool loadDefinition(const Json::Value& typeData) override;
    void evaluate() override;
    void commit() override;
    bool isInteractable() const override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::uint32_t getColorNormal() const override { return 0xFFE44C10u; }
    std::uint32_t getColorHighlight() const override { return 0xFFEE5C23u; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic | ConnectionType_Piston; }

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    // A sequence's command for this tick; a force of -1 means the default force.
    void driveJoint(float targetLength, float speed, float force);
    // The settings window's pick, carried to the server by the client state.
    void requestSettings(std::uint8_t range, std::uint8_t speedLevel);

    // The settings window's length steps: the host piston's length minus 1 (0 without one).
    std::uint32_t getLengthStepCount() const;
    std::uint8_t getRange() const { return m_range; }
    std::uint8_t getSpeedLevel() const { return m_speedLevel; }
    const std::vector<float>& getSpeedLevels() const { return m_speedLevels; }
    bool isExtending() const { return m_extending; }
    // Bursts of exhaust started so far (one per extension).
    std::uint32_t getExhaustBursts() const { return m_exhaustBursts; }

private:
    PistonJoint* hostPiston() const;

    std::vector<float> m_speedLevels{1.0f};
    std::uint8_t m_range = 0;
    std::uint8_t m_speedLevel = 0;
    std::uint8_t m_requestedRange = 0;
    std::uint8_t m_requestedSpeedLevel = 0;
    bool m_clientStateDirty = false;
    bool m_extending = false;
    bool m_exhaustPending = false;
    std::uint32_t m_exhaustBursts = 0;
};
