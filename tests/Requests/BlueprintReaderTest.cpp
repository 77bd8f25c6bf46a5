// Creation documents read into objects: what a missing or odd key reads as, how bodies are made,
// how wires, reversed joints and a sequence's steps reach the objects the import made, and what a
// document of the old form keeps of a spring.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

using namespace requesttest;

namespace {

using Code = CreationImport::ResultCode;

const Uuid kSequencePart = uuidFromString("53000000-0000-4000-8000-000000000001");
const Uuid kSpringPart = uuidFromString("53000000-0000-4000-8000-000000000002");

// The request world's shapes with a sequence part and a spring of length 1.
struct ReaderWorld {
    // Adds the parts to the shapes the request world already has. The spring lists six stiffness
    // levels, so the levels 0, 1 and 4 that the tests use all exist.
    ReaderWorld()
    {
        EXPECT_TRUE(w.shapes.parsePartList(shapetest::json(R"({"partList":[
            {"uuid":"53000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":1,"y":1,"z":1},"controller":{}},
            {"uuid":"53000000-0000-4000-8000-000000000002","renderable":{},"box":{"x":1,"y":1,"z":1},
             "spring":{"length":1,"stiffnessLevels":[{"stiffness":1},{"stiffness":2},{"stiffness":3},{"stiffness":4},
                                                     {"stiffness":5},{"stiffness":6}]}}]})"),
                                           0))
            << w.shapes.getLastError();
    }
    // Each import gets an importer of its own and is placed with the identity transform, so
    // positions in the document are used as they stand.
    CreationImport import(const std::string& text, std::uint32_t flags = 0)
    {
        CreationImporter importer(*w.s.registry, w.shapes, 0, flags);
        return importer.importText(text, btTransform::getIdentity());
    }
    RequestWorld w;
};

// Wraps one child in the smallest document that holds it: one body, with no type and no version.
std::string one(const std::string& child) { return R"({"bodies":[{"childs":[)" + child + "]}]}"; }

TEST(BlueprintReader, ChildKeysReadTheirDefaultsAndAxisCodesTruncateToAByte)
{
    struct Case {
        const char* keys;
        Vec3i zAxis;
        Vec3i xAxis;
        std::uint32_t colour;
    };
    // Axis codes are 1, 2 and 3 for x, y and z, negative for the opposite direction. 259 is 256 +
    // 3, so its low byte is 3 and it reads as plus z. Colours are stored with alpha in the highest
    // byte and red in the lowest: "ff0000" becomes 0xFF0000FF, and "#00ff00" becomes 0xFF00FF00
    // with or without the hash. A missing colour is opaque white.
    const std::vector<Case> cases = {
        {R"("color":"ff0000")", {0, 0, 1}, {1, 0, 0}, 0xFF0000FFu},
        {R"("zaxis":259,"xaxis":1)", {0, 0, 1}, {1, 0, 0}, 0xFFFFFFFFu},
        {R"("zaxis":-1,"xaxis":2,"color":"000000")", {-1, 0, 0}, {0, 1, 0}, 0xFF000000u},
        {R"("zaxis":2,"xaxis":-3,"color":"#00ff00")", {0, 1, 0}, {0, 0, -1}, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ReaderWorld r;
        // The bounds of 5 are there to be ignored: the button is a part and must keep its own size
        // of one cell.
        const CreationImport import =
            r.import(one(R"({"shapeId":")" + kButton.toString() + R"(","bounds":{"x":5,"y":5,"z":5},)" + c.keys + "}"));
        // Stops here on failure, because the lines below index the list of children.
        ASSERT_EQ(import.resultCode, Code::OK) << r.w.s.log.dump();
        ASSERT_EQ(import.childShapes.size(), 1u);
        const ChildShape& child = *import.childShapes[0];
        EXPECT_EQ(child.getZAxis(), c.zAxis);
        EXPECT_EQ(child.getXAxis(), c.xAxis);
        EXPECT_EQ(child.getPosition(), Vec3i()) << "a missing position is the origin";
        EXPECT_EQ(child.getShape()->getColor(), c.colour);
        EXPECT_EQ(child.getShape()->getCellBox().size, Vec3i(1, 1, 1)) << "a part's size is the database's";
    }
}

TEST(BlueprintReader, BodyTypesAndTheAllStaticFlag)
{
    struct Case {
        const char* type;
        std::uint32_t flags;
        bool dynamic;
    };
    // A body is dynamic only if its type is present and 0. A missing type and type 1 are both
    // static, and flag 1 makes even a type 0 body static.
    const std::vector<Case> cases = {
        {"", 0, false}, {R"(,"type":1)", 0, false}, {R"(,"type":0)", 0, true}, {R"(,"type":0)", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " flags " + std::to_string(c.flags));
        ReaderWorld r;
        // The type goes in after the child list, inside the body object, so each text has to begin
        // with its own comma.
        const std::string text = R"({"bodies":[{"childs":[{"shapeId":")" + kBlock.toString() +
                                 R"(","bounds":{"x":1,"y":1,"z":1}}])" + c.type + "}]}";
        const CreationImport import = r.import(text, c.flags);
        ASSERT_EQ(import.resultCode, Code::OK) << r.w.s.log.dump();
        ASSERT_EQ(import.bodies.size(), 1u);
        EXPECT_EQ(import.bodies[0]->isDynamic(), c.dynamic);
    }
}

TEST(BlueprintReader, DocumentsWithoutObjectsImportEmpty)
{
    // An absent list, an empty list and a null all mean that there is nothing to make; none of
    // them is an error.
    for (const char* text : {"{}", R"({"version":3,"bodies":[]})", R"({"bodies":null,"joints":null})"}) {
        SCOPED_TRACE(text);
        ReaderWorld r;
        const CreationImport import = r.import(text);
        EXPECT_EQ(import.resultCode, Code::OK);
        EXPECT_TRUE(import.bodies.empty() && import.childShapes.empty() && import.joints.empty());
        // With no objects there are no bounds to use, and this flag says so.
        EXPECT_TRUE(import.boundsEmpty);
    }
}

// Two blocks in two bodies, one on the other, with a bearing between them (id 7) at the face they
// share, and a sequence part beside the
// first block whose controller object is the given one.
std::string bearingCreation(const std::string& sequenceController)
{
    // Children are numbered through the whole document, not per body: the first block is 0, the
    // sequence part 1 and the block of the second body 2. That is why the joint names children 0
    // and 2. The controller text is pasted in as it is and must be a complete JSON object.
    const std::string block = kBlock.toString();
    return R"({"bodies":[{"childs":[{"shapeId":")" + block + R"(","bounds":{"x":1,"y":1,"z":1}},)" +
           R"({"shapeId":")" + kSequencePart.toString() + R"(","pos":{"x":1,"y":0,"z":0},"controller":)" +
           sequenceController + R"(}]},{"childs":[{"shapeId":")" + block +
           R"(","pos":{"x":0,"y":0,"z":1},"bounds":{"x":1,"y":1,"z":1}}]}],)" +
           R"("joints":[{"id":7,"shapeId":")" + kBearing.toString() +
           R"(","posA":{"x":0,"y":0,"z":1},"posB":{"x":0,"y":0,"z":1},"zaxisA":3,"xaxisA":1,"zaxisB":3,"xaxisB":1,)" +
           R"("childA":0,"childB":2,"color":"ffffff"}],"version":3})";
}

TEST(BlueprintReader, ASequenceFindsTheJointsItsStepsNameAndReverseReadsAsATruthValue)
{
    // Any number other than 0 has to read as true, just like the JSON word; 7 would fail a reader
    // that compares with 1.
    for (const char* reverse : {"1", "7", "true"}) {
        SCOPED_TRACE(reverse);
        ReaderWorld r;
        const CreationImport import = r.import(bearingCreation(
            R"({"id":40,"controllers":null,"playMode":1,"joints":[{"id":7,"reverse":)" + std::string(reverse) +
            R"(,"startAngle":15,"index":0,"frames":[{"targetAngle":30},{"targetAngle":-10}]}]})"));
        ASSERT_EQ(import.resultCode, Code::OK) << r.w.s.log.dump();
        ASSERT_EQ(import.joints.size(), 1u);
        const auto joint = import.joints[0];
        // Ids in the document only link its own objects to each other, so a wire or step naming 7
        // has to be translated to the joint that was made.
        EXPECT_NE(joint->getId(), 7) << "the new joint has an id of its own";
        // Child 1 is the sequence part. The cast gives null if its controller is of another type,
        // which the next line catches.
        const auto sequence = std::dynamic_pointer_cast<SequenceController>(import.childShapes[1]->getController());
        ASSERT_TRUE(sequence);
        EXPECT_TRUE(sequence->findJoint(joint));
        const SequenceJointColumn* column = sequence->getJointColumn(joint);
        ASSERT_NE(column, nullptr) << "the step list names the document's joint 7";
        EXPECT_EQ(column->startAngle, 15);
        EXPECT_TRUE(sequence->isJointReversed(joint));
        // The edit buffer is keyed by the new joint's id, so the frames have to be moved over from
        // the document's 7.
        EXPECT_EQ(sequence->getEditBuffer().jointFrames.count(joint->getId()), 1u);
        EXPECT_FALSE(r.w.s.log.contains("Missing joint!")) << r.w.s.log.dump();
        EXPECT_EQ(joint->getChildShapeA(), import.childShapes[0]);
        EXPECT_EQ(joint->getChildShapeB(), import.childShapes[2]);
    }
}

TEST(BlueprintReader, AWireToAnIdTheDocumentDoesNotDefineFailsAndKeepsWhatWasMade)
{
    ReaderWorld r;
    // The controller names joint 8, while the document's only joint has id 7.
    const CreationImport import =
        r.import(bearingCreation(R"({"id":40,"controllers":null,"joints":[{"id":8,"reverse":0}]})"));
    EXPECT_EQ(import.resultCode, Code::ConnectionMissing);
    // The error comes after the objects are made, and they are not taken back: three children and
    // one joint remain in the result, and a caller that wants all or nothing has to remove them
    // itself.
    EXPECT_EQ(import.childShapes.size(), 3u);
    EXPECT_EQ(import.joints.size(), 1u);
}

// A spring one cell long between two blocks of two bodies, with the given joint keys.
std::string springCreation(int version, const std::string& springKeys)
{
    // The blocks are at z 0 and z 2, which leaves the cell at z 1 for the spring of length 1. The
    // added keys go inside the joint object, so the text must be empty or begin with a comma.
    const std::string block = kBlock.toString();
    return R"({"version":)" + std::to_string(version) + R"(,"bodies":[{"childs":[{"shapeId":")" + block +
           R"(","bounds":{"x":1,"y":1,"z":1}}]},{"childs":[{"shapeId":")" + block +
           R"(","pos":{"x":0,"y":0,"z":2},"bounds":{"x":1,"y":1,"z":1}}]}],"joints":[{"id":3,"shapeId":")" +
           kSpringPart.toString() +
           R"(","posA":{"x":0,"y":0,"z":1},"posB":{"x":0,"y":0,"z":2},"zaxisA":3,"xaxisA":1,"zaxisB":3,"xaxisB":1,)" +
           R"("childA":0,"childB":1,"color":"ffffff")" + springKeys + "}]}";
}

// The level is read back through the state the controller writes for clients, where it is the
// first byte. Only the first spring controller found is asked.
std::uint8_t requestedStiffness(const CreationImport& import)
{
    for (const auto& controller : import.controllers) {
        if (auto spring = std::dynamic_pointer_cast<SpringController>(controller)) {
            BitStream state;
            spring->writeClientState(state);
            // 0xFF is not among the six levels, so a read that fails cannot pass for an expected
            // value.
            std::uint8_t level = 0xFF;
            EXPECT_TRUE(state.read(level));
            return level;
        }
    }
    // ADD_FAILURE fits here because FAIL returns without a value and this function has to return
    // one.
    ADD_FAILURE() << "no spring controller";
    return 0xFF;
}

TEST(BlueprintReader, AnOldDocumentsSpringKeepsItsStiffness)
{
    struct Case {
        int version;
        const char* keys;
        std::uint8_t level;
    };
    // The joint's own spring object spells its key "stiffnesLevel", while the controller's key is
    // "stiffnessLevel". In a version 1 document the joint's level 4 is used when the controller
    // has none, but a controller level of 1 wins over it. In version 3 the joint's key is not
    // read, so the level is 0.
    const std::vector<Case> cases = {
        {1, R"(,"spring":{"stiffnesLevel":4},"controller":{"id":9,"controllers":null,"joints":null})", 4},
        {1, R"(,"spring":{"stiffnesLevel":4},"controller":{"id":9,"stiffnessLevel":1})", 1},
        {3, R"(,"spring":{"stiffnesLevel":4},"controller":{"id":9,"controllers":null,"joints":null})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ReaderWorld r;
        const CreationImport import = r.import(springCreation(c.version, c.keys));
        ASSERT_EQ(import.resultCode, Code::OK) << r.w.s.log.dump();
        EXPECT_EQ(requestedStiffness(import), c.level);
    }
}

}  // namespace
