/*
 * Reads the sound database and its banks, keeps volumes and listener positions, and moves sounds
 * and contacts from the game to the audio device frame by frame. Game-side setters write the main
 * copies of that state; synchronize copies them to the audio copies, and execute works from those,
 * so a change is heard from the first execute after the next synchronize. initialize has to run
 * before execute, which does nothing without the event factory. A play session is bracketed by
 * createCollisionAudio and destroyCollisionAudio; in between, synchronize also turns the recorded
 * contacts into effects and script callbacks.
 */
#include "game/Services/GameAudioManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "VorlixCommon/Audio/CollisionContacts.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Services/CollisionEffects.h"
#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/Physics.h"
#include "game/Settings/GameSettings.h"
#include "platform/audio/OpenAlAudioDevice.h"

namespace {

// NaN and infinities become silence, because std::clamp would pass a NaN on to the settings and
// the gains. Thus 1.7 gives 1, -0.2 gives 0 and NaN gives 0.
float clampVolume(float volume)
{
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

Vec3f fromDevice(const platform::audio::Vec3& v)
{
    return {v.x, v.y, v.z};
}

AudioAttributes3D attributesOf(const platform::audio::ListenerAttributes& listener)
{
    AudioAttributes3D attributes;
    attributes.position = fromDevice(listener.position);
    attributes.velocity = fromDevice(listener.velocity);
    attributes.forward = fromDevice(listener.forward);
    attributes.up = fromDevice(listener.up);
    return attributes;
}

// A missing file and an empty one look the same here, and valid JSON whose top level is not an
// object fails too. Use root only when this returns true.
bool readAudioJson(const std::string& path, Json::Value& root)
{
    const std::string text = readTextFile(path);
    if (text.empty()) return false;
    std::string errors;
    return parseJsonText(text, root, errors) && root.isObject();
}

// The object check comes first because JsonCpp does not allow looking up a key in a number, string
// or array. A missing or non-text member reads as an empty string, so callers need no check of
// their own.
std::string jsonText(const Json::Value& value, const char* key)
{
    const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
    return member.isString() ? member.asString() : std::string();
}

// On failure out keeps its value, so what the caller put there beforehand serves as the default. A
// number written as text counts as a failure.
bool jsonNumber(const Json::Value& value, const char* key, double& out)
{
    const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
    if (!member.isNumeric() || !std::isfinite(member.asDouble())) return false;
    out = member.asDouble();
    return true;
}

}  // namespace

// Without a device passed in, sound goes through OpenAL. The audio system is handed a plain
// pointer, so the device stays owned here and has to outlive the system's use of it.
GameAudioManager::GameAudioManager(std::unique_ptr<platform::audio::AudioDevice> device, std::string audioFolder)
    : m_device(device ? std::move(device) : std::make_unique<platform::audio::OpenAlAudioDevice>()),
      m_audioFolder(std::move(audioFolder)),
      m_system(m_device.get())
{
    // There is one manager at a time, since other code reaches it through this global pointer.
    VORLIX_ASSERT(g_vorlixAudioManagerInterface == nullptr);
    g_vorlixAudioManagerInterface = this;
}

GameAudioManager::~GameAudioManager()
{
    if (g_vorlixAudioManagerInterface == this) g_vorlixAudioManagerInterface = nullptr;
    // Needed when the manager goes while a session still has its contact buffers;
    // destroyCollisionAudio clears the flag, so they are not released a second time here.
    if (m_bCollisionAudio) g_collisionPairBuffers.release();
    if (g_collisionEffectsCallback == &collisioncapture::contactProcessed) g_collisionEffectsCallback = nullptr;
    // The session's message manager may already be gone; only a live one is told.
    if (m_pMessages != nullptr && m_pMessages == g_vorlixMessageManager) m_pMessages->unregisterReceiver(MessageManager::Receiver_AudioManager);
    // The manager's own events are dropped first, then the factory, and the device is closed last,
    // because the events and the factory work on that device.
    m_attachedEvents.clear();
    for (SharedAudioEvent& shared : m_sharedEvents) shared.reset();
    // Parts may hold their events longer than the session's sound lives: released, they leave
    // the device alone. The factory resets the hooks before the device goes.
    if (m_factory) m_factory->releaseAll();
    m_factory.reset();
    m_device->close();
}

// Logs a failure and reports it, but stops nothing: callers that ignore the return value carry on
// after the log entry, while the others use it to leave early or skip an item.
bool GameAudioManager::checkResult(AudioResult result, const std::string& message) const
{
    if (result == AudioResult::Ok) return true;
    logWrite(formatLogText("AudioEventManager", 10, message + " | AUDIO ERROR: " + audioErrorString(result)), 12,
             LogFlag::Error | LogFlag::Audio);
    return false;
}

// The factory must exist already, as its hooks are installed first. The two lambdas keep a pointer
// to this manager, so they may be called only while it lives.
void GameAudioManager::registerAudioHooks()
{
    m_factory->installHooks();
    controllerPlayAudioHook = [this](const std::string& name, const Vec3f& position, const Vec3f& velocity, bool broadcast) {
        playEvent3D(name, position, velocity, broadcast);
    };
    clientCommunicationPlayAudioHook = [this](const std::string& name, const AudioParameters& parameters,
                                              const Vec3f& position, const Vec3f& velocity, bool broadcast) {
        playEvent3D(name, parameters, position, velocity, broadcast);
    };
}

void GameAudioManager::initialize()
{
    // The factory doubles as the mark that setup is done, which makes a second call harmless to
    // what is already loaded.
    if (m_factory) return;
    // A machine without an output device is no error: the factory, hooks and database are still
    // set up, so the rest of the game can ask for events as usual.
    if (!m_device->isOpen() && !m_device->open("")) logInfo("No audio output device: sound is off");
    m_factory = std::make_unique<AudioEventFactory>(m_device.get());
    registerAudioHooks();
    // Every physics world built from now on reports its contact points; they are recorded only
    // while a play session has its contact buffers.
    g_collisionEffectsCallback = &collisioncapture::contactProcessed;
    readDatabase();
}

void GameAudioManager::readDatabase()
{
    logChannel(LogFlag::Audio, "AUDIO Creating audio system");
    Json::Value root;
    const bool haveDatabase = readAudioJson(m_audioFolder + "/Database/audio_database.json", root);
    // A missing or unreadable database is reported, then replaced by an empty object. The lookups
    // below then find nothing: the settings stay 0, and no bank, event or group is read.
    if (!haveDatabase) {
        assertFailed("loadAudioDatabase( SAudioDatabasePath )", "AudioManager", 118);
        root = Json::Value(Json::objectValue);
    }
    const Json::Value& settings = root["systemsettings"];
    double voices = 0.0, doppler = 0.0, distance = 0.0, rolloff = 0.0;
    jsonNumber(settings, "virtual_voices", voices);
    jsonNumber(settings, "doppler_scale", doppler);
    jsonNumber(settings, "distance_factor", distance);
    jsonNumber(settings, "rolloff_scale", rolloff);
    logChannel(LogFlag::Audio, "Setting 3D settings");
    checkResult(m_system.set3DSettings(float(doppler), float(distance), float(rolloff)), "Set 3D settings failed");
    logChannel(LogFlag::Audio, "Initialising audio system");
    // The range is tested while the value is still a double, because converting one that does not
    // fit an int is undefined. A setting of 64.9 gives 64; 0.5 and 5000 both give 0, and so does a
    // missing one.
    const int voiceCount = voices >= 1.0 && voices <= 4096.0 ? static_cast<int>(voices) : 0;
    // When the system does not start, no banks, event names, groups or audio objects are loaded.
    if (!checkResult(m_system.initialize(voiceCount), "Studio init failed")) return;
    // Taken back from the system rather than from the setting, as the two can differ, for instance
    // when 0 was passed.
    m_voiceCount = m_system.voices();

    const Json::Value& banks = root["banks"];
    // An entry that is missing or not an array is skipped by the loop condition, here and in the
    // similar loops below.
    for (Json::ArrayIndex i = 0; banks.isArray() && i < banks.size(); ++i)
        loadBank(m_audioFolder + "/Banks/" + "/" + jsonText(banks[i], "file"));
    readEvents(root["events"]);
    const Json::Value& groups = root["audiogroups"];
    for (Json::ArrayIndex i = 0; groups.isArray() && i < groups.size(); ++i) {
        AudioGroup group;
        group.name = jsonText(groups[i], "name");
        group.localizationTag = jsonText(groups[i], "localization_tag");
        group.audioName = group.name;
        m_system.getBus(jsonText(groups[i], "bus"), group.bus);
        // The settings key is the group's name with Volume appended, so a group called Music is
        // stored as MusicVolume. setGroupVolume writes the same key, and the two have to stay in
        // step.
        float stored = 0.0f;
        // A hand-edited setting out of range is held to 0..1, as the options page would store it.
        if (g_vorlixGameSettings != nullptr && g_vorlixGameSettings->getFloat(group.name + "Volume", stored))
            group.volume = clampVolume(stored);
        m_groups.push_back(group);
    }
    // Without a stored value the master volume keeps what it had.
    float master = 0.0f;
    if (g_vorlixGameSettings != nullptr && g_vorlixGameSettings->getFloat("MasterVolume", master)) m_masterMain = clampVolume(master);
    loadAudioObjects();
}

// Serves both the game's database and the event lists given to loadEvents. Entries add to what is
// known, and a game event that is already there is pointed at the new audio event.
void GameAudioManager::readEvents(const Json::Value& events)
{
    for (Json::ArrayIndex i = 0; events.isArray() && i < events.size(); ++i) {
        const Json::Value& entry = events[i];
        const std::string audioEvent = jsonText(entry, "audio event");
        const std::string gameEvent = jsonText(entry, "game event");
        // An entry without a game event lands under the empty name. getEventNames and hasEvent
        // leave that name out, and the factory is not told of it.
        m_aliases[gameEvent] = audioEvent;
        if (m_factory && !gameEvent.empty()) m_factory->setAlias(gameEvent, audioEvent);
        const Json::Value& id = entry.isObject() ? entry["network id"] : Json::Value::nullSingleton();
        // A negative number, a fraction or anything above 4294967295 is refused with a warning. An
        // absent id is fine and passes silently. Ids belong to the audio event, so game events
        // that share one also share its id.
        if (id.isUInt()) {
            m_audioNetworkIds[audioEvent] = id.asUInt();
        } else if (!id.isNull()) {
            LOG_WARNING_CH(LogFlag::Audio, "Audio: event ", audioEvent, " has a network id that is not a 32-bit number; ignored");
        }
    }
}

// This file is optional: without it there are simply no shared or attached events, and nothing is
// logged.
void GameAudioManager::loadAudioObjects()
{
    Json::Value root;
    if (!readAudioJson(m_audioFolder + "/Database/audio_objects.json", root)) return;
    const Json::Value& assets = root["asset events"];
    for (Json::ArrayIndex i = 0; assets.isArray() && i < assets.size(); ++i) {
        const Json::Value& entry = assets[i];
        SharedAudioEvent shared;
        shared.id = jsonText(entry, "id");
        const Json::Value& valid = entry.isObject() ? entry["valid assets"] : Json::Value::nullSingleton();
        for (Json::ArrayIndex j = 0; valid.isArray() && j < valid.size(); ++j) shared.validAssets.push_back(jsonText(valid[j], "asset"));
        shared.event = jsonText(entry, "event");
        double maxDistance = 0.0, minDistance = 0.0, stopDistance = 0.0, maxEvents = 0.0;
        // All four numbers are required, and one that is missing drops the whole entry. The event
        // count must lie in 0 to 1024 before it is cast to an unsigned type, which cuts off a
        // fraction: 3.7 becomes 3.
        if (!jsonNumber(entry, "max distance", maxDistance) || !jsonNumber(entry, "min distance", minDistance) ||
            !jsonNumber(entry, "stop distance", stopDistance) || !jsonNumber(entry, "max events", maxEvents) || maxEvents < 0.0 ||
            maxEvents > 1024.0) {
            LOG_WARNING_CH(LogFlag::Audio, "Audio: asset event ", shared.id,
                           " lacks its distances or event count (or has them out of range); skipped");
            continue;
        }
        shared.maxDistance = float(maxDistance);
        shared.minDistance = float(minDistance);
        shared.stopDistance = float(stopDistance);
        shared.maxEvents = static_cast<std::uint32_t>(maxEvents);
        m_sharedEvents.push_back(shared);
    }
    const Json::Value& attached = root["attached events"];
    for (Json::ArrayIndex i = 0; attached.isArray() && i < attached.size(); ++i) {
        // An event that cannot be created is left out, so the list holds no null pointers and
        // execute can use its items unchecked.
        if (auto event = createEvent(jsonText(attached[i], "event"))) {
            event->start();
            m_attachedEvents.push_back(event);
        }
    }
}

// Also returns false for a bank that is already loaded, so false does not always mean a failure;
// only real failures are logged.
bool GameAudioManager::loadBank(const std::string& path)
{
    // Banks are known by the hash of the path text as given. unloadBank needs exactly the same
    // spelling to find one again.
    const std::uint64_t key = hashName64(path);
    if (m_banks.count(key) != 0) return false;
    // A bank is a file of the game's banks folder or of a block mod's, "$MOD_<id>/Effects/Audio/Banks":
    // a name that reaches elsewhere is refused.
    std::string audioFolder = m_audioFolder;
    std::string fileName;
    const std::string folder = m_audioFolder + "/Banks/";
    static const std::string kModBanks = "/Effects/Audio/Banks/";
    const std::size_t modBanks = path.find(kModBanks);
    if (path.rfind(folder, 0) == 0) {
        // The paths built in readDatabase have a doubled slash: after the folder is cut off,
        // "/main.bank" remains, and the loop further down strips the leading slash to leave
        // "main.bank".
        fileName = path.substr(folder.size());
    } else if (path.rfind("$MOD_", 0) == 0 && modBanks != std::string::npos && path.find('/') == modBanks) {
        // The banks folder must follow directly after the mod's name. In
        // "$MOD_7/Effects/Audio/Banks/horn.bank" the first slash and the banks folder are both at
        // index 6, so it passes; in "$MOD_7/x/Effects/Audio/Banks/horn.bank" they are at 6 and 8,
        // so the file name stays empty and the path is refused.
        audioFolder = path.substr(0, modBanks) + "/Effects/Audio";
        fileName = path.substr(modBanks + kModBanks.size());
    }
    while (!fileName.empty() && fileName.front() == '/') fileName.erase(0, 1);
    // The rest must be a plain file name: empty, a dot name, or one with a slash or backslash is
    // reported as a bank not found. A path that matched neither folder ends here too, through its
    // empty name.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == ".." ||
        fileName.find('\\') != std::string::npos) {
        checkResult(AudioResult::BankNotFound, "Failed to load bank: " + printablePath(path));
        return false;
    }
    AudioBankId bank = 0;
    if (!checkResult(m_system.loadBankFile(audioFolder, fileName, bank), "Failed to load bank: " + printablePath(path))) return false;
    // Tells the factory of the events this bank brings, so that it has their descriptions when one
    // is to be created.
    if (m_factory) {
        for (const AudioEventDescription& description : m_system.bankEvents(bank)) m_factory->describe(description);
    }
    // Recorded only after the load succeeded, so a bank that failed can be tried again.
    m_banks[key] = bank;
    return true;
}

// A bank that is not loaded counts as unloaded. If the system refuses, that is logged and the
// entry is dropped all the same, so the path can be given to loadBank again.
bool GameAudioManager::unloadBank(const std::string& path)
{
    auto it = m_banks.find(hashName64(path));
    if (it == m_banks.end()) return true;
    checkResult(m_system.unloadBank(it->second), "Failed to unload " + printablePath(path));
    m_banks.erase(it);
    return true;
}

// False means there was no events member at all. Bad entries inside the list do not change the
// result; readEvents deals with them one by one.
bool GameAudioManager::loadEvents(const Json::Value& value)
{
    if (!value.isObject() || !value.isMember("events")) return false;
    readEvents(value["events"]);
    return true;
}

// Takes the same JSON as loadEvents and removes its game event names. From then on
// resolveEventName hands such a name back unchanged.
bool GameAudioManager::unloadEvents(const Json::Value& value)
{
    if (!value.isObject() || !value.isMember("events")) return false;
    const Json::Value& events = value["events"];
    for (Json::ArrayIndex i = 0; events.isArray() && i < events.size(); ++i) m_aliases.erase(jsonText(events[i], "game event"));
    return true;
}

std::vector<std::string> GameAudioManager::getEventNames() const
{
    std::vector<std::string> names;
    names.reserve(m_aliases.size());
    for (const auto& [name, audioEvent] : m_aliases)
        if (!name.empty()) names.push_back(name);
    return names;
}

bool GameAudioManager::hasEvent(const std::string& eventName) const
{
    return !eventName.empty() && m_aliases.count(eventName) != 0;
}

// A name without an alias is returned as it is, so callers may pass either a game event or an
// audio event's own name.
std::string GameAudioManager::resolveEventName(const std::string& eventName) const
{
    auto it = m_aliases.find(eventName);
    return it == m_aliases.end() ? eventName : it->second;
}

// Accepts a game event or an audio event, since the name is resolved before the lookup. An event
// without an id raises an assertion report and gives 0.
std::uint32_t GameAudioManager::getAudioNetworkId(const std::string& eventName) const
{
    auto it = m_audioNetworkIds.find(resolveEventName(eventName));
    if (it == m_audioNetworkIds.end()) {
        assertFailed("it != m_audioNetworkIds.end() && \"No audio network ID found!\"", "AudioManager", 642);
        return 0;
    }
    return it->second;
}

// Searches all ids in turn, as the map is keyed by name. The result is the audio event's name, not
// the game event's, and is empty for an unknown id.
std::string GameAudioManager::getEventNameByNetworkId(std::uint32_t id) const
{
    for (const auto& [name, networkId] : m_audioNetworkIds) {
        if (networkId == id) return name;
    }
    return {};
}

// The clamped value is what gets stored, so the settings and the volume in use agree. Marking the
// settings as changed goes with each write.
void GameAudioManager::setMasterVolume(float volume)
{
    m_masterMain = clampVolume(volume);
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setFloat("MasterVolume", m_masterMain);
        g_vorlixGameSettings->setChanged(true);
    }
}

// An unknown group is ignored and leaves no stray key in the settings.
void GameAudioManager::setGroupVolume(const std::string& name, float volume)
{
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const AudioGroup& group) { return group.name == name; });
    if (it == m_groups.end()) return;
    it->volume = clampVolume(volume);
    if (g_vorlixGameSettings != nullptr) {
        g_vorlixGameSettings->setFloat(name + "Volume", it->volume);
        g_vorlixGameSettings->setChanged(true);
    }
}

std::vector<GameAudioManager::AudioGroupInfo> GameAudioManager::getAudioGroups() const
{
    std::vector<AudioGroupInfo> groups;
    for (const AudioGroup& group : m_groups) groups.push_back({group.name, group.localizationTag, group.volume});
    return groups;
}

void GameAudioManager::setCameraListener(const platform::audio::ListenerAttributes& listener)
{
    m_listenerMain = listener;
}

void GameAudioManager::createCollisionAudio()
{
    // From here on synchronize consumes contacts, which needs the buffers allocated on the next
    // line.
    m_bCollisionAudio = true;
    g_collisionPairBuffers.allocate();
    // -1 says that no buffer was completed yet, so the first frame of a session is handled without
    // a previous one.
    m_previousCollisionBuffer = -1;
    if (!m_collisionWorld) m_collisionWorld = std::make_unique<GameCollisionWorldView>();
    if (!m_collisionOutput) m_collisionOutput = std::make_unique<GameCollisionEffectsOutput>(*this);
    // Made anew for each session so that no rolling or sliding effect carries over. It keeps
    // references to the view and the output, which therefore stay alive between sessions and must
    // outlast it.
    m_collisionEffects = std::make_unique<CollisionEffects>(*m_collisionWorld, *m_collisionOutput);
    // Remembered so that a later unregistering can tell whether this same message manager is still
    // the current one.
    m_pMessages = g_vorlixMessageManager;
    if (m_pMessages != nullptr)
        m_pMessages->registerReceiver(MessageManager::Receiver_AudioManager, [this](BitStream& payload) { onAudioMessage(payload); });
}

// Ends the collision part of a session; banks, events and volumes stay loaded. The remembered
// message manager is only compared with the current one before use, since it may be gone by now.
void GameAudioManager::destroyCollisionAudio()
{
    m_bCollisionAudio = false;
    g_collisionPairBuffers.release();
    m_collisionEffects.reset();
    m_previousCollisionBuffer = -1;
    if (m_pMessages != nullptr && m_pMessages == g_vorlixMessageManager) m_pMessages->unregisterReceiver(MessageManager::Receiver_AudioManager);
    m_pMessages = nullptr;
}

void GameAudioManager::stopSoundsOnNextUpdate()
{
    // Every owner starts the new session with nothing counted; what it played is stopped.
    m_ownedSounds.newSession();
    // Both flags are acted on in the next synchronize, which resets the shared events and stops
    // the factory's events there rather than in the middle of a frame.
    m_bStopSoundsOnNextUpdate = true;
    m_bResetSharedEvents = true;
}

// --- Synchronisation and the audio task -----------------------------------------------------

namespace {

// The child shape of a body that covers a contact point, or null.
std::shared_ptr<ChildShape> contactChildShape(std::int32_t bodyId, const Vec3f& point)
{
    if (g_vorlixGOMBase == nullptr || g_vorlixPhysics == nullptr) return nullptr;
    const auto body = g_vorlixGOMBase->getBody(bodyId);
    if (!body) return nullptr;
    const auto proxy = g_vorlixPhysics->getBodyPhysics(static_cast<std::uint32_t>(bodyId));
    if (!proxy) return nullptr;
    // The index comes from the physics shape, while the child is taken from the body, so it is
    // checked against the body's own count. A negative index means that nothing covers the point.
    const std::int32_t index = proxy->findShapeIndexAt(btVector3(point.x, point.y, point.z));
    if (index < 0 || index >= body->getShapeCount()) return nullptr;
    return body->getShape(index);
}

// Accepts a null child, so the result of contactChildShape can be passed straight in. A part with
// another kind of controller gives null as well.
std::shared_ptr<ControllerBase> scriptedControllerOf(const std::shared_ptr<ChildShape>& child)
{
    if (!child) return nullptr;
    const auto& controller = child->getController();
    return controller && controller->getTypeId() == NetObjTypeId::ScriptController ? controller : nullptr;
}

// Falls back to the default material when no material manager exists, so there is always something
// to refer to.
const PhysicsMaterial& collisionMaterialNamed(const std::string& name)
{
    return g_vorlixPhysicsMaterialManager != nullptr ? g_vorlixPhysicsMaterialManager->getMaterial(name) : getDefaultPhysicsMaterial();
}

}  // namespace

// The session's bodies, shapes and materials, read at the synchronisation.
class GameCollisionWorldView final : public CollisionWorldView {
public:
    bool body(std::int32_t bodyId, BodyInfo& info) const override
    {
        if (g_vorlixGOMBase == nullptr) return false;
        const auto body = g_vorlixGOMBase->getBody(bodyId);
        if (!body) return false;
        // The revision its physics was last built at: a body rebuilt since the tick reads as changed.
        const auto proxy = g_vorlixPhysics != nullptr ? g_vorlixPhysics->getBodyPhysics(static_cast<std::uint32_t>(bodyId)) : nullptr;
        // A body without physics gets the largest 32-bit value, so that it does not pass for one
        // at an ordinary revision.
        info.revision = proxy ? static_cast<std::uint32_t>(proxy->m_builtRevision) : 0xffffffffu;
        info.mass = body->getMass();
        info.jointGroup = body->getJointGroupId();
        return true;
    }
    bool shapeMaterialAt(std::int32_t bodyId, const Vec3f& point, float& material) const override
    {
        const auto child = contactChildShape(bodyId, point);
        if (!child) return false;
        const auto shape = child->getShape();
        // Without a shape or a shape manager the name stays empty, and the lookup still goes
        // through collisionMaterialNamed. Only a point that no child shape covers makes this
        // method fail.
        const std::string name = shape && g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->getPhysicsMaterial(*shape) : std::string();
        material = collisionMaterialNamed(name).hitSoundMaterialId;
        return true;
    }
    float terrainMaterialAt(const Vec3f& point) const override
    {
        if (g_vorlixPhysicsMaterialManager == nullptr) return getDefaultPhysicsMaterial().hitSoundMaterialId;
        return g_vorlixPhysicsMaterialManager->getTerrainMaterialAt(glm::vec3(point.x, point.y, point.z)).hitSoundMaterialId;
    }
    float materialNamed(const std::string& name) const override { return collisionMaterialNamed(name).hitSoundMaterialId; }
    void movingJoinedBodies(std::int32_t bodyId, int& count, float& massSum) const override
    {
        count = 0;
        massSum = 0.0f;
        const auto start = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBody(bodyId) : nullptr;
        if (!start) return;
        // The visitor is a plain function without captures, so its running totals travel through
        // the context pointer.
        struct Visit {
            std::set<std::int32_t> seen;
            int count = 0;
            float mass = 0.0f;
        } visit;
        RigidBody::visitJointGraph(
            [](const std::shared_ptr<RigidBody>& body, const RigidBody::JointPtr&, void* context) {
                auto& v = *static_cast<Visit*>(context);
                // A body can be reached over several joints, and the set makes it count once. Two
                // moving bodies of mass 100 and 50, joined twice to each other and once to a
                // static body, give a count of 2 and a mass of 150.
                if (!body || !v.seen.insert(body->getId()).second || body->isStatic()) return;
                ++v.count;
                v.mass += body->getMass();
            },
            &visit, start);
        count = visit.count;
        massSum = visit.mass;
    }
};

// Impacts and the long-running collision effects through the session's effect manager; vehicle
// sounds as this peer's own one-shots.
class GameCollisionEffectsOutput final : public CollisionEffectsOutput {
public:
    explicit GameCollisionEffectsOutput(GameAudioManager& audio) : m_audio(audio) {}
    bool playImpact(const std::map<std::string, TaggedValue>& parameters, const Vec3f& position, const Vec3f& velocity,
                    const glm::quat& rotation) override
    {
        return g_vorlixEffectManager != nullptr &&
               g_vorlixEffectManager->playEffect("Collision - Impact", parameters, position, velocity, rotation) != nullptr;
    }
    void playVehicle(const std::map<std::string, float>& parameters, const Vec3f& position, const Vec3f& velocity) override
    {
        m_audio.playEvent3D("Collision - Vehicle", parameters, position, velocity, false);
    }
    std::shared_ptr<Effect> createEffect(const std::string& name) override
    {
        // The set is looked up first so that an unknown name gives the null handle the interface
        // promises.
        return g_vorlixEffectManager != nullptr && g_vorlixEffectManager->hasEffectSet(name) ? g_vorlixEffectManager->createEffect(name)
                                                                                             : nullptr;
    }

private:
    GameAudioManager& m_audio;
};

// The contacts that the physics recorded during this frame's ticks are heard and reach the
// scripted parts here, while no simulation runs, and the next frame's ticks record into the next
// buffer.
void GameAudioManager::consumeCollisions()
{
    // With no buffers allocated there is nothing to read or to advance.
    if (!g_collisionPairBuffers.isAllocated()) return;
    // Switches recording to the next buffer and returns the index of the one just filled, which is
    // read from here on.
    const int completed = advanceCollisionPairBuffers();
    const CollisionPairBuffer& buffer = g_collisionPairBuffers.buffer(completed);
    if (m_collisionEffects) {
        const CollisionPairBuffer* previous =
            m_previousCollisionBuffer >= 0 ? &g_collisionPairBuffers.buffer(m_previousCollisionBuffer) : nullptr;
        // The time step is the one execute last stored, so it is finite and between 0 and 1
        // second.
        m_collisionEffects->update({CollisionEffects::Buffer{&buffer, previous}}, fromDevice(m_listenerMain.position),
                                   m_lastFrameTime);
    }
    // Set after the effects have used the old value: the buffer completed now is the previous one
    // of the next frame.
    m_previousCollisionBuffer = completed;
    deliverCollisionCallbacks(buffer);
}

// Each side's scripted part learns what it touched (the other side's block or part, or a
// harvestable), where on itself, and how fast both surfaces moved there.
void GameAudioManager::deliverCollisionCallbacks(const CollisionPairBuffer& buffer)
{
    constexpr auto kBody = static_cast<std::uint8_t>(PhysicsProxyType::Body);
    constexpr auto kHarvestable = static_cast<std::uint8_t>(PhysicsProxyType::Harvestable);
    // Merging works on a copy, because the buffer itself is needed unchanged as the previous one
    // in the next frame.
    std::vector<CollisionPair> pairs(buffer.pairs.get(), buffer.pairs.get() + buffer.count);
    mergeCollisionPairs(pairs);
    for (const CollisionPair& pair : pairs) {
        if (!collisionReachesScripts(pair)) continue;
        ControllerHit forA, forB;
        forA.normal = forB.normal = pair.normal;
        std::shared_ptr<ControllerBase> scriptedA, scriptedB;
        if (pair.proxyTypeA == kBody) {
            if (const auto child = contactChildShape(pair.idA, pair.pointA)) {
                // What side A is gets filled in for side B even if A has no script, as B may have
                // one. With a scripted part 12 touching a plain block 40, forA gets kind 1 and id
                // 40, and only part 12 is called.
                forB.otherKind = 1;
                forB.otherId = static_cast<std::int32_t>(child->getId());
                if ((scriptedA = scriptedControllerOf(child))) {
                    forA.position = pair.pointA;
                    forA.velocity = pair.pointVelocityA;
                    forA.otherVelocity = pair.pointVelocityB;
                }
            }
        }
        if (pair.proxyTypeB == kBody) {
            if (const auto child = contactChildShape(pair.idB, pair.pointB)) {
                forA.otherKind = 1;
                forA.otherId = static_cast<std::int32_t>(child->getId());
                if ((scriptedB = scriptedControllerOf(child))) {
                    forB.position = pair.pointB;
                    forB.velocity = pair.pointVelocityB;
                    forB.otherVelocity = pair.pointVelocityA;
                }
            }
        } else if (pair.proxyTypeB == kHarvestable) {
            // A harvestable is named to side A but has no controller to call, so scriptedB stays
            // null.
            forA.otherKind = 2;
            forA.otherId = pair.idB;
        }
        // The calls wait until both sides are looked at, because each hit is filled partly by its
        // own side's branch and partly by the other's.
        if (scriptedA) scriptedA->onCollision(forA);
        if (scriptedB) scriptedB->onCollision(forB);
    }
}

void GameAudioManager::synchronize()
{
    // Contacts go first, so one-shots they request can still be moved with this frame's queue
    // below.
    if (m_bCollisionAudio) consumeCollisions();
    {
        // A stopped owner's one-shots still queued end here (and those of a session that ended);
        // its playing ones at the audio frame.
        m_ownedSounds.handOver();
        // Guards the front queue while it is emptied. The contacts are handled before the lock is
        // taken, so requests made by them do not run into it.
        std::lock_guard lock(m_requestMutex);
        while (!m_frontRequests.empty()) {
            const AudioRequest& request = m_frontRequests.at(0);
            if (!m_ownedSounds.dropsQueued(request.owner, request.ownerSession))
                m_backRequests.push(std::move(m_frontRequests.at(0)));
            // The slot is overwritten with a blank request before it is popped, so that nothing of
            // the old one lingers in the queue's storage.
            m_frontRequests.at(0) = AudioRequest();
            m_frontRequests.popFront();
        }
    }
    m_masterAudio = m_masterMain;
    m_listenerAudio = m_listenerMain;
    m_playerAudio = m_playerMain;
    // Names and tags are copied along with the volume, so that the audio side reads its own
    // strings and not those of the main side.
    for (AudioGroup& group : m_groups) {
        group.audioName = group.name;
        group.audioLocalizationTag = group.localizationTag;
        group.audioVolume = group.volume;
    }
    // Zero means that no new clock time is waiting, so a pending value is taken over once and then
    // cleared.
    if (m_pendingClock > 0.0f) {
        m_audioClock = m_pendingClock;
        m_pendingClock = 0.0f;
    }
    if (m_bResetSharedEvents) {
        for (SharedAudioEvent& shared : m_sharedEvents) shared.reset();
        m_bResetSharedEvents = false;
    }
    if (m_bStopSoundsOnNextUpdate) {
        // Cleared before the stop, so one request stops the sounds once and not on each later
        // frame.
        m_bStopSoundsOnNextUpdate = false;
        if (m_factory) m_factory->stopAll();
    }
}

void GameAudioManager::execute(float dt)
{
    if (!m_factory) return;
    // A negative, NaN or infinite step counts as 0, so the clock cannot run backwards or be
    // spoiled. The step kept for the collision effects is also capped: 2.5 seconds move the clock
    // by 2.5 but are stored as 1.
    m_audioClock += std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    m_lastFrameTime = std::isfinite(dt) && dt > 0.0f ? std::min(dt, 1.0f) : 0.0f;
    m_device->setListener(m_listenerAudio);
    if (m_system.isInitialized()) checkResult(m_system.setListenerAttributes(attributesOf(m_listenerAudio)), "Set listener attributes failed");
    updateOneShots();
    m_ownedSounds.update(m_system);
    for (auto& event : m_attachedEvents) {
        // Attached events sit on the listener, so they are moved along each frame and started
        // again once they have ended.
        event->set3DAttributes(fromDevice(m_listenerAudio.position), fromDevice(m_listenerAudio.velocity),
                               fromDevice(m_listenerAudio.forward), fromDevice(m_listenerAudio.up));
        if (!event->isPlaying()) event->start();
    }
    // The master volume scales the whole output, the parts' own events with it; each group's
    // volume scales its bus.
    m_device->setMasterGain(m_masterAudio);
    for (const AudioGroup& group : m_groups) checkResult(m_system.setBusVolume(group.bus, group.audioVolume), "Set volume failed for bus: " + group.audioName);
    processRequests();
    const Vec3f listener = fromDevice(m_listenerAudio.position);
    const auto create = [this](const std::string& name) { return createEvent(name); };
    for (SharedAudioEvent& shared : m_sharedEvents) {
        // The positions are put in order for this frame's listener before the shared event updates
        // from them.
        shared.sortPositions(listener);
        shared.update(listener, create);
    }
    // Runs last, so that the positions, volumes and new sounds set above are in place when the
    // system advances.
    if (m_system.isInitialized()) checkResult(m_system.update(dt), "Studio update failed");
}

void GameAudioManager::updateOneShots()
{
    // Every stopped one-shot is released, wherever it waits in the queue; the rest follow the player.
    const int count = m_oneShots.count();
    // The count is taken before the loop because sounds still playing are pushed back onto the
    // same queue, and looping until it is empty would not end. With A, B and C queued and B
    // stopped, three pops release B and leave A and C in their order.
    for (int i = 0; i < count; ++i) {
        const AudioInstanceId instance = m_oneShots.pop();
        AudioPlaybackState state = AudioPlaybackState::Stopped;
        // An instance the system no longer knows is dropped from the queue, with nothing left to
        // release.
        if (!m_system.isValid(instance)) continue;
        if (!checkResult(m_system.getPlaybackState(instance, state), "Get playback state failed")) continue;
        if (state != AudioPlaybackState::Playing) {
            m_system.release(instance);
            continue;
        }
        AudioAttributes3D attributes;
        attributes.position = fromDevice(m_playerAudio.position);
        attributes.forward = Vec3f{};
        attributes.up = Vec3f{};
        m_system.set3DAttributes(instance, attributes);
        m_oneShots.push(instance);
    }
}
