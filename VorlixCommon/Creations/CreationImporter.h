#pragma once
// Turns a creation text (one JSON document: bodies of child shapes, the joints between them and
// the controllers of parts and joints, wired by ids local to the document) into live objects of
// one world on the server. The objects are made through the object registry; an import that
// fails part way has what it made taken away again with discardObjects.
//
// Unpacking, parsing and the size checks (decodeAndParse) touch nothing shared and run on any
// thread; a lift import does them on a background task. Making the objects (importDocument and
// the rest) is main-thread work: hosting a part's controller sets up its container and its script
// data in the session's managers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Creations/CellOverlapIndex.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"

namespace Json {
class Value;
}
class ChildShape;
class ControllerBase;
class GOMBase;
class Joint;
class RigidBody;
class ShapeManager;
struct CompressedText;

struct CreationImport {
    enum class ResultCode : std::uint8_t {
        Unset = 0,
        OK = 1,
        InvalidPlacement = 2,
        JsonException = 3,
        JsonParseFailed = 4,
        ObjectCreationFailed = 5,
        EmptyBody = 6,
        JointMismatch = 7,
        JointChildMissing = 8,
        ConnectionMissing = 9,
        // More bodies, shapes or joints than one import may make.
        TooLarge = 10,
        // Shapes piled on one another, or bodies heaped in one place.
        Piled = 11,
    };

    ResultCode resultCode = ResultCode::Unset;
    std::vector<std::shared_ptr<RigidBody>> bodies;
    std::vector<std::shared_ptr<ChildShape>> childShapes;
    std::vector<std::shared_ptr<ControllerBase>> controllers;
    std::vector<std::shared_ptr<Joint>> joints;
    // Cell bounds of the bodies' local cell boxes; empty until the first body.
    bool boundsEmpty = true;
    Vec3i boundsMin;
    Vec3i boundsMax;
    std::uint16_t worldId = 0;
    std::uint64_t userId = 0;
    std::uint32_t liftId = 0;
    // The block, part or joint whose object could not be made (ObjectCreationFailed).
    Uuid failedShape;

    // Takes every object of the import out of the world again.
    void discardObjects(GOMBase& registry);
};

class CreationImporter {
public:
    // Every body is static whatever the document says (a creation put on a lift).
    static constexpr std::uint32_t kAllStatic = 1;

    // What one document may make. Large creations have a few hundred bodies, some thousands of
    // shapes and a few hundred joints; the bounds leave them room while keeping the host's work
    // and memory for one import bounded (a creation message holds at most 1 MiB of text anyway).
    static constexpr std::size_t kMaxBodies = 2048;
    static constexpr std::size_t kMaxChildShapes = 32768;
    static constexpr std::size_t kMaxJoints = 4096;
    // The shapes of a built creation never share a cell. A few overlaps are let through, as an
    // old document may hold them; a pile is refused before its shapes link up as neighbours, at a
    // cost that grows with the square of its height.
    static constexpr std::size_t kMaxOverlappingShapePairs = 64;
    // Every two bodies whose bounds overlap are a pair the physics keeps and tests each step;
    // bodies nested in one another's bounds (wheels in a frame) make a few per body.
    static constexpr std::size_t kMaxOverlappingBodyPairs = 16384;

    // Asked between the steps of a long check; true ends the work as a cancelled task.
    using CancelCheck = std::function<bool()>;

    CreationImporter(GOMBase& registry, const ShapeManager& shapes, std::uint16_t worldId, std::uint32_t flags);

    // Any thread: the compressed text unpacked into exactly its stated size, parsed, and its
    // object counts checked. OK with the document in root, else the code to answer with
    // (JsonParseFailed, TooLarge, or JsonException for a cancelled check).
    static CreationImport::ResultCode decodeAndParse(const CompressedText& text, Json::Value& root,
                                                     const CancelCheck& cancelled = {});
    // Any thread: OK, or JsonParseFailed for text that is no JSON object.
    static CreationImport::ResultCode parseText(const std::string& text, Json::Value& root);
    // Any thread: more bodies, child shapes or joints than one import may make is refused (logged).
    static bool checkObjectCounts(const Json::Value& root, const CancelCheck& cancelled = {});

    // A compressed document for a player's empty lift. The lift must exist and carry nothing.
    CreationImport import(std::uint32_t liftId, const CompressedText& text, std::uint64_t userId);
    // A document already in text form, its bodies at the placement.
    CreationImport importText(const std::string& text, const btTransform& placement);
    // A parsed document, its bodies at the placement; every exception ends as JsonException.
    void importDocument(CreationImport& import, const Json::Value& root, const btTransform& placement);
    // True exactly when the result code is OK.
    bool importJson(CreationImport& import, const Json::Value& root, const btTransform& placement);

private:
    struct JointRecord {
        std::shared_ptr<Joint> joint;
        std::int32_t childA = -1;
        std::int32_t childB = -1;
    };
    struct Connection {
        bool toJoint = false;
        std::int32_t id = -1;
        bool reverse = false;
    };
    struct PendingController {
        std::shared_ptr<ControllerBase> controller;
        const Json::Value* object = nullptr;
        std::vector<Connection> connections;
    };

    // A child shape not yet in its body, against every shape before it.
    bool checkShapeOverlaps(CreationImport& import, const ChildShape& child);
    // The bodies made, before they reach the physics.
    bool checkBodyOverlaps(CreationImport& import);
    bool importBodies(CreationImport& import, const Json::Value& bodies, const btTransform& placement);
    bool importChildShapes(CreationImport& import, const Json::Value& childs, const std::shared_ptr<RigidBody>& body);
    bool importController(CreationImport& import, const Json::Value& object, const std::shared_ptr<ChildShape>& child);
    bool importJoints(CreationImport& import, const Json::Value& joints);
    bool wireJoints(CreationImport& import);
    bool wireControllers(CreationImport& import);

    GOMBase& m_registry;
    const ShapeManager& m_shapes;
    std::uint16_t m_worldId;
    std::uint32_t m_flags;
    std::int32_t m_version = -1;
    std::vector<JointRecord> m_jointRecords;
    std::vector<PendingController> m_pendingControllers;
    std::int32_t m_nextChildId = 0;
    CellOverlapIndex m_shapeIndex;
    std::size_t m_overlappingShapePairs = 0;
    std::unordered_map<std::int32_t, std::shared_ptr<ChildShape>> m_childMap;
    std::unordered_map<std::int32_t, std::shared_ptr<ControllerBase>> m_controllerMap;
    std::unordered_map<std::int32_t, std::shared_ptr<Joint>> m_jointMap;
};

// The name a result code is shown with.
const char* importResultName(CreationImport::ResultCode code);
