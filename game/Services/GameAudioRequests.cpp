// The audio manager's request queue: what game code and scripts ask for from any thread, queued
// under the request mutex, sent to the peers where it is to be heard by all, and played by the
// audio task; and the owners' counts of what they asked for (OwnedSounds).
#include "game/Services/GameAudioManager.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"

// --- Producers ------------------------------------------------------------------------------

void GameAudioManager::pushRequest(AudioRequest request)
{
    // std::mutex is not recursive, so code that already holds m_requestMutex, as sendRequest does,
    // pushes to m_frontRequests directly instead of calling this.
    std::lock_guard lock(m_requestMutex);
    m_frontRequests.push(std::move(request));
}

// Stores no position: executeRequest places the sound at the player's audio-side attributes when
// it is played.
void GameAudioManager::playEvent(const std::string& eventName)
{
    AudioRequest request;
    request.kind = AudioRequest_EventSingle;
    request.eventName = eventName;
    pushRequest(std::move(request));
}

void GameAudioManager::playEvent3D(const std::string& eventName, const Vec3f& position, const Vec3f& velocity, bool broadcast)
{
    playEvent3D(eventName, {}, position, velocity, broadcast);
}

void GameAudioManager::playEvent3D(const std::string& eventName, const std::map<std::string, float>& parameters,
                                   const Vec3f& position, const Vec3f& velocity, bool broadcast)
{
    AudioRequest request;
    request.kind = AudioRequest_EventSingle3D;
    request.eventName = eventName;
    request.parameters = parameters;
    request.position = position;
    request.velocity = velocity;
    if (broadcast) {
        // sendRequest may push to m_frontRequests without locking, so the lock is taken here. The
        // return keeps the request from being queued a second time by the push below.
        std::lock_guard lock(m_requestMutex);
        sendRequest(request);
        return;
    }
    pushRequest(std::move(request));
}

// A null position gives a sound at the player, any other a sound at that point with the request's
// default velocity. Owner 0 means no owner: such a request is neither counted nor reached by
// stopOwnedSounds.
void GameAudioManager::playOwnedEvent(const std::string& eventName, const Vec3f* position, std::uint64_t owner)
{
    AudioRequest request;
    request.kind = position == nullptr ? AudioRequest_EventSingle : AudioRequest_EventSingle3D;
    request.eventName = eventName;
    if (position != nullptr) request.position = *position;
    request.owner = owner;
    // Counted before the push, so the audio side cannot give back a count that was not yet added,
    // and an owner with 2 sounds reads 3 as soon as this returns. The session travels with the
    // request so that the later release finds the same count even if a new session began in
    // between.
    if (owner != 0) request.ownerSession = m_ownedSounds.requested(owner);
    pushRequest(std::move(request));
}

std::uint32_t GameAudioManager::ownedSounds(std::uint64_t owner) const
{
    return m_ownedSounds.count(owner);
}

void GameAudioManager::stopOwnedSounds(std::uint64_t owner)
{
    m_ownedSounds.stop(owner);
}

std::shared_ptr<AudioEventInterface> GameAudioManager::createEvent(const std::string& eventName)
{
    // Before initialize there is no factory and the result is null, which callers have to check.
    return m_factory ? m_factory->create(eventName) : nullptr;
}

void GameAudioManager::addAssetPosition(const std::string& assetUuid, const Vec3f& position)
{
    AudioRequest request;
    request.kind = AudioRequest_AddAssetPosition;
    // For this kind of request eventName carries the asset's uuid; executeRequest hands it to
    // isValidAsset and never resolves it as an event.
    request.eventName = assetUuid;
    request.position = position;
    pushRequest(std::move(request));
}

// Call with m_requestMutex held. An event with a network id goes to the message manager and is not
// queued locally here; any other falls back to the local queue.
void GameAudioManager::sendRequest(const AudioRequest& request)
{
    MessageManager* messages = g_vorlixMessageManager;
    // The alias is resolved before the lookup, so an event asked for by its alias still finds the
    // id of the event it stands for.
    if (messages == nullptr || m_audioNetworkIds.count(resolveEventName(request.eventName)) == 0) {
        // Only events with a network id can travel; the rest play for this peer alone.
        AudioRequest local = request;
        m_frontRequests.push(std::move(local));
        // The returned id is ignored; the call is made for its assertion about an event without an
        // id. It is skipped without a message manager, since the event may then have an id after
        // all.
        if (messages != nullptr) getAudioNetworkId(request.eventName);
        return;
    }
    BitStream payload;
    // A request that cannot be written is dropped entirely: it is not sent, and it does not fall
    // back to playing locally.
    if (!writeAudioMessage(payload, request, getAudioNetworkId(request.eventName))) {
        LOG_WARNING_CH(LogFlag::Audio, "Audio: ", request.eventName, " has too many or too long parameters to send; dropped");
        return;
    }
    messages->queueMessage(MessageManager::Receiver_AudioManager, payload);
}

// Turns the network id back into an event name and queues the result like a local request, so it
// is played by the same path. A message that fails to read is dropped before anything is queued.
void GameAudioManager::onAudioMessage(BitStream& payload)
{
    AudioRequest request;
    std::string reason;
    if (!readAudioMessage(payload, [this](std::uint32_t id) { return getEventNameByNetworkId(id); }, request, reason)) {
        LOG_WARNING_CH(LogFlag::Audio, "Audio: dropped an audio message: ", reason);
        return;
    }
    pushRequest(std::move(request));
}

// Empties the back queue from its front, so requests are carried out in the order they were
// queued.
void GameAudioManager::processRequests()
{
    while (!m_backRequests.empty()) {
        AudioRequest request = std::move(m_backRequests.at(0));
        // The slot is overwritten with an empty request before the pop, so it keeps nothing of the
        // moved one, whatever popFront does with the storage.
        m_backRequests.at(0) = AudioRequest();
        m_backRequests.popFront();
        executeRequest(request);
    }
}

// Resolves the alias, looks up the id, then creates the instance. The first failing step ends it
// with false, and instance may be used only after true.
bool GameAudioManager::createOneShot(const std::string& eventName, AudioInstanceId& instance)
{
    const std::string name = resolveEventName(eventName);
    AudioEventId id = 0;
    if (!checkResult(m_system.lookupId(name, id), "Look up id failed for event: " + name)) return false;
    return checkResult(m_system.createInstance(id, instance), "Create instance failed for event: " + name);
}

void GameAudioManager::executeRequest(AudioRequest& request)
{
    switch (request.kind) {
    case AudioRequest_EventSingle:
    case AudioRequest_EventSingle3D: {
        AudioInstanceId instance = 0;
        // The state is tested first, so no instance is created during a load. Either way the count
        // taken in playOwnedEvent is given back through notMade; otherwise the owner would seem to
        // hold a voice for the rest of the session.
        if (m_iCurrentStateId == kGameStateLoading || !createOneShot(request.eventName, instance)) {
            m_ownedSounds.notMade(request.owner, request.ownerSession);
            return;
        }
        const std::string name = resolveEventName(request.eventName);
        AudioAttributes3D attributes;
        if (request.kind == AudioRequest_EventSingle) {
            attributes = attributesOf(m_playerAudio);
        } else {
            attributes.position = request.position;
            attributes.velocity = request.velocity;
        }
        checkResult(m_system.set3DAttributes(instance, attributes), request.kind == AudioRequest_EventSingle
                                                                        ? "REQUEST_EVENT_SINGLE - set3DAttributes failed"
                                                                        : "REQUEST_EVENT_SINGLE_3D - set3DAttributes failed");
        // A parameter the event does not have is reported and skipped; the others are still set
        // and the sound still starts.
        for (const auto& [parameter, value] : request.parameters) {
            if (checkResult(m_system.hasParameter(instance, parameter), "Get parameter " + parameter + " failed for event: " + name))
                m_system.setParameterValue(instance, parameter, value);
        }
        // createOneShot returns only the instance, so the event's id is read back from it for the
        // cue query. The cue is triggered before the start.
        AudioEventId id = 0;
        bool cue = false;
        m_system.getDescription(instance, id);
        if (checkResult(m_system.hasCue(id, cue), "Failed to get description value for event: " + name) && cue)
            checkResult(m_system.triggerCue(instance), "Failed to trigger cue for event: " + name);
        m_system.start(instance);
        // A sound at the player goes into m_oneShots whether owned or not, and an owned one is
        // recorded in m_ownedSounds as well. An unowned positioned sound is in neither, so it is
        // released right after its start.
        if (request.kind == AudioRequest_EventSingle) m_oneShots.push(instance);
        // An owned one is released once it ended (updateOwnedSounds), so that a stop still reaches it.
        if (request.owner != 0)
            m_ownedSounds.started(instance, request.owner, request.ownerSession);
        else if (request.kind != AudioRequest_EventSingle)
            m_system.release(instance);
        return;
    }
    case AudioRequest_AddAssetPosition:
        // The loop does not end at the first match: one asset's position is added to each shared
        // event that accepts its uuid.
        for (SharedAudioEvent& shared : m_sharedEvents) {
            if (shared.isValidAsset(request.eventName)) shared.addPosition(request.position);
        }
        return;
    case AudioRequest_RemoveAssetPosition:
        for (SharedAudioEvent& shared : m_sharedEvents) {
            if (shared.isValidAsset(request.eventName)) shared.removePosition(request.position);
        }
        return;
    default:
        return;
    }
}
