// Joints, characters, lifts and containers made on the server reach a client's registry through
// the records its receiver reads: created with the server's data, updated, and removed again.
// The two sides run one after the other in this process, the records passing between them as
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjReceiver.h"
#include "VorlixCommon/Network/NetObjUtil.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/Network/TickLag.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;

// A joint part of the authored data; every joint kind reads only that its part exists.
const char* const kBearingUuid = "5c8146fc-11b6-4007-86d2-65cab80ea4cb";

// One side's object registries. The receiver is never handed them, so the tests keep only one pair
// alive at a time: the server's is gone before the client's is made.
struct Registries {
    GOMBase registry;
    ContainerManager2 containers;
};

// The shape database of the authored data, for joints' creation data.
class AuthoredShapes {
public:
    // The path variables are registered before the shape sets load, so that paths starting with
    // them can be resolved during loading.
    AuthoredShapes()
    {
        const std::string data = VORLIX_DATA_DIR;
        (void)m_directories.addPathVariable("$GAME_DATA", data + "/Data");
        (void)m_directories.addPathVariable("$SURVIVAL_DATA", data + "/Survival");
        m_shapes = std::make_unique<ShapeManager>(data + "/Data");
        m_shapes->loadShapeSets();
    }

private:
    // Members are destroyed in reverse order, so the shape manager, declared last, goes before the
    // directories, the map and the id provider.
    DirectoryManager m_directories;
    UuidNetworkMap m_networkMap;
    UniqueIdProvider m_ids;
    std::unique_ptr<ShapeManager> m_shapes;
};

// Recorded assertions holding the fragment.
int assertsWith(const RecordingConsole& log, const std::string& fragment)
{
    // Counts matching assertions, not occurrences, and is case-sensitive: "not found" also matches
    // "Joint not found!".
    return int(std::count_if(log.asserts.begin(), log.asserts.end(),
                             [&](const std::string& text) { return text.find(fragment) != std::string::npos; }));
}

// Failure text for the checks: each recorded assertion on its own line, then the console's dump.
std::string assertList(const RecordingConsole& log)
{
    std::string all;
    for (const std::string& text : log.asserts) all += text + "\n";
    return all + log.dump();
}

std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    // Two pointers in braces select the vector's range constructor, as pointers cannot be byte
    // elements; the result is a copy independent of the stream.
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// Used on the server's object and on the client's copy, so that equal bytes mean both would be
// described alike to another client.
std::vector<std::uint8_t> creationBytes(const NetObj& object)
{
    BitStream stream;
    object.writeCreationData(stream, false);
    return bytesOf(stream);
}

struct KindCase {
    const char* name;
    NetObjType type;
    // Server: makes the object in the registries.
    std::function<std::shared_ptr<NetObj>(Registries&)> make;
    // Client: the registries' entry for the id, empty when there is none.
    std::function<std::shared_ptr<NetObj>(Registries&, std::int32_t)> find;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

const std::vector<KindCase>& kindCases()
{
    // The three joint cases share one NetObjType, so only the type id, checked separately in the
    // test, tells a bearing from a spring or a piston.
    static const std::vector<KindCase> cases = {
        {"bearing", NetObjType::Joint,
         [](Registries& r) { return r.registry.createRotationalJoint(uuidFromString(kBearingUuid), 0xFF3366FFu); },
         [](Registries& r, std::int32_t id) { return r.registry.getJoint(id); }},
        {"spring", NetObjType::Joint,
         [](Registries& r) { return r.registry.createSpringJoint(uuidFromString(kBearingUuid), 0xFF0000FFu); },
         [](Registries& r, std::int32_t id) { return r.registry.getJoint(id); }},
        {"piston", NetObjType::Joint,
         [](Registries& r) { return r.registry.createPistonJoint(uuidFromString(kBearingUuid), 0xFF00FF00u); },
         [](Registries& r, std::int32_t id) { return r.registry.getJoint(id); }},
        {"character", NetObjType::Character,
         [](Registries& r) {
             return r.registry.createCharacter(3, 0x1100001000000007ull, R"({"gender":"female"})",
                                               btVector3(1.5f, -2.25f, 4.0f));
         },
         [](Registries& r, std::int32_t id) { return r.registry.getCharacter(id); }},
        {"lift", NetObjType::Lift,
         [](Registries& r) { return r.registry.createLift(0x1100001000000009ull, btVector3(12, -8, 4), 5); },
         [](Registries& r, std::int32_t id) { return r.registry.getLift(id); }},
        {"container", NetObjType::Container,
         [](Registries& r) {
             auto container = r.containers.createContainer(6, 20);
             // An item goes in before any record is written, so the server's container is not
             // empty when it is serialised.
             container->setItem(2, ItemData{uuidFromString(kBearingUuid), -1, 0}, 7);
             return container;
         },
         [](Registries& r, std::int32_t id) { return r.containers.getContainer(id); }},
    };
    return cases;
}

// Holds only values and bytes, so it outlives the server objects it was taken from. An id of 0
// means that creation failed.
struct ServerRecords {
    std::int32_t id = 0;
    NetObjTypeId typeId = NetObjTypeId::None;
    std::vector<std::uint8_t> creation;
    BitStream createAndUpdate;  // the create record, then the update that follows it
    BitStream destroy;
};

// The server scope and the server's registries end with this function, leaving the caller free to
// build the client side in the same process.
ServerRecords serverRecordsFor(const KindCase& c)
{
    ServerRecords out;
    testsupport::ServerScope server;
    Registries r;
    std::shared_ptr<NetObj> object = c.make(r);
    // ASSERT_NE would not compile in a function that returns a value, so the failure is noted here
    // and the caller stops on the id that is still 0.
    EXPECT_NE(object, nullptr);
    if (!object) return out;
    out.id = object->getId();
    out.typeId = object->getTypeId();
    out.creation = creationBytes(*object);
    // Create must be written before update, since both go into one stream and are read in that
    // order. A result of 0 counts as nothing written.
    EXPECT_NE(ReplicationRecords::writeUpdateRecord(out.createAndUpdate, *object, NetObjUpdateKind::Create, false), 0u);
    EXPECT_NE(ReplicationRecords::writeUpdateRecord(out.createAndUpdate, *object, NetObjUpdateKind::Update, true), 0u);
    // Destroy gets its own stream because the client reads it later, and it is written while the
    // object still exists.
    EXPECT_NE(ReplicationRecords::writeUpdateRecord(out.destroy, *object, NetObjUpdateKind::Destroy, false), 0u);
    r.registry.cleanUp();
    return out;
}

// Gives each delivery its own stream, read from the start, while the recorded one stays const. The
// destroy record can therefore be delivered twice.
BitStream messageOf(const BitStream& records) { return BitStream(records.getData(), records.getNumberOfBytesUsed()); }

class ReplicatedKinds : public ::testing::TestWithParam<KindCase> {
protected:
    // Declared before the shapes, so assertions raised while they load are recorded too and count
    // in the checks below.
    RecordingConsole log{AssertMode::Record};
    AuthoredShapes shapes;
};

TEST_P(ReplicatedKinds, ArriveWithTheServersDataAndLeaveAgain)
{
    const KindCase& c = GetParam();
    // Must finish before the client's registries are made, so that the copy found later can only
    // have come from the records.
    const ServerRecords records = serverRecordsFor(c);
    ASSERT_GT(records.id, 0);

    Registries client;
    NetObjReceiver receiver(std::make_shared<TickLag>());
    BitStream arrive = messageOf(records.createAndUpdate);
    receiver.receiveUpdates(arrive);
    std::shared_ptr<NetObj> copy = c.find(client, records.id);
    ASSERT_NE(copy, nullptr) << assertList(log);
    EXPECT_EQ(copy->getNetObjType(), c.type);
    EXPECT_EQ(copy->getTypeId(), records.typeId);
    // The copy is serialised again after both records were applied, so a field lost on reading or
    // altered by the update shows up as a difference.
    EXPECT_EQ(creationBytes(*copy), records.creation);
    EXPECT_EQ(assertsWith(log, "not found"), 0) << assertList(log);
    EXPECT_EQ(assertsWith(log, "Unimplemented"), 0) << assertList(log);

    BitStream leave = messageOf(records.destroy);
    receiver.receiveUpdates(leave);
    // The lookup follows a tick of both registries, so the test does not require the entry to
    // vanish as soon as the record is read.
    client.registry.onGameTick(1);
    client.containers.onGameTick(1);
    // The local pointer still keeps the copy alive; what is checked is that the registry no longer
    // lists it.
    EXPECT_EQ(c.find(client, records.id), nullptr);
    EXPECT_EQ(assertsWith(log, "not found"), 0) << assertList(log);

    // A second removal finds nothing and says so.
    BitStream again = messageOf(records.destroy);
    receiver.receiveUpdates(again);
    // The count was 0 before this delivery, so exactly 1 means that the repeated removal alone
    // raised it.
    EXPECT_EQ(assertsWith(log, "not found!"), 1) << assertList(log);
    client.registry.cleanUp();
}

// The lambda's result ends each test's name, so case names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ReplicatedKinds, ::testing::ValuesIn(kindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call names an object or kind that cannot be served, and must return null and raise its one
// assertion.
TEST(ReplicatedKindsRefused, RecordsThatNameNothingHereChangeNothing)
{
    RecordingConsole log{AssertMode::Record};
    AuthoredShapes shapes;
    Registries client;
    BitStream empty;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<NetObj>()> apply;
        const char* assertion;
    };
    const std::vector<Case> cases = {
        {"pre-update of a missing joint", [] { return NetObjUtil::preUpdate(NetObjType::Joint, 44); },
         "Joint not found!"},
        {"pre-update of a body", [] { return NetObjUtil::preUpdate(NetObjType::Body, 44); }, "Unimplemented!"},
        {"joint of an unknown kind",
         [&] { return NetObjUtil::create(NetObjType::Joint, NetObjTypeId::DynamicBody, 45, empty, false); },
         "Unimplemented!"},
        {"update of a missing lift", [&] { return NetObjUtil::update(NetObjType::Lift, 46, empty, false); },
         "Lift not found!"},
        {"removal of a missing character", [&] { return NetObjUtil::remove(NetObjType::Character, 47, empty); },
         "Character not found!"},
        // The creative inventory is built on every machine; the server never sends it.
        {"update of the creative inventory",
         [&] { return NetObjUtil::update(NetObjType::Container, 0, empty, false); }, "Container not found!"},
    };
    // Puts container 0 in place first, so its refused update is not simply a lookup in an empty
    // registry.
    client.containers.initCreativeInventory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the whole loop and "Unimplemented!" is expected by two cases, so
        // each compares with the count just before it: 0 to 1, then 1 to 2.
        const int before = assertsWith(log, c.assertion);
        EXPECT_EQ(c.apply(), nullptr);
        EXPECT_EQ(assertsWith(log, c.assertion), before + 1) << assertList(log);
    }
    // The refused update must leave the existing container where it was.
    EXPECT_NE(client.containers.getContainer(0), nullptr);
    client.registry.cleanUp();
}

TEST(ReplicatedKindsRefused, ALiftTickStateIsLoggedAndSkipped)
{
    RecordingConsole log{AssertMode::Record};
    Registries client;
    BitStream empty;
    // False reports that the state was not read; the refusal must also leave both a log line and
    // an assertion, checked separately below.
    EXPECT_FALSE(NetObjUtil::readTickState(NetObjType::Lift, 3, 10, empty));
    EXPECT_EQ(log.count("Unimplemented state update received: "), 1) << log.dump();
    EXPECT_EQ(assertsWith(log, "Unimplemented!"), 1) << assertList(log);
}

}  // namespace
