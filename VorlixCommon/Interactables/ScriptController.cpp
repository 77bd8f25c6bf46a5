/*
 * Ties a part to a script instance that runs in the script manager. The class declaration fills
 * the part's limits, colours and callback flags, and registration queues the creation of the
 * instance, which is addressed through m_scriptRef from then on. Hits and uses become queued
 * callbacks, while the script's setters write pending outputs that commit makes current on the
 * server. Clients receive those outputs in the update state. Stored script data lives in the blob
 * store under the part's id, and saveJson and loadJson carry it in and out.
 */
#include "VorlixCommon/Interactables/ScriptController.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaShapeScript.h"
#include "VorlixCommon/Scripting/LuaStorage.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"
#include "VorlixCommon/Scripting/ScriptBlobStore.h"

// The step through a signed 64-bit integer gives negative components a defined result before the
// mask. {1, 0.5, 0, 1} becomes 255, 127, 0, 255 and packs to 0xFF007FFF. Values above 1 wrap
// instead of saturating: 1.5 gives 382, whose low byte is 126.
std::uint32_t packDeclaredColor(const float rgba[4])
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= (std::uint32_t(std::int64_t(rgba[i] * 255.0f)) & 0xFFu) << (8 * i);
    return word;
}

ScriptController::ScriptController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Script;
}

bool ScriptController::loadDefinition(const Json::Value& typeData)
{
    if (!typeData.isObject())
        return false;
    const Json::Value& file = typeData["filename"];
    const Json::Value& name = typeData["classname"];
    // Nothing has been stored yet, so a refused definition leaves the part as it was.
    if (!file.isString() || !name.isString())
        return false;
    m_partData = typeData["data"];
    return setupScript(file.asString(), name.asString());
}

bool ScriptController::setupScript(const std::string& fileName, const std::string& className)
{
    // The names are kept even when the class can't be loaded, and onRegistered uses them to queue
    // the instance.
    m_fileName = fileName;
    m_className = className;
    ShapeScriptDefinition definition;
    const bool ok = g_vorlixLuaManager && loadShapeScriptClass(*g_vorlixLuaManager, definition, fileName, className);
    applyDefinition(definition);
    return ok;
}

void ScriptController::applyDefinition(const ShapeScriptDefinition& definition)
{
    m_maxChildCount = std::min<std::uint32_t>(definition.maxChildCount, 255);
    m_maxParentCount = std::min<std::uint32_t>(definition.maxParentCount, 255);
    m_connectionInput = definition.connectionInput;
    m_connectionOutput = definition.connectionOutput;
    m_colorNormal = packDeclaredColor(definition.colorNormal);
    m_colorHighlight = packDeclaredColor(definition.colorHighlight);
    // At most three weights. Added ones start at 0, and existing ones keep their value if a
    // definition is applied again.
    m_poseWeights.resize(std::min<std::uint32_t>(definition.poseWeightCount, 3), 0.0f);
    // The copy does not check the target's size, so the definition may not hold more callback
    // flags than the six in m_callbacks.
    std::copy(std::begin(definition.callbacks), std::end(definition.callbacks), std::begin(m_callbacks));
}

// The request names the part by its id, so the id must be final by now. Until setScriptRef stores
// a reference, uses and hits queue nothing.
void ScriptController::onRegistered()
{
    if (g_vorlixLuaManager && !m_fileName.empty())
        g_vorlixLuaManager->queueCreateScript(std::uint8_t(ScriptTypeId::Shape), std::uint32_t(getId()), m_fileName,
                                              m_className);
}

void ScriptController::destroy()
{
    if (g_vorlixLuaManager) {
        if (SharedCore::isServer()) {
            // The key pair of part id and 1 is the one saveJson and loadJson use; all three must
            // agree or stored data would be left behind.
            if (ScriptBlobStore* store = g_vorlixLuaManager->blobStore())
                store->removeData(storageBlobKey(LuaStorage{std::uint32_t(getId()), 1}));
        }
        // Queued while the reference is still known. Clearing it afterwards keeps later hits from
        // reaching the instance.
        if (m_scriptRef != 0)
            g_vorlixLuaManager->queueCallback(systemCallbacks[3], m_scriptRef);
    }
    m_scriptRef = 0;
    ControllerBase::destroy();
}

void ScriptController::setActive(bool active)
{
    VORLIX_ASSERT(SharedCore::isServer());
    // Compared with the pending value, not the current one, so setting true and then false before
    // a commit ends as false.
    if (active == m_pendingActive)
        return;
    m_pendingActive = active;
    // The value goes to clients only if the part declares a logic output, so without one there is
    // no change to announce.
    if (m_connectionOutput & ConnectionType_Logic)
        markChanged();
}

void ScriptController::setPower(float power)
{
    VORLIX_ASSERT(SharedCore::isServer());
    // A NaN compares as different, so it is always stored.
    if (power == m_pendingPower)
        return;
    m_pendingPower = power;
    if (m_connectionOutput & ConnectionType_Power)
        markChanged();
}

// An index outside the declared weights is ignored here and reads as 0 in getPoseWeight, so a
// script can't grow the list.
void ScriptController::setPoseWeight(std::int32_t index, float weight)
{
    if (index >= 0 && std::size_t(index) < m_poseWeights.size())
        m_poseWeights[std::size_t(index)] = weight;
}

float ScriptController::getPoseWeight(std::int32_t index) const
{
    return index >= 0 && std::size_t(index) < m_poseWeights.size() ? m_poseWeights[std::size_t(index)] : 0.0f;
}

bool ScriptController::isJointReversed(const JointPtr& joint) const
{
    const auto found = m_jointReversed.find(joint);
    return found != m_jointReversed.end() && found->second;
}

bool ScriptController::toggleJointReversed(const JointPtr& joint)
{
    if (!SharedCore::isServer())
        return false;
    // Only joints with an entry can be toggled; connectJoint and readJointLinkData create the
    // entries.
    const auto found = m_jointReversed.find(joint);
    if (found == m_jointReversed.end())
        return false;
    markChanged();
    found->second = !found->second;
    return true;
}

// Clients take their current values from readUpdateState, and copying their own pending values
// here would overwrite them.
void ScriptController::commit()
{
    if (!SharedCore::isServer())
        return;
    m_active = m_pendingActive;
    m_power = m_pendingPower;
}

// Goes through the pending values, so the outputs drop at the next commit and not at once.
void ScriptController::deactivate()
{
    if (!SharedCore::isServer())
        return;
    setActive(false);
    setPower(0.0f);
}

bool ScriptController::onInteract(const std::shared_ptr<NetObj>&)
{
    if (!m_callbacks[0])
        return false;
    if (g_vorlixLuaManager && m_scriptRef != 0)
        g_vorlixLuaManager->queueCallback(shapeOnInteract, m_scriptRef);
    // The use counts as handled once the class declares the callback, even if no instance exists
    // yet to receive it.
    return true;
}

// The index picks both the callback and the payload layout, so the cases here must stay in step
// with shapeCallbacks and the order of m_callbacks.
void ScriptController::queueHitCallback(std::size_t index, const ControllerHit& hit)
{
    if (!g_vorlixLuaManager || m_scriptRef == 0)
        return;
    const ScriptCallback& callback = shapeCallbacks[index];
    ScriptPayload::Vec3 position{hit.position.x, hit.position.y, hit.position.z};
    std::vector<std::uint8_t> payload;
    switch (index) {
    // The client and server projectile callbacks share one layout. Only the position is filled in;
    // the other fields keep their defaults.
    case 1:
    case 2: {
        ScriptPayload::Projectile projectile;
        projectile.position = position;
        payload = ScriptPayload::encode(projectile);
        break;
    }
    case 3: payload = ScriptPayload::encode(ScriptPayload::Sledgehammer{0, position}); break;
    case 4: payload = ScriptPayload::encode(ScriptPayload::Explosion{position, hit.level}); break;
    // Index 5, the collision. The script side sees the vectors by position: contact point, own
    // velocity, the other's velocity, normal.
    default: {
        ScriptPayload::Collision collision;
        collision.kind = hit.otherKind;
        collision.id = hit.otherId;
        collision.vectors[0] = position;
        collision.vectors[1] = {hit.velocity.x, hit.velocity.y, hit.velocity.z};
        collision.vectors[2] = {hit.otherVelocity.x, hit.otherVelocity.y, hit.otherVelocity.z};
        collision.vectors[3] = {hit.normal.x, hit.normal.y, hit.normal.z};
        payload = ScriptPayload::encode(collision);
        break;
    }
    }
    g_vorlixLuaManager->queueCallback(callback, m_scriptRef, payload.data(), std::uint32_t(payload.size()));
}

// The client callback has no server check, so a server whose class declares both queues two, the
// server one first.
void ScriptController::onProjectile(const ControllerHit& hit)
{
    if (SharedCore::isServer() && m_callbacks[2])
        queueHitCallback(2, hit);
    if (m_callbacks[1])
        queueHitCallback(1, hit);
}

void ScriptController::onSledgehammer(const ControllerHit& hit)
{
    if (SharedCore::isServer() && m_callbacks[3])
        queueHitCallback(3, hit);
}

void ScriptController::onExplosion(const ControllerHit& hit)
{
    if (SharedCore::isServer() && m_callbacks[4])
        queueHitCallback(4, hit);
}

void ScriptController::onCollision(const ControllerHit& hit)
{
    if (SharedCore::isServer() && m_callbacks[5])
        queueHitCallback(5, hit);
}

std::int32_t ScriptController::getFreeChildSlots(std::uint32_t connectionType, bool) const
{
    if (!hasConnectionOutput(connectionType))
        return 0;
    // Joints and controllers share one limit: with a limit of 10, 2 joints and 3 controllers leave
    // 5. The signed casts let the result go below 0 when the part holds too many.
    return std::int32_t(m_maxChildCount) - std::int32_t(m_jointList.size()) - std::int32_t(m_controllerList.size());
}

// Controllers are trimmed first against the whole limit, then joints against what is left. With a
// limit of 4, 3 controllers and 3 joints, the controllers stay and 2 joints go.
void ScriptController::removeIllegalConnections()
{
    ControllerBase::removeIllegalConnections();
    while (!m_controllerList.empty() && m_controllerList.size() > m_maxChildCount) {
        // A copy, because the list entry goes away with the disconnect and the id is still needed
        // for the log.
        const ControllerPtr child = m_controllerList.back();
        // Without this exit a refused disconnect would repeat forever on the same last entry.
        if (!disconnectController(child))
            break;
        LOG_WARNING("Removed illegal connection: ", getId(), " -> ", child->getId());
    }
    // Signed arithmetic, since the right side is negative if the controllers still exceed the
    // limit; unsigned it would wrap and let every joint stay.
    while (!m_jointList.empty() &&
           std::int64_t(m_jointList.size()) > std::int64_t(m_maxChildCount) - std::int64_t(m_controllerList.size())) {
        const JointPtr joint = m_jointList.back();
        if (!disconnectJoint(joint))
            break;
        LOG_WARNING("Removed illegal joint connection: ", getId(), " -> ", joint->getId());
    }
}

bool ScriptController::connectJoint(JointPtr joint)
{
    if (!ControllerBase::connectJoint(joint))
        return false;
    // Added only after the base accepts the joint, so a refused one gets no entry that could be
    // toggled.
    m_jointReversed[joint] = false;
    return true;
}

bool ScriptController::disconnectJoint(JointPtr joint)
{
    if (!ControllerBase::disconnectJoint(joint))
        return false;
    m_jointReversed.erase(joint);
    return true;
}

void ScriptController::disconnectAllJoints()
{
    m_jointReversed.clear();
    ControllerBase::disconnectAllJoints();
}

void ScriptController::writeJointLinkData(const JointPtr& joint, BitStream& stream) const
{
    stream.write(isJointReversed(joint));
}

void ScriptController::readJointLinkData(const JointPtr& joint, BitStream& stream)
{
    bool reversed = false;
    // The flag is read before the joint is tested, so an unknown joint still uses up its data and
    // the next read starts at the right place.
    if (stream.read(reversed) && joint)
        m_jointReversed[joint] = reversed;
}

// The database gets both values whatever the class declares. A client gets only those with a
// matching output, so both sides need the same declaration or the reads that follow shift.
void ScriptController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    if (toDatabase || (m_connectionOutput & ConnectionType_Logic))
        stream.write(m_active);
    if (toDatabase || (m_connectionOutput & ConnectionType_Power))
        stream.write(m_power);
}

void ScriptController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    if (fromDatabase || (m_connectionOutput & ConnectionType_Logic)) {
        bool active = false;
        // A failed read keeps the previous value.
        if (stream.read(active))
            m_active = active;
    }
    if (fromDatabase || (m_connectionOutput & ConnectionType_Power)) {
        float power = 0.0f;
        if (stream.read(power))
            m_power = power;
    }
}

void ScriptController::saveJson(Json::Value& object) const
{
    ScriptBlobStore* store = g_vorlixLuaManager ? g_vorlixLuaManager->blobStore() : nullptr;
    std::vector<std::uint8_t> bytes;
    // Without a store or stored data the "data" key is left out, which loadJson accepts as nothing
    // to restore.
    if (!store || store->getData(storageBlobKey(LuaStorage{std::uint32_t(getId()), 1}), bytes) != BlobResult::Success)
        return;
    const std::vector<std::uint8_t> compressed = compressScriptBlob(bytes, MemoryScriptBlobStore::kMaxCompressedBytes);
    object["data"] = base64Encode(std::string(compressed.begin(), compressed.end()));
}

void ScriptController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& data = object["data"];
    if (!data.isString())
        return;
    ScriptBlobStore* store = g_vorlixLuaManager ? g_vorlixLuaManager->blobStore() : nullptr;
    // Text that isn't base64 gives an empty optional, so it is tested before its bytes are handed
    // to the decompression.
    const std::optional<std::string> decoded = base64Decode(data.asString());
    std::vector<std::uint8_t> bytes;
    // Damaged data is reported and dropped; the part keeps working without it.
    if (!decoded || !decompressScriptBlob(std::vector<std::uint8_t>(decoded->begin(), decoded->end()), bytes)) {
        LOG_ERROR("ScriptController::loadJson: damaged script data of part ", getId(), " dropped");
        return;
    }
    if (store)
        store->setData(storageBlobKey(LuaStorage{std::uint32_t(getId()), 1}), bytes, BlobFlags::Save);
}
