#pragma once
// The game's one owner of sound. Game code asks for sounds from any thread; every request is
// queued under the request mutex and handed over to the audio side once per frame
// (synchronize, on the main thread after the frame's chores were joined); the audio task
// (execute, a chore beside the session's) is the only code that drives the audio system. Main-side
// values (volumes, listener, player) cross to the audio side only at the synchronisation.
//
// It reads "$GAME_DATA/Audio/Database/audio_database.json" (system settings, banks, event aliases
// and network ids, volume groups bound to buses) and "audio_objects.json" (sounds shared by the
// placed instances of terrain assets, sounds that follow the listener). Without an output device
// (a server, CI) everything runs and plays nothing.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Audio/AudioSystem.h"
#include "VorlixCommon/Framework/Queue.h"
#include "game/Services/AudioManager.h"
#include "game/Services/AudioRequest.h"
#include "game/Services/OwnedSounds.h"
#include "game/Services/SharedAudioEvent.h"
#include "platform/audio/AudioDevice.h"

class AudioEventFactory;
class BitStream;
class CollisionEffects;
struct CollisionPairBuffer;
class MessageManager;
class GameCollisionWorldView;
class GameCollisionEffectsOutput;

class GameAudioManager final : public AudioManager, public AudioManagerInterface {
public:
    // An empty device takes the system's default output device. `audioFolder` is where the
    // database, banks and sounds live.
    explicit GameAudioManager(std::unique_ptr<platform::audio::AudioDevice> device = nullptr,
                              std::string audioFolder = "$GAME_DATA/Audio");
    ~GameAudioManager() override;
    GameAudioManager(const GameAudioManager&) = delete;
    GameAudioManager& operator=(const GameAudioManager&) = delete;

    // Opens the device (a failure leaves it silent), installs the sound hooks and reads the
    // audio database and objects.
    void initialize() override;
    // The audio task's frame.
    void execute(float dt) override;
    // The frame's synchronisation: hands requests and main-side values to the audio side.
    void update() override { synchronize(); }
    void synchronize();

    bool hasCollisionAudio() const override { return m_bCollisionAudio; }
    // Null outside a play session.
    const CollisionEffects* collisionEffects() const { return m_collisionEffects.get(); }
    // A play session starts: the collision sounds begin and audio messages are taken.
    void createCollisionAudio() override;
    void destroyCollisionAudio() override;
    void setCurrentStateId(std::int32_t state) override { m_iCurrentStateId = state; }
    std::int32_t getCurrentStateId() const { return m_iCurrentStateId; }
    // A load or the menu begins: every sound stops (the owners' sounds too, and their counts start
    // again at zero) and the shared emitters of the world are reset.
    void stopSoundsOnNextUpdate() override;
    void setCameraListener(const platform::audio::ListenerAttributes& listener) override;
    void setPlayerListener(const platform::audio::ListenerAttributes& listener) override { m_playerMain = listener; }
    const platform::audio::ListenerAttributes& getPlayerListener() const { return m_playerMain; }

    // AudioManagerInterface.
    void playEvent(const std::string& eventName) override;
    void playEvent3D(const std::string& eventName, const Vec3f& position, const Vec3f& velocity, bool broadcast) override;
    void playEvent3D(const std::string& eventName, const std::map<std::string, float>& parameters, const Vec3f& position,
                     const Vec3f& velocity, bool broadcast) override;
    // Owned one-shots are counted from the call (under the owner mutex) until the audio task sees
    // them end or drops them.
    void playOwnedEvent(const std::string& eventName, const Vec3f* position, std::uint64_t owner) override;
    std::uint32_t ownedSounds(std::uint64_t owner) const override;
    void stopOwnedSounds(std::uint64_t owner) override;
    std::uint32_t voiceCount() const override { return std::uint32_t(m_voiceCount); }
    std::shared_ptr<AudioEventInterface> createEvent(const std::string& eventName) override;
    std::vector<std::string> getEventNames() const override;
    bool hasEvent(const std::string& eventName) const override;
    bool loadEvents(const Json::Value& value) override;
    bool unloadEvents(const Json::Value& value) override;
    bool loadBank(const std::string& path) override;
    bool unloadBank(const std::string& path) override;

    // A terrain asset instance that may carry a shared sound.
    void addAssetPosition(const std::string& assetUuid, const Vec3f& position) override;
    // Receiver type 2: one audio message from the server.
    void onAudioMessage(BitStream& payload);

    // Volumes, clamped to 0..1 and stored in the settings ("MasterVolume", "<group>Volume").
    void setMasterVolume(float volume);
    float getMasterVolume() const { return m_masterMain; }
    void setGroupVolume(const std::string& group, float volume);
    struct AudioGroupInfo {
        std::string name;
        std::string localizationTag;
        float volume = 0.5f;
    };
    std::vector<AudioGroupInfo> getAudioGroups() const;

    std::string resolveEventName(const std::string& eventName) const;
    // 0 (after an assertion) for an event without an id.
    std::uint32_t getAudioNetworkId(const std::string& eventName) const;
    std::string getEventNameByNetworkId(std::uint32_t id) const;
    // A network time for the events that follow the audio clock (taken at the next synchronisation).
    void setPendingClock(float seconds) { m_pendingClock = seconds; }
    float getAudioClock() const { return m_audioClock; }

    platform::audio::AudioDevice& device() { return *m_device; }
    AudioSystem& audioSystem() { return m_system; }
    // Null before initialize.
    AudioEventFactory* factory() { return m_factory.get(); }
    const std::vector<SharedAudioEvent>& sharedEvents() const { return m_sharedEvents; }
    std::size_t pendingOneShots() const { return static_cast<std::size_t>(m_oneShots.count()); }

private:
    struct AudioGroup {
        std::string name;
        std::string localizationTag;
        float volume = 0.5f;
        std::string audioName;
        std::string audioLocalizationTag;
        float audioVolume = 0.5f;
        AudioBusId bus = 0;
    };

    void registerAudioHooks();
    void consumeCollisions();
    void deliverCollisionCallbacks(const CollisionPairBuffer& buffer);
    bool checkResult(AudioResult result, const std::string& message) const;
    void pushRequest(AudioRequest request);
    void sendRequest(const AudioRequest& request);
    void processRequests();
    void executeRequest(AudioRequest& request);
    bool createOneShot(const std::string& eventName, AudioInstanceId& instance);
    void updateOneShots();
    void readDatabase();
    void readEvents(const Json::Value& events);
    void loadAudioObjects();

    std::unique_ptr<platform::audio::AudioDevice> m_device;
    std::string m_audioFolder;
    std::unique_ptr<AudioEventFactory> m_factory;
    AudioSystem m_system;
    // The message manager the audio receiver was registered with (compared, never kept alive).
    MessageManager* m_pMessages = nullptr;

    std::mutex m_requestMutex;
    Queue<AudioRequest> m_frontRequests{15, 15};
    Queue<AudioRequest> m_backRequests{15, 15};
    Queue<AudioInstanceId> m_oneShots{5, 5};
    OwnedSounds m_ownedSounds;
    std::atomic<int> m_voiceCount{0};

    std::map<std::uint64_t, AudioBankId> m_banks;
    std::vector<AudioGroup> m_groups;
    std::map<std::string, std::string> m_aliases;
    std::map<std::string, std::uint32_t> m_audioNetworkIds;
    std::vector<SharedAudioEvent> m_sharedEvents;
    std::vector<std::shared_ptr<AudioEventInterface>> m_attachedEvents;

    float m_masterMain = 1.0f;
    float m_masterAudio = 1.0f;
    float m_audioClock = 0.0f;
    float m_pendingClock = 0.0f;
    platform::audio::ListenerAttributes m_listenerMain;
    platform::audio::ListenerAttributes m_listenerAudio;
    platform::audio::ListenerAttributes m_playerMain;
    platform::audio::ListenerAttributes m_playerAudio;
    bool m_bResetSharedEvents = false;
    bool m_bStopSoundsOnNextUpdate = false;
    bool m_bCollisionAudio = false;
    std::int32_t m_iCurrentStateId = 0;
    // The state id of a load, in which no sound is started.
    static constexpr std::int32_t kGameStateLoading = 1;
    // The last frame time the audio task saw, for what moves between two synchronisations.
    float m_lastFrameTime = 0.0f;
    int m_previousCollisionBuffer = -1;
    std::unique_ptr<GameCollisionWorldView> m_collisionWorld;
    std::unique_ptr<GameCollisionEffectsOutput> m_collisionOutput;
    std::unique_ptr<CollisionEffects> m_collisionEffects;
};
