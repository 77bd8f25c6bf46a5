// Which controller a part gets, with which id, and how it is set up from the part's type data.
#include "ShapeTestSupport.h"
#include "support/TestSupport.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerFactory.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

using namespace shapetest;
using testsupport::RecordingConsole;

namespace {

// Records what setupController hands over and answers loadDefinition as the test chooses. Its id 9
// is fixed and does not come from the id provider.
class RecordingController : public ControllerBase {
public:
    explicit RecordingController(bool accept) : ControllerBase(9), m_accept(accept)
    {
        m_controllerType = ControllerType_Logic;
    }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    bool loadDefinition(const Json::Value& typeData) override
    {
        ++calls;
        // Keeps a copy, so the test can inspect the data after setupController has returned.
        seen = typeData;
        return m_accept;
    }
    int calls = 0;
    Json::Value seen;

private:
    bool m_accept;
};

class ControllerFactoryTest : public ::testing::Test {
protected:
    // Adds a one-cell box part whose extra keys are spliced in as raw JSON, so typeKeys must be
    // whole "key":value pairs without a leading comma. Every call counts m_next up and so returns
    // a new uuid.
    Uuid addPart(const std::string& typeKeys)
    {
        // 24 characters of prefix, 12 digits and the terminator make 37.
        char text[37];
        std::snprintf(text, sizeof text, "70000000-0000-4000-8000-%012d", ++m_next);
        const std::string doc = std::string("{\"partList\":[{\"uuid\":\"") + text +
                                "\",\"renderable\":{},\"box\":{\"x\":1,\"y\":1,\"z\":1}" +
                                (typeKeys.empty() ? "" : ",") + typeKeys + "}]}";
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and this
        // function has to return a uuid.
        EXPECT_TRUE(db.parsePartList(json(doc), 0)) << db.getLastError();
        return uuidFromString(text);
    }

    RecordingConsole log;
    // db is never handed this object, yet createController takes its ids from it, so it has to
    // exist while controllers are made.
    UniqueIdProvider ids;
    ShapeManager db{fixture("minimal")};
    int m_next = 0;
};

TEST_F(ControllerFactoryTest, EachTypeKeyMakesItsControllerClass)
{
    struct Case {
        std::string keys;
        ControllerType type;
        NetObjTypeId typeId;
    };
    // Several keys lead to one class: "timedjoint" and "controller" both give a sequence
    // controller, "preview" and "particlePreview" the same preview. Only "engine" looks at its
    // type text; "gasEngine" makes a petrol motor even when its type says "Electric".
    const std::vector<Case> cases = {
        {"\"engine\":{\"type\":\"Petrol\"}", ControllerType_PetrolMotor, NetObjTypeId::PetrolMotor},
        {"\"engine\":{\"type\":\"Electric\"}", ControllerType_ElectricMotor, NetObjTypeId::ElectricMotor},
        {"\"gasEngine\":{\"type\":\"Electric\"}", ControllerType_PetrolMotor, NetObjTypeId::PetrolMotor},
        {"\"electricEngine\":{}", ControllerType_ElectricMotor, NetObjTypeId::ElectricMotor},
        {"\"steering\":{}", ControllerType_Steering, NetObjTypeId::SteeringController},
        {"\"seat\":{}", ControllerType_Seat, NetObjTypeId::SeatController},
        {"\"timedjoint\":{}", ControllerType_Sequence, NetObjTypeId::SequenceController},
        {"\"controller\":{}", ControllerType_Sequence, NetObjTypeId::SequenceController},
        {"\"button\":{}", ControllerType_Button, NetObjTypeId::ButtonController},
        {"\"lever\":{}", ControllerType_Lever, NetObjTypeId::LeverController},
        {"\"sensor\":{}", ControllerType_Sensor, NetObjTypeId::SensorController},
        {"\"thruster\":{}", ControllerType_Thruster, NetObjTypeId::ThrusterController},
        {"\"radio\":{}", ControllerType_Radio, NetObjTypeId::RadioController},
        {"\"horn\":{}", ControllerType_Horn, NetObjTypeId::HornController},
        {"\"tone\":{}", ControllerType_Tone, NetObjTypeId::ToneController},
        {"\"logic\":{}", ControllerType_Logic, NetObjTypeId::LogicController},
        {"\"timer\":{}", ControllerType_Timer, NetObjTypeId::TimerController},
        {"\"spring\":{}", ControllerType_Spring, NetObjTypeId::SpringController},
        {"\"piston\":{}", ControllerType_Piston, NetObjTypeId::PistonController},
        {"\"simpleInteractive\":{}", ControllerType_Simple, NetObjTypeId::SimpleController},
        {"\"preview\":{}", ControllerType_ParticlePreview, NetObjTypeId::ParticlePreviewController},
        {"\"particlePreview\":{}", ControllerType_ParticlePreview, NetObjTypeId::ParticlePreviewController},
        {"\"spotlight\":{}", ControllerType_SpotLight, NetObjTypeId::SpotLightController},
        {"\"chest\":{}", ControllerType_Chest, NetObjTypeId::ChestController},
        {"\"scripted\":{}", ControllerType_Script, NetObjTypeId::ScriptController},
    };
    // Peeking takes no id, so the first controller made in the loop must receive exactly this one.
    std::int32_t expectedId = ids.peekNextId(UniqueIdKind::Controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::shared_ptr<ControllerBase> controller = db.createController(addPart(c.keys));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->getControllerType(), c.type);
        EXPECT_EQ(controller->getTypeId(), c.typeId);
        EXPECT_EQ(controller->getNetObjType(), NetObjType::Interactable);
        // Counts up with each row, so a factory that used two ids for one controller, or skipped
        // one, fails at that row.
        EXPECT_EQ(controller->getId(), expectedId++) << "consecutive ids";
        // createController has already set the controller's pointer to itself, so callers need not
        // do it.
        EXPECT_EQ(controller->getSelf(), controller);
    }
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

// A null result has two forms: parts that simply have no controller stay silent, while an engine
// of unknown type or an unsupported key logs one line. In both, the id may be taken only once a
// maker is known, or the sequence would get gaps.
TEST_F(ControllerFactoryTest, PartsWithoutAControllerConsumeNoId)
{
    struct Case {
        std::string keys;
        // Null means the row must log nothing at all.
        const char* report;
    };
    const std::vector<Case> cases = {
        {"", nullptr},
        {"\"bearing\":{}", nullptr},
        {"\"harvest\":{}", nullptr},
        {"\"engine\":{}", "Unrecognized motor type"},
        {"\"engine\":{\"type\":\"Diesel\"}", "Unrecognized motor type"},
        {"\"pointLight\":{}", "Unimplemented!"},
    };
    const std::int32_t before = ids.peekNextId(UniqueIdKind::Controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Cleared for each row, since the next check counts all lines. The part is added after
        // this, so its parsing has to be silent too.
        log.clear();
        EXPECT_EQ(db.createController(addPart(c.keys)), nullptr);
        EXPECT_EQ(log.lines().size(), c.report ? 1u : 0u) << log.dump();
        if (c.report)
            EXPECT_EQ(log.count(c.report), 1);
    }
    // A block and a uuid that was never added also give null and use no id.
    ASSERT_TRUE(db.parseBlockList(json(R"({"blockList":[{"uuid":"71000000-0000-4000-8000-000000000001","tiling":1}]})"), 0));
    EXPECT_EQ(db.createController(uuidFromString("71000000-0000-4000-8000-000000000001")), nullptr);
    EXPECT_EQ(db.createController(uuidFromString("71000000-0000-4000-8000-000000000002")), nullptr);
    EXPECT_EQ(ids.peekNextId(UniqueIdKind::Controller), before);
}

TEST(ControllerFactoryTable, TheButtonRowComesBeforeTheLeverRow)
{
    // Asks the table directly with two flags set, which shows that the order of rows decides. No
    // database or id provider is needed, as the maker takes the id as its argument.
    const ControllerFactory::Maker maker =
        ControllerFactory::makerFor(ShapeFlag_Button | ShapeFlag_Lever, Json::Value());
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker(1)->getControllerType(), ControllerType_Button);
    // The engine decides before every other row.
    Json::Value petrol(Json::objectValue);
    // The engine's choice depends on this text, so makerFor needs the type data as well as the
    // flags.
    petrol["type"] = "Petrol";
    EXPECT_EQ(ControllerFactory::makerFor(ShapeFlag_Engine | ShapeFlag_Seat, petrol)(1)->getControllerType(),
              ControllerType_PetrolMotor);
}

TEST_F(ControllerFactoryTest, SetupFillsAudioSlotsAndHandsOverTheTypeData)
{
    // One part covers three cases: a valid audio text, an audio value of the wrong type, and a key
    // that is only for the controller.
    const Uuid part = addPart(R"("seat":{"exitAudio":"Seat - Exit","enableAudio":3,"bones":[]})");
    auto controller = std::make_shared<RecordingController>(true);
    // Both slots are filled beforehand to show that setup overwrites only what the part names:
    // Enter keeps its text, Exit is replaced.
    controller->setAudioEvent(ControllerAudioSlot_Enter, "kept");
    controller->setAudioEvent(ControllerAudioSlot_Exit, "replaced");
    db.setupController(part, controller);
    // The map is compared whole, so the rejected "enableAudio" must not leave an entry. That bad
    // value is logged but does not stop setup, and loadDefinition still runs once.
    const std::map<std::int32_t, std::string> expected = {{0, "kept"}, {1, "Seat - Exit"}};
    EXPECT_EQ(controller->getAudioEvents(), expected);
    EXPECT_EQ(controller->calls, 1);
    // "bones" is found at the top level because the controller receives the object under "seat",
    // not the whole part.
    EXPECT_TRUE(controller->seen.isMember("bones"));
    EXPECT_EQ(log.count("'enableAudio' must be a text"), 1);
}

TEST_F(ControllerFactoryTest, SetupFailuresAreLogged)
{
    // Refuses every definition, so the last case fails inside the controller while the first two
    // must end before reaching it.
    auto controller = std::make_shared<RecordingController>(false);
    // A default uuid is passed over without a message, unlike an unknown one, which is logged
    // below.
    db.setupController(Uuid(), controller);
    EXPECT_EQ(controller->calls, 0);
    EXPECT_TRUE(log.lines().empty());

    const Uuid unknown = uuidFromString("72000000-0000-4000-8000-000000000001");
    db.setupController(unknown, controller);
    EXPECT_EQ(controller->calls, 0);
    EXPECT_EQ(log.count(" Failed to find shape Uuid: " + unknown.toString()), 1);

    const Uuid part = addPart("\"logic\":{}");
    db.setupController(part, controller);
    EXPECT_EQ(controller->calls, 1);
    // The id in this message is the part's uuid, not the controller's own id 9.
    EXPECT_EQ(log.count("Failed to setup controller ID: " + part.toString() + "Type: 13"), 1);
}

}  // namespace
