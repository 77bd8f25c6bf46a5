#pragma once
// A part whose behaviour is a script class. The class declares the part's connections, limits,
// colours and pose weights and which hit callbacks it wants; the script drives the part's logic
// and power outputs, its pose weights and texture frame. The script instance itself lives in the
// script manager, which this part asks to create and destroy it.
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

struct ShapeScriptDefinition;

class ScriptController : public ControllerBase {
public:
    explicit ScriptController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ScriptController; }
    void destroy() override;

    // Reads "filename", "classname" and "data", then the class declaration.
    bool loadDefinition(const Json::Value& typeData) override;
    // Takes the declaration of the class; false when the script side could not read it (the
    // values it filled are taken all the same).
    bool setupScript(const std::string& fileName, const std::string& className);
    void applyDefinition(const ShapeScriptDefinition& definition);
    // Queues the creation of the script instance once the part is in the registry.
    void onRegistered() override;

    // ---- Values the script sets -----------------------------------------------------------------
    void setActive(bool active);
    void setPower(float power);
    void setPoseWeight(std::int32_t index, float weight);
    void setUvFrameIndex(std::uint16_t index) { m_uvFrameIndex = index; }

    // The script manager's reference of this part's instance; 0 when it has none.
    std::int32_t getScriptRef() const { return m_scriptRef; }
    void setScriptRef(std::int32_t scriptRef) { m_scriptRef = scriptRef; }
    const Json::Value& getScriptData() const { return m_partData; }
    const std::string& getScriptFile() const { return m_fileName; }
    const std::string& getClassName() const { return m_className; }
    std::uint32_t getMaxChildCount() const { return m_maxChildCount; }
    bool hasCallback(std::size_t index) const { return index < 6 && m_callbacks[index]; }

    // ---- ControllerBase -------------------------------------------------------------------------
    std::uint32_t getConnectionOutput() const override { return m_connectionOutput; }
    std::uint32_t getConnectionInput() const override { return m_connectionInput; }
    std::uint32_t getColorNormal() const override { return m_colorNormal; }
    std::uint32_t getColorHighlight() const override { return m_colorHighlight; }
    bool isActive() const override { return m_active; }
    float getPower() const override { return m_power; }
    std::int32_t getPoseWeightCount() const override { return std::int32_t(m_poseWeights.size()); }
    float getPoseWeight(std::int32_t index) const override;
    bool hasUvFrameIndex() const override { return m_uvFrameIndex != 0xFFFF; }
    std::int32_t getUvFrameIndex() const override { return m_uvFrameIndex; }
    bool isJointReversed(const JointPtr& joint) const override;
    bool toggleJointReversed(const JointPtr& joint) override;

    void commit() override;
    void deactivate() override;
    bool isInteractable() const override { return m_callbacks[0]; }
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    void onProjectile(const ControllerHit& hit) override;
    void onSledgehammer(const ControllerHit& hit) override;
    void onExplosion(const ControllerHit& hit) override;
    void onCollision(const ControllerHit& hit) override;

    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;
    void removeIllegalConnections() override;
    bool connectJoint(JointPtr joint) override;
    bool disconnectJoint(JointPtr joint) override;
    void disconnectAllJoints() override;
    void writeJointLinkData(const JointPtr& joint, BitStream& stream) const override;
    void readJointLinkData(const JointPtr& joint, BitStream& stream) override;
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    // "data": the part's stored script data, compressed, as unpadded base64.
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

private:
    void queueHitCallback(std::size_t index, const ControllerHit& hit);

    // client_onInteract, client_onProjectile, server_onProjectile, server_onSledgehammer,
    // server_onExplosion, server_onCollision.
    bool m_callbacks[6] = {};
    std::uint32_t m_connectionOutput = 0xFFFFFFFFu;
    std::uint32_t m_connectionInput = 0xFFFFFFFFu;
    std::uint32_t m_maxChildCount = 255;
    std::uint32_t m_colorNormal = 0xFFFFFFFFu;
    std::uint32_t m_colorHighlight = 0xFFFFFFFFu;
    std::int32_t m_scriptRef = 0;
    std::map<JointPtr, bool> m_jointReversed;
    std::vector<float> m_poseWeights;
    std::uint16_t m_uvFrameIndex = 0xFFFF;
    bool m_pendingActive = false;
    bool m_active = false;
    float m_pendingPower = 0.0f;
    float m_power = 0.0f;
    Json::Value m_partData;
    std::string m_fileName;
    std::string m_className;
};

// The declared colour as the part stores it: alpha << 24 | blue << 16 | green << 8 | red, each
// component taken as value * 255 truncated, low 8 bits.
std::uint32_t packDeclaredColor(const float rgba[4]);
