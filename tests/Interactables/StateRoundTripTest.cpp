// Every kind's update state and tick state survive the trip through the bit stream: what a client
// reads back it writes again byte for byte, and its played-back output equals the server's.
#include <gtest/gtest.h>

#include <functional>

#include "ControllerTestSupport.h"
#include <json/reader.h>

#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/SimpleController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "VorlixCommon/Interactables/RadioController.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/TimerController.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Writes a request and lets the controller read it as the server would. The caller must hold a
// ServerScope, since none is opened here.
void apply(ControllerBase& controller, const std::function<void(BitStream&)>& write)
{
    BitStream request;
    write(request);
    BitStream in = readerOf(request);
    controller.readClientState(in);
}

// A kind made with its part definition, as the shape manager makes it on every peer.
template <typename T>
std::shared_ptr<ControllerBase> defined(std::uint32_t id, const std::string& definition)
{
    auto controller = make<T>(id);
    Json::Value json;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(definition.data(), definition.data() + definition.size(), &json, nullptr));
    // A refused definition fails the test but the controller is still returned, so later failures
    // of the same kind may stem from this one.
    EXPECT_TRUE(controller->loadDefinition(json));
    return controller;
}

// Three gears make 0 to 2 the valid choices. The petrol motor is set to 2, the last, and the
// electric motor to 1.
const std::string kGears = R"({"gears": [{"velocity": 90, "power": 1}, {"velocity": 180, "power": 2},
                                          {"velocity": 360, "power": 3}]})";
const std::string kTones = R"({"audio": [{"event": "Tone A"}, {"event": "Tone B"}]})";
// Four levels are needed because the thruster's request selects index 3, the only entry that gives
// a force.
const std::string kLevels = R"({"levels": [{}, {}, {}, {"averageForce": 9000}]})";

// One row describes a kind for all tests below. make builds server and client copies alike, so
// both start from the same definition. prepare is only used on the server copy and sends real
// requests, so it has to run inside a ServerScope.
struct KindCase {
    const char* name;
    std::function<std::shared_ptr<ControllerBase>(std::uint32_t)> make;
    // Brings a server copy into a non-default, active state.
    std::function<void(ControllerBase&)> prepare;
};

// Runs whole ticks in the order evaluate, commit, postSynchronize. A prepared setting shows in the
// output only after this, so states are written afterwards.
void runTicks(ControllerBase& controller, int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        controller.evaluate();
        controller.commit();
        controller.postSynchronize(1);
    }
}

// Each prepare writes exactly the fields, in order and width, that its kind reads from a client
// request. A changed request layout must be followed here. The names become part of the test
// names, so they must be unique and hold only letters, digits or underscores.
const KindCase kKinds[] = {
    {"Logic", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<LogicController>(id)); },
     [](ControllerBase& c) {
         // Nor turns an input that is off into an output that is on, so the gate needs no driving
         // signal.
         apply(c, [](BitStream& s) { s.write(std::uint8_t(LogicMode_Nor)); });
     }},
    {"Timer", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<TimerController>(id)); },
     [](ControllerBase& c) {
         apply(c, [](BitStream& s) {
             s.write(std::uint8_t(3));
             s.write(std::uint8_t(17));
         });
     }},
    {"Sensor", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<SensorController>(id)); },
     [](ControllerBase& c) {
         SensorSettings settings;
         settings.range = 33;
         settings.color = 0xFF123456u;
         settings.buttonMode = false;
         settings.colorMode = true;
         auto& sensor = static_cast<SensorController&>(c);
         // The sensor encodes its own request: requestSettings keeps the values, writeClientState
         // writes them and apply lets the same object read them back. The layout is therefore not
         // repeated here.
         sensor.requestSettings(settings);
         apply(c, [&](BitStream& s) { sensor.writeClientState(s); });
         // Triggered last, once the new settings have been taken over, so that the following tick
         // starts from them.
         sensor.triggerFromProjectile();
     }},
    {"Lever", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<LeverController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream&) {}); }},
    {"Button", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<ButtonController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(false); }); }},
    {"PetrolMotor", [](std::uint32_t id) { return defined<PetrolMotor>(id, kGears); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::uint8_t(2)); }); }},
    {"ElectricMotor", [](std::uint32_t id) { return defined<ElectricMotor>(id, kGears); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::uint8_t(1)); }); }},
    {"Seat", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<SeatController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::int32_t(-1)); }); }},
    {"Steering", [](std::uint32_t id) { return defined<SteeringController>(id, "{}"); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::uint8_t(SteeringInput_Left)); }); }},
    {"Thruster", [](std::uint32_t id) { return defined<ThrusterController>(id, kLevels); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::uint8_t(3)); }); }},
    {"Piston", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<PistonController>(id)); },
     [](ControllerBase& c) {
         apply(c, [](BitStream& s) {
             s.write(std::uint8_t(6));
             s.write(std::uint8_t(0));
         });
     }},
    {"Spring", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<SpringController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(std::uint8_t(0)); }); }},
    {"Horn", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<HornController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.write(0.8f); }); }},
    {"Tone", [](std::uint32_t id) { return defined<ToneController>(id, kTones); },
     [](ControllerBase& c) {
         apply(c, [](BitStream& s) {
             s.write(std::uint8_t(1));
             s.write(0.3f);
             s.write(std::uint8_t(70));
         });
     }},
    {"Radio", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<RadioController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream&) {}); }},
    {"Simple", [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<SimpleController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream&) {}); }},
    {"ParticlePreview",
     [](std::uint32_t id) { return std::static_pointer_cast<ControllerBase>(make<ParticlePreviewController>(id)); },
     [](ControllerBase& c) { apply(c, [](BitStream& s) { s.writeString16("Thruster"); }); }},
};

// The fixture holds no state. Each test builds its own server and client from the row it is given.
class StateRoundTripTest : public ::testing::TestWithParam<KindCase> {};

}  // namespace

TEST_P(StateRoundTripTest, UpdateStateReadsBackToTheSameBytes)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    std::shared_ptr<ControllerBase> server, child;
    BitStream written;
    {
        // Everything the server does stays inside this scope. The client is made after it has
        // closed and so reads the record as a client.
        ServerScope scope;
        server = GetParam().make(1);
        // The child is registered in links because the client has to find it again when it reads
        // the record.
        child = links.add<LogicController>(2);
        ASSERT_TRUE(server->connectController(child));
        GetParam().prepare(*server);
        runTicks(*server, 1);
        server->writeUpdateState(written, false, false);
    }
    std::shared_ptr<ControllerBase> client = GetParam().make(1);
    BitStream in = readerOf(written);
    client->readUpdateState(in, false);
    // An unread rest would mean that the client skipped a field the server had written.
    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
    BitStream again;
    client->writeUpdateState(again, false, false);
    // Comparing the bytes covers every field of every kind without naming any. A value that is
    // read but not kept would show up here as a difference.
    EXPECT_EQ(bytesOf(again), bytesOf(written));
    // The lists hold pointers, so this also shows that the client found the registered child
    // itself and not a copy.
    EXPECT_EQ(client->getChildren(), ControllerBase::ControllerList{child});
    EXPECT_EQ(client->isActive(), server->isActive());
    EXPECT_TRUE(log.asserts.empty());
}

TEST_P(StateRoundTripTest, ClientPlaysBackTheServersOutput)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    std::shared_ptr<ControllerBase> server;
    std::vector<bool> outputs;
    std::shared_ptr<ControllerBase> client = GetParam().make(1);
    // Six ticks, 100 to 105, are written and read before the first is played back. The client
    // therefore has to keep them apart by their tick number.
    for (std::uint32_t tick = 100; tick < 106; ++tick) {
        BitStream state;
        {
            ServerScope scope;
            // The server copy is made once, in the first pass and inside the scope, and then lives
            // on through all six ticks.
            if (!server) {
                server = GetParam().make(1);
                // Kinds that take no parent refuse the connection, and for them a maximum of zero
                // parents is accepted instead.
                ASSERT_TRUE(links.add<LogicController>(2)->connectController(server) ||
                            server->getMaxParentCount() == 0);
                GetParam().prepare(*server);
            }
            runTicks(*server, 1);
            server->writeTickState(state);
            // A tick state with priority 0 counts as an output that is off, whatever isActive()
            // says on the server.
            outputs.push_back(server->getTickStatePriority() > 0 && server->isActive());
        }
        BitStream in = readerOf(state);
        client->readTickState(static_cast<std::int32_t>(tick), in);
    }
    for (std::uint32_t tick = 100; tick < 106; ++tick) {
        // The playback tick chooses which of the stored states onGameTick applies, so it has to be
        // set first. Tick 103, for example, is compared with outputs[3].
        links.playbackTick = tick;
        client->onGameTick(1);
        EXPECT_EQ(client->isActive(), outputs[tick - 100]) << tick;
    }
}

// A record cut short anywhere, or one of stray bytes, is read without leaving the stream or the
// controller's own limits.
TEST_P(StateRoundTripTest, CutAndStrayRecordsAreReadSafely)
{
    // Asserts are recorded but not compared in this test, as a damaged record may well raise them.
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    links.add<LogicController>(2);
    BitStream written;
    {
        ServerScope scope;
        auto server = GetParam().make(1);
        ASSERT_TRUE(server->connectController(links.controllers[2]));
        GetParam().prepare(*server);
        runTicks(*server, 1);
        server->writeUpdateState(written, false, false);
    }
    const std::vector<std::uint8_t> bytes = bytesOf(written);
    // Every length from no bytes at all up to one byte short of the whole record is tried, each
    // with a new client so that no earlier remains help or hurt. The complete record is covered by
    // the first test.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        auto client = GetParam().make(1);
        BitStream in(bytes.data(), cut);
        client->readUpdateState(in, false);
        // The full record names one child, so a shortened one may give that child or none, but
        // never more.
        EXPECT_LE(client->getChildren().size(), 1u);
    }
    std::vector<std::uint8_t> stray(64);
    // A fixed pattern keeps failures repeatable. The cast keeps the low byte: i = 0 gives 11, i =
    // 1 gives 48, and i = 7 gives 270, which is stored as 14.
    for (std::size_t i = 0; i < stray.size(); ++i) stray[i] = static_cast<std::uint8_t>(i * 37 + 11);
    auto client = GetParam().make(1);
    BitStream in(stray.data(), stray.size());
    client->readUpdateState(in, false);
    // Whatever bytes were read, the frame index has to stay within 0 to 1023 on the upper side.
    EXPECT_LT(client->getUvFrameIndex(), 0x400);
    // The same stray bytes are then read as a client's request, by the controller that has just
    // taken them as its state. This path runs on the server and has to keep the same limit.
    BitStream request(stray.data(), stray.size());
    {
        ServerScope scope;
        client->readClientState(request);
    }
    EXPECT_LT(client->getUvFrameIndex(), 0x400);
}

// Runs each of the three tests once per row and ends its name with the row's name, so a failure
// tells the kind at once.
INSTANTIATE_TEST_SUITE_P(Kinds, StateRoundTripTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// A light's shine follows its input on every peer, so only its settings travel: the luminance
// chosen on the server and the colour of its paint reach the client and are written again as
// they came.
TEST(LightStateRoundTrip, LuminanceAndColourReachTheClient)
{
    // Both makers return the common LightController type, so the loop can ask either kind for its
    // luminance.
    const std::function<std::shared_ptr<LightController>(std::uint32_t)> kinds[] = {
        [](std::uint32_t id) { return std::static_pointer_cast<LightController>(make<LightController>(id)); },
        [](std::uint32_t id) { return std::static_pointer_cast<LightController>(make<SpotLightController>(id)); },
    };
    for (const auto& makeKind : kinds) {
        // The console and links are made anew for each kind, so the second starts without anything
        // left by the first.
        RecordingConsole log{AssertMode::Record};
        FakeLinks links;
        BitStream written;
        {
            ServerScope scope;
            auto server = makeKind(1);
            apply(*server, [](BitStream& s) { s.write(std::uint8_t(80)); });
            // Checked before anything is written, so a refused request is not mistaken for a value
            // lost on the way to the client.
            ASSERT_EQ(server->getLuminance(), 80);
            server->writeUpdateState(written, false, false);
        }
        auto client = makeKind(1);
        BitStream in = readerOf(written);
        client->readUpdateState(in, false);
        EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
        EXPECT_EQ(client->getLuminance(), 80);
        BitStream again;
        client->writeUpdateState(again, false, false);
        // The colour is not asked for by name. It is covered here, as the client can only write
        // the same bytes again if it kept all it read.
        EXPECT_EQ(bytesOf(again), bytesOf(written));
        EXPECT_TRUE(log.asserts.empty());
    }
}
