/*
 * Turns a set of bodies into a JSON tree and the tree into text. One pass over the bodies writes
 * their child shapes, numbers them and gathers the joints they touch; a second pass writes those
 * joints, which refer to children by number. The joints must come second, because a joint may link
 * to a child of a body not yet visited in the first pass. The lift functions only collect the
 * lift's bodies and then take the same path.
 */
#include "VorlixCommon/Creations/BlueprintWriter.h"

#include <map>

#include <json/json.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace blueprint {
namespace {

// Compared as text with the shape's uuid, so it must be spelled exactly as toString() prints it.
constexpr const char* kExcludedPart = "1babcbfe-4585-46a9-afdf-b71dd0ab5396";

Json::Value cell(const Vec3i& v)
{
    Json::Value object(Json::objectValue);
    object["x"] = v.x;
    object["y"] = v.y;
    object["z"] = v.z;
    return object;
}

}  // namespace

// Bodies with equal ids count as one, so the set drops the second. Both pointers are dereferenced,
// so a null body must not be inserted.
bool BodyOrder::operator()(const std::shared_ptr<RigidBody>& a, const std::shared_ptr<RigidBody>& b) const
{
    return a->getId() < b->getId();
}

void writeControllerJson(const ControllerBase& controller, Json::Value& object)
{
    object["id"] = controller.getId();
    // Taking the member creates it as null, and the first append makes it an array. A controller
    // without children thus still has the key, with null as its value. The same holds for "joints"
    // below.
    Json::Value& controllers = object["controllers"];
    for (const auto& child : controller.getChildren()) {
        Json::Value entry(Json::objectValue);
        entry["id"] = child->getId();
        controllers.append(entry);
    }
    Json::Value& joints = object["joints"];
    for (const auto& joint : controller.getJoints()) {
        Json::Value entry(Json::objectValue);
        entry["id"] = joint->getId();
        entry["reverse"] = controller.isJointReversed(joint) ? 1 : 0;
        joints.append(entry);
    }
    // Runs last, when the common members are already in the object that the controller adds its
    // own data to.
    controller.saveJson(object);
}

Json::Value buildBlueprintTree(const BodySet& bodies, std::uint8_t options, const ShapeManager* shapes)
{
    Json::Value root(Json::objectValue);
    root["version"] = 3;
    Json::Value& bodyArray = root["bodies"];
    bodyArray = Json::Value(Json::arrayValue);
    std::map<std::int32_t, std::int32_t> childIndex;
    // Keyed by id, so a joint met at both of its ends is written once, and joints come out in id
    // order.
    std::map<std::int32_t, std::shared_ptr<Joint>> jointTable;
    std::int32_t next = 0;
    for (const auto& body : bodies) {
        Json::Value bodyObject(Json::objectValue);
        if (options & kWriteBodyTypes) bodyObject["type"] = body->isDynamic() ? 0 : 1;
        Json::Value& childs = bodyObject["childs"];
        for (const auto& child : body->getShapes()) {
            const Shape& shape = *child->getShape();
            const std::string uuid = shape.getUuid().toString();
            if ((options & kSkipExcludedPart) && uuid == kExcludedPart) continue;
            // Numbers run on across bodies: with two children in the first body and one in the
            // second they are 0, 1 and 2. The skip above comes before the increment, so an
            // excluded child leaves no gap.
            childIndex[child->getId()] = next++;
            Json::Value object(Json::objectValue);
            object["pos"] = cell(child->getPosition());
            object["zaxis"] = Vec3i::toAxis(child->getZAxis());
            object["xaxis"] = Vec3i::toAxis(child->getXAxis());
            object["shapeId"] = uuid;
            // Without a shape manager, or for a shape it has no entry for, no block can be
            // recognised and "bounds" is left out.
            const ShapeEntry* entry = shapes != nullptr ? shapes->findShapeEntry(shape.getUuid()) : nullptr;
            if (entry != nullptr && (entry->m_flags & ShapeFlag_Block) != 0) object["bounds"] = cell(shape.getCellBox().size);
            object["color"] = colorToHexString(shape.getColor());
            for (const auto& [position, list] : child->getJointMap()) {
                for (const auto& netObj : list) {
                    // The list holds a more general type; entries that are not joints are passed
                    // over.
                    auto joint = std::dynamic_pointer_cast<Joint>(netObj);
                    if (!joint) continue;
                    Json::Value id(Json::objectValue);
                    id["id"] = joint->getId();
                    object["joints"].append(id);
                    jointTable.emplace(joint->getId(), joint);
                }
            }
            if (const auto& controller = child->getController()) writeControllerJson(*controller, object["controller"]);
            childs.append(object);
        }
        // Still null if no child was appended, and then the body is dropped.
        if (childs.isArray()) bodyArray.append(bodyObject);
    }
    // Gives -1 for a missing child and for one that was not written, such as an excluded part or a
    // child of a body outside the set. A joint with one end written is kept, with -1 at the other.
    const auto indexOf = [&](const std::shared_ptr<ChildShape>& child) {
        const auto found = child ? childIndex.find(child->getId()) : childIndex.end();
        return found == childIndex.end() ? -1 : found->second;
    };
    for (const auto& [id, joint] : jointTable) {
        Json::Value object(Json::objectValue);
        object["id"] = id;
        object["posA"] = cell(joint->getPositionA());
        object["posB"] = cell(joint->getPositionB());
        object["zaxisA"] = Vec3i::toAxis(joint->getZAxisA());
        object["xaxisA"] = Vec3i::toAxis(joint->getXAxisA());
        object["zaxisB"] = Vec3i::toAxis(joint->getZAxisB());
        object["xaxisB"] = Vec3i::toAxis(joint->getXAxisB());
        object["shapeId"] = joint->getShapeUuid().toString();
        object["color"] = colorToHexString(joint->getColor());
        object["childA"] = indexOf(joint->getChildShapeA());
        object["childB"] = indexOf(joint->getChildShapeB());
        if (const auto& controller = joint->getHostedController()) writeControllerJson(*controller, object["controller"]);
        root["joints"].append(object);
    }
    return root;
}

Json::Value buildLiftTree(const std::shared_ptr<Lift>& lift, std::uint8_t options, const ShapeManager* shapes)
{
    if (!lift || lift->getBodies().empty()) return Json::Value();
    BodySet bodies;
    // Inserting into the set puts the bodies in id order, whatever order the lift holds them in.
    for (const auto& body : lift->getBodies()) bodies.insert(body);
    return buildBlueprintTree(bodies, options, shapes);
}

std::string renderBlueprint(const Json::Value& root)
{
    // Without this check the writer would turn a null tree into the word "null" rather than empty
    // text. A tree built from no bodies is not null and gives {"bodies":[],"version":3}.
    if (root.isNull()) return {};
    // The compact writer's form (no white space, a null for an empty list, one line feed at the
    // end) is the file format, so the writer the library marks as old is the one to use.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    Json::FastWriter writer;
    return writer.write(root);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

std::string writeBlueprintJson(const BodySet& bodies, std::uint8_t options, const ShapeManager* shapes)
{
    return renderBlueprint(buildBlueprintTree(bodies, options, shapes));
}

std::string exportLiftToJson(const std::shared_ptr<Lift>& lift, std::uint8_t options, const ShapeManager* shapes)
{
    return renderBlueprint(buildLiftTree(lift, options, shapes));
}

}  // namespace blueprint
