// The parts that only sound or show something: horn, tone, radio, simple animated part, chest and
// particle preview. Their sounds go to the recording audio layer, so every start, stop and
// parameter is visible.
#include <gtest/gtest.h>

#include <json/reader.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ChestController.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "VorlixCommon/Interactables/RadioController.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/SimpleController.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Malformed text marks the test as failed and prints the text, but does not end it: the caller
// still gets whatever value the reader left behind. A failed load after such a message is
// therefore only a consequence.
Json::Value parse(const std::string& text)
{
    Json::Value json;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, nullptr)) << text;
    return json;
}

// One game tick in the order the parts expect: evaluate, commit, then postSynchronize. Tests
// change an input first and look at the recorded calls only after this. Timed poses are not moved
// here; tests that watch them call update() with a frame time themselves.
void tick(ControllerBase& controller)
{
    controller.evaluate();
    controller.commit();
    controller.postSynchronize(1);
}

// Hands a client's request to the controller: write fills a fresh stream, which is then reopened
// for reading. No ServerScope is opened here, so the caller has to hold one. A lambda that writes
// nothing sends an empty request, which the radio takes as a toggle.
template <typename Write>
void request(ControllerBase& controller, Write write)
{
    BitStream out;
    write(out);
    BitStream in = readerOf(out);
    controller.readClientState(in);
}

// The audio recorder outlives every part that holds one of its sounds.
struct SoundScene {
    // Members are destroyed in reverse order, so the recorder goes last. Tests declare the scene
    // before their parts for the same reason: local parts are gone before the recorder is.
    AudioEventRecorder audio;
    HookRecorder hooks;
    // In Record mode a raised assert lands in log.asserts, where a test can compare it, and the
    // test runs on.
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
};

// Three entries make 0 to 2 the valid indices, so 3 is the first one past the end.
const std::string kThreeTones = R"({"audio": [{"event": "Tone A"}, {"event": "Tone B"}, {"event": "Tone C"}],
                                    "guiLayout": "ToneGui"})";

}  // namespace

TEST(HornController, SoundsOnlyWhileItsInputIsOn)
{
    SoundScene s;
    auto horn = make<HornController>(1);
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(horn));

    // On and off again before the horn looks: it never starts.
    input->on = true;
    input->on = false;
    tick(*horn);
    EXPECT_EQ(s.audio.count("Horn", "start"), 0u);

    input->on = true;
    tick(*horn);
    // The second tick with an unchanged input shows that the start belongs to the change from off
    // to on and is not repeated while the input stays on.
    tick(*horn);
    EXPECT_EQ(s.audio.count("Horn", "start"), 1u);
    EXPECT_TRUE(horn->isPlaying());
    const auto pitches = s.audio.calls("Horn", "setParameter");
    ASSERT_FALSE(pitches.empty());
    EXPECT_EQ(pitches.back().key, "pitch");
    // No pitch was requested, so 0.5 is the value a new horn starts with.
    EXPECT_FLOAT_EQ(pitches.back().value, 0.5f);

    input->on = false;
    tick(*horn);
    ASSERT_EQ(s.audio.count("Horn", "stop"), 1u);
    EXPECT_EQ(s.audio.calls("Horn", "stop")[0].value, 1.0f);
    EXPECT_FALSE(s.audio.instances("Horn")[0]->isPlaying());
}

TEST(HornController, LosingItsInputStopsTheSoundAtTheNextTick)
{
    SoundScene s;
    auto horn = make<HornController>(1);
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(horn));
    input->on = true;
    tick(*horn);
    // The input is still on when it is disconnected, so the stop can only come from the horn
    // noticing that it has no input any more.
    ASSERT_TRUE(input->disconnectController(horn));
    tick(*horn);
    EXPECT_EQ(s.audio.count("Horn", "stop"), 1u);
    EXPECT_FALSE(horn->isPlaying());
}

TEST(HornController, ButtonTravelsFullyInATenthOfASecond)
{
    SoundScene s;
    auto horn = make<HornController>(1);
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(horn));
    input->on = true;
    tick(*horn);
    // Each step of 0.05 s covers half the travel: the first gives 0.5, the second 1.0, and the
    // third, which would reach 1.5, is held at 1.0.
    horn->update(0.05f);
    EXPECT_FLOAT_EQ(horn->getPoseWeight(0), 0.5f);
    horn->update(0.05f);
    horn->update(0.05f);
    EXPECT_FLOAT_EQ(horn->getPoseWeight(0), 1.0f);
    input->on = false;
    tick(*horn);
    // The way back has the same speed, so one step of 0.1 s brings the full weight down to 0.
    horn->update(0.1f);
    EXPECT_FLOAT_EQ(horn->getPoseWeight(0), 0.0f);
}

TEST(HornController, WithoutASoundItStillFollowsItsWindow)
{
    SoundScene s;
    // The refusal has to be in place before the horn is made, because the horn's event name is
    // read as empty straight afterwards.
    s.audio.refuse("Horn");
    auto horn = make<HornController>(1);
    EXPECT_EQ(horn->getAudioEventName(), "");
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(horn));
    input->on = true;
    tick(*horn);
    // The input is on, yet without a sound there is nothing that could be playing. The tick must
    // still pass without trouble.
    EXPECT_FALSE(horn->isPlaying());
    ServerScope server;
    // The pitch is a setting of the horn and not of its sound, so a request changes it even when
    // no sound exists.
    request(*horn, [](BitStream& out) { out.write(0.8f); });
    EXPECT_FLOAT_EQ(horn->getPitch(), 0.8f);
}

// Every case must do three things at once: fail the load, log its reason and leave the sound list
// empty, so that no half-read list stays behind.
TEST(ToneController, RefusesDefinitionsWithoutAUsableList)
{
    struct Case {
        const char* name;
        std::string definition;
        const char* logged;
    };
    std::string tooMany = R"({"audio": [)";
    // Builds entries for i = 0 to 254, with a comma before each but the first. A list of exactly
    // this length is already refused.
    for (int i = 0; i < 255; ++i) tooMany += std::string(i ? "," : "") + R"({"event": "x"})";
    tooMany += "]}";
    const Case cases[] = {
        {"no list", "{}", "Missing 'audio' json element"},
        {"not a list", R"({"audio": "Tone A"})", "Missing 'audio' json element"},
        {"255 entries", tooMany, "Audio list max size: 255"},
    };
    for (const Case& c : cases) {
        // A new scene for each case keeps a message logged by an earlier one from satisfying the
        // check of a later one.
        SoundScene s;
        auto tone = make<ToneController>(1);
        EXPECT_FALSE(tone->loadDefinition(parse(c.definition))) << c.name;
        EXPECT_TRUE(s.log.contains(c.logged)) << c.name << "\n" << s.log.dump();
        EXPECT_EQ(tone->getSoundCount(), 0u) << c.name;
    }
}

TEST(ToneController, PicksItsSoundFromTheListAndPlaysItAtItsVolume)
{
    SoundScene s;
    auto tone = make<ToneController>(1);
    ASSERT_TRUE(tone->loadDefinition(parse(kThreeTones)));
    // Until a request arrives the tone uses index 0, the first entry of the list.
    EXPECT_EQ(tone->getAudioEventName(), "Tone A");
    EXPECT_EQ(tone->getSoundName(2), "Tone C");
    EXPECT_EQ(tone->getGuiLayout(), "ToneGui");
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(tone));
    // The input is on before the request, but no tick runs in between. The first evaluation
    // therefore already sees the new index, and Tone A is never started.
    input->on = true;
    {
        ServerScope server;
        request(*tone, [](BitStream& out) {
            // The request is read in this order and with these widths: index as one byte, pitch as
            // a float, volume as one byte. Index 1 selects Tone B, and volume 80 is a percentage
            // that reaches the sound as 0.8.
            out.write(std::uint8_t(1));
            out.write(0.25f);
            out.write(std::uint8_t(80));
        });
    }
    tick(*tone);
    EXPECT_EQ(s.audio.count("Tone B", "start"), 1u);
    EXPECT_EQ(s.audio.count("Tone A", "start"), 0u);
    // The volume may be set more than once, so only the last call counts. The check for an empty
    // list protects back().
    ASSERT_FALSE(s.audio.calls("Tone B", "setVolume").empty());
    EXPECT_FLOAT_EQ(s.audio.calls("Tone B", "setVolume").back().value, 0.8f);
    EXPECT_FLOAT_EQ(s.audio.instances("Tone B")[0]->getParameter("pitch"), 0.25f);
}

TEST(ToneController, AnIndexPastTheListIsRefusedAndTheSoundPlaysOn)
{
    SoundScene s;
    auto tone = make<ToneController>(1);
    ASSERT_TRUE(tone->loadDefinition(parse(kThreeTones)));
    ServerScope server;
    request(*tone, [](BitStream& out) {
        // The list holds indices 0 to 2, so 3 is the smallest index that has to be refused.
        out.write(std::uint8_t(3));
        out.write(0.5f);
        out.write(std::uint8_t(50));
    });
    EXPECT_EQ(tone->getAudioIndex(), 0);
    // A change of sound would have to let go of the old one. No requestStop shows that the bad
    // index was turned down before the sound was touched.
    EXPECT_EQ(s.audio.count("Tone A", "requestStop"), 0u);
    EXPECT_EQ(tone->getAudioEventName(), "Tone A");
}

// Loading a creation file does not finish the settings by itself: it marks the client state dirty,
// and writeClientState then carries the values as a request. The test reads that request back
// field by field.
TEST(HornAndTone, CreationFilesAskTheServerForTheirSettings)
{
    struct Case {
        const char* name;
        bool tone;
        std::string json;
        float pitch;
        std::uint8_t volume;
    };
    // The defaults differ by kind: a horn without a pitch asks for 0.5, a tone for 0.0 and a
    // volume of 50. The volume in the horn rows is a filler that is not compared.
    const Case cases[] = {
        {"horn without pitch", false, "{}", 0.5f, 0},
        {"horn with pitch", false, R"({"pitch": 0.7})", 0.7f, 0},
        {"tone without pitch or volume", true, "{}", 0.0f, 50},
        {"tone with both", true, R"({"pitch": 0.3, "volume": 20, "audioIndex": 2})", 0.3f, 20},
    };
    for (const Case& c : cases) {
        SoundScene s;
        // A tone is handled here through a pointer to HornController, so loadJson and
        // writeClientState must reach the tone's own versions for its three fields to be written.
        std::shared_ptr<HornController> part = c.tone ? make<ToneController>(1) : make<HornController>(1);
        part->loadJson(parse(c.json), 1, true);
        ASSERT_TRUE(part->isClientStateDirty()) << c.name;
        BitStream out;
        part->writeClientState(out);
        BitStream in = readerOf(out);
        if (c.tone) {
            // The index stands first in a tone's request and is read here to get to the pitch and
            // volume behind it.
            std::uint8_t index = 0, volume = 0;
            float pitch = 0.0f;
            ASSERT_TRUE(in.read(index) && in.read(pitch) && in.read(volume));
            EXPECT_FLOAT_EQ(pitch, c.pitch) << c.name;
            EXPECT_EQ(volume, c.volume) << c.name;
        } else {
            float pitch = 0.0f;
            ASSERT_TRUE(in.read(pitch));
            EXPECT_FLOAT_EQ(pitch, c.pitch) << c.name;
        }
        // Nothing may be left over: a horn's request ends after its pitch, a tone's after its
        // volume.
        EXPECT_EQ(in.getNumberOfUnreadBits(), 0u) << c.name;
    }
}

// The return value tells whether the use ended in an alert. If it did, the client state stays
// clean and nothing is sent. Otherwise onInteract returns false and only marks the state dirty, as
// the toggle itself happens when the server reads the request.
TEST(RadioController, UseExplainsWhyItWillNotSwitchUnderASwitchingInput)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ControllerBase>()> make;
        const char* alert;  // null: the use toggles
    };
    const Case cases[] = {
        {"button", [] { return make<ButtonController>(2); }, "#{ALERT_RADIO_CONNECTED_TO_BUTTON}"},
        {"lever", [] { return make<LeverController>(2); }, "#{ALERT_RADIO_CONNECTED_TO_SWITCH}"},
        {"sensor", [] { return make<SensorController>(2); }, "#{ALERT_RADIO_CONNECTED_TO_SENSOR}"},
        {"seat", [] { return make<SeatController>(2); }, nullptr},
        {"nothing", [] { return nullptr; }, nullptr},
    };
    for (const Case& c : cases) {
        SoundScene s;
        auto radio = make<RadioController>(1);
        // The last row's maker returns null, which leaves the radio without an input.
        if (auto input = c.make()) ASSERT_TRUE(input->connectController(radio)) << c.name;
        const bool handled = radio->onInteract(nullptr);
        EXPECT_EQ(handled, c.alert != nullptr) << c.name;
        EXPECT_EQ(radio->isClientStateDirty(), c.alert == nullptr) << c.name;
        // The whole list is compared, so a second alert or one shown in a toggling case would fail
        // as well.
        EXPECT_EQ(s.hooks.alerts, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{}) << c.name;
    }
}

TEST(RadioController, PlaysInStepWhileOnAndFadesOutWhenOff)
{
    SoundScene s;
    auto radio = make<RadioController>(1);
    {
        ServerScope server;
        // The radio's request has no content: its arrival alone is the toggle, here from off to
        // on.
        request(*radio, [](BitStream&) {});
    }
    EXPECT_TRUE(radio->isActive());
    tick(*radio);
    EXPECT_TRUE(radio->isPlaying());
    EXPECT_FLOAT_EQ(radio->getPoseWeight(0), 1.0f);
    const auto calls = s.audio.calls();
    // The search runs over the calls of all sounds in their recorded order, because the point is
    // what directly follows the start: the timeline has to be synchronised by the very next call.
    // The check of start + 1 keeps the iterator from being read at the end.
    const auto start = std::find_if(calls.begin(), calls.end(), [](const AudioCall& c) { return c.operation == "start"; });
    ASSERT_NE(start, calls.end());
    ASSERT_NE(start + 1, calls.end());
    EXPECT_EQ((start + 1)->operation, "syncTimeline");
    tick(*radio);
    EXPECT_EQ(s.audio.count("Radio", "start"), 1u);

    // Two requests in one tick toggle twice.
    {
        ServerScope server;
        // The first request turns the radio off and the second on again, both before a tick, so it
        // ends as active as it began and no stop is asked for.
        request(*radio, [](BitStream&) {});
        request(*radio, [](BitStream&) {});
    }
    EXPECT_TRUE(radio->isActive());
    {
        ServerScope server;
        request(*radio, [](BitStream&) {});
    }
    tick(*radio);
    ASSERT_EQ(s.audio.count("Radio", "requestStop"), 1u);
    // The radio ends its sound through requestStop, where the horn uses stop. isPlaying() is false
    // as soon as the request has been made.
    EXPECT_EQ(s.audio.calls("Radio", "requestStop")[0].value, 0.0f);
    EXPECT_FALSE(radio->isPlaying());
}

TEST(RadioController, ASeatDecidesTheSoundWhateverItsSetting)
{
    SoundScene s;
    auto radio = make<RadioController>(1);
    auto seat = make<SwitchStub>(2);
    ASSERT_TRUE(seat->connectController(radio));
    {
        ServerScope server;
        request(*radio, [](BitStream&) {});
    }
    tick(*radio);
    // The radio was toggled on, but its seat is off, and the input wins: no sound is started at
    // all.
    EXPECT_FALSE(radio->isPlaying());
    EXPECT_EQ(s.audio.count("Radio", "start"), 0u);
    // Only the seat changes here, with no further request, and that alone starts the sound.
    seat->on = true;
    tick(*radio);
    EXPECT_TRUE(radio->isPlaying());
}

TEST(SimpleController, AnimationTimeMustBePositive)
{
    struct Case {
        const char* definition;
        float time;
        const char* logged;  // null: nothing logged
    };
    // A time of zero or below does not fail the load. It is replaced by 1.0 and logged, with zero
    // counting as not positive. A missing entry gives the same 1.0 without any message.
    const Case cases[] = {
        {"{}", 1.0f, nullptr},
        {R"({"animationTime": 0.5})", 0.5f, nullptr},
        {R"({"animationTime": -2})", 1.0f, "Animation time set to -2, clamped to 1.0"},
        {R"({"animationTime": 0})", 1.0f, "Animation time set to 0, clamped to 1.0"},
    };
    for (const Case& c : cases) {
        SoundScene s;
        auto part = make<SimpleController>(1);
        EXPECT_TRUE(part->loadDefinition(parse(c.definition)));
        EXPECT_FLOAT_EQ(part->getAnimationTime(), c.time) << c.definition;
        // Rows without a message demand that no error at all was logged.
        if (c.logged)
            EXPECT_TRUE(s.log.contains(c.logged)) << s.log.dump();
        else
            EXPECT_EQ(s.log.errorCount(), 0) << s.log.dump();
    }
}

TEST(SimpleController, AnimatesAndSoundsWithItsInput)
{
    SoundScene s;
    auto part = make<SimpleController>(1);
    part->setAudioEvent(ControllerAudioSlot_Enable, "Door open");
    part->setAudioEvent(ControllerAudioSlot_Disable, "Door close");
    ASSERT_TRUE(part->loadDefinition(parse(R"({"animationTime": 0.5, "sustainedAudio": "Hum"})")));
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(part));

    input->on = true;
    tick(*part);
    // The two kinds of sound are seen in different places: the one-shot sounds of the slots arrive
    // in hooks.sounds, while the sustained sound is an event of the audio recorder.
    EXPECT_EQ(s.hooks.sounds, std::vector<std::string>{"Door open"});
    EXPECT_EQ(s.audio.count("Hum", "start"), 1u);
    // With an animation time of 0.5 s, each frame of 0.1 s adds a fifth of the travel, so five
    // frames reach the full weight.
    for (int frame = 0; frame < 5; ++frame) part->update(0.1f);
    EXPECT_FLOAT_EQ(part->getPoseWeight(0), 1.0f);
    tick(*part);
    EXPECT_EQ(s.audio.count("Hum", "start"), 1u);

    input->on = false;
    tick(*part);
    EXPECT_EQ(s.hooks.sounds, (std::vector<std::string>{"Door open", "Door close"}));
    EXPECT_EQ(s.audio.count("Hum", "stop"), 1u);
    for (int frame = 0; frame < 5; ++frame) part->update(0.1f);
    // Five float steps down from 1.0 may leave a tiny remainder, hence a tolerance instead of an
    // exact zero.
    EXPECT_NEAR(part->getPoseWeight(0), 0.0f, 1e-6f);
}

// A lost input is no switch-off by the player (no "disableAudio"), but the sustained sound must
// not outlive it.
TEST(SimpleController, LosingItsInputStopsTheSustainedSoundQuietly)
{
    SoundScene s;
    auto part = make<SimpleController>(1);
    part->setAudioEvent(ControllerAudioSlot_Disable, "Door close");
    ASSERT_TRUE(part->loadDefinition(parse(R"({"sustainedAudio": "Hum"})")));
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(part));
    input->on = true;
    tick(*part);
    ASSERT_TRUE(s.audio.instances("Hum")[0]->isPlaying());
    ASSERT_TRUE(input->disconnectController(part));
    tick(*part);
    EXPECT_FALSE(part->isOn());
    // Only the Disable slot has a sound, so switching on adds nothing to the list. An empty list
    // then proves that the closing sound was not played.
    EXPECT_TRUE(s.hooks.sounds.empty());
    EXPECT_FALSE(s.audio.instances("Hum")[0]->isPlaying());
}

TEST(ChestController, OwnsAContainerThatClientsFindByItsId)
{
    SoundScene s;
    // Neither object is passed to the chest, which reaches them on its own. They are declared
    // before the chests, so they also outlive them.
    UniqueIdProvider ids;
    ContainerManager2 containers;
    auto chest = make<ChestController>(1);
    BitStream creation;
    {
        ServerScope server;
        // On the server, loading the definition is what creates the container, so it has to run
        // inside the scope and before the first getContainer().
        ASSERT_TRUE(chest->loadDefinition(parse("{}")));
        ASSERT_TRUE(chest->getContainer());
        EXPECT_EQ(chest->getContainer()->getSize(), ChestController::kDefaultSize);
        EXPECT_EQ(chest->getContainer(1), nullptr);
        // hasContainer() does not follow getContainer(): it is false for the empty container that
        // already exists and becomes true once an item lies in it.
        EXPECT_FALSE(chest->hasContainer());
        const ItemData item{Uuid(std::array<std::uint8_t, 16>{1}), -1, 0};
        ASSERT_TRUE(chest->getContainer()->setItem(9, item, 1));
        EXPECT_TRUE(chest->hasContainer());
        chest->writeCreationData(creation, false);
    }
    BitStream in = readerOf(creation);
    std::uint32_t containerId = 0, hostId = 0;
    std::uint8_t hostType = 0;
    // The creation record starts with the container id, followed by the host id and the host type
    // as one byte. A client needs the id to find the container.
    ASSERT_TRUE(in.read(containerId) && in.read(hostId) && in.read(hostType));
    EXPECT_EQ(containerId, static_cast<std::uint32_t>(chest->getContainer()->getId()));

    auto client = make<ChestController>(1);
    // The first reader has already moved past these fields, so the client gets a new one over the
    // same bytes.
    BitStream again = readerOf(creation);
    client->readCreationData(again, false);
    // Both chests look into the same manager here, so finding the container by its id must give
    // the very same object.
    EXPECT_EQ(client->getContainer(), chest->getContainer());
    EXPECT_TRUE(s.log.asserts.empty());

    // The chest takes its container along when the server removes it.
    {
        ServerScope server;
        chest->destroy();
    }
    // The container is only marked for removal and can still be reached through the chest.
    EXPECT_TRUE(chest->getContainer()->wantsDestruction());
}

TEST(ChestController, AClientThatCannotFindTheContainerReportsIt)
{
    SoundScene s;
    ContainerManager2 containers;
    auto client = make<ChestController>(1);
    BitStream creation;
    // The manager is new and empty, so no container has the id 77. The client is left with a null
    // container and one recorded assert.
    creation.write(std::uint32_t(77));
    creation.write(std::uint32_t(0));
    creation.write(std::uint8_t(0));
    BitStream in = readerOf(creation);
    client->readCreationData(in, false);
    EXPECT_EQ(client->getContainer(), nullptr);
    EXPECT_EQ(s.log.asserts, std::vector<std::string>{"m_container"});
}

TEST(ParticlePreviewController, ShowsTheNameTheServerAccepted)
{
    SoundScene s;
    auto preview = make<ParticlePreviewController>(1);
    ASSERT_TRUE(preview->loadDefinition(parse(R"({"effect": "PistonExhaust"})")));
    // The definition's effect is only a wish at this point. The name in use stays at its default
    // until the server has read the request.
    EXPECT_EQ(preview->getEffectName(), "preview");
    ASSERT_TRUE(preview->isClientStateDirty());
    BitStream out;
    preview->writeClientState(out);
    {
        ServerScope server;
        BitStream in = readerOf(out);
        preview->readClientState(in);
    }
    EXPECT_EQ(preview->getEffectName(), "PistonExhaust");

    // The same name again changes nothing but is still replicated.
    const auto revision = preview->getRevision();
    {
        ServerScope server;
        BitStream in = readerOf(out);
        preview->readClientState(in);
    }
    EXPECT_EQ(preview->getEffectName(), "PistonExhaust");
    EXPECT_GT(preview->getRevision(), revision);

    // A creation without "effect" asks for the default.
    auto loaded = make<ParticlePreviewController>(2);
    loaded->loadJson(parse("{}"), 1, true);
    EXPECT_EQ(loaded->getRequestedEffectName(), "preview");
}

TEST(ParticlePreviewController, ANameLongerThanItsBufferIsReadPast)
{
    SoundScene s;
    auto preview = make<ParticlePreviewController>(1);
    BitStream record;
    ControllerBase::ControllerList none;
    record.write(std::uint8_t(0));
    record.write(std::uint8_t(0));
    // With 256 characters the name is too long to be kept, but its bytes still have to be
    // consumed, or everything behind it in the stream would be read from the wrong place.
    record.writeString16(std::string(256, 'x'));
    // A marker directly behind the name. Reading it back unchanged shows that the stream stands
    // exactly at the end of the name.
    record.write(std::uint32_t(0xC0FFEE));
    BitStream in = readerOf(record);
    preview->readUpdateState(in, false);
    EXPECT_EQ(preview->getEffectName(), "preview");
    std::uint32_t after = 0;
    ASSERT_TRUE(in.read(after));
    EXPECT_EQ(after, 0xC0FFEEu);
}
