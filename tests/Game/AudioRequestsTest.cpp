// The audio manager's requests, volumes, audio messages and shared emitters over a recording
// device: requests reach the device only after the frame's synchronisation and the audio task
// that follows it; broadcast sounds travel as audio messages, and a received message is taken
// only as a positioned one-shot of a known event; volumes from the settings are held to 0..1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>

#include <unistd.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "game/Services/GameAudioManager.h"
#include "game/Settings/GameSettings.h"
#include "platform/audio/AudioDevice.h"
#include "support/TestSupport.h"

using platform::audio::SilentAudioDevice;

namespace {

std::string audioRequestsScratch(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("vorlix_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// An audio folder with one bank of three events (one with a cue), aliases with network ids, two
// volume groups and one shared asset sound.
std::string writeAudioFolder(const std::string& name, const std::string& objects)
{
    const auto folder = std::filesystem::path(audioRequestsScratch(name));
    std::filesystem::create_directories(folder / "Banks");
    std::filesystem::create_directories(folder / "Database");
    std::ofstream(folder / "Banks" / "Test.bank") << R"({"events": [
        {"path": "hit/single", "length": 0.2, "looping": false, "bus": "bus:/Effect",
         "parameters": {"Size": {"volume": [0.0, 1.0]}}},
        {"path": "amb/wind", "length": 2.0, "bus": "bus:/Ambient"},
        {"path": "gui/click", "length": 0.1, "looping": false, "cue": true}]})";
    std::ofstream(folder / "Database" / "audio_database.json") << R"({
        "systemsettings": {"virtual_voices": 32, "doppler_scale": 1, "distance_factor": 1, "rolloff_scale": 1},
        "banks": [{"file": "Test.bank"}, {"file": "../Database/audio_database.json"}, {"file": "Missing.bank"}],
        "events": [{"game event": "Hit", "audio event": "hit/single", "network id": 7},
                   {"game event": "Wind", "audio event": "amb/wind"},
                   {"game event": "Click", "audio event": "gui/click", "network id": 9}],
        "audiogroups": [{"name": "Effect", "localization_tag": "FX", "bus": "bus:/Effect"},
                        {"name": "Ambient", "localization_tag": "AMB", "bus": "bus:/Ambient"}]})";
    std::ofstream(folder / "Database" / "audio_objects.json") << objects;
    return folder.string();
}

struct AudioFixture {
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    GameSettings settings;
    SilentAudioDevice* device = nullptr;
    std::string folder;
    std::unique_ptr<GameAudioManager> audio;

    explicit AudioFixture(const std::string& objects = "{}", const char* name = "audio_requests")
    {
        auto owned = std::make_unique<SilentAudioDevice>();
        device = owned.get();
        folder = writeAudioFolder(name, objects);
        audio = std::make_unique<GameAudioManager>(std::move(owned), folder);
    }
    ~AudioFixture()
    {
        audio.reset();
        std::filesystem::remove_all(folder);
    }
    void frame(float dt = 0.016f)
    {
        audio->update();
        audio->execute(dt);
    }
    std::vector<std::string> played() const
    {
        std::vector<std::string> sounds;
        for (const auto& p : device->getPlayed()) sounds.push_back(p.request.sound);
        return sounds;
    }
};

BitStream audioMessage(std::uint32_t kind, std::uint32_t id, const std::vector<std::pair<std::string, float>>& parameters)
{
    BitStream out;
    out.write(kind);
    out.write(id);
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f}) out.write(v);
    out.write(static_cast<std::uint8_t>(parameters.size()));
    for (const auto& [name, value] : parameters) {
        out.writeString16(name);
        out.write(value);
    }
    return out;
}

}  // namespace

TEST(AudioRequests, RequestsPlayAfterTheSynchronisationAndFollowTheirKind)
{
    AudioFixture f;
    f.audio->initialize();
    // The bank outside its folder and the missing one are refused; the good one loaded.
    EXPECT_EQ(f.console.count("Failed to load bank: "), 2);

    struct Case {
        const char* name;
        std::function<void()> request;
        std::int32_t state;
        std::vector<std::string> played;
    };
    const std::vector<Case> cases = {
        {"positioned one-shot through its alias", [&] { f.audio->playEvent3D("Hit", {{"Size", 0.5f}}, {1, 2, 3}, {}, false); }, 0, {"hit/single"}},
        {"two-dimensional one-shot", [&] { f.audio->playEvent("Click"); }, 0, {"gui/click"}},
        {"an event path as it stands", [&] { f.audio->playEvent3D("amb/wind", {5, 0, 0}, {}, false); }, 0, {"amb/wind"}},
        {"unknown event", [&] { f.audio->playEvent3D("Nope", {}, {}, false); }, 0, {}},
        {"one-shots are dropped while loading", [&] { f.audio->playEvent3D("Hit", {}, {}, false); }, 1, {}},
        // Without a network the sound cannot travel, so the peer plays it itself.
        {"a broadcast one-shot without a network", [&] { f.audio->playEvent3D("Hit", {}, {}, true); }, 0, {"hit/single"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = f.played().size();
        f.audio->setCurrentStateId(c.state);
        c.request();
        f.audio->execute(0.0f);  // nothing before the synchronisation
        EXPECT_EQ(f.played().size(), before);
        f.frame();
        const auto played = f.played();
        EXPECT_EQ(std::vector<std::string>(played.begin() + before, played.end()), c.played);
    }
    EXPECT_EQ(f.console.count("Look up id failed for event: Nope"), 1);

    // The positioned one-shot played where it was asked, with its parameter applied and its
    // group's volume (0.5 while the settings hold none).
    const auto hit = f.device->getPlayed().front();
    EXPECT_EQ(hit.request.position, (platform::audio::Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(hit.request.volume, 0.5f * 0.5f);
    // The two-dimensional one-shot waits in the queue until it ran out, then is released.
    EXPECT_EQ(f.audio->pendingOneShots(), 1u);
    for (int i = 0; i < 10; ++i) f.frame(0.05f);
    EXPECT_EQ(f.audio->pendingOneShots(), 0u);
}

TEST(AudioRequests, BroadcastSoundsTravelAndReceivedMessagesAreChecked)
{
    AudioFixture f;
    f.audio->initialize();
    MessageManager messages;
    f.audio->createCollisionAudio();
    // Request sounds of the host reach every player through the message; the host hears its own
    // through the local delivery.
    clientCommunicationPlayAudioHook("Hit", {{"Size", 1.0f}}, {4, 5, 6}, {}, true);
    f.frame();
    EXPECT_TRUE(f.played().empty());
    BitStream relayed(messages.broadcastStream().getData(), messages.broadcastStream().getNumberOfBytesUsed());
    messages.dispatch(relayed);
    f.frame();
    ASSERT_EQ(f.played(), std::vector<std::string>{"hit/single"});
    EXPECT_EQ(f.device->getPlayed().back().request.position, (platform::audio::Vec3{4, 5, 6}));

    // Layout: kind, id, position and velocity as 12-byte blocks (components last first), count,
    // then each parameter's name and value.
    AudioRequest request;
    request.kind = AudioRequest_EventSingle3D;
    request.position = {1, 2, 3};
    request.parameters["Size"] = 0.5f;
    BitStream written;
    ASSERT_TRUE(writeAudioMessage(written, request, 7));
    BitStream block;
    block.write(std::uint32_t(2));
    block.write(std::uint32_t(7));
    for (float v : {3.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f}) block.write(v);
    block.write(std::uint8_t(1));
    block.writeString16("Size");
    block.write(0.5f);
    ASSERT_EQ(written.getNumberOfBytesUsed(), block.getNumberOfBytesUsed());
    EXPECT_EQ(std::memcmp(written.getData(), block.getData(), block.getNumberOfBytesUsed()), 0);
    EXPECT_EQ(written.getNumberOfBitsUsed(), 32u + 32u + 96u + 96u + 8u + (16u + 32u) + 32u);

    struct Received {
        const char* name;
        BitStream message;
        bool accepted;
    };
    std::vector<Received> received;
    received.push_back({"positioned one-shot of a known id", audioMessage(2, 9, {{"Size", 1.0f}}), true});
    received.push_back({"create-instance kind", audioMessage(0, 7, {}), false});
    received.push_back({"add-asset kind", audioMessage(3, 7, {}), false});
    received.push_back({"remove-asset kind", audioMessage(4, 7, {}), false});
    received.push_back({"unknown id", audioMessage(2, 1234, {}), false});
    received.push_back({"name of 256 bytes", audioMessage(2, 7, {{std::string(256, 'n'), 1.0f}}), false});
    received.push_back({"name of 255 bytes", audioMessage(2, 7, {{std::string(255, 'n'), 1.0f}}), true});
    BitStream cut = audioMessage(2, 7, {{"Size", 1.0f}});
    received.push_back({"cut short", BitStream(cut.getData(), cut.getNumberOfBytesUsed() - 2), false});
    for (Received& r : received) {
        SCOPED_TRACE(r.name);
        const std::size_t before = f.played().size();
        const int warningsBefore = f.console.count("dropped an audio message");
        f.audio->onAudioMessage(r.message);
        f.frame();
        EXPECT_EQ(f.played().size(), before + (r.accepted ? 1 : 0));
        EXPECT_EQ(f.console.count("dropped an audio message"), warningsBefore + (r.accepted ? 0 : 1));
    }
    f.audio->destroyCollisionAudio();
}

TEST(AudioRequests, VolumesAreHeldToTheUnitRangeAndReachTheBusesEveryFrame)
{
    const std::string settingsPath = audioRequestsScratch("audio_settings") + "/settings.json";
    std::ofstream(settingsPath) << R"({"MasterVolume": 5.0, "AmbientVolume": -2.0, "EffectVolume": 0.25})";
    AudioFixture f;
    const std::string oldPath = g_settingsFilePath;
    g_settingsFilePath = settingsPath;
    f.settings.load();
    f.audio->initialize();
    g_settingsFilePath = oldPath;
    std::filesystem::remove_all(std::filesystem::path(settingsPath).parent_path());

    EXPECT_FLOAT_EQ(f.audio->getMasterVolume(), 1.0f);
    const auto groups = f.audio->getAudioGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Effect");
    EXPECT_EQ(groups[0].localizationTag, "FX");
    EXPECT_FLOAT_EQ(groups[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(groups[1].volume, 0.0f);

    f.audio->setMasterVolume(1.5f);
    float stored = 0.0f;
    ASSERT_TRUE(f.settings.getFloat("MasterVolume", stored));
    EXPECT_FLOAT_EQ(stored, 1.0f);
    f.audio->setMasterVolume(0.5f);
    f.audio->setGroupVolume("Voices", 0.3f);  // no such group: nothing changes, nothing is stored
    EXPECT_FALSE(f.settings.getFloat("VoicesVolume", stored));
    f.audio->setGroupVolume("Effect", 0.8f);
    ASSERT_TRUE(f.settings.getFloat("EffectVolume", stored));
    EXPECT_FLOAT_EQ(stored, 0.8f);

    // Nothing reaches the output before the synchronisation; then the master scales everything and
    // the group its bus.
    f.audio->playEvent3D("Hit", {{"Size", 1.0f}}, {}, {}, false);
    f.audio->execute(0.0f);
    EXPECT_FLOAT_EQ(f.device->getMasterGain(), 1.0f);
    f.frame();
    EXPECT_FLOAT_EQ(f.device->getMasterGain(), 0.5f);
    ASSERT_EQ(f.device->getPlayed().size(), 1u);
    EXPECT_FLOAT_EQ(f.device->getPlayed()[0].request.volume, 0.8f);
}

TEST(AudioRequests, SharedAssetSoundsPlayAtTheNearestPositionsInTheirBand)
{
    AudioFixture f(R"({"asset events": [{"id": "wind", "event": "Wind", "valid assets": [{"asset": "tree"}],
                        "max distance": 20, "min distance": 2, "stop distance": 1, "max events": 2},
                       {"id": "broken", "event": "Wind", "valid assets": [{"asset": "tree"}]}]})",
                   "audio_shared");
    f.audio->initialize();
    ASSERT_EQ(f.audio->sharedEvents().size(), 1u);  // the entry without its distances is skipped
    const SharedAudioEvent& shared = f.audio->sharedEvents()[0];
    // Five trees along x; one registered twice; one of a kind without a sound.
    for (float x : {15.0f, 3.0f, 9.0f, 6.0f, 12.0f, 3.0f}) f.audio->addAssetPosition("tree", {x, 0, 0});
    f.audio->addAssetPosition("rock", {4, 0, 0});
    f.frame();  // kind-3 records reach the pool; one emitter starts
    EXPECT_EQ(shared.positions().count() + static_cast<int>(shared.emitters().size()), 5);
    for (int i = 0; i < 6; ++i) f.frame();
    ASSERT_EQ(shared.emitters().size(), 2u);
    std::vector<float> playing;
    for (const auto& emitter : shared.emitters()) playing.push_back(emitter.position.x);
    std::sort(playing.begin(), playing.end());
    EXPECT_EQ(playing, (std::vector<float>{3.0f, 6.0f}));

    // The listener stands 0.5 from the first tree: it stops there (stop distance), and the pool's
    // nearest position within the minimum distance is skipped for the next one.
    platform::audio::ListenerAttributes listener;
    listener.position = {3.5f, 0, 0};
    f.audio->setCameraListener(listener);
    for (int i = 0; i < 6; ++i) f.frame();
    playing.clear();
    for (const auto& emitter : shared.emitters()) playing.push_back(emitter.position.x);
    std::sort(playing.begin(), playing.end());
    EXPECT_EQ(playing, (std::vector<float>{6.0f, 9.0f}));

    // A load resets the pool and stops every emitter.
    f.audio->stopSoundsOnNextUpdate();
    f.frame();
    EXPECT_TRUE(shared.emitters().empty());
    EXPECT_EQ(shared.positions().count(), 0);
}

TEST(AudioRequests, AnOwnersSoundsCountFromTheRequestUntilTheyEndOrItIsStopped)
{
    constexpr std::uint64_t kOwner = 11, kOther = 12;
    enum class Stop { None, WhileQueued, WhilePlaying, LoadWhileQueued, LoadWhilePlaying };
    struct Case {
        const char* name;
        const char* event;
        bool positioned;
        std::int32_t state;
        Stop stop;
        std::uint32_t ownerLeft;
        // A load ends every owner's sounds, the other's too.
        std::uint32_t otherLeft = 1;
    };
    const std::vector<Case> cases = {
        {"a looping positioned sound plays on", "Wind", true, 0, Stop::None, 1},
        {"a looping sound that follows the player plays on", "Wind", false, 0, Stop::None, 1},
        {"a one-shot ends when its sound ran out", "Hit", true, 0, Stop::None, 0},
        {"a one-shot that follows the player ends too", "Click", false, 0, Stop::None, 0},
        {"an unknown event ends at once", "Nope", true, 0, Stop::None, 0},
        {"a request dropped while loading ends", "Wind", true, 1, Stop::None, 0},
        {"a queued sound of a stopped owner never plays", "Wind", true, 0, Stop::WhileQueued, 0},
        {"a playing positioned sound of a stopped owner stops", "Wind", true, 0, Stop::WhilePlaying, 0},
        {"a playing sound that follows the player stops too", "Wind", false, 0, Stop::WhilePlaying, 0},
        {"a load drops every owner's queued sounds", "Wind", true, 0, Stop::LoadWhileQueued, 0, 0},
        {"a load stops every owner's looping sounds", "Wind", true, 0, Stop::LoadWhilePlaying, 0, 0},
        {"a load stops those that follow the player too", "Wind", false, 0, Stop::LoadWhilePlaying, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.audio->initialize();
        EXPECT_EQ(f.audio->voiceCount(), 32u);
        const Vec3f at{1, 2, 3};
        f.audio->playOwnedEvent("Wind", &at, kOther);
        f.frame();
        f.audio->setCurrentStateId(c.state);
        f.audio->playOwnedEvent(c.event, c.positioned ? &at : nullptr, kOwner);
        EXPECT_EQ(f.audio->ownedSounds(kOwner), 1u) << "a queued request counts";
        // A load starts the new session with nothing counted, at once: the owners' next sounds
        // are not refused for what the last session played.
        const auto load = [&] {
            f.audio->stopSoundsOnNextUpdate();
            EXPECT_EQ(f.audio->ownedSounds(kOwner), 0u);
            EXPECT_EQ(f.audio->ownedSounds(kOther), 0u);
        };
        if (c.stop == Stop::WhileQueued) f.audio->stopOwnedSounds(kOwner);
        if (c.stop == Stop::LoadWhileQueued) load();
        f.frame();
        f.audio->setCurrentStateId(0);
        if (c.stop == Stop::WhilePlaying) f.audio->stopOwnedSounds(kOwner);
        if (c.stop == Stop::LoadWhilePlaying) load();
        for (int i = 0; i < 4; ++i) f.frame(0.1f);
        EXPECT_EQ(f.audio->ownedSounds(kOwner), c.ownerLeft);
        EXPECT_EQ(f.audio->ownedSounds(kOther), c.otherLeft);
        // What ended is freed: only the sounds still counted hold an instance.
        EXPECT_EQ(f.audio->audioSystem().instanceCount(), std::size_t(c.otherLeft + c.ownerLeft));
        if (c.stop == Stop::WhileQueued || c.stop == Stop::LoadWhileQueued)
            EXPECT_EQ(f.played(), std::vector<std::string>{"amb/wind"});
    }
}
