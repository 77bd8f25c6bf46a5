// Creations written as text: the compact form with its nulls and optional keys, child indices
// across bodies, joints written once, and a left-out part that leaves a text the importer reads.
#include <gtest/gtest.h>

#include <json/json.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

using namespace requesttest;

namespace {

// Must stay the uuid spelled out in the part list that WriterWorld loads, because that entry is
// what makes the id a known part for add().
const Uuid kExcluded = uuidFromString("1babcbfe-4585-46a9-afdf-b71dd0ab5396");

struct WriterWorld {
    WriterWorld()
    {
        EXPECT_TRUE(w.shapes.parsePartList(shapetest::json(R"({"partList":[
            {"uuid":"1babcbfe-4585-46a9-afdf-b71dd0ab5396","renderable":{},"box":{"x":1,"y":1,"z":1}}]})"),
                                           0));
    }
    std::shared_ptr<RigidBody> body()
    {
        return w.s.registry->createStaticBody(btTransform::getIdentity(), 0);
    }
    // The uuid alone decides the kind: a known block id gives a block of one cell, anything else
    // is made as a part. The child is returned so that a test can hang a controller or a joint on
    // it afterwards.
    std::shared_ptr<ChildShape> add(const std::shared_ptr<RigidBody>& body, const Uuid& uuid, const Vec3i& position)
    {
        auto shape = w.shapes.isBlock(uuid) ? w.shapes.createBlockShape(uuid, 0xFF00FF00u, {1, 1, 1})
                                            : w.shapes.createPartShape(uuid, 0xFF00FF00u);
        auto child = w.s.registry->createChildShape(position, {0, 0, 1}, {1, 0, 0}, shape);
        body->addShape(child);  // as written, without the merge of equal neighbouring blocks
        return child;
    }
    // A text that does not parse is reported together with its content, and the test goes on with
    // whatever root holds. ASSERT_TRUE could not stand here, since it needs a function that
    // returns void.
    static Json::Value parse(const std::string& text)
    {
        Json::Value root;
        EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
        return root;
    }
    RequestWorld w;
};

TEST(BlueprintWriter, TheCompactFormWithItsNullsAndOptionalKeys)
{
    WriterWorld r;
    const auto body = r.body();
    r.add(body, kBlock, {0, 0, 0});
    const auto button = r.add(body, kButton, {0, 0, 1});
    // add() makes bare shapes, so the controller is attached by hand. Its empty lists are what the
    // null checks below look for.
    button->setController(r.w.shapes.createController(kButton));
    const std::string text = blueprint::writeBlueprintJson({body}, 0, &r.w.shapes);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find(' '), std::string::npos) << text;
    // find() gives the first match, so equal positions mean that the first joints key in the whole
    // text is one whose value is null.
    EXPECT_EQ(text.find("\"joints\":null"), text.find("\"joints\"")) << "a controller's empty lists are nulls";
    EXPECT_NE(text.find("\"controllers\":null"), std::string::npos);
    const Json::Value root = WriterWorld::parse(text);
    EXPECT_FALSE(root.isMember("joints")) << "a creation without joints writes none";
    EXPECT_FALSE(root["bodies"][0].isMember("type"));
    EXPECT_TRUE(root["bodies"][0]["childs"][0].isMember("bounds"));
    EXPECT_FALSE(root["bodies"][0]["childs"][1].isMember("bounds")) << "only a block has bounds";
    // The same body written with kWriteBodyTypes gains the type key that was absent above, and a
    // static body has type 1.
    EXPECT_EQ(WriterWorld::parse(blueprint::writeBlueprintJson({body}, blueprint::kWriteBodyTypes, &r.w.shapes))
                  ["bodies"][0]["type"].asInt(),
              1);
}

TEST(BlueprintWriter, ChildIndicesRunAcrossBodiesAndAJointIsWrittenOnce)
{
    WriterWorld r;
    const auto lower = r.body();
    const auto upper = r.body();
    const auto a = r.add(lower, kBlock, {0, 0, 0});
    r.add(lower, kBlock, {1, 0, 0});
    const auto b = r.add(upper, kBlock, {0, 0, 1});
    const auto joint = r.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
    joint->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, a);
    joint->setAttachmentB({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, b);
    // Both children list the joint, so a walk over the children meets it twice. The single entry
    // in the root list therefore shows that it is written once and not per child.
    a->addJoint({0, 0, 1}, joint);
    b->addJoint({0, 0, 1}, joint);
    const Json::Value root = WriterWorld::parse(blueprint::writeBlueprintJson({lower, upper}, 0, &r.w.shapes));
    ASSERT_EQ(root["joints"].size(), 1u);
    EXPECT_EQ(root["joints"][0]["childA"].asInt(), 0);
    EXPECT_EQ(root["joints"][0]["childB"].asInt(), 2) << "the upper body's first child follows the lower's two";
    // The children on both sides refer to the joint by id, and both ids must match the one entry
    // in the root list.
    EXPECT_EQ(root["bodies"][0]["childs"][0]["joints"][0]["id"], root["joints"][0]["id"]);
    EXPECT_EQ(root["bodies"][1]["childs"][0]["joints"][0]["id"], root["joints"][0]["id"]);
}

TEST(BlueprintWriter, ALeftOutPartKeepsIndicesDenseAndABodyLeftEmptyIsNotWritten)
{
    WriterWorld r;
    const auto body = r.body();
    r.add(body, kBlock, {0, 0, 0});
    r.add(body, kExcluded, {1, 0, 0});
    r.add(body, kBlock, {2, 0, 0});
    // This body holds nothing but the excluded part, so with that part skipped it has no child to
    // write and only one of the two bodies remains in the text.
    const auto alone = r.body();
    r.add(alone, kExcluded, {0, 4, 0});
    const std::string text = blueprint::writeBlueprintJson({body, alone}, blueprint::kSkipExcludedPart, &r.w.shapes);
    const Json::Value root = WriterWorld::parse(text);
    ASSERT_EQ(root["bodies"].size(), 1u) << text;
    ASSERT_EQ(root["bodies"][0]["childs"].size(), 2u);
    // The block at x = 2 was added third and moves from index 2 to index 1 once the part before it
    // is left out, while its position stays as it was.
    EXPECT_EQ(root["bodies"][0]["childs"][1]["pos"]["x"].asInt(), 2);

    // What was written reads back.
    CreationImporter importer(*r.w.s.registry, r.w.shapes, 0, CreationImporter::kAllStatic);
    const CreationImport import = importer.importText(text, btTransform::getIdentity());
    EXPECT_EQ(import.resultCode, CreationImport::ResultCode::OK) << r.w.s.log.dump();
    // The two blocks that were written are the two shapes that come back; neither the excluded
    // part nor the emptied body adds one.
    EXPECT_EQ(import.childShapes.size(), 2u);
}

}  // namespace
