/*
 * Turns a JSON list of spheres and cone-twist joints into a Bullet rag doll, lets a seat carry it,
 * and writes its motion back onto the mesh's skeleton as bone overrides. Loading poses the
 * skeleton at rest, then builds the bodies in file order, so a parent has to precede its children.
 * Once the bodies are in a world, the seat step pins or steers them before the physics step, the
 * prediction extrapolates them to the drawn moment, and the skeleton step converts the predictions
 * to bone poses. The body list and the predicted transforms share one index, which the name map
 * also stores. The seat and the world come through callbacks, so nothing here is tied to the
 * global registries.
 */
#include "game/Character/RagDoll.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <LinearMath/btTransformUtil.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <json/json.h>

#include "VorlixCommon/Constants/RagDollJointNames.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

constexpr const char* kLogSource = "RagDoll2";
constexpr float kDegreesToRadians = 0.0174533f;
// Upward pull on the head while seated, newtons.
const btVector3 kHeadLift(0, 0, 100);
// Ticks over which a seated head turns back to the seat's upright.
constexpr float kHeadSteerTicks = 4.0f;

template <typename... Args>
void logError(int line, const Args&... args)
{
    logErrorAt(kLogSource, line, 0u, args...);
}

float number(const Json::Value& value, const char* key, float fallback)
{
    // Indexing a value that is not an object is an error in JsonCpp, so the type is tested first.
    // A missing key, a string or a null all end in the fallback.
    const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
    return member.isNumeric() ? member.asFloat() : fallback;
}

std::string text(const Json::Value& value, const char* key)
{
    // A name of the wrong type reads as empty, so an entry with "parent": 3 counts as one without
    // a parent.
    const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
    return member.isString() ? member.asString() : std::string();
}

// {"x", "y", "z"}, each 0 when absent; a missing vector is zero.
btVector3 vector(const Json::Value& value, const char* key)
{
    const Json::Value& member = value.isObject() ? value[key] : Json::Value::nullSingleton();
    return btVector3(number(member, "x", 0.0f), number(member, "y", 0.0f), number(member, "z", 0.0f));
}

// A seat's frame has its up along y and its front along z, as its model is drawn; the figure
// stands along z and faces +y at rest. This basis takes the figure's frame into the seat's:
// x to -x, y (front) to z, z (up) to y.
const btMatrix3x3& figureToSeat()
{
    // Worked example: the figure's up (0, 0, 1) becomes (0, 1, 0), the seat's up. Swapping y and z
    // alone would mirror the figure; negating x as well keeps the determinant at +1, a true
    // rotation.
    static const btMatrix3x3 basis(-1, 0, 0, 0, 0, 1, 0, 1, 0);
    return basis;
}

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Only the position is multiplied by translationScale. A btTransform is meant to hold a rotation
// and an origin, so the rotation is passed on as a unit quaternion.
btTransform toBullet(const glm::mat4& m, float translationScale)
{
    const glm::quat rotation = glm::normalize(glm::quat_cast(glm::mat3(m)));
    btTransform out;
    out.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    out.setOrigin(btVector3(m[3][0], m[3][1], m[3][2]) * translationScale);
    return out;
}

glm::mat4 toGlm(const btTransform& t)
{
    glm::mat4 out(1.0f);
    const btMatrix3x3& b = t.getBasis();
    // glm indexes by column first and Bullet by row first, hence the swapped indices; copying them
    // straight across would give the inverse rotation.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) out[column][row] = b[row][column];
    out[3] = glm::vec4(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), 1.0f);
    return out;
}

// The rest transform's inverse as the rag doll uses it: rotation and position of the inverse,
// without its scale.
glm::mat4 inverseRestMatrix(Transform rest)
{
    // The position comes from the inverse of the full matrix, so the rest scale still acts on it,
    // while the rotation below is built from the quaternion alone.
    const glm::vec3 position(glm::inverse(rest.getMatrix())[3]);
    const glm::quat& q = rest.m_rotation;
    const float lengthSquared = glm::dot(q, q);
    // A quaternion of length zero has no inverse, and dividing by it would spread NaN into every
    // bone; the identity stands in.
    const glm::quat rotation = lengthSquared > 0.0f ? glm::conjugate(q) / lengthSquared : glm::quat(1, 0, 0, 0);
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
}

// A definition path the seat's content may name, resolved: inside the game data or the owning
// content's folder even after links are followed. Empty, with an error line, otherwise.
std::string resolveDefinitionPath(const std::string& path, const std::string& contentVariable)
{
    if (RenderableUtil::checkContentPath(path, contentVariable).empty()) return {};
    const std::string variable = RenderableUtil::contentVariableOf(path);
    const std::string expanded = expandEnginePath(path);
    const std::string folder = expandEnginePath(variable);
    // A variable that expands to itself was not resolved, so there is no folder to compare against
    // and the path is refused.
    if (expanded.empty() || folder.empty() || folder == variable) {
        logError(__LINE__, "Rag doll file outside its content folder: '", path, "'");
        return {};
    }
    std::error_code error;
    // Both paths are made canonical, so links and ".." are gone before they are compared.
    const std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path resolved = error ? std::filesystem::path() : std::filesystem::weakly_canonical(expanded, error);
    const auto inside = [&] {
        auto f = resolvedFolder.begin();
        auto p = resolved.begin();
        // The comparison goes by whole path components. As plain strings, "/data/foo" would also
        // be a prefix of "/data/foobar/x.json".
        for (; f != resolvedFolder.end(); ++f, ++p)
            if (p == resolved.end() || *f != *p) return false;
        // The path must go on below the folder; the folder itself is not a definition file.
        return p != resolved.end();
    };
    if (error || !inside()) {
        logError(__LINE__, "Rag doll file outside its content folder: '", path, "'");
        return {};
    }
    return resolved.string();
}

}  // namespace

// The lookup fills the state in stages and stops at the first thing it cannot find, so a caller
// must test shapeExists, seat and frameKnown before using what depends on them. The state is reset
// first, so nothing of an earlier lookup survives in it.
RagDoll2::SeatLookup RagDoll2::registrySeatLookup()
{
    return [](std::int32_t shapeId, SeatState& state) {
        state = SeatState{};
        if (g_vorlixGOMBase == nullptr) return;
        const std::shared_ptr<ChildShape> shape = g_vorlixGOMBase->getChildShape(shapeId);
        if (!shape) return;
        state.shapeExists = true;
        // Stays null when the shape's controller is not a seat; followSeat then pins nothing.
        state.seat = std::dynamic_pointer_cast<SeatController>(shape->getController());
        const std::shared_ptr<NetObj> body = shape->getParentBody();
        const std::shared_ptr<BodyPhysicsProxy> proxy = body ? g_vorlixGOMBase->getBodyProxy(body->getId()) : nullptr;
        if (!proxy) return;
        state.frameKnown = true;
        // The shape's transform is local to its body, so the body's world transform goes on the
        // left.
        state.shapeWorld = proxy->getWorldTransform() * shape->getLocalTransform();
        if (const btRigidBody* rigidBody = proxy->getRigidBody()) {
            state.linearVelocity = rigidBody->getLinearVelocity();
            state.angularVelocity = rigidBody->getAngularVelocity();
        }
    };
}

RagDoll2::WorldSource RagDoll2::clientWorld()
{
    // The globals are read at each call rather than captured, so the source can be made before the
    // physics exists and answers null until then.
    return []() -> btDynamicsWorld* {
        return g_vorlixPhysics != nullptr && g_vorlixPhysics->m_pBase != nullptr ? g_vorlixPhysics->m_pBase->getDynamicsWorld()
                                                                                : nullptr;
    };
}

RagDoll2::RagDoll2(SeatLookup lookup, WorldSource world) : m_seatLookup(std::move(lookup)), m_worldSource(std::move(world)) {}

// The parameter is the id of the host shape. Its cast to signed turns 0xFFFFFFFF into -1, and ids
// of 0 or below mean that there is no seat to follow.
void RagDoll2::load(const std::shared_ptr<AnimatedMesh>& mesh, const Transform& baseTransform, const std::string& name,
                    bool male, std::uint32_t parameter)
{
    m_meshOwner = mesh;
    // Seats of the game data name their files; no other content's folder is known here.
    load(mesh.get(), baseTransform, name, male, std::int32_t(parameter), {});
}

void RagDoll2::addToWorld() { addToWorld(m_worldSource ? m_worldSource() : nullptr); }

// Bullet must not keep pointers to freed bodies. The mesh may be gone already: it is not touched.
RagDoll2::~RagDoll2()
{
    if (m_world == nullptr) return;
    // Constraints go before bodies: a constraint refers to its two bodies, and removing it still
    // touches them.
    for (RagDollBody& body : m_bodies)
        if (body.constraint) m_world->removeConstraint(body.constraint.get());
    for (RagDollBody& body : m_bodies) m_world->removeRigidBody(body.rigidBody.get());
}

std::string RagDoll2::mapBoneName(const std::string& name) { return mapRagDollBoneName(name); }

RagDollBody* RagDoll2::findBody(const std::string& name)
{
    // The empty name is stored with index -1, so it finds no body. The pointer returned below
    // leads into m_bodies and must not be kept across buildBody, which appends to that list.
    const auto found = m_nameToIndex.find(name);
    if (found == m_nameToIndex.end() || found->second < 0) return nullptr;
    return &m_bodies[std::size_t(found->second)];
}

void RagDoll2::load(AnimatedMesh* mesh, const Transform& restTransform, const std::string& path, bool male,
                    std::int32_t hostShapeId, const std::string& contentVariable)
{
    m_mesh = mesh;
    Transform rest = restTransform;
    m_modelMatrix = rest.getMatrix();
    m_inverseRestMatrix = inverseRestMatrix(restTransform);

    Skeleton* skeleton = mesh != nullptr ? mesh->getSkeleton() : nullptr;
    if (skeleton != nullptr) {
        // The clips are switched off and the skeleton is updated once without them. buildBody
        // measures each bone against its body in this pose, so a clip still running here would be
        // baked into the figure as a permanent offset.
        skeleton->disableAnimations();
        skeleton->releaseManualAnimation();
        m_manualAnimation = &skeleton->getManualAnimation();
        Transform meshTransform = mesh->getTransform();
        skeleton->updateAnimations(meshTransform.getMatrix());
        mesh->updateShaderConstants();
    }

    m_hostShapeId = hostShapeId;
    // An entry without a parent looks up the empty name, gets -1 and so becomes a root. Without
    // this entry it would be refused as having an unknown parent.
    m_nameToIndex[std::string()] = -1;
    const std::string resolved = resolveDefinitionPath(path, contentVariable);
    if (resolved.empty()) return;
    std::error_code error;
    // The size is checked before the file is read, so an oversized file never reaches memory. If
    // the size cannot be read, the contents stay empty and the open error below is reported.
    const std::uintmax_t size = std::filesystem::file_size(resolved, error);
    if (!error && size > kMaxFileBytes) {
        logError(__LINE__, "Rag doll file too large: ", path);
        return;
    }
    const std::string contents = error ? std::string() : readTextFile(resolved);
    if (contents.empty()) {
        logError(__LINE__, "Failed to open file: ", path);
        return;
    }

    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream stream(contents);
    if (!Json::parseFromStream(builder, stream, &root, &errors)) {
        logError(__LINE__, "Failed to parse file '", path, "':\n", errors);
        return;
    }
    // buildBody dereferences the mesh and its skeleton without a test, so neither may be missing
    // past this point.
    if (skeleton == nullptr) {
        logError(__LINE__, "Rag doll '", path, "' needs a skeleton to pose");
        return;
    }
    const Json::Value& figure = root.isObject() ? root[male ? "male" : "female"] : Json::Value::nullSingleton();
    const Json::Value& list = figure.isObject() ? figure["ragdoll"] : Json::Value::nullSingleton();
    if (!list.isArray()) {
        logError(__LINE__, "Rag doll '", path, "' has no \"ragdoll\" list for the ", male ? "male" : "female", " figure");
        return;
    }
    for (const Json::Value& entry : list) {
        if (m_bodies.size() >= kMaxBodies) {
            logError(__LINE__, "Rag doll '", path, "' has more than ", kMaxBodies, " bodies; the rest are skipped");
            break;
        }
        // A refused entry does not stop the loop, but its name is never registered, so entries
        // that name it as their parent are refused in turn.
        buildBody(entry);
    }
}

// Everything that can fail is checked on local values first; the member lists change only at the
// end, so a refused entry leaves no half-built body behind.
bool RagDoll2::buildBody(const Json::Value& entry)
{
    const std::string name = text(entry, "name");
    // Unnamed bodies may repeat. They can be neither a parent nor found by findBody.
    if (!name.empty() && m_nameToIndex.count(name) != 0) {
        logError(__LINE__, "Rag doll body '", name, "' is defined twice; skipped");
        return false;
    }
    // The parent must be built already: an unknown name would otherwise make a body hang from
    // an arbitrary one, or from itself.
    const std::string parentName = text(entry, "parent");
    const auto parent = m_nameToIndex.find(parentName);
    if (parent == m_nameToIndex.end()) {
        logError(__LINE__, "Rag doll body '", name, "' names the unknown parent '", parentName, "'; skipped");
        return false;
    }
    const std::string boneName = mapBoneName(text(entry, "bone"));
    Skeleton& skeleton = *m_mesh->getSkeleton();
    Skeleton::Bone* bone = skeleton.getBone(boneName);
    if (bone == nullptr) {
        logError(__LINE__, "Rag doll body '", name, "' names the bone '", boneName, "' the skeleton lacks; skipped");
        return false;
    }
    const Json::Value& shapeValue = entry.isObject() ? entry["shape"] : Json::Value::nullSingleton();
    const Json::Value& sphere = shapeValue.isObject() ? shapeValue["sphere"] : Json::Value::nullSingleton();
    const float radius = number(sphere, "radius", 0.5f) * m_ragDollScale;
    const float mass = number(entry, "mass", 1.0f);
    const btVector3 offset = vector(entry, "offset") * m_ragDollScale;
    // The comparisons are written negated so that NaN, which fails every comparison, is refused
    // too. A mass of 0 passes, and Bullet treats such a body as immovable.
    if (!sphere.isObject() || !(radius > 0.0f) || !std::isfinite(radius) || !(mass >= 0.0f) || !std::isfinite(mass) ||
        !finite(offset)) {
        logError(__LINE__, "Rag doll body '", name, "' needs a sphere of positive radius, a mass and an offset; skipped");
        return false;
    }

    RagDollBody body;
    body.parentIndex = parent->second;
    body.name = name;
    body.bone = bone;
    body.offset = offset;
    const btTransform restOfBody(btMatrix3x3::getIdentity(), offset);
    const btTransform boneRest = toBullet(m_modelMatrix * skeleton.getBoneWorldMatrix(*bone), m_ragDollScale);
    // Stores the bone as seen from its body, so that body transform times boneInBody gives the
    // bone back. With the body at (0, 0, 1.0) and the bone at (0, 0, 1.2), this holds (0, 0, 0.2).
    // applyToSkeleton relies on this product.
    body.boneInBody = restOfBody.inverse() * boneRest;

    const Json::Value& joint = entry.isObject() ? entry["joint"] : Json::Value::nullSingleton();
    const Json::Value& coneTwist = joint.isObject() ? joint["coneTwist"] : Json::Value::nullSingleton();
    btTransform frameInChild, frameInParent;
    // A cone twist on a root is ignored, and a child without one is built unjointed.
    const bool jointed = body.parentIndex >= 0 && coneTwist.isObject();
    if (jointed) {
        const btVector3 boneDir = vector(coneTwist, "boneDir");
        const btVector3 centerDir = vector(coneTwist, "centerDir");
        const btVector3 frontDir = vector(coneTwist, "frontDir");
        // Each joint frame has x along the bone, z square to bone and front, and y completing a
        // right-handed set. For bone (0, 0, 1) and front (0, 1, 0), z is (-1, 0, 0) and y is (0,
        // 1, 0), the front again. A front that is not square to the bone is straightened this way.
        const btVector3 zA = boneDir.cross(frontDir);
        const btVector3 zB = centerDir.cross(frontDir);
        // Parallel or zero directions give no frame: Bullet would solve with NaN.
        constexpr btScalar kTiny = 1e-6f;
        if (!(boneDir.length2() > kTiny) || !(centerDir.length2() > kTiny) || !(zA.length2() > kTiny) ||
            !(zB.length2() > kTiny) || !finite(zA) || !finite(zB)) {
            logError(__LINE__, "Rag doll body '", name, "' has a cone twist without usable directions; skipped");
            return false;
        }
        const btVector3 xA = boneDir.normalized(), zAn = zA.normalized(), yA = zAn.cross(xA);
        const btVector3 xB = centerDir.normalized(), zBn = zB.normalized(), yB = zBn.cross(xB);
        // The joint sits at the child bone's rest origin, given once in each body's own frame.
        // Bodies have no rotation at rest, so subtracting the offset is enough: a pivot at height
        // 1.4 is -0.1 for a child at 1.5 and 0.2 for a parent at 1.2.
        const btVector3 pivot = boneRest.getOrigin();
        const btVector3& parentOffset = m_bodies[std::size_t(body.parentIndex)].offset;
        // btMatrix3x3 takes its numbers row by row, so the axes are interleaved to end up as
        // columns.
        frameInChild = btTransform(btMatrix3x3(xA.x(), yA.x(), zAn.x(), xA.y(), yA.y(), zAn.y(), xA.z(), yA.z(), zAn.z()),
                                   pivot - offset);
        frameInParent = btTransform(btMatrix3x3(xB.x(), yB.x(), zBn.x(), xB.y(), yB.y(), zBn.y(), xB.z(), yB.z(), zBn.z()),
                                    pivot - parentOffset);
    }

    body.shape = std::make_shared<btSphereShape>(radius);
    btVector3 inertia(0, 0, 0);
    body.shape->calculateLocalInertia(mass, inertia);
    // The rigid body keeps a bare pointer to the shape, so the shape is stored beside it in
    // RagDollBody. There is no motion state: transforms are read from the body directly.
    body.rigidBody = std::make_shared<btRigidBody>(mass, nullptr, body.shape.get(), inertia);
    btRigidBody& rigidBody = *body.rigidBody;
    rigidBody.setWorldTransform(restOfBody);
    // predictTransforms starts from the interpolation transform, so it has to match the world
    // transform from the beginning.
    rigidBody.setInterpolationWorldTransform(restOfBody);
    rigidBody.setDamping(0.01f, 0.3f);
    rigidBody.setFriction(0.0f);
    rigidBody.setRestitution(0.0f);
    // A body that came to rest would otherwise fall asleep and stop answering its joints.
    rigidBody.setActivationState(DISABLE_DEACTIVATION);
    // Bullet reads an inertia of zero as an infinite one, so neither joints nor contacts can spin
    // the root.
    if (body.parentIndex < 0) {
        // The root follows the seat and its children; it does not turn by itself.
        rigidBody.setMassProps(mass, btVector3(0, 0, 0));
        rigidBody.setFlags(rigidBody.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT);
    }
    if (jointed) {
        btRigidBody& parentBody = *m_bodies[std::size_t(body.parentIndex)].rigidBody;
        body.constraint = std::make_shared<btConeTwistConstraint>(rigidBody, parentBody, frameInChild, frameInParent);
        // The file gives angles in degrees, Bullet wants radians: 45 becomes about 0.785. An angle
        // left out counts as 0, which allows no movement that way.
        body.constraint->setLimit(number(coneTwist, "swing1", 0.0f) * kDegreesToRadians,
                                  number(coneTwist, "swing2", 0.0f) * kDegreesToRadians,
                                  number(coneTwist, "twist", 0.0f) * kDegreesToRadians, number(coneTwist, "softness", 1.0f),
                                  number(coneTwist, "biasFactor", 0.3f), number(coneTwist, "relaxationFactor", 1.0f));
        // Axes 0 to 2 are the joint's linear ones and 3 to 5 its angular ones.
        for (int axis = 0; axis < 6; ++axis) {
            body.constraint->setParam(BT_CONSTRAINT_STOP_CFM, number(coneTwist, "cfm", 0.0f), axis);
            body.constraint->setParam(BT_CONSTRAINT_STOP_ERP, number(coneTwist, "erp", 0.1f), axis);
        }
    }

    // The size before the append is the index the new body is about to get.
    if (!name.empty()) m_nameToIndex[name] = std::int32_t(m_bodies.size());
    m_bodies.push_back(std::move(body));
    m_predictedTransforms.push_back(restOfBody);
    return true;
}

void RagDoll2::addToWorld(btDynamicsWorld* world)
{
    // A second call while the figure is in a world does nothing, so no body is registered twice.
    if (world == nullptr || m_world != nullptr) return;
    m_world = world;
    if (m_manualAnimation != nullptr) m_manualAnimation->enabled = true;
    for (RagDollBody& body : m_bodies) world->addRigidBody(body.rigidBody.get(), kCollisionGroup, kCollisionGroup);
    for (RagDollBody& body : m_bodies)
        if (body.constraint) world->addConstraint(body.constraint.get(), true);
    placeAtSeat();
    // Seeds the predictions with the placed transforms, so applyToSkeleton can run before the
    // first predictTransforms.
    for (std::size_t i = 0; i < m_bodies.size(); ++i) m_predictedTransforms[i] = m_bodies[i].rigidBody->getWorldTransform();
}

void RagDoll2::removeFromWorld()
{
    if (m_manualAnimation != nullptr) m_manualAnimation->enabled = false;
    if (m_world != nullptr) {
        for (RagDollBody& body : m_bodies)
            if (body.constraint) m_world->removeConstraint(body.constraint.get());
        for (RagDollBody& body : m_bodies) m_world->removeRigidBody(body.rigidBody.get());
        m_world = nullptr;
    }
    if (m_manualAnimation != nullptr && m_mesh != nullptr && m_mesh->getSkeleton() != nullptr) {
        m_mesh->getSkeleton()->releaseManualAnimation();
    }
    // With the pointer cleared, applyToSkeleton returns at once, so bodies outside a world no
    // longer pose the mesh.
    m_manualAnimation = nullptr;
}

void RagDoll2::placeAtSeat()
{
    if (m_hostShapeId <= 0 || m_bodies.empty() || !m_seatLookup) return;
    SeatState seat;
    m_seatLookup(m_hostShapeId, seat);
    // m_placed stays false on this way out, and followSeat tries again on a later call.
    if (!seat.shapeExists || !seat.frameKnown) return;
    const btTransform& s = seat.shapeWorld;
    const btMatrix3x3 basis = s.getBasis() * figureToSeat();
    const btVector3 rootOffset = m_bodies.front().offset;
    for (RagDollBody& body : m_bodies) {
        // The root lands on the shape's origin and the others keep their rest distance from it. A
        // head 0.6 above the root along the figure's z ends up 0.6 along the seat's y.
        const btTransform placed(basis, s(figureToSeat() * (body.offset - rootOffset)));
        body.rigidBody->setWorldTransform(placed);
        body.rigidBody->setInterpolationWorldTransform(placed);
    }
    m_placed = true;
}

void RagDoll2::followSeat()
{
    if (m_hostShapeId <= 0 || !m_seatLookup) return;
    SeatState seat;
    m_seatLookup(m_hostShapeId, seat);
    if (!seat.shapeExists) return;
    // Without a known frame or a seat controller the pinning is skipped, but the lift on the head
    // at the end still acts.
    if (seat.frameKnown && seat.seat) {
        if (!m_placed) placeAtSeat();
        const btTransform& s = seat.shapeWorld;
        const btMatrix3x3 seated = s.getBasis() * figureToSeat();
        for (RagDollBody& body : m_bodies) {
            Vec3f point;
            bool freeRotation = false;
            // Bodies for which the seat gives no point are left to their joints.
            if (!seat.seat->getBoneOffset(body.name, point, freeRotation)) continue;
            btRigidBody& rigidBody = *body.rigidBody;
            // A freely rotating body is held at its point but keeps the turn the simulation gave
            // it.
            const btMatrix3x3 basis = freeRotation ? rigidBody.getWorldTransform().getBasis() : seated;
            // The velocities are set before the transform on purpose: setCenterOfMassTransform
            // copies the current velocities into the interpolation ones, which predictTransforms
            // extrapolates with. Giving the body the seat's velocity makes it travel with the seat
            // through the step instead of lagging behind.
            rigidBody.clearForces();
            rigidBody.setLinearVelocity(seat.linearVelocity);
            rigidBody.setAngularVelocity(seat.angularVelocity);
            rigidBody.setCenterOfMassTransform(btTransform(basis, s(btVector3(point.x, point.y, point.z))));
        }
        // The pull below sets the head on the neck but does not turn it: a ball pulled at its
        // centre stays at whatever tilt within its joint's cone the settling left, and the head
        // leant sideways. It is turned towards the seat's upright, as the chest sits.
        Vec3f pinned;
        bool freeRotation = false;
        if (RagDollBody* head = findBody("Head"); head && !seat.seat->getBoneOffset(head->name, pinned, freeRotation)) {
            btRigidBody& rigidBody = *head->rigidBody;
            btQuaternion turn = btQuaternion(0, 0, 0, 1);
            seated.getRotation(turn);
            // The rotation that takes the current orientation to the seated one, in world axes, as
            // an angular velocity needs it.
            turn = turn * rigidBody.getWorldTransform().getRotation().inverse();
            // A quaternion and its negative are the same rotation; a positive w picks the short
            // way, so 350 degrees becomes 10 the other way.
            if (turn.getW() < 0) turn = -turn;
            const btScalar angle = turn.getAngle();
            // Near a zero angle the axis is undefined, so no turn is added.
            const btVector3 axis = angle > SIMD_EPSILON ? turn.getAxis() : btVector3(0, 0, 0);
            // The angle is measured anew at each call, so the head covers a quarter of what is
            // left per tick and eases in: 20 degrees off gives 5 in the coming tick, joint and
            // damping aside. The seat's own spin is added so the head keeps up with a turning
            // seat.
            rigidBody.setAngularVelocity(seat.angularVelocity + axis * (angle / (kHeadSteerTicks * kPhysicsTickSeconds)));
        }
    }
    // The pull acts over the coming step. It is given as that step's impulse: the client world
    // calls this from inside its step, whose end clears every force applied.
    if (RagDollBody* head = findBody("Head")) head->rigidBody->applyCentralImpulse(kHeadLift * kPhysicsTickSeconds);
}

void RagDoll2::predictTransforms(std::uint32_t ticks, float tickRemainder)
{
    // Seconds from the bodies' interpolation state to the drawn moment. One tick and a remainder
    // of 0.01 give 0.01; no tick and the same remainder give -0.015, a step backwards. Capping the
    // remainder at 0.05 keeps a long frame from flinging the limbs far ahead.
    const float dt = float(ticks) * 0.025f + std::min(tickRemainder, 0.05f) - 0.025f;
    for (std::size_t i = 0; i < m_bodies.size(); ++i) {
        const btRigidBody& body = *m_bodies[i].rigidBody;
        // Only the prediction is written; the simulated body stays as it is.
        btTransformUtil::integrateTransform(body.getInterpolationWorldTransform(), body.getInterpolationLinearVelocity(),
                                            body.getInterpolationAngularVelocity(), dt, m_predictedTransforms[i]);
    }
}

void RagDoll2::applyToSkeleton()
{
    if (m_manualAnimation == nullptr || m_mesh == nullptr || m_mesh->getSkeleton() == nullptr) return;
    Skeleton& skeleton = *m_mesh->getSkeleton();
    m_manualAnimation->clear();
    // Every bone's matrix is stale once the overrides change: a parent is recomputed on demand.
    for (unsigned b = 0; b < skeleton.getBoneCount(); ++b) skeleton.getBone(b)->dirty = true;
    Transform meshTransform = m_mesh->getTransform();
    const glm::mat4& meshMatrix = meshTransform.getMatrix();
    const float toModel = 1.0f / m_ragDollScale;
    for (std::size_t i = 0; i < m_bodies.size(); ++i) {
        RagDollBody& body = m_bodies[i];
        // Read from right to left: the bone in its body, the body in the world, then back through
        // the inverse of the rest transform given to load.
        const glm::mat4 m = m_inverseRestMatrix * toGlm(m_predictedTransforms[i] * body.boneInBody);
        glm::vec3 position = glm::vec3(m[3]) * toModel;
        glm::quat rotation = glm::normalize(glm::quat_cast(glm::mat3(m)));
        if (Skeleton::Bone* parent = body.bone->parent) {
            // The parent's matrix must include the overrides already set in this loop, so it is
            // refreshed before the child is expressed relative to it. This is another reason for
            // parents to come first in the file.
            skeleton.updateBoneTransform(meshMatrix, *parent);
            position = glm::vec3(glm::inverse(parent->matrix) * glm::vec4(position, 1.0f));
            rotation = glm::normalize(glm::inverse(glm::quat_cast(glm::mat3(parent->matrix))) * rotation);
            // A stretched limb is pulled back to half again its rest length.
            const float restLength = glm::length(body.bone->node->bindPosition) * 1.5f;
            const float length = glm::length(position);
            // With a rest length of 0.4 the limit is 0.6, so a bone 0.8 away is scaled by 0.75.
            // The first body is exempt, since its distance from its parent bone is the figure's
            // own movement and not a stretched joint.
            if (i > 0 && length > restLength && length > 0.0f) position *= restLength / length;
        }
        m_manualAnimation->setBonePosition(*body.bone, position);
        m_manualAnimation->setBoneRotation(*body.bone, rotation);
    }
}
