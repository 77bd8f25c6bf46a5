/*
 * Keeps one WorldInstance per world and turns added and removed bodies, parts and joints into
 * calls on that world's CreationBatches. A body has to be added before its parts and joints, since
 * addBody gives it the transform slot their instances follow. Blocks travel another way: they wait
 * in the pending lists until applyBlockChanges writes them into their body's ShapeGridData, which
 * happens only while their world is the visible one. preRender then closes the frame with block
 * changes, the transform upload and, for each world, shown or hidden, animation followed by the
 * batch update.
 */
#include "VorlixCommon/renderer/CreationManager.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/TransformManager.h"

CreationManager* g_vorlixCreationManager = nullptr;

namespace {

// A null body counts as not a ghost, so a caller that goes on to use the body has to test for null
// itself.
bool isGhostBody(const std::shared_ptr<RigidBody>& body) { return body && body->isGhost(); }

// Null when the shape has no parent or when its parent is not a RigidBody.
std::shared_ptr<RigidBody> parentBodyOf(const ChildShape& shape)
{
    return std::dynamic_pointer_cast<RigidBody>(shape.getParentBody());
}

// The components are passed by name because glm::quat takes w first, while Bullet puts it last.
glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.getW(), q.getX(), q.getY(), q.getZ()); }
glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

// A part is drawn at the centre of its cell box, turned by its axes; its meshes are centred on
// their own cell box.
CreationInstance childShapeInstance(const ChildShape& shape)
{
    const btTransform local = shape.getLocalTransform();
    return {shape.getShape()->getUuid(), toGlm(local.getOrigin()), toGlm(local.getRotation()),
            shape.getShape()->getColor()};
}

CreationInstance jointInstance(const Joint& joint)
{
    const btTransform local = joint.getLocalTransform();
    return {joint.getShapeUuid(), toGlm(local.getOrigin()), toGlm(local.getRotation()), joint.getColor()};
}

// A block's cells: [position + min(size, 0), position + max(size, 0)) per axis.
void blockBox(const Vec3i& position, const Vec3i& size, Vec3i& low, Vec3i& high)
{
    // A negative size extends downwards from the position: position 5 with size -3 gives low 2 and
    // high 5, cells 2 to 4, while size 3 gives low 5 and high 8, cells 5 to 7. A size of 0 gives
    // an empty range.
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = position[axis] + std::min(size[axis], 0);
        high[axis] = position[axis] + std::max(size[axis], 0);
    }
}

void clearBlock(ShapeGridData& grid, const Vec3i& position, const Vec3i& size)
{
    Vec3i low, high;
    blockBox(position, size, low, high);
    grid.clearBox(low, high);
}

// Keeps nothing: the drawing of a process without a frame.
class NoBatches final : public CreationBatches {
public:
    void setVisible(bool) override {}
    void addShapeGridData(std::uint32_t, bool, const std::shared_ptr<ShapeGridData>&) override {}
    void removeShapeGridData(std::uint32_t) override {}
    void addGraphicsProxy(std::uint32_t, std::uint32_t, const CreationInstance&) override {}
    void removeShape(std::uint32_t) override {}
    void setPoseWeight(std::uint32_t, std::uint32_t, float) override {}
    void setUvFrame(std::uint32_t, std::uint32_t) override {}
    void update() override {}
};

}  // namespace

CreationManager::CreationManager(BatchMaker makeBatches, TransformManager* transforms)
    : m_makeBatches(std::move(makeBatches)), m_pTransformManager(transforms)
{
    // The first registry keeps the global pointer; a second one trips the assert and leaves the
    // pointer as it is. The destructor matches this by clearing the pointer only when it is its
    // own.
    VORLIX_ASSERT(g_vorlixCreationManager == nullptr);
    if (g_vorlixCreationManager == nullptr)
        g_vorlixCreationManager = this;
}

CreationManager::~CreationManager()
{
    VORLIX_ASSERT(g_vorlixCreationManager);
    if (g_vorlixCreationManager == this)
        g_vorlixCreationManager = nullptr;
}

void CreationManager::addWorld(std::uint16_t worldId)
{
    if (m_mapWorldInstances.find(worldId).found()) {
        ::assertFailed("itr == m_mapWorldInstances.end() && \"Create the same world twice?\"", VORLIX_LOG_FILE,
                       __LINE__);
        return;
    }
    auto instance = std::make_unique<WorldInstance>();
    // An empty maker and a maker that returns null both end in NoBatches, so batchManager is never
    // null and the other methods call it without a test.
    instance->batchManager = m_makeBatches ? m_makeBatches() : nullptr;
    if (!instance->batchManager)
        instance->batchManager = std::make_unique<NoBatches>();
    // A new world shows nothing until the client world names it visible.
    instance->batchManager->setVisible(false);
    m_mapWorldInstances.set(worldId, std::move(instance));
    logChannel(LogFlag::World, "Added world ", worldId, " to CreationManager");
}

CreationManager::WorldInstance* CreationManager::findWorld(std::uint16_t worldId)
{
    auto found = m_mapWorldInstances.find(worldId);
    return found.found() ? found.value().get() : nullptr;
}

// For callers that name a world outright: kNoWorld is reported as a mistake here, whereas
// findWorld searches for it like any other id.
CreationManager::WorldInstance* CreationManager::lookUp(std::uint16_t worldId)
{
    if (worldId == kNoWorld) {
        ::assertFailed("uWorldId != 0xffffui16", VORLIX_LOG_FILE, __LINE__);
        return nullptr;
    }
    return findWorld(worldId);
}

void CreationManager::setVisibleWorld(std::uint16_t worldId)
{
    // Naming the current world again is reported but does not return here: the world is hidden and
    // then shown once more.
    if (static_cast<std::int32_t>(worldId) == m_iVisibleWorldId)
        ::assertFailed("uWorldId != m_iVisibleWorldId", VORLIX_LOG_FILE, __LINE__);
    if (m_iVisibleWorldId != kNoWorld) {
        if (WorldInstance* old = findWorld(static_cast<std::uint16_t>(m_iVisibleWorldId)))
            old->batchManager->setVisible(false);
        else
            LOG_ERROR("World not found ", m_iVisibleWorldId);
    }
    if (worldId != kNoWorld) {
        if (WorldInstance* shown = findWorld(worldId))
            shown->batchManager->setVisible(true);
        else
            LOG_ERROR("World not found ", worldId);
    }
    // Stored even when no such world was found, so the id named last is what getVisibleWorld
    // answers.
    m_iVisibleWorldId = worldId;
}

CreationManager::WorldInstance* CreationManager::drawnBodyWorld(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body)
{
    // Tested before lookUp, so that a null body, a ghost or a missing transform table returns
    // quietly even with kNoWorld, which lookUp would report.
    if (!body || body->isGhost() || m_pTransformManager == nullptr)
        return nullptr;
    return lookUp(worldId);
}

void CreationManager::addBody(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body)
{
    WorldInstance* instance = drawnBodyWorld(worldId, body);
    if (instance == nullptr)
        return;
    const auto id = static_cast<std::uint32_t>(body->getId());
    std::uint32_t existing = 0;
    // The slot doubles as the mark that a body is already added: a second addBody with the same id
    // stops here, whichever world it names, because one transform table serves all worlds.
    if (m_pTransformManager->findSlot(id, existing))
        return;
    const btTransform pose = body->getInterpolatedTransform();
    glm::mat4 matrix;
    // Bullet writes the matrix column by column, which is also how glm::mat4 lies in memory, so
    // nothing has to be transposed.
    pose.getOpenGLMatrix(&matrix[0][0]);
    // A full table leaves the body undrawn: it never borrows another body's slot.
    if (m_pTransformManager->addTransform(id, matrix) == TransformManager::kInvalidSlot)
        return;
    instance->batchManager->addShapeGridData(id, false, body->getShapeGridData());
}

void CreationManager::removeBody(std::uint16_t worldId, const std::shared_ptr<RigidBody>& body)
{
    WorldInstance* instance = drawnBodyWorld(worldId, body);
    if (instance == nullptr)
        return;
    const auto id = static_cast<std::uint32_t>(body->getId());
    // The reverse order of addBody: the grid, whose chunks carry the slot, goes before the slot is
    // given up.
    instance->batchManager->removeShapeGridData(id);
    m_pTransformManager->removeTransform(id);
}

void CreationManager::addChildShape(std::uint16_t worldId, const std::shared_ptr<ChildShape>& shape)
{
    if (!shape)
        return;
    const std::shared_ptr<RigidBody> body = parentBodyOf(*shape);
    if (isGhostBody(body))
        return;
    WorldInstance* instance = lookUp(worldId);
    if (instance == nullptr || !body || !shape->getShape())
        return;
    instance->batchManager->addGraphicsProxy(static_cast<std::uint32_t>(shape->getId()),
                                             static_cast<std::uint32_t>(body->getId()), childShapeInstance(*shape));
}

void CreationManager::removeChildShape(std::uint16_t worldId, std::uint32_t childShapeId)
{
    if (WorldInstance* instance = lookUp(worldId))
        instance->batchManager->removeShape(childShapeId);
}

void CreationManager::addJoint(std::uint16_t worldId, const std::shared_ptr<Joint>& joint)
{
    if (!joint)
        return;
    const std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
    if (isGhostBody(bodyA))
        return;
    // Joints and child shapes share one space of instance ids, so joint ids are shifted: joint 5
    // becomes 0x40000005. This keeps the two apart as long as child shape ids stay below
    // 0x40000000.
    const std::uint32_t instanceId = static_cast<std::uint32_t>(joint->getId()) + kJointInstanceOffset;
    WorldInstance* instance = lookUp(worldId);
    if (instance == nullptr)
        return;
    // The map is keyed by the shifted id, which animate later hands to setPoseWeight as it is.
    if (!instance->joints.find(instanceId).found())
        instance->joints.set(instanceId, joint);
    instance->batchManager->addGraphicsProxy(instanceId, static_cast<std::uint32_t>(joint->getBodyAId()),
                                             jointInstance(*joint));
}

void CreationManager::removeJoint(std::uint16_t worldId, std::uint32_t jointId)
{
    const std::uint32_t instanceId = jointId + kJointInstanceOffset;
    WorldInstance* instance = lookUp(worldId);
    if (instance == nullptr)
        return;
    instance->batchManager->removeShape(instanceId);
    instance->joints.remove(instanceId);
}

void CreationManager::addController(std::uint16_t worldId, const std::shared_ptr<ControllerBase>& controller)
{
    // A controller adds no instance of its own; it is held so that animate can drive the instance
    // of its host.
    if (!controller || isGhostBody(controller->getHostBody()))
        return;
    if (WorldInstance* instance = lookUp(worldId))
        instance->controllers.set(static_cast<std::uint32_t>(controller->getId()), controller);
}

void CreationManager::removeController(std::uint16_t worldId, std::uint32_t controllerId)
{
    if (WorldInstance* instance = lookUp(worldId))
        instance->controllers.remove(controllerId);
}

void CreationManager::queueBlockAddition(const BlockChange& change)
{
    if (!change.second)
        return;
    // The body's world is read at the time of the call. findWorld is used rather than lookUp, so a
    // change in a world that was never added is dropped without a report.
    if (WorldInstance* instance = findWorld(change.second->getWorldId()))
        instance->pendingBlockAdditions.push_back(change);
}

void CreationManager::queueBlockRemoval(const BlockChange& change)
{
    if (!change.second)
        return;
    if (WorldInstance* instance = findWorld(change.second->getWorldId()))
        instance->pendingBlockRemovals.push_back(change);
}

void CreationManager::onGameTick(std::uint32_t uTickCount)
{
    if (uTickCount == 0)
        ::assertFailed("uTickCount > 0", VORLIX_LOG_FILE, __LINE__);
    // Changes queued for hidden worlds stay in their lists and are applied at the first tick or
    // frame after their world becomes the visible one.
    if (m_iVisibleWorldId == kNoWorld)
        return;
    if (WorldInstance* instance = findWorld(static_cast<std::uint16_t>(m_iVisibleWorldId)))
        applyBlockChanges(*instance);
}

void CreationManager::applyBlockChanges(WorldInstance& instance)
{
    // Removals first: a block taken out and put back within one tick stays.
    for (const BlockChange& change : instance.pendingBlockRemovals) {
        // The grid is fetched when the change is applied, not when it was queued, so the change
        // lands in the grid the body has now.
        const std::shared_ptr<ShapeGridData> grid = change.second->getShapeGridData();
        if (!grid)
            continue;
        // A block drawn at x 4 with size 2 filled cells 4 and 5. If its position has since become
        // 7, the stored pair still clears 4 and 5, while its current values would clear 7 and 8
        // and leave the old cells drawn.
        auto drawn = instance.drawnBlocks.find(change.first->getId());
        if (drawn != instance.drawnBlocks.end()) {
            clearBlock(*grid, drawn->second.first, drawn->second.second);
            instance.drawnBlocks.erase(drawn);
        } else {
            // No record of this block being drawn here, so its present place is the only one
            // known.
            clearBlock(*grid, change.first->getPosition(), change.first->getCellBox().size);
        }
    }
    instance.pendingBlockRemovals.clear();
    for (const BlockChange& change : instance.pendingBlockAdditions) {
        const std::shared_ptr<ShapeGridData> grid = change.second->getShapeGridData();
        const ChildShape& block = *change.first;
        if (!grid || !block.getShape())
            continue;
        grid->addBlock(block.getShape()->getUuid(), block.getPosition(), block.getCellBox().size,
                       block.getShape()->getColor());
        // Recorded from the same position and size that addBlock was given, so that a later
        // removal clears exactly these cells. Adding the same block again overwrites the record.
        instance.drawnBlocks[change.first->getId()] = {change.first->getPosition(), change.first->getCellBox().size};
    }
    instance.pendingBlockAdditions.clear();
}

void CreationManager::preRender(float dt)
{
    // The object manager reports its registry after the frame's ticks, and a body that left goes
    // from the drawing at once: the blocks it handed to the body that replaced it (a piece cut off
    // and let fall, a creation turned loose) enter their grid before this frame is drawn, not with
    // the next tick, or the frame would show neither.
    if (m_iVisibleWorldId != kNoWorld)
        if (WorldInstance* instance = findWorld(static_cast<std::uint16_t>(m_iVisibleWorldId)))
            applyBlockChanges(*instance);
    if (m_pTransformManager != nullptr)
        m_pTransformManager->upload();
    for (std::uint32_t i = 0; i < m_mapWorldInstances.count(); ++i) {
        WorldInstance& instance = *m_mapWorldInstances.valueAt(i);
        // Animation comes before update(), which builds the batches whose uv frames animate has
        // just changed; the other way round those frames would show one render late.
        animate(instance, dt);
        instance.batchManager->update();
    }
}

void CreationManager::animate(WorldInstance& instance, float dt)
{
    CreationBatches& batches = *instance.batchManager;
    for (std::uint32_t i = 0; i < instance.controllers.count(); ++i) {
        ControllerBase& controller = *instance.controllers.valueAt(i);
        // Advanced before its poses and uv frame are read, so that this frame shows the state
        // after dt.
        controller.update(dt);
        // A joint's instance sits above the child shape ids; a controller hosted by joint 5 must
        // not animate child shape 5.
        std::uint32_t hostId = controller.getHostId();
        if (controller.getHostType() == ControllerHostType_Joint)
            hostId += kJointInstanceOffset;
        const std::int32_t poses = controller.getPoseWeightCount();
        for (std::int32_t index = 0; index < poses; ++index)
            batches.setPoseWeight(hostId, static_cast<std::uint32_t>(index), controller.getPoseWeight(index));
        if (controller.hasUvFrameIndex())
            batches.setUvFrame(hostId, static_cast<std::uint32_t>(controller.getUvFrameIndex()));
    }
    // Runs after the controllers, so for a spring or a piston the joint's own value has the last
    // word on pose 0.
    for (std::uint32_t i = 0; i < instance.joints.count(); ++i) {
        const Joint& joint = *instance.joints.valueAt(i);
        float weight = 0.0f;
        switch (joint.getJointType()) {
        // Both answer 0 for a joint that is not attached on both sides.
        case JointType_Spring:
            weight = static_cast<const SpringJoint&>(joint).getCompression();
            break;
        case JointType_Piston:
            weight = static_cast<const PistonJoint&>(joint).getExtension();
            break;
        default:
            // This continues the for loop, not the switch: other joint types skip setPoseWeight,
            // and their pose 0 stays as a controller left it instead of being set to 0.
            continue;
        }
        batches.setPoseWeight(instance.joints.keyAt(i), 0, weight);
    }
}
