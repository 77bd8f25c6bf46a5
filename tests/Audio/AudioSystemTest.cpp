// The audio system over a recording device and over no device at all: banks by file, events by
// path, instances that start, stop, run out, take cues and parameters, gain groups, the timeline
// and the listener. Without a device every instance keeps the same state it has with one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "VorlixCommon/Audio/AudioSystem.h"
#include "platform/audio/AudioDevice.h"
#include "support/TestSupport.h"

using platform::audio::SilentAudioDevice;

namespace {

// The process id in the name keeps test processes running side by side out of each other's folder,
// and removing the folder first clears what an earlier process with the same id may have left. The
// caller deletes the folder when it is done.
std::string audioSystemScratch(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("vorlix_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The length is in seconds. The event gets one parameter, "loudness", that scales its volume from
// 0 at the low end to 1 at the high end, so a test that expects a volume above zero has to set it
// first.
AudioEventDescription makeEvent(const std::string& path, bool looping, float length, bool cue = false,
                                const std::string& bus = "bus:/")
{
    AudioEventDescription description;
    description.name = path;
    description.looping = looping;
    description.length = length;
    description.hasCue = cue;
    description.bus = bus;
    AudioParameterEffect loud;
    loud.parameter = "loudness";
    loud.target = AudioParameterEffect::Target::Volume;
    loud.low = 0.0f;
    loud.high = 1.0f;
    description.parameterEffects.push_back(loud);
    return description;
}

struct SystemFixture {
    // Declared before the system, which is handed its address, so the device is built first and
    // destroyed last.
    SilentAudioDevice device;
    AudioSystem system{&device};
    SystemFixture()
    {
        device.open("");
        // Four is the voice budget: a fifth playing instance gets no voice.
        system.initialize(4);
    }
    // Goes from description to path lookup to instance, and hands the instance back not yet
    // started. The checks are EXPECT because gtest's ASSERT macros return without a value, which a
    // function returning one cannot do.
    AudioInstanceId make(const AudioEventDescription& description)
    {
        system.describe(description);
        AudioEventId id = 0;
        EXPECT_EQ(system.lookupId(description.name, id), AudioResult::Ok);
        AudioInstanceId instance = 0;
        EXPECT_EQ(system.createInstance(id, instance), AudioResult::Ok);
        return instance;
    }
    // A snapshot, so it has to be taken again after each change. A voice of 0 in it means the
    // instance holds none.
    AudioSystem::InstanceState state(AudioInstanceId instance)
    {
        AudioSystem::InstanceState s;
        EXPECT_TRUE(system.inspect(instance, s));
        return s;
    }
};

}  // namespace

TEST(AudioSystem, InstancesPlayRunOutAndAreFreedAfterRelease)
{
    // Both passes run the same expectations, and only the voice check at the end depends on the
    // device.
    for (bool withDevice : {true, false}) {
        SCOPED_TRACE(withDevice ? "device" : "no device");
        SilentAudioDevice device;
        if (withDevice) device.open("");
        AudioSystem system(withDevice ? &device : nullptr);
        AudioInstanceId early = 0;
        // No event has been described yet either, but the answer before initialize is
        // NotInitialized rather than a complaint about the id.
        EXPECT_EQ(system.createInstance(1, early), AudioResult::NotInitialized);
        ASSERT_EQ(system.initialize(8), AudioResult::Ok);

        system.describe(makeEvent("one/shot", false, 0.5f));
        system.describe(makeEvent("loop/hum", true, 1.0f));
        AudioEventId shotId = 0, humId = 0;
        ASSERT_EQ(system.lookupId("one/shot", shotId), AudioResult::Ok);
        ASSERT_EQ(system.lookupId("loop/hum", humId), AudioResult::Ok);
        AudioEventId missing = 0;
        EXPECT_EQ(system.lookupId("not/there", missing), AudioResult::EventNotFound);

        AudioInstanceId shot = 0, hum = 0;
        ASSERT_EQ(system.createInstance(shotId, shot), AudioResult::Ok);
        ASSERT_EQ(system.createInstance(humId, hum), AudioResult::Ok);
        AudioPlaybackState state{};
        ASSERT_EQ(system.getPlaybackState(shot, state), AudioResult::Ok);
        EXPECT_EQ(state, AudioPlaybackState::Stopped);
        system.start(shot);
        system.start(hum);
        // Releasing a playing instance doesn't cut it off: the handle lasts until the sound has
        // run out.
        system.release(shot);
        system.update(0.3f);
        ASSERT_EQ(system.getPlaybackState(hum, state), AudioResult::Ok);
        EXPECT_EQ(state, AudioPlaybackState::Playing);
        EXPECT_TRUE(system.isValid(shot));  // released, but still sounding
        system.update(0.3f);                // 600 ms: the half-second one-shot ran out and is freed
        EXPECT_FALSE(system.isValid(shot));
        EXPECT_EQ(system.start(shot), AudioResult::InvalidHandle);
        system.update(0.7f);  // a loop wraps its timeline
        AudioSystem::InstanceState humState;
        ASSERT_TRUE(system.inspect(hum, humState));
        EXPECT_EQ(humState.state, AudioPlaybackState::Playing);
        // The three updates add up to 0.3 + 0.3 + 0.7 = 1.3 s. Wrapped at the loop's length of 1
        // s, that leaves 300 ms.
        EXPECT_EQ(humState.timelineMilliseconds, 300);
        EXPECT_EQ(humState.voice != 0, withDevice);
    }
}

TEST(AudioSystem, CuesParametersBusesTimelineAndListener)
{
    SystemFixture f;
    const AudioInstanceId horn = f.make(makeEvent("horn/horn", true, 2.0f, true, "bus:/effects"));
    const AudioInstanceId plain = f.make(makeEvent("horn/plain", true, 2.0f, false));

    // A cue lets a looping sound play out; an event without one ignores it.
    f.system.start(horn);
    f.system.start(plain);
    // Both calls answer Ok, so the result doesn't tell whether the event has a cue. The difference
    // shows in the states after the update.
    EXPECT_EQ(f.system.triggerCue(horn), AudioResult::Ok);
    EXPECT_EQ(f.system.triggerCue(plain), AudioResult::Ok);
    f.system.update();
    EXPECT_EQ(f.state(horn).state, AudioPlaybackState::Stopped);
    EXPECT_TRUE(f.state(horn).cueTriggered);
    EXPECT_EQ(f.state(plain).state, AudioPlaybackState::Playing);

    // Volume = instance volume x bus volume x the parameters' effects, applied to the voice.
    f.system.start(horn);
    AudioBusId effects = 0;
    ASSERT_EQ(f.system.getBus("bus:/effects", effects), AudioResult::Ok);
    AudioBusId wrong = 0;
    // The path has to carry its "bus:/" prefix, as the bare name isn't found.
    EXPECT_EQ(f.system.getBus("effects", wrong), AudioResult::BusNotFound);
    f.system.setVolume(horn, 0.8f);
    f.system.setParameterValue(horn, "loudness", 0.5f);
    f.system.setBusVolume(effects, 0.5f);
    // Loudness 0.5 lies halfway between 0 and 1 and gives a factor of 0.5, so the product is 0.8 x
    // 0.5 x 0.5 = 0.2. No update runs after the setters, so the new volume has to reach the voice
    // without one.
    EXPECT_FLOAT_EQ(f.state(horn).effectiveVolume, 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(f.device.getSettings(f.state(horn).voice).volume, 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(f.state(plain).effectiveVolume, 0.0f);  // loudness never set: its low end
    EXPECT_EQ(f.system.hasParameter(horn, "loudness"), AudioResult::Ok);
    EXPECT_EQ(f.system.hasParameter(horn, "rpm"), AudioResult::ParameterNotFound);
    // A NaN let through would turn the whole volume product into NaN.
    EXPECT_EQ(f.system.setParameterValue(horn, "loudness", std::nanf("")), AudioResult::InvalidArgument);

    int length = 0;
    AudioEventId hornId = 0;
    ASSERT_EQ(f.system.getDescription(horn, hornId), AudioResult::Ok);
    ASSERT_EQ(f.system.getLength(hornId, length), AudioResult::Ok);
    // Descriptions give the length in seconds, while getLength and the timeline count
    // milliseconds: 2.0 becomes 2000.
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(f.system.setTimelinePosition(horn, 1250), AudioResult::Ok);
    EXPECT_EQ(f.system.setTimelinePosition(horn, -1), AudioResult::InvalidArgument);
    // The refused -1 has left the position from the call before it in place.
    EXPECT_EQ(f.state(horn).timelineMilliseconds, 1250);

    AudioAttributes3D at;
    at.position = {1.0f, 2.0f, 3.0f};
    f.system.set3DAttributes(horn, at);
    EXPECT_EQ(f.device.getSettings(f.state(horn).voice).position, (platform::audio::Vec3{1.0f, 2.0f, 3.0f}));
    AudioAttributes3D listener;
    listener.position = {5.0f, 0.0f, 0.0f};
    f.system.setListenerAttributes(listener);
    EXPECT_EQ(f.device.getListener().position, (platform::audio::Vec3{5.0f, 0.0f, 0.0f}));

    // Stopping ends the voice at once, whichever mode is asked.
    const auto voice = f.state(horn).voice;
    // The voice id was read while the horn still played, because the device is asked about that
    // voice after the stop. No update follows, so the voice has to end within this call.
    f.system.stop(horn, false);
    EXPECT_EQ(f.state(horn).state, AudioPlaybackState::Stopped);
    EXPECT_FALSE(f.device.isPlaying(voice));
}

TEST(AudioSystem, VoiceBudgetLeavesExtraInstancesPlayingSilently)
{
    SystemFixture f;  // four voices
    std::vector<AudioInstanceId> instances;
    for (int i = 0; i < 6; ++i) {
        // Each instance has an event of its own, "loop/0" to "loop/5". Loudness is never set, so
        // their volume is 0, yet they take voices all the same: the budget doesn't go by how loud
        // an instance is.
        instances.push_back(f.make(makeEvent("loop/" + std::to_string(i), true, 1.0f)));
        f.system.start(instances.back());
    }
    int sounding = 0;
    for (AudioInstanceId instance : instances) {
        EXPECT_EQ(f.state(instance).state, AudioPlaybackState::Playing);
        // The comparison adds 1 for an instance that holds a voice and 0 for one that doesn't.
        sounding += f.state(instance).voice != 0;
    }
    EXPECT_EQ(sounding, 4);
}

TEST(AudioSystem, BanksLoadOnceUnloadAndStayInsideTheirFolder)
{
    const auto folder = std::filesystem::path(audioSystemScratch("audio_system_banks"));
    std::filesystem::create_directories(folder / "Banks");
    // The file goes into the Banks subfolder, though loadBankFile is given the folder above it.
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the bank is read. The second entry is malformed because its cue is a string instead of a
    // boolean.
    std::ofstream(folder / "Banks" / "Test.bank") << R"({"events": [
        {"path": "test/hum", "looping": true, "length": 1.5, "cue": true, "bus": "bus:/ambient"},
        {"path": "test/bad", "cue": "yes"}]})";
    SilentAudioDevice device;
    AudioSystem system(&device);
    system.initialize(8);
    AudioBankId bank = 0, again = 0, outside = 0;
    ASSERT_EQ(system.loadBankFile(folder.string(), "Test.bank", bank), AudioResult::Ok);
    EXPECT_EQ(system.loadBankFile(folder.string(), "Test.bank", again), AudioResult::AlreadyLoaded);
    // Even when it answers AlreadyLoaded, the call fills in the id of the bank loaded the first
    // time.
    EXPECT_EQ(again, bank);
    // This path leads back to a file that does exist, so the refusal comes from the way out of the
    // folder and not from a missing file.
    EXPECT_EQ(system.loadBankFile(folder.string(), "../Banks/Test.bank", outside), AudioResult::BankNotFound);
    EXPECT_EQ(system.loadBankFile(folder.string(), "Missing.bank", outside), AudioResult::BankNotFound);

    const auto events = system.bankEvents(bank);
    ASSERT_EQ(events.size(), 1u);  // the malformed entry was skipped
    EXPECT_TRUE(events[0].hasCue);
    EXPECT_EQ(events[0].bus, "bus:/ambient");
    AudioEventId id = 0;
    ASSERT_EQ(system.lookupId("test/hum", id), AudioResult::Ok);
    AudioInstanceId hum = 0;
    ASSERT_EQ(system.createInstance(id, hum), AudioResult::Ok);
    system.start(hum);
    // Unloading takes the bank's events away and stops their playing instances, but the instance
    // handle still answers afterwards.
    ASSERT_EQ(system.unloadBank(bank), AudioResult::Ok);
    EXPECT_EQ(system.lookupId("test/hum", id), AudioResult::EventNotFound);
    AudioPlaybackState state{};
    ASSERT_EQ(system.getPlaybackState(hum, state), AudioResult::Ok);
    EXPECT_EQ(state, AudioPlaybackState::Stopped);
    EXPECT_EQ(system.unloadBank(bank), AudioResult::InvalidHandle);
    EXPECT_STREQ(audioErrorString(AudioResult::EventNotFound), "The requested event could not be found.");
    // A value outside the enumeration still gets a text, so callers can print whatever result they
    // hold.
    EXPECT_STREQ(audioErrorString(static_cast<AudioResult>(99)), "Unknown error.");
    std::filesystem::remove_all(folder);
}
