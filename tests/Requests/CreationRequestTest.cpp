// Creation requests: a player's lift exported as creation text and a creation text imported onto
// the player's empty lift, with the answers each request gets and what a bad text is told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <json/json.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Creations/CreationImportExportManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"

using namespace requesttest;

namespace {

using Code = CreationImport::ResultCode;

// What the manager sent, message by message.
struct SentMessages : NetworkSendInterface {
    struct Message {
        std::uint64_t userId;
        std::vector<std::uint8_t> bytes;
    };
    // The bytes are copied, so a message stays readable after the sender reuses its buffer. The
    // user pointer is dereferenced and must not be null. Every send reports success.
    bool send(const std::uint64_t* user, const void* data, std::uint32_t count, std::uint8_t) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        messages.push_back({*user, std::vector<std::uint8_t>(bytes, bytes + count)});
        return true;
    }
    // Forwards to the other overload, so both ways of sending end up in the same list in the order
    // of the calls.
    bool send(const std::uint64_t* user, const void* data, std::uint32_t count, std::uint8_t channel, bool) override
    {
        return send(user, data, count, channel);
    }
    // Decodes the kept messages anew on each call and skips other kinds. The id byte has to be
    // read first, because that moves the stream on to where the record begins.
    std::vector<ImportResultRecord> importResults() const
    {
        std::vector<ImportResultRecord> out;
        for (const Message& m : messages) {
            BitStream in(m.bytes.data(), m.bytes.size());
            std::uint8_t id = 0;
            ImportResultRecord record;
            if (in.read(id) && id == ID_C_IMPORT_RESULT && readRecord(in, record)) out.push_back(record);
        }
        return out;
    }
    // The creation texts of the 156 messages; an empty text for "nothing on the lift".
    std::vector<std::string> creations() const
    {
        std::vector<std::string> out;
        for (const Message& m : messages) {
            BitStream in(m.bytes.data(), m.bytes.size());
            std::uint8_t id = 0;
            CompressedText compressed;
            std::string text;
            // A message that cannot be read or unpacked is left out without a failure, which is
            // why the tests check the number of texts before they use one.
            if (in.read(id) && id == ID_C_CREATION_DATA && readCompressedText(in, compressed) &&
                decompressText(compressed, text))
                out.push_back(text);
        }
        return out;
    }
    // Grows over the whole test unless it is cleared, so counts cover every frame so far, not just
    // the last one.
    std::vector<Message> messages;
};

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one.
CompressedText compressed(const std::string& text)
{
    CompressedText out;
    EXPECT_TRUE(compressText(text, out));
    return out;
}

// A fresh world in which Alice has an empty lift at {4, 4, 0}, together with the recorder for
// outgoing messages. Nothing is shared between two scenes, so each test or table case starts
// clean.
struct CreationScene {
    CreationScene()
    {
        PlaceLiftRecord r;
        r.position = {4, 4, 0};
        lift = w.requests->handlePlaceLift(r, kAlice);
        EXPECT_TRUE(lift);
    }
    std::uint32_t liftId() const { return static_cast<std::uint32_t>(lift->getId()); }
    // One update and one send, as a server frame does, once the tasks started so far are done.
    void frame()
    {
        // The order matters. Waiting first makes the outcome independent of thread timing, the
        // update then takes up what the tasks produced, and the send passes on the answers from
        // that update.
        w.requests->creations().waitForTasks();
        w.requests->update();
        w.requests->sendClientUpdates(sent);
    }
    std::size_t cellsOnLift() const
    {
        std::size_t cells = 0;
        for (const auto& body : lift->getBodies()) cells += static_cast<std::size_t>(w.cellsOf(*body));
        return cells;
    }
    // Declared first and therefore destroyed last: the lift pointer below is released while the
    // world still exists.
    RequestWorld w;
    std::shared_ptr<Lift> lift;
    SentMessages sent;
};

const std::string kBlockText = kBlock.toString();
const std::string kButtonText = kButton.toString();
const std::string kLightText = kLight.toString();
const std::string kBearingText = kBearing.toString();

// Extra text must start with a comma, as it follows the colour. Without bounds in it, a block
// child has no size, and one of the bad texts below relies on that.
std::string child(const std::string& uuid, int x, int y, int z, const std::string& extra = "")
{
    return R"({"shapeId":")" + uuid + R"(","pos":{"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
           R"(,"z":)" + std::to_string(z) + R"(},"xaxis":1,"zaxis":3,"color":"ff0000")" + extra + "}";
}
std::string block(int x, int y, int z) { return child(kBlockText, x, y, z, R"(,"bounds":{"x":1,"y":1,"z":1})"); }

TEST(CreationRequests, AnExportedLiftImportsBackWithItsPartsAndWires)
{
    CreationScene scene;
    auto& w = scene.w;
    const auto lift = scene.lift;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(5, lift->getId(), {4, 4, 8}, {3, 1, 1}), kAlice));
    // The lift was empty before the build, so its first body is the one just made.
    const auto body = *lift->getBodies().begin();
    // Button and light stand on the two end cells of the three-cell block, at x 0 and x 2, one
    // cell up.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {0, 0, 1}), kAlice))
        << w.s.log.dump();
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kLight, body->getId(), {2, 0, 1}), kAlice));
    const auto button = w.findShape(kButton)->getController();
    const auto light = w.findShape(kLight)->getController();
    // The wire runs from the button to the light; the check after the import looks for it in the
    // same direction.
    ASSERT_TRUE(w.requests->handleConnect({0x11, std::uint32_t(button->getId()), std::uint32_t(light->getId())}, kAlice));

    ASSERT_TRUE(w.requests->handleExportCreation(scene.liftId(), kAlice));
    scene.frame();
    const auto texts = scene.sent.creations();
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = texts[0];
    EXPECT_EQ(text.back(), '\n');
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(text, root)) << text;
    EXPECT_EQ(root["version"].asInt(), 3);
    ASSERT_EQ(root["bodies"].size(), 1u);
    // The 3 x 1 x 1 block is written as one child with bounds, not as three, so block, button and
    // light make three children.
    EXPECT_EQ(root["bodies"][0]["childs"].size(), 3u);
    EXPECT_FALSE(root.isMember("joints")) << "a creation without joints writes none";

    // Empty the lift and put the text back on it.
    ASSERT_TRUE(w.requests->handleClearLift(scene.liftId(), kAlice));
    // The cleared bodies go in a world frame, not in the request itself. An import onto a lift
    // that still has bodies is refused, so this has to come first.
    w.frame();
    ASSERT_TRUE(lift->getBodies().empty());
    ASSERT_TRUE(w.requests->handleImportCreation(scene.liftId(), compressed(text), kAlice));
    scene.frame();
    EXPECT_TRUE(scene.sent.importResults().empty()) << "a creation that fits gets no answer";
    ASSERT_EQ(lift->getBodies().size(), 1u) << w.s.log.dump();
    // 3 cells of block, 1 of button and 1 of light.
    EXPECT_EQ(scene.cellsOnLift(), 5u);
    // The old shapes went with the cleared lift, so what is found here was made by the import.
    const auto newButton = w.findShape(kButton);
    const auto newLight = w.findShape(kLight);
    ASSERT_TRUE(newButton && newLight);
    ASSERT_TRUE(newButton->getController() && newLight->getController());
    EXPECT_TRUE(newButton->getController()->findController(newLight->getController()));
    ASSERT_TRUE(w.findShape(kBlock));
    EXPECT_EQ(w.findShape(kBlock)->getShape()->getColor(), kBlockColour);
    // The block comes back in one piece instead of as three single cells.
    EXPECT_EQ(w.findShape(kBlock)->getShape()->getCellBox().size, Vec3i(3, 1, 1));
    // While this flag is set, further imports by the client are refused.
    EXPECT_FALSE(w.requests->findClient(kAlice)->importRunning);

    // And the same lift exports the same text again (ids aside, the shapes are as they were).
    ASSERT_TRUE(w.requests->handleExportCreation(scene.liftId(), kAlice));
    scene.frame();
    Json::Value again;
    // The recorder still holds the first export, so the new one is the last entry.
    ASSERT_TRUE(Json::Reader().parse(scene.sent.creations().back(), again));
    EXPECT_EQ(again["bodies"][0]["childs"].size(), 3u);
}

TEST(CreationRequests, BadCreationTextsAreAnsweredWithTheirCodeAndLeaveNothing)
{
    struct Case {
        const char* what;
        std::string text;
        Code code;  // Unset: no answer at all
        // A nil uuid where the failure is not tied to one shape.
        Uuid failedShape;
    };
    // Both ends lie at z 1 and therefore agree. The ends name their children by index, 0 and 1, so
    // the text fits a creation with at least two children.
    const std::string bearingJoint =
        R"({"id":7,"shapeId":")" + kBearingText +
        R"(","posA":{"x":0,"y":0,"z":1},"posB":{"x":0,"y":0,"z":1},"zaxisA":3,"xaxisA":1,"zaxisB":3,"xaxisB":1,"childA":0,"childB":1,"color":"ffffff"})";
    // The mismatch case cuts the bearing text before posB, inserts an end at z 2 and goes on from
    // zaxisA, so the ends are one cell apart. The missing child case keeps the joint intact but
    // supplies one block, so index 1 is past the last child, which is 0. The twice-turned child
    // has its x axis on 3 and its z axis on -3, which is the same line.
    const std::vector<Case> cases = {
        {"not JSON", "{\"bodies\":[", Code::JsonParseFailed, {}},
        {"a JSON array", "[1,2,3]", Code::JsonParseFailed, {}},
        {"nested past any creation", std::string(5000, '[') + std::string(5000, ']'), Code::JsonParseFailed, {}},
        {"a part the host does not know", R"({"bodies":[{"childs":[)" + child(kUnknown.toString(), 0, 0, 0) + "]}]}",
         Code::ObjectCreationFailed, kUnknown},
        {"a joint part as a child", R"({"bodies":[{"childs":[)" + child(kBearingText, 0, 0, 0) + "]}]}",
         Code::ObjectCreationFailed, kBearing},
        {"a block of no size", R"({"bodies":[{"childs":[)" + child(kBlockText, 0, 0, 0) + "]}]}",
         Code::ObjectCreationFailed, kBlock},
        {"a block beyond the world",
         R"({"bodies":[{"childs":[)" + child(kBlockText, 0, 0, 0, R"(,"bounds":{"x":1,"y":99999,"z":1})") + "]}]}",
         Code::ObjectCreationFailed, kBlock},
        {"a child turned along one axis twice",
         R"({"bodies":[{"childs":[{"shapeId":")" + kButtonText + R"(","xaxis":3,"zaxis":-3}]}]})",
         Code::ObjectCreationFailed, kButton},
        {"a body without children", R"({"bodies":[{"type":1}]})", Code::EmptyBody, {}},
        {"a body with an empty list", R"({"bodies":[{"childs":[]}]})", Code::EmptyBody, {}},
        {"a joint whose ends disagree",
         R"({"bodies":[{"childs":[)" + block(0, 0, 0) + "," + block(0, 0, 2) + R"(]}],"joints":[)" +
             bearingJoint.substr(0, bearingJoint.find("\"posB\"")) + R"("posB":{"x":0,"y":0,"z":2},)" +
             bearingJoint.substr(bearingJoint.find("\"zaxisA\"")) + "]}",
         Code::JointMismatch, {}},
        {"a joint naming a child past the last",
         R"({"bodies":[{"childs":[)" + block(0, 0, 0) + R"(]}],"joints":[)" + bearingJoint + "]}",
         Code::JointChildMissing, {}},
        {"a wire to a controller that is not there",
         R"({"bodies":[{"childs":[)" +
             child(kButtonText, 0, 0, 0, R"(,"controller":{"id":1,"controllers":[{"id":99}],"joints":null})") + "]}]}",
         Code::ConnectionMissing, {}},
        {"a uuid that is no uuid", R"({"bodies":[{"childs":[{"shapeId":"not-a-uuid"}]}]})", Code::JsonException, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreationScene scene;
        // The request is accepted even for a broken text. Its content is judged later, and the
        // failure reaches the client as a message after the frame.
        ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), compressed(c.text), kAlice));
        scene.frame();
        const auto results = scene.sent.importResults();
        ASSERT_EQ(results.size(), 1u) << "every failure is answered";
        EXPECT_EQ(results[0].result, static_cast<std::uint8_t>(c.code)) << scene.w.s.log.dump();
        EXPECT_EQ(results[0].shapeUuid, c.failedShape) << "the shape that could not be made is named";
        if (c.code == Code::JsonException) EXPECT_TRUE(scene.w.s.log.contains("Json importer exception"));
        // Bodies made before the failure disappear with a world frame, so the checks for an empty
        // world come after it.
        scene.w.frame();
        EXPECT_TRUE(scene.w.bodies().empty()) << "what the import made before it failed is gone";
        EXPECT_EQ(scene.w.s.registry->getJointMap().count(), 0u);
        EXPECT_TRUE(scene.lift->getBodies().empty());
        EXPECT_FALSE(scene.w.requests->findClient(kAlice)->importRunning) << "the next import may come";
    }
}

// Bodies of the given cells, one body per list.
std::string creationOf(const std::vector<std::vector<Vec3i>>& bodies, const std::string& joints = "")
{
    // The joints argument must be a complete JSON array. When it is empty, the key is left out
    // altogether instead of being written with an empty value.
    std::string text = R"({"bodies":[)";
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        text += b ? R"(,{"childs":[)" : R"({"childs":[)";
        for (std::size_t c = 0; c < bodies[b].size(); ++c)
            text += (c ? "," : "") + block(bodies[b][c].x, bodies[b][c].y, bodies[b][c].z);
        text += "]}";
    }
    return text + "]" + (joints.empty() ? "" : R"(,"joints":)" + joints) + "}";
}

// Joins the copies with commas but adds no brackets; a count of 0 gives an empty text.
std::string repeated(const std::string& item, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + item;
    return out;
}

TEST(CreationRequests, ImportsBeyondTheBoundsOrPiledUpAreRefusedAndLeaveNothing)
{
    struct Case {
        const char* what;
        // A function rather than a string, so a large text is built when its case runs and not for
        // the whole table up front.
        std::function<std::string()> text;
        Code code;
    };
    // The oversized lists of children and joints consist of bare {} entries without a shape id.
    // They are still expected to give TooLarge, so the counts have to be checked before the
    // entries are read.
    const std::vector<Case> cases = {
        {"2,000 one-block bodies in one cell",
         [] { return creationOf(std::vector<std::vector<Vec3i>>(2000, {{0, 0, 0}})); }, Code::Piled},
        {"one body of blocks piled in one cell",
         [] { return creationOf({std::vector<Vec3i>(500, {0, 0, 0})}); }, Code::Piled},
        {"300 bodies nested in each other's bounds without sharing a cell",
         [] {
             std::vector<std::vector<Vec3i>> bodies;
             // Body i fills just the cells -i and i, but its bounds span everything between them.
             // Body 300 thus encloses the other 299 although no cell is used twice.
             for (int i = 1; i <= 300; ++i) bodies.push_back({{-i, 0, 0}, {i, 0, 0}});
             return creationOf(bodies);
         },
         Code::Piled},
        {"more bodies than an import may make",
         [] {
             std::vector<std::vector<Vec3i>> bodies;
             // Counting up to and including the limit gives one body too many. The step of 2
             // leaves an empty cell between neighbours, so the number of bodies is the reason for
             // the refusal and not piling.
             for (int i = 0; i <= int(CreationImporter::kMaxBodies); ++i) bodies.push_back({{2 * i, 0, 0}});
             return creationOf(bodies);
         },
         Code::TooLarge},
        {"more child shapes than an import may make",
         [] { return R"({"bodies":[{"childs":[)" + repeated("{}", CreationImporter::kMaxChildShapes + 1) + "]}]}"; },
         Code::TooLarge},
        {"more joints than an import may make",
         [] { return creationOf({{{0, 0, 0}}}, "[" + repeated("{}", CreationImporter::kMaxJoints + 1) + "]"); },
         Code::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreationScene scene;
        ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), compressed(c.text()), kAlice));
        scene.frame();
        const auto results = scene.sent.importResults();
        ASSERT_EQ(results.size(), 1u) << scene.w.s.log.dump();
        EXPECT_EQ(results[0].result, static_cast<std::uint8_t>(c.code));
        // This log line sets a refusal by limit apart from a text that failed to build.
        EXPECT_TRUE(scene.w.s.log.contains("Creation import refused")) << scene.w.s.log.dump();
        scene.w.frame();
        EXPECT_TRUE(scene.w.bodies().empty()) << "what the import made before it was refused is gone";
        EXPECT_EQ(scene.w.s.registry->getJointMap().count(), 0u);
        EXPECT_TRUE(scene.lift->getBodies().empty());
        // A refused creation is not kept as a ghost waiting for a place, unlike one that merely
        // does not fit.
        EXPECT_EQ(scene.w.requests->creations().pendingGhostCount(), 0u);
        EXPECT_FALSE(scene.w.requests->findClient(kAlice)->importRunning) << "the next import may come";
    }
}

TEST(CreationRequests, ADenseCreationOfSeparateBlocksStillImports)
{
    // Every cell of a 10 x 10 x 10 cube, each block its own child: many neighbours, no overlap.
    std::vector<Vec3i> cells;
    // Gives 10 * 10 * 10 = 1000 children in a single body. It is the counterpart to the piled
    // cases: touching neighbours must not be taken for overlap.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z) cells.push_back({x, y, z});
    CreationScene scene;
    ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), compressed(creationOf({cells})), kAlice));
    scene.frame();
    // Success is silent, so any result here would be a failure code.
    EXPECT_TRUE(scene.sent.importResults().empty()) << scene.w.s.log.dump();
    EXPECT_EQ(scene.cellsOnLift(), 1000u);
}

TEST(CreationRequests, ATextThatDoesNotUnpackToItsSizeIsAParseFailureAndTheNextImportRuns)
{
    // The text itself has 13 characters. The claimed sizes are slightly too large, far too large,
    // one past the permitted maximum, and the largest 32-bit value.
    for (const std::uint32_t size : {18u, 4096u, kMaxCreationTextBytes + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        CreationScene scene;
        CompressedText text = compressed(R"({"bodies":[]})");
        // Just the claimed size is changed; the packed bytes stay valid, so the mismatch alone has
        // to cause the failure.
        text.uncompressedSize = size;
        ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), text, kAlice));
        scene.frame();
        ASSERT_EQ(scene.sent.importResults().size(), 1u);
        EXPECT_EQ(scene.sent.importResults()[0].result, static_cast<std::uint8_t>(Code::JsonParseFailed));
        // Runs in the same scene, so it also shows that the failed import left the lift empty and
        // the client free to try again.
        ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), compressed(creationOf({{{0, 0, 0}}})), kAlice));
        scene.frame();
        EXPECT_EQ(scene.lift->getBodies().size(), 1u);
    }
}

TEST(CreationRequests, OneImportAtATimeAndOnlyOnTheSendersOwnLift)
{
    CreationScene scene;
    auto& requests = *scene.w.requests;
    const std::string text = R"({"bodies":[{"childs":[)" + block(0, 0, 0) + "]}]}";
    ASSERT_TRUE(requests.handleImportCreation(scene.liftId(), compressed(text), kAlice));
    // No frame has run since the first request, so that import still counts as running even if its
    // task has already finished.
    EXPECT_FALSE(requests.handleImportCreation(scene.liftId(), compressed(text), kAlice));
    EXPECT_TRUE(scene.w.s.log.contains("Client " + std::to_string(kAlice) + " already importing creation."));
    scene.frame();
    EXPECT_EQ(scene.lift->getBodies().size(), 1u) << scene.w.s.log.dump();
    EXPECT_FALSE(requests.findClient(kAlice)->importRunning);

    // Bob neither fills nor copies Alice's lift, nor a lift that does not exist: he is told no
    // (code Unset, an empty creation). Strangers to the session are not served at all.
    EXPECT_FALSE(requests.handleImportCreation(scene.liftId(), compressed(text), kBob));
    EXPECT_FALSE(requests.handleExportCreation(scene.liftId(), kBob));
    EXPECT_TRUE(scene.w.s.log.contains("belongs to user"));
    EXPECT_FALSE(requests.handleExportCreation(9999, kBob));
    // This user id is not part of the session, so the refusal sends no message at all.
    EXPECT_FALSE(requests.handleExportCreation(scene.liftId(), 0x999));
    scene.frame();
    // One import answer and two empty creations, for Alice's lift and for the lift 9999. Alice's
    // own second import, refused while the first was running, was logged but not answered,
    // otherwise there would be four.
    ASSERT_EQ(scene.sent.messages.size(), 3u);
    for (const auto& message : scene.sent.messages) EXPECT_EQ(message.userId, kBob);
    ASSERT_EQ(scene.sent.importResults().size(), 1u);
    EXPECT_EQ(scene.sent.importResults()[0].result, static_cast<std::uint8_t>(Code::Unset));
    EXPECT_EQ(scene.sent.creations(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(scene.lift->getBodies().size(), 1u) << "Alice's creation stays as it was";
    // Cleared so that the single result counted below can come from nothing but Alice's next
    // request.
    scene.sent.messages.clear();

    // A lift that already carries something takes no import: nothing is made, and the client is
    // told (code Unset).
    EXPECT_FALSE(requests.handleImportCreation(scene.liftId(), compressed(text), kAlice));
    scene.frame();
    EXPECT_TRUE(scene.w.s.log.contains("Lift missing or has bodies!"));
    EXPECT_EQ(scene.lift->getBodies().size(), 1u);
    ASSERT_EQ(scene.sent.importResults().size(), 1u);
    EXPECT_EQ(scene.sent.importResults()[0].result, static_cast<std::uint8_t>(Code::Unset));
    // A refused request must not leave the flag set, or the client could never import again.
    EXPECT_FALSE(requests.findClient(kAlice)->importRunning);
}

TEST(CreationRequests, OneExportAtATimePerClient)
{
    CreationScene scene;
    auto& requests = *scene.w.requests;
    ASSERT_TRUE(requests.handleBuildShape(RequestWorld::block(5, scene.lift->getId(), {4, 4, 8}, {2, 1, 1}), kAlice));
    ASSERT_TRUE(requests.handleExportCreation(scene.liftId(), kAlice));
    // The first export stays marked as running until a frame has sent it.
    EXPECT_FALSE(requests.handleExportCreation(scene.liftId(), kAlice));
    EXPECT_TRUE(scene.w.s.log.contains("already exporting creation."));
    scene.frame();
    ASSERT_EQ(scene.sent.creations().size(), 1u) << "the refused request starts nothing";
    EXPECT_FALSE(requests.findClient(kAlice)->exportRunning);
    ASSERT_TRUE(requests.handleExportCreation(scene.liftId(), kAlice)) << "the next export is taken";
    scene.frame();
    ASSERT_EQ(scene.sent.creations().size(), 2u);
    // The lift did not change in between, so both exports have to match character for character.
    EXPECT_EQ(scene.sent.creations()[0], scene.sent.creations()[1]);
}

TEST(CreationRequests, AFailingImportTaskIsAnsweredAndTheNextImportStillRuns)
{
    CreationScene scene;
    auto& requests = *scene.w.requests;
    bool fail = true;
    // The hook runs inside the import task, so its exception takes the path of any error raised
    // there. It refers to a local variable, which has to live as long as the hook may be called.
    requests.creations().setImportTaskHook([&fail] {
        if (fail) throw std::runtime_error("out of memory");
    });
    const std::string text = R"({"bodies":[{"childs":[)" + block(0, 0, 0) + "]}]}";
    ASSERT_TRUE(requests.handleImportCreation(scene.liftId(), compressed(text), kAlice));
    scene.frame();
    ASSERT_EQ(scene.sent.importResults().size(), 1u);
    // An exception in the task gets this code even when it has nothing to do with JSON; the actual
    // message goes to the log.
    EXPECT_EQ(scene.sent.importResults()[0].result, static_cast<std::uint8_t>(Code::JsonException));
    EXPECT_TRUE(scene.w.s.log.contains("out of memory"));
    EXPECT_FALSE(requests.findClient(kAlice)->importRunning);
    EXPECT_TRUE(scene.lift->getBodies().empty());

    fail = false;
    // Replaces the throwing hook, and with it the reference to the local flag.
    requests.creations().setImportTaskHook([] {});
    ASSERT_TRUE(requests.handleImportCreation(scene.liftId(), compressed(text), kAlice));
    scene.frame();
    EXPECT_EQ(scene.lift->getBodies().size(), 1u) << scene.w.s.log.dump();
}

TEST(CreationRequests, ARunningImportIsCancelledAndAwaitedWhenTheServerGoes)
{
    // Both flags are declared outside the inner block, so they outlive the scene and the task that
    // reads and writes them.
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    {
        CreationScene scene;
        scene.w.requests->creations().setImportTaskHook([&] {
            // Tells the test that the task is really running. Without that, the reset could come
            // before the task had begun and would have nothing to wait for.
            started = true;
            while (!release) std::this_thread::yield();
        });
        ASSERT_TRUE(scene.w.requests->handleImportCreation(scene.liftId(), compressed(R"({"bodies":[]})"), kAlice));
        while (!started) std::this_thread::yield();
        // A second thread has to let the task go, because this one is blocked in the reset
        // meanwhile. The 50 ms give a reset that does not wait time to return early and be
        // noticed.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
        scene.w.requests.reset();  // blocks until the task has ended
        // Still false if the reset had returned without waiting for the task.
        EXPECT_TRUE(release);
        // Destroying a thread that has not been joined ends the program.
        releaser.join();
    }
}

TEST(CreationRequests, TheClientDisconnectingDuringAnImportLeavesNothing)
{
    CreationScene scene;
    auto& requests = *scene.w.requests;
    ASSERT_TRUE(requests.handleImportCreation(scene.liftId(), compressed(creationOf({{{0, 0, 0}}})), kAlice));
    // Alice leaves after her import was accepted but before a frame takes up its result, so the
    // finished import finds no client.
    requests.onPlayerLeft(kAlice);
    scene.w.senders.erase(kAlice);
    scene.frame();
    // The spelling has to match the logged text exactly.
    EXPECT_TRUE(scene.w.s.log.contains("Player was removed before import finnished"));
    EXPECT_TRUE(scene.sent.messages.empty());
    scene.w.frame();
    EXPECT_TRUE(scene.w.bodies().empty());
}

TEST(CreationRequests, AnEmptyLiftExportsNothing)
{
    CreationScene scene;
    // An empty lift is a valid request and returns true, unlike a lift of someone else, although
    // both are answered with an empty creation.
    ASSERT_TRUE(scene.w.requests->handleExportCreation(scene.liftId(), kAlice));
    scene.frame();
    ASSERT_EQ(scene.sent.messages.size(), 1u);
    const auto& bytes = scene.sent.messages[0].bytes;
    // The id, a size of 0 and a byte count of 0.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{ID_C_CREATION_DATA, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CreationRequests, ACreationThatDoesNotFitWaitsAsAGhostAndGoesAfterFiveMinutes)
{
    CreationScene scene;
    auto& w = scene.w;
    std::uint64_t now = 0;
    // Time moves only when the test changes the variable, so five minutes pass without waiting.
    // The import below happens at time 0.
    w.requests->creations().setClock([&] { return now; });
    // A wall standing where the creation would go above the lift, at every level.
    w.s.staticBody(registrytest::at(0, 0, 0), {{4, 4, 1}});
    // The block is 3 x 3 cells wide and 24 tall, so moving the creation up does not free it. The
    // lift is not listed among the bodies, so index 0 is the static body just made.
    w.s.registry->attachShapeToBody(w.s.block({3, 3, 2}, {3, 3, 24}), w.bodies()[0], true);
    w.frame();
    const std::string text = R"({"bodies":[{"childs":[)" + block(0, 0, 0) + "," + block(1, 0, 0) + "]}]}";
    ASSERT_TRUE(w.requests->handleImportCreation(scene.liftId(), compressed(text), kAlice));
    scene.frame();
    const auto results = scene.sent.importResults();
    ASSERT_EQ(results.size(), 1u);
    // Unlike the other failures, this one keeps what was built: the answer carries the id of the
    // ghost body and its size.
    EXPECT_EQ(results[0].result, static_cast<std::uint8_t>(Code::InvalidPlacement));
    const auto ghost = w.s.registry->getBody(static_cast<std::int32_t>(results[0].bodyId));
    ASSERT_TRUE(ghost);
    EXPECT_TRUE(ghost->isGhost());
    EXPECT_EQ(w.cellsOf(*ghost), 2);
    // Two single blocks side by side along x.
    EXPECT_EQ(results[0].placementSize, (GridVec3{2, 1, 1}));
    EXPECT_TRUE(scene.lift->getBodies().empty());
    EXPECT_EQ(w.requests->creations().pendingGhostCount(), 1u);

    // The clock counts nanoseconds, so this is 299 seconds, one short of the limit.
    now = 299'000'000'000ull;
    scene.frame();
    EXPECT_FALSE(ghost->wantsDestruction());
    // 300 seconds are exactly five minutes, and reaching the limit is enough; it need not be
    // exceeded.
    now = 300'000'000'000ull;
    scene.frame();
    // The body is marked for removal here and may still exist, but the count of waiting ghosts
    // drops in the same update.
    EXPECT_TRUE(ghost->wantsDestruction());
    EXPECT_EQ(w.requests->creations().pendingGhostCount(), 0u);
}

}  // namespace
