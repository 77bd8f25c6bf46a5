/*
 * Builds live world objects from one parsed creation document in passes: bodies with their child
 * shapes, then joints, then the links between joints, children and controllers. Links come last
 * because an entry may name something that stands later in the text; until then they wait in the
 * importer's pending lists and id maps. Nothing here clears those members, so one importer takes
 * one document. A pass that fails sets the result code and stops, and what it had made stays
 * listed in the CreationImport for discardObjects.
 */
#include "VorlixCommon/Creations/CreationImporter.h"

#include <exception>
#include <memory>
#include <sstream>

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {

using Code = CreationImport::ResultCode;

// This part always carries a controller, even when the document gives it none.
constexpr const char* kAlwaysControlledPart = "ed27f5e2-cac5-4a32-a5d9-49f116acc6af";
// Nesting deeper than any document of ours needs is refused before the parser's stack suffers.
constexpr int kMaxJsonDepth = 64;

// A component that is missing or no 32-bit integer reads as 0, so {"x": 4, "y": 1.5} gives (4, 0,
// 0). The object test must come before the first component call, since jsoncpp throws when a
// number or string is indexed by key.
Vec3i readCell(const Json::Value& object)
{
    const auto component = [&](const char* key) {
        const Json::Value& v = object[key];
        return v.isInt() ? v.asInt() : 0;
    };
    if (!object.isObject()) return {};
    return {component("x"), component("y"), component("z")};
}

// An axis code truncated to a signed byte; anything but the six codes gives the zero vector.
Vec3i readAxis(const Json::Value& value)
{
    // Only the low byte counts: 255 becomes -1, 253 becomes -3 and 259 becomes 3. A value that is
    // no integer takes code 0.
    const std::int32_t code = value.isInt() ? static_cast<std::int8_t>(value.asInt() & 0xFF) : 0;
    Vec3i axis;
    axis.fromAxis(code);
    return axis;
}

// The fallback also serves a non-object, a wrong type and a number outside 32 bits, such as
// 3000000000. Using jsoncpp's shared null value keeps the reference valid without copying
// anything.
std::int32_t readInt(const Json::Value& object, const char* key, std::int32_t fallback)
{
    const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
    return v.isInt() ? v.asInt() : fallback;
}

std::string readText(const Json::Value& object, const char* key)
{
    const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
    return v.isString() ? v.asString() : std::string();
}

// Throws for a text that is no uuid: a document with one is unusable.
Uuid readUuid(const std::string& text) { return uuidFromString(text); }

// The return value is false in every case, so callers can record the code and leave in one
// statement. The uuid is kept for ObjectCreationFailed only; with other codes it is dropped.
bool fail(CreationImport& import, Code code, const Uuid& shape = {})
{
    import.resultCode = code;
    if (code == Code::ObjectCreationFailed) import.failedShape = shape;
    return false;
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new code gets no name. The last
// return serves numbers cast to the enum that match no code.
const char* importResultName(CreationImport::ResultCode code)
{
    switch (code) {
    case Code::Unset: return "Unknown";
    case Code::OK: return "OK";
    case Code::InvalidPlacement: return "InvalidPlacement";
    case Code::JsonException: return "#{ALERT_INVALID_JSON}";
    case Code::JsonParseFailed: return "#{ALERT_FAILED_TO_PARSE_JSON}";
    case Code::ObjectCreationFailed: return "#{ALERT_NON_EXISTING_SHAPE}";
    case Code::EmptyBody: return "#{ALERT_EMPTY_RIGID_BODY}";
    case Code::JointMismatch: return "#{ALERT_INVALID_JOINT_POSITIONS}";
    case Code::JointChildMissing: return "#{ALERT_JOINT_CONNECTION_ERROR}";
    case Code::ConnectionMissing: return "#{ALERT_CONTROLLER_CONNECTION_ERROR}";
    case Code::TooLarge: return "#{ALERT_CREATION_TOO_LARGE}";
    case Code::Piled: return "#{ALERT_CREATION_SHAPES_OVERLAP}";
    }
    return "Unknown";
}

// Works from the shapes outwards: each shape leaves its body, loses its joints and its controller,
// and only then is destroyed. Later loops pick up what no shape led to, and the wantsDestruction
// tests keep an object reached twice from being destroyed twice. It copes with an import that
// stopped at any step, as it relies on the lists alone.
void CreationImport::discardObjects(GOMBase& registry)
{
    for (const auto& child : childShapes) {
        if (!child) continue;
        if (auto body = std::dynamic_pointer_cast<RigidBody>(child->getParentBody())) {
            body->removeShape(child);
            // The body goes with its last shape. The body loop at the end therefore mainly meets
            // bodies that never received a shape, for instance when the first child was refused.
            if (body->getShapeCount() == 0 && !body->wantsDestruction()) body->destroy();
        }
        while (!child->getJointMap().empty()) child->detachJoints(child->getJointMap().begin()->first);
        child->destroyController();
        if (!child->wantsDestruction()) child->destroy();
    }
    // Joints that never reached a child, and the controllers of springs and pistons.
    for (const auto& joint : joints) {
        if (joint && !joint->wantsDestruction()) joint->destroy();
    }
    // Controllers hosted by child shapes are in this list too; those already marked for
    // destruction by the shape loop are passed over. Connections are released before the
    // controller itself goes.
    for (const auto& controller : controllers) {
        if (controller && !controller->wantsDestruction()) {
            controller->releaseConnections();
            controller->destroy();
        }
    }
    for (const auto& body : bodies) {
        if (!body || body->wantsDestruction()) continue;
        // The static test has to stand before the casts below, since static_pointer_cast does not
        // check the real type.
        if (body->isStatic() && body->isOnLift()) {
            if (const auto lift = registry.getLift(std::static_pointer_cast<StaticBody>(body)->getLiftId()))
                lift->removeBody(std::static_pointer_cast<StaticBody>(body));
        }
        body->destroy();
    }
}

CreationImporter::CreationImporter(GOMBase& registry, const ShapeManager& shapes, std::uint16_t worldId,
                                   std::uint32_t flags)
    : m_registry(registry), m_shapes(shapes), m_worldId(worldId), m_flags(flags)
{
}

// Failure arrives in two ways: a syntax error makes the parser return false, while nesting beyond
// the stack limit makes it throw. Both end in the same code with root reset to null, so a caller
// never sees half a document. Valid JSON that is no object, such as [1, 2], is refused as well.
CreationImport::ResultCode CreationImporter::parseText(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["stackLimit"] = kMaxJsonDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!parsed || !root.isObject()) {
        root = Json::Value();
        LOG_ERROR(" Failed to parse json ");
        return Code::JsonParseFailed;
    }
    return Code::OK;
}

CreationImport::ResultCode CreationImporter::decodeAndParse(const CompressedText& text, Json::Value& root,
                                                            const CancelCheck& cancelled)
{
    std::string json;
    if (!decompressText(text, json)) {
        // Text that does not unpack to the size it claims is handled as text that does not parse.
        LOG_ERROR(" Failed to parse json ");
        return Code::JsonParseFailed;
    }
    // Cancellation is asked for before each of the costly steps, parsing and counting, as neither
    // unpacking nor parsing can be interrupted from here.
    if (cancelled && cancelled()) return Code::JsonException;
    const Code parsed = parseText(json, root);
    if (parsed != Code::OK) return parsed;
    if (cancelled && cancelled()) return Code::JsonException;
    // The count check returns false both for a cancellation and for too many objects, so the check
    // is asked again to tell them apart. That needs a cancel check that keeps answering true once
    // it has done so; otherwise a cancelled import would be reported as TooLarge.
    if (!checkObjectCounts(root, cancelled)) return cancelled && cancelled() ? Code::JsonException : Code::TooLarge;
    return Code::OK;
}

// The lift is tested before any unpacking, and a missing or loaded one returns with the code still
// Unset. The parsed root lives in this function until importDocument is done, which the pending
// controllers depend on.
CreationImport CreationImporter::import(std::uint32_t liftId, const CompressedText& text, std::uint64_t userId)
{
    logInfo("Importing creation requested by user: ", userId);
    CreationImport result;
    result.worldId = m_worldId;
    result.userId = userId;
    result.liftId = liftId;
    const auto lift = m_registry.getLift(static_cast<std::int32_t>(liftId));
    if (!lift || !lift->getBodies().empty()) {
        LOG_ERROR("Lift missing or has bodies!");
        return result;
    }
    Json::Value root;
    result.resultCode = decodeAndParse(text, root);
    if (result.resultCode == Code::OK) importDocument(result, root, btTransform::getIdentity());
    return result;
}

// No lift is involved, so liftId and userId keep their zero defaults. The object counts are not
// checked here but in importJson.
CreationImport CreationImporter::importText(const std::string& text, const btTransform& placement)
{
    CreationImport result;
    result.worldId = m_worldId;
    Json::Value root;
    result.resultCode = parseText(text, root);
    if (result.resultCode == Code::OK) importDocument(result, root, placement);
    return result;
}

void CreationImporter::importDocument(CreationImport& import, const Json::Value& root, const btTransform& placement)
{
    import.resultCode = Code::Unset;
    // Exceptions from deep inside, such as a malformed uuid or a failed jsoncpp conversion, end
    // here. Objects made before the throw are not removed; they stay in the import's lists and the
    // caller has to discard them.
    try {
        if (!importJson(import, root, placement)) LOG_ERROR(" Failed to import ");
    } catch (const std::exception& e) {
        import.resultCode = Code::JsonException;
        LOG_ERROR(" Json importer exception");
        logInfo("Creation import: ", e.what());
    } catch (...) {
        import.resultCode = Code::JsonException;
        LOG_ERROR(" Json importer exception");
    }
}

// The order matters: joints look up children by number, so bodies come first, and wiring needs all
// joints and controllers to exist. importBodies already sets the code to OK, so each later step
// that returns false must also set a code of its own, or the failure would read as success.
bool CreationImporter::importJson(CreationImport& import, const Json::Value& root, const btTransform& placement)
{
    // Read before anything else because joint and controller loading depend on it. A document
    // without a version gets -1 and so counts as older than version 2.
    m_version = readInt(root, "version", -1);
    // Repeated although decodeAndParse has done it, since importText and direct callers of
    // importDocument arrive without that check.
    if (!checkObjectCounts(root)) return fail(import, Code::TooLarge);
    if (!importBodies(import, root["bodies"], placement)) {
        LOG_ERROR("Failed to import bodies!");
        return false;
    }
    if (!checkBodyOverlaps(import)) return false;
    if (!importJoints(import, root["joints"])) {
        LOG_ERROR("Failed to import joints!");
        return false;
    }
    if (!wireJoints(import) || !wireControllers(import)) return false;
    // Runs only after every controller is connected and has its state, so the whole set of links
    // is there to be judged.
    for (const auto& controller : import.controllers) controller->removeIllegalConnections();
    return import.resultCode == Code::OK;
}

bool CreationImporter::checkObjectCounts(const Json::Value& root, const CancelCheck& cancelled)
{
    if (!root.isObject()) return true;
    const Json::Value& bodies = root["bodies"];
    const Json::Value& joints = root["joints"];
    // Counted in 64 bits: a document's lists are bounded by its text only.
    const std::uint64_t bodyCount = bodies.isArray() ? bodies.size() : 0;
    std::uint64_t childCount = 0;
    // With too many bodies the children are not walked at all, as the document is refused anyway;
    // the log line then reports 0 child shapes.
    if (bodyCount <= kMaxBodies) {
        for (const Json::Value& body : bodies) {
            if (cancelled && cancelled()) return false;
            const Json::Value& childs = body.isObject() ? body["childs"] : Json::Value::nullSingleton();
            if (childs.isArray()) childCount += childs.size();
        }
    }
    const std::uint64_t jointCount = joints.isArray() ? joints.size() : 0;
    // The limits themselves are allowed: 2048 bodies pass and 2049 are refused.
    if (bodyCount > kMaxBodies || childCount > kMaxChildShapes || jointCount > kMaxJoints) {
        LOG_ERROR_REMOTE("Creation import refused: ", bodyCount, " bodies, ", childCount, " child shapes and ",
                         jointCount, " joints; at most ", kMaxBodies, ", ", kMaxChildShapes, " and ", kMaxJoints,
                         " are taken");
        return false;
    }
    return true;
}

// The index and the pair count are members, so shapes of all bodies are measured against one
// another, not just those of the same body. Eleven shapes in one cell make 55 pairs and stay
// within the limit of 64; a twelfth brings 66 and the import is refused.
bool CreationImporter::checkShapeOverlaps(CreationImport& import, const ChildShape& child)
{
    Vec3i low, high;
    cellBoxExtent(child.getCellBox(), child.getPosition(), low, high);
    // The last argument is the number of further pairs that would break the limit: with 60 found
    // it is 65 - 60 = 5. It cannot fall below 1, because the import ends as soon as the total
    // passes 64.
    m_overlappingShapePairs += m_shapeIndex.add(low, high, kMaxOverlappingShapePairs + 1 - m_overlappingShapePairs);
    if (m_overlappingShapePairs > kMaxOverlappingShapePairs) {
        LOG_ERROR_REMOTE("Creation import refused: more than ", kMaxOverlappingShapePairs,
                         " pairs of shapes share cells");
        return fail(import, Code::Piled);
    }
    if (m_shapeIndex.exhausted()) {
        LOG_ERROR_REMOTE("Creation import refused: its shapes are too many and too large to check");
        return fail(import, Code::TooLarge);
    }
    return true;
}

// Needs the local bounds that importBodies has refreshed for each body. With every body
// overlapping every other, 181 bodies make 16290 pairs and stay within 16384, while 182 make 16471
// and are refused. Unlike the shape check, an exhausted index is answered with Piled here too.
bool CreationImporter::checkBodyOverlaps(CreationImport& import)
{
    CellOverlapIndex index;
    std::size_t pairs = 0;
    for (const auto& body : import.bodies) {
        Vec3i low, high;
        body->getLocalAabb(low, high);
        pairs += index.add(low, high, kMaxOverlappingBodyPairs + 1 - pairs);
        if (pairs > kMaxOverlappingBodyPairs || index.exhausted()) {
            LOG_ERROR_REMOTE("Creation import refused: more than ", kMaxOverlappingBodyPairs,
                             " pairs of bodies overlap");
            return fail(import, Code::Piled);
        }
    }
    return true;
}

bool CreationImporter::importBodies(CreationImport& import, const Json::Value& bodies, const btTransform& placement)
{
    // A missing or empty list is a successful import of nothing. Joints in such a document still
    // fail later, as there is no child for them to name.
    if (!bodies.isArray() || bodies.empty()) {
        import.resultCode = Code::OK;
        return true;
    }
    for (const Json::Value& element : bodies) {
        const Json::Value& childs = element.isObject() ? element["childs"] : Json::Value::nullSingleton();
        // A body without shapes would stay in the world empty, and its cell box spans nothing,
        // so an empty list is refused as well as a missing one.
        if (!childs.isArray() || childs.empty()) {
            LOG_ERROR("Empty rigid body");
            return fail(import, Code::EmptyBody);
        }
        const Json::Value& typeValue = element["type"];
        // Only an integral type of 0 without kAllStatic gives a dynamic body; a missing type, a
        // text or any other number gives a static one.
        const bool dynamic = (m_flags & kAllStatic) == 0 && typeValue.isIntegral() && typeValue.asLargestInt() == 0;
        std::shared_ptr<RigidBody> body;
        if (dynamic)
            body = m_registry.createDynamicBody(placement, m_worldId);
        else
            body = m_registry.createStaticBody(placement, m_worldId);
        // The body is listed before its shapes are made, so that a failure among them still leaves
        // it where discardObjects finds it.
        if (!body) return fail(import, Code::JsonException);
        import.bodies.push_back(body);
        if (!importChildShapes(import, childs, body)) {
            LOG_ERROR("Failed to import child shapes");
            return false;
        }
        // The box has to be refreshed once all children are in and before it is read, both for the
        // bounds below and for checkBodyOverlaps later.
        body->updateLocalAabb();
        Vec3i lo, hi;
        body->getLocalAabb(lo, hi);
        // The first body's box is taken whole. Merging it with the zero vectors instead would pull
        // the origin in: a body spanning 5 to 8 would be recorded as 0 to 8.
        if (import.boundsEmpty) {
            import.boundsMin = lo;
            import.boundsMax = hi;
            import.boundsEmpty = false;
        } else {
            for (int i = 0; i < 3; ++i) {
                import.boundsMin[i] = std::min(import.boundsMin[i], lo[i]);
                import.boundsMax[i] = std::max(import.boundsMax[i], hi[i]);
            }
        }
    }
    import.resultCode = Code::OK;
    return true;
}

bool CreationImporter::importChildShapes(CreationImport& import, const Json::Value& childs,
                                         const std::shared_ptr<RigidBody>& body)
{
    for (const Json::Value& child : childs) {
        if (!child.isObject()) return fail(import, Code::ObjectCreationFailed);
        const std::string uuidText = readText(child, "shapeId");
        const Uuid uuid = readUuid(uuidText);
        const Vec3i position = readCell(child["pos"]);
        // An absent axis takes the default, but one that is present with an unusable code becomes
        // the zero vector and goes to the axes test below. A bad axis is thus not quietly replaced
        // by the default.
        const Vec3i zAxis = child.isMember("zaxis") ? readAxis(child["zaxis"]) : Vec3i(0, 0, 1);
        const Vec3i xAxis = child.isMember("xaxis") ? readAxis(child["xaxis"]) : Vec3i(1, 0, 0);
        const std::uint32_t colour = colorFromHexString(readText(child, "color"));
        // A shape that no world could hold, or turned along no usable axes, cannot be made.
        if (!recordlimits::isGridPositionInRange(position) || !recordlimits::arePlacementAxesValid(zAxis, xAxis))
            return fail(import, Code::ObjectCreationFailed, uuid);
        const ShapeEntry* entry = m_shapes.findShapeEntry(uuid);
        std::shared_ptr<Shape> shape;
        // Blocks take their size from the document, and it is checked before the shape is made. A
        // joint's uuid, like an unknown one, matches neither branch, leaves the shape null and
        // fails as ObjectCreationFailed.
        if (entry != nullptr && (entry->m_flags & ShapeFlag_Block) != 0) {
            const Vec3i size = readCell(child["bounds"]);
            if (recordlimits::isGridSizeInRange(size)) shape = m_shapes.createBlockShape(uuid, colour, size);
        } else if (entry != nullptr && (entry->m_flags & ShapeFlag_Joint) == 0) {
            shape = m_shapes.createPartShape(uuid, colour);
        }
        if (!shape) return fail(import, Code::ObjectCreationFailed, uuid);
        auto childShape = m_registry.createChildShape(position, zAxis, xAxis, shape);
        if (!childShape) return fail(import, Code::ObjectCreationFailed, uuid);
        import.childShapes.push_back(childShape);
        // Comes after the shape is listed, so a refusal can still discard it, and before it joins
        // the body.
        if (!checkShapeOverlaps(import, *childShape)) return false;
        // Added as written, without the merge of equal neighbouring blocks a build does: joints
        // name children by their place in the text.
        body->addShape(childShape);
        if (!child["controller"].isNull() || uuidText == kAlwaysControlledPart) {
            if (!importController(import, child["controller"], childShape)) {
                LOG_ERROR("Failed to import controller");
                return false;
            }
        }
        // Numbers run on across bodies in document order: if the first body has three children
        // they are 0, 1 and 2, and the next body starts at 3. Joints refer to these numbers, so
        // skipping or reordering children would attach them to the wrong shapes.
        m_childMap[m_nextChildId++] = childShape;
    }
    return true;
}

// Makes and hosts the controller at once but only notes its connections and state, which
// wireControllers applies when every possible target exists.
bool CreationImporter::importController(CreationImport& import, const Json::Value& object,
                                        const std::shared_ptr<ChildShape>& child)
{
    const std::int32_t id = readInt(object, "id", -1);
    const Uuid uuid = child->getShape()->getUuid();
    auto controller = m_shapes.createController(uuid);
    if (!controller) return fail(import, Code::ObjectCreationFailed, uuid);
    controller->setHostId(static_cast<std::uint32_t>(child->getId()));
    child->setController(controller);
    m_registry.addController(controller);
    // The pointer leads into the caller's document, or to jsoncpp's static null value when the key
    // is absent. The document must therefore stay alive and unchanged until wireControllers has
    // run.
    PendingController pending{controller, &object, {}};
    for (const char* key : {"controllers", "joints"}) {
        const Json::Value& list = object.isObject() ? object[key] : Json::Value::nullSingleton();
        if (!list.isArray()) continue;
        for (const Json::Value& entry : list) {
            Connection connection;
            // The first letter tells the two keys apart, "joints" from "controllers"; another key
            // starting with j would be taken for joints.
            connection.toJoint = key[0] == 'j';
            connection.id = readInt(entry, "id", -1);
            const Json::Value& reverse = entry.isObject() ? entry["reverse"] : Json::Value::nullSingleton();
            // Both number and boolean forms are accepted: 1 and true reverse the joint, while 0,
            // false, a text or a missing value do not.
            connection.reverse = reverse.isIntegral() ? reverse.asLargestInt() != 0 : reverse.isBool() && reverse.asBool();
            pending.connections.push_back(connection);
        }
    }
    m_pendingControllers.push_back(std::move(pending));
    // emplace keeps the first controller when two share an id, so connections go to the earlier
    // one. Controllers without an id all land under -1, which wireControllers refuses to look up.
    m_controllerMap.emplace(id, controller);
    import.controllers.push_back(controller);
    return true;
}

bool CreationImporter::importJoints(CreationImport& import, const Json::Value& joints)
{
    if (!joints.isArray()) return true;
    for (const Json::Value& element : joints) {
        if (!element.isObject()) return fail(import, Code::JointMismatch);
        const std::int32_t id = readInt(element, "id", -1);
        const Uuid uuid = readUuid(readText(element, "shapeId"));
        const std::uint32_t colour = colorFromHexString(readText(element, "color"));
        std::shared_ptr<Joint> joint;
        switch (m_shapes.getTypeFromFlags(uuid)) {
        case JointType_Bearing: joint = m_registry.createRotationalJoint(uuid, colour); break;
        case JointType_Spring: joint = m_registry.createSpringJoint(uuid, colour); break;
        case JointType_Piston: joint = m_registry.createPistonJoint(uuid, colour); break;
        default: break;
        }
        if (!joint) return fail(import, Code::ObjectCreationFailed, uuid);
        import.joints.push_back(joint);
        const Vec3i positionA = readCell(element["posA"]);
        const Vec3i positionB = readCell(element["posB"]);
        // Both ends are stored without a child for now; wireJoints reads these positions and axes
        // back from the joint and sets them again with the children.
        joint->setAttachmentA(positionA, readAxis(element["zaxisA"]), readAxis(element["xaxisA"]), nullptr);
        joint->setAttachmentB(positionB, readAxis(element["zaxisB"]), readAxis(element["xaxisB"]), nullptr);
        // Bearings need no controller. Springs and pistons load theirs right here, not through the
        // pending list, but share the id map with part controllers so that these can connect to
        // them.
        if (joint->getJointType() != JointType_Bearing) {
            auto controller = m_registry.createControllerForJoint(uuid, joint);
            if (!controller) return fail(import, Code::ObjectCreationFailed, uuid);
            const Json::Value& object = element["controller"];
            m_controllerMap.emplace(readInt(object, "id", -1), controller);
            controller->loadJson(object.isObject() ? object : Json::Value(Json::objectValue), m_version, true);
            // Documents before version 2 kept a spring's stiffness beside the joint. It is applied
            // after the controller's own state, which would otherwise put its default over it.
            const Json::Value& legacy = element["spring"];
            auto* spring = dynamic_cast<SpringController*>(controller.get());
            if (spring != nullptr && m_version < 2 && legacy.isObject() &&
                !(object.isObject() && object.isMember("stiffnessLevel"))) {
                // The key is spelled this way in the data that is read, so correcting it would
                // lose the stored value. Without an integral level the stiffness falls back to 2.
                const Json::Value& level = legacy["stiffnesLevel"];
                spring->requestStiffnessLevel(static_cast<std::uint8_t>(level.isIntegral() ? level.asLargestInt() : 2));
            }
            import.controllers.push_back(controller);
        }
        m_jointRecords.push_back({joint, readInt(element, "childA", -1), readInt(element, "childB", -1)});
        m_jointMap.emplace(id, joint);
    }
    return true;
}

// Attaches each joint to its children first and then tests the geometry. A refused joint may thus
// already hang on one or both children, which is why discardObjects detaches joints from shapes.
bool CreationImporter::wireJoints(CreationImport& import)
{
    for (const JointRecord& record : m_jointRecords) {
        Joint& joint = *record.joint;
        // Children are numbered from 0, so a missing childA, read as -1, finds nothing and fails.
        // For childB the same -1 means a free end and is allowed.
        const auto childA = m_childMap.find(record.childA);
        if (childA == m_childMap.end()) return fail(import, Code::JointChildMissing);
        // Axes that name no placement would give the joint no frame to turn in.
        if (!recordlimits::arePlacementAxesValid(joint.getZAxisA(), joint.getXAxisA()) ||
            !recordlimits::isGridPositionInRange(joint.getPositionA()) ||
            !recordlimits::isGridPositionInRange(joint.getPositionB()))
            return fail(import, Code::JointMismatch);
        joint.setAttachmentA(joint.getPositionA(), joint.getZAxisA(), joint.getXAxisA(), childA->second);
        childA->second->addJoint(joint.getPositionA(), record.joint);
        std::shared_ptr<ChildShape> childB;
        if (record.childB != -1) {
            const auto found = m_childMap.find(record.childB);
            if (found == m_childMap.end()) return fail(import, Code::JointChildMissing);
            childB = found->second;
            if (!recordlimits::arePlacementAxesValid(joint.getZAxisB(), joint.getXAxisB()))
                return fail(import, Code::JointMismatch);
            joint.setAttachmentB(joint.getPositionB(), joint.getZAxisB(), joint.getXAxisB(), childB);
            childB->addJoint(joint.getPositionB(), record.joint);
            // The far end must lie exactly one joint length along A's z axis: from (1, 2, 5) with
            // axis (0, 0, 1) and length 3, posB has to be (1, 2, 8). A joint with a free end skips
            // this test.
            const Vec3i end = joint.getPositionA() + joint.getZAxisA() * static_cast<std::int32_t>(joint.getLength());
            if (!(end == joint.getPositionB())) return fail(import, Code::JointMismatch);
        }
        CellBox box;
        Vec3i position;
        // The box follows from the attachments, so it is read after they are set. Each attached
        // child must touch it, and a null childB is skipped.
        joint.getCellBox(box, position);
        for (const auto& child : {childA->second, childB}) {
            if (child && cellBoxesTouch(box, position, child->getCellBox(), child->getPosition()) == 0)
                return fail(import, Code::JointMismatch);
        }
        record.joint->markChanged();
    }
    return true;
}

// Connects each part's controller and then loads its state, in document order. An id that names
// nothing fails the import, whereas a connection the controller declines is left out and the
// import goes on.
bool CreationImporter::wireControllers(CreationImport& import)
{
    for (const PendingController& pending : m_pendingControllers) {
        ControllerBase& controller = *pending.controller;
        for (const Connection& connection : pending.connections) {
            if (connection.toJoint) {
                const auto joint = m_jointMap.find(connection.id);
                // The test for -1 is needed besides the lookup, since a joint without an id is
                // stored under that very key and would otherwise be found.
                if (connection.id == -1 || joint == m_jointMap.end()) return fail(import, Code::ConnectionMissing);
                // The chain stops at the first false, so a joint is reversed only when it has
                // really been connected.
                if (controller.canConnectJoint(joint->second, false) && controller.connectJoint(joint->second) &&
                    connection.reverse)
                    controller.toggleJointReversed(joint->second);
            } else {
                const auto child = m_controllerMap.find(connection.id);
                if (connection.id == -1 || child == m_controllerMap.end()) return fail(import, Code::ConnectionMissing);
                // Wired as the server wires a player's request: types, parents and free slots
                // checked, so a document cannot overfill a part's connection lists.
                if (controller.canConnectController(child->second, false)) controller.connectController(child->second);
            }
        }
        const Json::Value& object = *pending.object;
        // Controllers always get an object to load from; null or a wrong type becomes an empty
        // one. The reference keeps the temporary alive to the end of the loop body.
        const Json::Value& state = object.isObject() ? object : Json::Value(Json::objectValue);
        if (auto* sequence = dynamic_cast<SequenceController*>(&controller)) {
            // Its steps name joints and controllers by the document's ids, not by the new objects'.
            SequenceController::ControllerIdMap controllers(m_controllerMap.begin(), m_controllerMap.end());
            SequenceController::JointIdMap joints;
            for (const auto& [id, joint] : m_jointMap) joints.emplace(id, joint);
            sequence->loadJsonMapped(state, controllers, joints);
        } else {
            controller.loadJson(state, m_version, true);
        }
    }
    return true;
}
