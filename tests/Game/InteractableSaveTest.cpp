// Every interactable part of the game's data, left by a player in a state of its own, goes
// through the save file a hosted session writes as it ends and comes back in the next process
// started on that file (as a command-line restart or a load from the menu starts it) as it was
// left: the same saved form byte for byte, and what the player sees of it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "Game/HostedSessionTest.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

using namespace sessiontest;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string hex(const BitStream& stream)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < stream.getNumberOfBytesUsed(); ++i) {
        text += digits[stream.getData()[i] >> 4];
        text += digits[stream.getData()[i] & 15];
    }
    return text;
}

// What the save file holds of a part: its creation data and its update state, in the save form.
std::string saveForm(const ControllerBase& controller)
{
    BitStream creation;
    controller.writeCreationData(creation, true);
    BitStream state;
    controller.writeUpdateState(state, true, false);
    return hex(creation) + "/" + hex(state);
}

// A player's request as the host receives it from the part's window or the use key.
void request(ControllerBase& controller, const std::function<void(BitStream&)>& write)
{
    BitStream stream;
    write(stream);
    controller.readClientState(stream);
}

enum class Host { Part, Spring, Piston };

using Parts = std::map<std::string, std::shared_ptr<ControllerBase>>;

struct KindRow {
    const char* name;
    // The part in the game's data.
    const char* uuid;
    Host host;
    // The player's settings in its window (server side), made while building.
    std::function<void(ControllerBase&)> setUp;
};

// The wiring the player makes: the lever drives a horn, a light and a logic gate; the gate drives
// a timer and a sequence. Switching the lever on afterwards changes every one of them by the tick.
const std::pair<const char*, const char*> kWires[] = {
    {"Lever", "Horn"}, {"Lever", "SpotLight"}, {"Lever", "Logic"}, {"Logic", "Timer"}, {"Logic", "Sequence"},
};

// One row per part of the game's data that has an interactable (a point light has none).
const KindRow kKinds[] = {
    {"Lever", "acd7fbd0-2f16-4253-9a5e-721fd683229d", Host::Part, [](ControllerBase&) {}},
    {"Button", "1bf6ed63-e704-4d79-a4f7-950c7834b8a7", Host::Part, [](ControllerBase&) {}},
    {"Logic", "691c6504-20b6-4a96-bbe1-9d6565c92417", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(LogicMode_Or)); }); }},
    {"Timer", "b37daf43-7ac4-468b-8287-cae57dc3666c", Host::Part,
     [](ControllerBase& c) {
         // A delay shorter than the ticks before the save: on, and its line full.
         request(c, [](BitStream& s) {
             s.write(std::uint8_t(0));
             s.write(std::uint8_t(3));
         });
     }},
    {"Sensor", "dda5f4b8-d7b8-497f-b955-f3e6dd01626e", Host::Part,
     [](ControllerBase& c) {
         auto& sensor = static_cast<SensorController&>(c);
         SensorSettings settings;
         settings.range = 33;
         settings.colorMode = true;
         settings.buttonMode = false;
         settings.color = 0xFF123456u;
         sensor.requestSettings(settings);
         request(c, [&](BitStream& s) { sensor.writeClientState(s); });
     }},
    {"Sequence", "128515bd-e3a0-451f-aa61-40111b0932d2", Host::Part,
     [](ControllerBase& c) {
         // Slower frames; the gate starts it and its play head runs.
         auto& sequence = static_cast<SequenceController&>(c);
         SequenceEditBuffer edit;
         edit.timePerFrame = 0.5f;
         sequence.requestEdit(edit);
         request(c, [&](BitStream& s) { sequence.writeClientState(s); });
     }},
    {"PetrolEngine", "c56cf74a-ea56-4d41-96be-236a3f9a8c52", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(2)); }); }},
    {"Engine", "da916478-534f-4ca4-98ea-7d3976daf4ab", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(0)); }); }},
    {"ElectricEngine", "db270d46-cb84-49f3-8488-8135de9eec37", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(1)); }); }},
    {"Steering", "9697a75b-99e9-42d3-b827-750ec55d2d4c", Host::Part, [](ControllerBase&) {}},
    {"Seat", "927a9993-0685-4c0f-ba2b-15b9ef63c687", Host::Part, [](ControllerBase&) {}},
    {"Thruster", "c5fa6b47-43fe-4977-8a72-dd7386890b2a", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(3)); }); }},
    {"Radio", "8cc85980-641d-42d6-9a04-f39e43d813d3", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream&) {}); }},
    {"Horn", "f3888534-1213-459a-9d14-75157db2ded7", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(0.8f); }); }},
    {"Tone", "c8e0b466-d5a7-4473-967f-be7653a56f12", Host::Part,
     [](ControllerBase& c) {
         request(c, [](BitStream& s) {
             s.write(std::uint8_t(1));
             s.write(0.3f);
             s.write(std::uint8_t(70));
         });
     }},
    {"ParticlePreview", "072249fd-5341-49d6-9436-9b4eb3a5abf0", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.writeString16("Thruster"); }); }},
    {"SpotLight", "f752a20e-160c-4742-9e43-7920fc44db04", Host::Part,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(80)); }); }},
    {"Simple", "77acff34-05df-44ee-9a14-9408978e7d0d", Host::Part, [](ControllerBase&) {}},
    // A scripted part that switches by itself; its storage has its own test.
    {"Blinker", "245af630-190e-4108-ad8f-e7e4b3a93b0c", Host::Part, [](ControllerBase&) {}},
    {"Chest", "a229317b-7e6f-4424-8d61-767e86ee174c", Host::Part,
     [](ControllerBase& c) {
         const auto container = c.getContainer();
         container->setItem(2, ItemData{uuidFromString("a229317b-7e6f-4424-8d61-767e86ee174c"), -1, 0}, 3);
         container->markChanged();
     }},
    {"Spring", "dc38f9c0-0d1f-4eb6-9bc7-30acaab8d548", Host::Spring,
     [](ControllerBase& c) { request(c, [](BitStream& s) { s.write(std::uint8_t(0)); }); }},
    {"Piston", "b5176872-38a9-4e38-9ebf-3988905ca4fe", Host::Piston,
     [](ControllerBase& c) {
         request(c, [](BitStream& s) {
             s.write(std::uint8_t(3));
             s.write(std::uint8_t(0));
         });
     }},
};

// The part as the file holds it: its row, its id and its saved form.
std::string stored(const KindRow& row, const ControllerBase& part)
{
    return std::string(row.name) + " " + std::to_string(part.getId()) + " " + saveForm(part);
}

// What the player finds of it once the game runs: whether it is on (a light follows its switch
// from the first tick), and what it holds.
std::string shown(const ControllerBase& part)
{
    std::ostringstream out;
    out << (part.isActive() ? "on" : "off");
    if (const auto container = part.getContainer())
        for (std::uint32_t slot = 0; slot < container->getSize(); ++slot)
            if (container->getQuantity(static_cast<std::int32_t>(slot)) != 0)
                out << " slot " << slot << " x" << container->getQuantity(static_cast<std::int32_t>(slot));
    return out.str();
}

class DISABLED_InteractableSaveChild : public HostedSessionTest {
protected:
    void SetUp() override
    {
        m_path = environmentValue("VORLIX_PART_SAVE_PATH");
        m_description = environmentValue("VORLIX_PART_SAVE_DESCRIPTION");
        ASSERT_FALSE(m_path.empty());
        ASSERT_FALSE(m_description.empty());
        GameInfo info = hostedGame();
        info.m_iSeed = 5;
        info.m_savePath = m_path;
        ASSERT_NO_FATAL_FAILURE(startSession(info, !std::filesystem::exists(m_path)));
    }

    std::string m_path;
    std::string m_description;
};

// Builds every row's part on a wall, wires and sets them, switches the lever on, plays on a
// little and ends.
TEST_F(DISABLED_InteractableSaveChild, BuildsLeavesAndEnds)
{
    ShapeManager& shapes = *m_session->shapeManager();
    Uuid block;
    for (const Uuid& uuid : shapes.getShapeUuids())
        if (shapes.isBlock(uuid)) block = uuid;
    ASSERT_FALSE(block.isNil());
    const Uuid bearingPart = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
    const Uuid pointLightPart = uuidFromString("577e1106-8f96-4bd4-ba73-197902bb808a");

    // Every kind the game's data makes is a row here: a new one fails this until it has one.
    std::set<NetObjTypeId> rowKinds;
    Parts parts;
    auto wall = m_registry->createStaticBody(btTransform(btQuaternion::getIdentity(), btVector3(2, 2, 0)), 0);
    int x = 0;
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.name);
        const Uuid uuid = uuidFromString(row.uuid);
        std::shared_ptr<ControllerBase> controller;
        if (row.host == Host::Part) {
            auto shape = m_registry->createChildShape({x, 0, 0}, {0, 0, 1}, {1, 0, 0}, shapes.createPartShape(uuid, 0xFF3366AAu));
            ASSERT_NE(shape, nullptr);
            m_registry->attachShapeToBody(shape, wall, true);
            controller = shapes.createController(uuid);
            ASSERT_NE(controller, nullptr);
            shape->setController(controller);
            ASSERT_TRUE(m_registry->addController(controller));
        } else {
            auto stone = m_registry->createChildShape({x, 0, 0}, {0, 0, 1}, {1, 0, 0}, shapes.createBlockShape(block, 0xFF808080u, {1, 1, 1}));
            m_registry->attachShapeToBody(stone, wall, true);
            std::shared_ptr<Joint> joint;
            if (row.host == Host::Spring)
                joint = m_registry->createSpringJoint(uuid, 0xFF2222FFu);
            else
                joint = m_registry->createPistonJoint(uuid, 0xFF2222FFu);
            ASSERT_NE(joint, nullptr);
            joint->setAttachmentA({x, 0, 1}, {0, 0, 1}, {1, 0, 0}, stone);
            stone->addJoint({x, 0, 1}, joint);
            controller = m_registry->createControllerForJoint(uuid, joint);
            ASSERT_NE(controller, nullptr);
        }
        rowKinds.insert(controller->getTypeId());
        parts[row.name] = controller;
        x += 2;
    }
    for (const Uuid& uuid : shapes.getShapeUuids()) {
        // A point light part makes no interactable (asserted as unimplemented).
        if (uuid == bearingPart || uuid == pointLightPart) continue;
        if (auto made = shapes.createController(uuid))
            EXPECT_EQ(rowKinds.count(made->getTypeId()), 1u) << "no row for the interactable of part " << uuid.toString();
    }
    for (const auto& [parent, child] : kWires) ASSERT_TRUE(parts.at(parent)->connectController(parts.at(child)));
    for (const KindRow& row : kKinds) row.setUp(*parts.at(row.name));
    runFrames(5);
    // Built, wired and set, and saved so: now the player switches the lever on and presses the
    // button once, and the game runs on a little before it ends.
    request(*parts.at("Lever"), [](BitStream&) {});
    request(*parts.at("Button"), [](BitStream& s) { s.write(false); });
    runFrames(2);
    request(*parts.at("Button"), [](BitStream& s) { s.write(true); });
    runFrames(10);
    for (const char* on : {"Lever", "Logic", "Timer", "SpotLight"}) EXPECT_TRUE(parts.at(on)->isActive()) << on;

    std::ofstream file(m_description);
    for (const KindRow& row : kKinds) file << stored(row, *parts.at(row.name)) << "|" << shown(*parts.at(row.name)) << "\n";
    file.close();
    wall.reset();
    parts.clear();
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

// Opens the save the last process ended and compares each row: the saved form as loaded, and
// what the player sees once the game ran a few ticks.
TEST_F(DISABLED_InteractableSaveChild, OpensAndCompares)
{
    std::ifstream in(m_description);
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        const std::size_t bar = line.find('|');
        expected[line.substr(0, line.find(' '))] = {line.substr(0, bar), line.substr(bar + 1)};
    }
    ASSERT_EQ(expected.size(), std::size(kKinds));
    const auto& controllers = m_registry->getControllerMap();
    Parts parts;
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.name);
        std::istringstream fields(expected[row.name].first);
        std::string name;
        std::int32_t id = 0;
        fields >> name >> id;
        const auto found = controllers.find(id);
        ASSERT_TRUE(found.found()) << "part " << id << " did not come back";
        parts[row.name] = found.value();
        EXPECT_EQ(stored(row, *found.value()), expected[row.name].first);
    }
    runFrames(3);
    for (const KindRow& row : kKinds) EXPECT_EQ(shown(*parts.at(row.name)), expected[row.name].second) << row.name;
    parts.clear();
    endSession();
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

TEST(InteractableSave, EveryKindComesBackFromTheSaveFileAsThePlayerLeftIt)
{
    testsupport::TempFolder temp;
    const std::string path = temp / "world.db";
    const std::string description = temp / "parts.txt";
    const auto child = [&](const char* test) {
        return testsupport::runInFreshProcess({std::string("DISABLED_InteractableSaveChild.") + test,
                                               {{"VORLIX_PART_SAVE_PATH", path},
                                                {"VORLIX_PART_SAVE_DESCRIPTION", description},
                                                {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    };
    const auto built = child("BuildsLeavesAndEnds");
    ASSERT_TRUE(built.passedExactly(1)) << built.output;
    const auto opened = child("OpensAndCompares");
    EXPECT_TRUE(opened.passedExactly(1)) << opened.output;
}

}  // namespace
