/*
 * Keeps a body's list of child shapes and the data derived from it in step: mass, a grid of
 * occupied cells and the links between touching shapes. A shape's index in m_shapeVector ties
 * these together, so adding, removing and renumbering shapes goes through addShape, removeShape
 * and eraseShapeAt. The links then serve the split, which labels connected groups and detaches one
 * group per call. Joints lead from body to body in a separate graph walk. The last part turns the
 * shapes into compounds and a physics proxy for a body that stays fixed.
 */
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

RigidBodyLinks* g_pRigidBodyLinks = nullptr;

using namespace rigid_body_detail;

// ---- Life cycle ---------------------------------------------------------------------------------

RigidBody::RigidBody(std::int32_t id) : NetObj(id) {}

RigidBody::RigidBody(std::int32_t id, std::uint16_t worldId, const btTransform& transform)
    : NetObj(id), m_uWorldId(worldId), m_transform(transform)
{
}

RigidBody::~RigidBody()
{
    VORLIX_ASSERT(m_shapeVector.size() == 0);
}

// The shapes have to be detached before this is called; nothing here takes them off the body.
void RigidBody::destroy()
{
    VORLIX_ASSERT(m_shapeVector.size() == 0);
    NetObj::destroy();
}

// ---- Network and save data ----------------------------------------------------------------------

void RigidBody::writeCreationData(BitStream& stream, bool) const
{
    stream.write(m_uWorldId);
}

// m_uWorldId is assigned only after all 16 bits have been read, so a short stream returns false
// and leaves the old world id in place.
bool RigidBody::readWorldId(BitStream& stream)
{
    if (stream.getNumberOfUnreadBits() < 16) return false;
    std::uint16_t worldId = kNoWorld;
    if (!stream.read(worldId)) return false;
    m_uWorldId = worldId;
    return true;
}

void RigidBody::readCreationData(BitStream& stream, bool)
{
    if (!readWorldId(stream)) LOG_ERROR_CH(LogFlag::Network, "Incomplete creation data for body ", m_iId);
}

// Takes nothing from the stream. An update for a body with shapes just raises its revision; a body
// without shapes is destroyed on the server, while elsewhere it is reported as a failed assertion.
void RigidBody::readUpdateState(BitStream&, bool)
{
    if (!m_shapeVector.empty()) {
        bumpRevision();
    } else if (SharedCore::isServer()) {
        destroy();
    } else {
        ::assertFailed("0 && \"Received empty RigidBody from server!\"", ::logSourceName(__FILE__), __LINE__);
    }
}

// ---- Shapes -------------------------------------------------------------------------------------

void RigidBody::addShape(const ShapePtr& shape)
{
    VORLIX_ASSERT(shape);
    if (!shape) return;
    VORLIX_ASSERT(shape->getCurrentIdx() == -1);
    // A shape still held by a body is refused: taking it would leave two bodies claiming it.
    if (shape->getCurrentIdx() != -1 || shape->getParentBody()) return;

    // The new shape goes to the end, so its index is the count before the push: in a body of three
    // shapes it becomes 3.
    const auto index = static_cast<std::int32_t>(m_shapeVector.size());
    shape->onAttached(getSelf(), index, m_uWorldId);
    m_shapeVector.push_back(shape);
    if (shape->getShape()) m_mass += shape->getShape()->getMass();
    VORLIX_ASSERT(shape->m_neighbourSet.size() == 0);
    // linkNeighbours adds to this set without emptying it, and an index left from another body
    // would name an unrelated shape here.
    shape->m_neighbourSet.clear();
    // Both steps read the shape back from m_shapeVector, so they have to follow the push.
    indexShape(index);
    linkNeighbours(index);
    shape->markChanged();
}

void RigidBody::removeShape(const ShapePtr& shape)
{
    VORLIX_ASSERT(getRevision() > 0);
    VORLIX_ASSERT(shape);
    if (!shape) return;
    const std::int32_t shapeIndex = shape->getCurrentIdx();
    VORLIX_ASSERT(shapeIndex < (int)m_shapeVector.size());
    const bool inRange = shapeIndex >= 0 && shapeIndex < static_cast<std::int32_t>(m_shapeVector.size());
    VORLIX_ASSERT(inRange && shape == m_shapeVector[shapeIndex]);
    // A shape that is not this body's is left alone, and so is every shape of the body.
    if (!inRange || shape != m_shapeVector[shapeIndex]) return;

    // Taking a shape out can cut the body into more groups, so the remembered group count no
    // longer holds; 0 stands for unknown.
    m_groupsAfterSplit = 0;
    shape->markChanged();
    if (shape->getShape()) m_mass -= shape->getShape()->getMass();
    if (m_shapeVector.size() == 1) m_mass = 0.0f;  // no drift left over from float sums
    eraseShapeAt(shapeIndex);
    shape->onDetached();
}

// Fills the gap with the last shape instead of shifting the rest, so at most one other shape
// changes its index. Removing index 1 from five shapes puts shape 4 into slot 1, and its
// neighbours then list 1 where they listed 4. Callers must not rely on the order of shapes across
// a removal.
void RigidBody::eraseShapeAt(std::int32_t index)
{
    // This copy keeps the shape alive once its slot is overwritten, as its neighbour set is still
    // being read.
    const ShapePtr removed = m_shapeVector[index];
    // Has to run while the slot and its extent still belong to the removed shape, because
    // unindexShape looks both up by index.
    unindexShape(index);
    // The old meaning of this index must be gone from the neighbours before the moved shape takes
    // the number over; otherwise a stale link would pass for a link to the moved shape.
    for (std::uint32_t n : removed->m_neighbourSet) {
        if (n >= m_shapeVector.size()) continue;
        const bool linked = m_shapeVector[n]->m_neighbourSet.erase(static_cast<std::uint32_t>(index));
        VORLIX_ASSERT(linked);
    }
    const auto last = static_cast<std::int32_t>(m_shapeVector.size()) - 1;
    m_shapeVector[index] = m_shapeVector[last];
    m_shapeVector.pop_back();
    // The extents run parallel to the shapes and move with them. The cell grid needs no change,
    // since it files shapes by pointer and not by index.
    m_indexedExtents[index] = m_indexedExtents[last];
    m_indexedExtents.pop_back();
    // When the removed shape was itself the last one, nothing has moved and no index needs
    // rewriting.
    if (index < last) {
        const ShapePtr& moved = m_shapeVector[index];
        moved->onAttached(getSelf(), index, moved->getWorldId());
        for (std::uint32_t n : moved->m_neighbourSet) {
            if (n >= m_shapeVector.size()) continue;
            auto& nset = m_shapeVector[n]->m_neighbourSet;
            const bool linked = nset.erase(static_cast<std::uint32_t>(last));
            VORLIX_ASSERT(linked);
            nset.insert(static_cast<std::uint32_t>(index));
        }
    }
}

RigidBody::ShapePtr RigidBody::getShape(std::int32_t shapeIndex) const
{
    // The cast lets one comparison catch both ends of the range: -1 becomes 4294967295 and fails
    // like any index that is too large.
    VORLIX_ASSERT(static_cast<std::uint32_t>(shapeIndex) < m_shapeVector.size());
    if (static_cast<std::uint32_t>(shapeIndex) >= m_shapeVector.size()) return nullptr;
    return m_shapeVector[shapeIndex];
}

// ---- Transforms ---------------------------------------------------------------------------------

std::shared_ptr<BodyPhysicsProxy> RigidBody::getBodyProxy() const
{
    // Null when the world has no physics or the physics holds no proxy for this id; the transform
    // getters below then fall back to m_transform.
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    return physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(m_iId)) : nullptr;
}

// This getter and the next two differ only in which of the proxy's transforms they read: the
// current one, the one of the tick or the interpolated one.
btTransform RigidBody::getSimulationTransform() const
{
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    return proxy ? proxy->getWorldTransform() : m_transform;
}

btTransform RigidBody::getWorldTransform() const
{
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    return proxy ? proxy->getTickWorldTransform() : m_transform;
}

btTransform RigidBody::getInterpolatedTransform() const
{
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    return proxy ? proxy->getInterpolatedWorldTransform() : m_transform;
}

// ---- Neighbourhood and bounds -------------------------------------------------------------------

bool RigidBody::shapesTouch(const ChildShape& a, const ChildShape& b)
{
    // Only the result 1 makes two shapes neighbours. overlapsBox tests the same call for 2, so a
    // pair that yields 2 is not linked.
    return cellBoxesTouch(a.getCellBox(), a.getPosition(), b.getCellBox(), b.getPosition()) == 1;
}

namespace {

// The upper corner is exclusive: low 0 and high 2 visit 0 and 1 on an axis. If high is not above
// low on some axis, no cell is visited.
template <typename Cell>
void forEachCell(const Vec3i& low, const Vec3i& high, Cell&& cell)
{
    for (std::int32_t x = low.x; x < high.x; ++x)
        for (std::int32_t y = low.y; y < high.y; ++y)
            for (std::int32_t z = low.z; z < high.z; ++z) cell(Vec3i(x, y, z));
}

}  // namespace

// Files the shape under the cells of its extent, or in m_largeShapes when there are more than
// kMaxIndexedCells of them, which bounds the work per shape. The extent is stored as filed, so
// that unindexShape can undo exactly this even after the shape's own box has changed.
void RigidBody::indexShape(std::int32_t index)
{
    const ChildShape& shape = *m_shapeVector[index];
    IndexedExtent extent;
    cellBoxExtent(shape.getCellBox(), shape.getPosition(), extent.low, extent.high);
    extent.large = (extent.high - extent.low).volume() > kMaxIndexedCells;
    if (extent.large) {
        m_largeShapes.insert(&shape);
    } else {
        // A cell holds one shape; filing a second one there replaces the first.
        forEachCell(extent.low, extent.high, [&](const Vec3i& cell) { m_cellShapes[cell] = &shape; });
    }
    if (m_indexedExtents.size() <= static_cast<std::size_t>(index)) m_indexedExtents.resize(std::size_t(index) + 1);
    m_indexedExtents[index] = extent;
}

void RigidBody::unindexShape(std::int32_t index)
{
    const ChildShape* shape = m_shapeVector[index].get();
    const IndexedExtent& extent = m_indexedExtents[index];
    if (extent.large) {
        m_largeShapes.erase(shape);
        return;
    }
    forEachCell(extent.low, extent.high, [&](const Vec3i& cell) {
        // The cell may have been taken over by another shape since, and that entry must stay.
        m_cellShapes.eraseIf(cell, [&](const ChildShape* filed) { return filed == shape; });
    });
}

// For a shape whose box or position has changed while attached. The old cells are found through
// the stored extent, then the new ones are filed. Neighbour links are left as they are, and a
// shape that is not at its claimed index in this body is ignored.
void RigidBody::reindexShape(const ChildShape& shape)
{
    const std::int32_t index = shape.getCurrentIdx();
    if (index < 0 || index >= getShapeCount() || m_shapeVector[index].get() != &shape) return;
    unindexShape(index);
    indexShape(index);
}

// Offers shapes that might touch the box from low to high. A candidate may be far away, and one
// that fills several probed cells is offered several times, so the visitor must do the exact test
// and tolerate repeats.
template <typename Visit>
void RigidBody::forEachCandidateNear(const Vec3i& low, const Vec3i& high, Visit&& visit) const
{
    const Vec3i size = high - low;
    // The layers of cells just outside the six faces.
    const std::int64_t faceCells = 2 * (std::int64_t(size.x) * size.y + std::int64_t(size.y) * size.z + std::int64_t(size.x) * size.z);
    // Probing pays only while there are fewer cells to look up than shapes to walk. A box of one
    // cell has 2 * (1 + 1 + 1) = 6 face cells, so a body of up to six shapes is walked whole.
    if (faceCells > kMaxIndexedCells || faceCells >= std::int64_t(m_shapeVector.size())) {
        for (const ShapePtr& shape : m_shapeVector) visit(shape.get());
        return;
    }
    const auto probe = [&](const Vec3i& cell) {
        if (const ChildShape* const* found = m_cellShapes.find(cell)) visit(*found);
    };
    for (int axis = 0; axis < 3; ++axis) {
        // For a box from 2 to 4 on this axis the two layers are 1 and 4, as the upper corner is
        // already outside. The other two axes keep the range of the box, so cells that meet it
        // just at an edge or corner are not probed.
        for (const std::int32_t layer : {Vec3i::sub(low[axis], 1), high[axis]}) {
            Vec3i faceLow = low;
            Vec3i faceHigh = high;
            faceLow[axis] = layer;
            faceHigh[axis] = Vec3i::add(layer, 1);
            if (faceHigh[axis] <= faceLow[axis]) continue;  // beyond the end of the grid
            forEachCell(faceLow, faceHigh, probe);
        }
    }
    // Large shapes have no entries in the cells and would be missed by the probing, so they are
    // offered regardless of distance.
    for (const ChildShape* shape : m_largeShapes) visit(shape);
}

// Adds to the set without clearing it first. Repeated candidates do no harm, because NeighbourSet
// refuses a value it already holds.
void RigidBody::collectTouching(const ChildShape& shape, NeighbourSet& touching) const
{
    Vec3i low, high;
    cellBoxExtent(shape.getCellBox(), shape.getPosition(), low, high);
    forEachCandidateNear(low, high, [&](const ChildShape* candidate) {
        if (candidate == &shape) return;
        const std::int32_t j = candidate->getCurrentIdx();
        // An index goes into the set only if the candidate really stands at that slot of this
        // body.
        if (j < 0 || j >= static_cast<std::int32_t>(m_shapeVector.size()) || m_shapeVector[j].get() != candidate) return;
        if (shapesTouch(shape, *candidate)) touching.insert(static_cast<std::uint32_t>(j));
    });
}

void RigidBody::linkNeighbours(std::int32_t index)
{
    m_groupsAfterSplit = 0;
    ChildShape& shape = *m_shapeVector[index];
    // The shape itself is never collected, so its own set can take the result directly.
    collectTouching(shape, shape.m_neighbourSet);
    // Links are kept on both sides: if a lists b, b lists a. eraseShapeAt depends on this, as it
    // finds the sets to correct through the shape's own set.
    for (std::uint32_t j : shape.m_neighbourSet) m_shapeVector[j]->m_neighbourSet.insert(static_cast<std::uint32_t>(index));
}

// Refills this shape's own set only; unlike linkNeighbours it does not write to the sets of the
// neighbours.
void RigidBody::collectNeighboursOf(ChildShape& shape) const
{
    shape.m_neighbourSet.clear();
    collectTouching(shape, shape.m_neighbourSet);
}

void RigidBody::updateLocalAabb()
{
    // Starting from an inverted box lets the first shape set both corners. Extents 0 to 1 and 3 to
    // 5 on an axis give 0 to 5; a body without shapes keeps the inverted box.
    m_localAabbMin = Vec3i(INT_MAX, INT_MAX, INT_MAX);
    m_localAabbMax = Vec3i(INT_MIN, INT_MIN, INT_MIN);
    for (const ShapePtr& shape : m_shapeVector) {
        Vec3i low, high;
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
        m_localAabbMin = Vec3i::min(m_localAabbMin, low);
        m_localAabbMax = Vec3i::max(m_localAabbMax, high);
    }
}

// Nothing is recomputed here, so updateLocalAabb must have run since the shapes last changed.
void RigidBody::getLocalAabb(Vec3i& min, Vec3i& max) const
{
    VORLIX_ASSERT(m_localAabbMin != Vec3i::ZERO || m_localAabbMax != Vec3i::ZERO);
    min = m_localAabbMin;
    max = m_localAabbMax;
}

// Takes the bounds from the collision shape when the proxy has one, and otherwise derives them
// from the local cell box and m_transform. That second way needs an up-to-date local box.
void RigidBody::updateWorldAabb(const std::shared_ptr<BodyPhysicsProxy>& proxy)
{
    if (proxy && proxy->getRigidBody() && proxy->getRigidBody()->getCollisionShape()) {
        const btRigidBody& rb = *proxy->getRigidBody();
        rb.getCollisionShape()->getAabb(rb.getWorldTransform(), m_worldAabbMin, m_worldAabbMax);
        return;
    }
    const btVector3 low(btScalar(m_localAabbMin.x), btScalar(m_localAabbMin.y), btScalar(m_localAabbMin.z));
    const btVector3 high(btScalar(m_localAabbMax.x), btScalar(m_localAabbMax.y), btScalar(m_localAabbMax.z));
    // The factor 0.5 takes the middle and 0.25 scales cells to the units of m_transform: cells 0
    // to 8 give a centre of 1 and a half size of 1.
    const btVector3 centre = (low + high) * btScalar(0.5 * 0.25);
    const btVector3 half = (high - low) * btScalar(0.5 * 0.25);
    const btVector3 worldCentre = m_transform(centre);
    const btMatrix3x3& basis = m_transform.getBasis();
    btVector3 worldHalf;
    for (int i = 0; i < 3; ++i) {
        // Absolute values make the turned box's reach add up on each world axis, whatever the
        // signs in the rotation. Half sizes of 1 turned by 45 degrees about z reach 0.707 + 0.707
        // = 1.414 on x and y and stay 1 on z.
        worldHalf[i] = std::fabs(basis[i][0]) * half[0] + std::fabs(basis[i][1]) * half[1] +
                       std::fabs(basis[i][2]) * half[2];
    }
    m_worldAabbMin = worldCentre - worldHalf;
    m_worldAabbMax = worldCentre + worldHalf;
}

Aabb RigidBody::getWorldAabb() const
{
    return Aabb{m_worldAabbMin, m_worldAabbMax, Aabb::Finite};
}

bool RigidBody::overlapsBox(const Vec3i& size, const Vec3i& position) const
{
    const CellBox box{size, CellFace::All};
    for (const ShapePtr& shape : m_shapeVector) {
        // Mere contact, the result 1, does not count as overlap.
        if (cellBoxesTouch(box, position, shape->getCellBox(), shape->getPosition()) == 2) return true;
    }
    return false;
}

RigidBody::JointSet RigidBody::findTouchingJoints(const ShapePtr& shape, const std::shared_ptr<RigidBody>& body,
                                                  bool allBodies)
{
    JointSet result;
    if (!shape || !body) return result;

    struct Walk {
        std::shared_ptr<RigidBody> start;
        bool allBodies;
        JointSet joints;
    } walk{body, allBodies, {}};
    // The visitor is a plain function pointer, so the lambda cannot capture and its state travels
    // through the context pointer.
    visitJointGraph(
        [](const std::shared_ptr<RigidBody>& b, const JointPtr&, void* context) {
            auto& w = *static_cast<Walk*>(context);
            // Decides whose joints are gathered, not how far the walk goes. Without allBodies that
            // is the start body alone, unless it is on the lift, when all connected bodies count,
            // or is static, when the connected static ones count too.
            if (w.allBodies || b == w.start || w.start->isOnLift() || (w.start->isStatic() && b->isStatic()))
                b->collectJoints(w.joints, true);
        },
        &walk, body);

    const CellBox box = shape->getCellBox();
    const Vec3i& position = shape->getPosition();
    for (const JointPtr& joint : walk.joints) {
        JointPlacement placement;
        // A joint for which no placement can be worked out is left out of the result.
        if (jointPlacement(*joint, placement) &&
            cellBoxesTouch(placement.cellBox, placement.position, box, position) == 1)
            result.insert(joint);
    }
    return result;
}

// ---- Joint graph --------------------------------------------------------------------------------

void RigidBody::visitJointGraph(JointGraphVisitor visitor, void* context, const std::shared_ptr<RigidBody>& start)
{
    // Calls the visitor once per connected body: first the start with a null joint, then each body
    // with the joint that first led to it. The frames keep iterators into the joint maps, so a
    // visitor must not change the shapes or joints of the bodies being walked.
    if (!start) return;
    visitor(start, nullptr, context);

    // Depth first with an explicit stack, so that a long chain of bodies cannot exhaust the
    // thread's stack. A frame resumes at the joint after the one that entered the next body.
    struct Frame {
        std::shared_ptr<RigidBody> body;
        std::size_t shape = 0;
        bool started = false;
        ChildShape::JointMap::const_iterator entry;
        std::size_t joint = 0;
    };
    // Bodies are marked by id on entry, so a ring of joints ends the walk instead of repeating it.
    // With A joined to B and C, and B to C, the order may be A, B, C, and the joint from A to C
    // then leads nowhere new.
    std::set<std::int32_t> entered{start->getId()};
    std::vector<Frame> stack;
    stack.push_back(Frame{start});
    while (!stack.empty()) {
        const std::size_t top = stack.size() - 1;
        std::shared_ptr<RigidBody> next;
        while (!next && stack[top].shape < stack[top].body->m_shapeVector.size()) {
            Frame& f = stack[top];
            const ShapePtr& shape = f.body->m_shapeVector[f.shape];
            const ChildShape::JointMap& map = shape->getJointMap();
            if (!f.started) {
                f.entry = map.begin();
                f.joint = 0;
                f.started = true;
            }
            if (f.entry == map.end()) {
                ++f.shape;
                f.started = false;
                continue;
            }
            if (f.joint >= f.entry->second.size()) {
                ++f.entry;
                f.joint = 0;
                continue;
            }
            // The cursor advances before the checks, so a skipped joint cannot be read again and
            // stall the loop.
            const JointPtr joint = f.entry->second[f.joint++];
            if (!joint) continue;
            std::shared_ptr<ChildShape> other = otherEnd(*joint, shape.get());
            if (!other) continue;
            std::shared_ptr<RigidBody> otherBody = asBody(other->getParentBody());
            VORLIX_ASSERT(otherBody);
            if (!otherBody) continue;
            if (entered.insert(otherBody->getId()).second) {
                visitor(otherBody, joint, context);
                next = otherBody;
            }
        }
        // Pushing may reallocate the stack and would invalidate the reference f, so it waits until
        // the inner loop is over.
        if (next)
            stack.push_back(Frame{next});
        else
            stack.pop_back();
    }
}

void RigidBody::getCreationBodies(BodySet& bodies) const
{
    // The set also receives this body itself, as the walk starts with it.
    std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    if (!self) return;
    visitJointGraph([](const std::shared_ptr<RigidBody>& body, const JointPtr&,
                       void* context) { static_cast<BodySet*>(context)->insert(body); },
                    &bodies, self);
}

void RigidBody::collectJoints(JointSet& joints, bool skipBSide) const
{
    for (const ShapePtr& shape : m_shapeVector) shape->collectJoints(joints, skipBSide);
}

// ---- Split --------------------------------------------------------------------------------------

std::int32_t RigidBody::labelShapeGroups(std::vector<std::int32_t>& labels) const
{
    // Flood fills along the neighbour links and returns the number of groups, 0 for an empty body.
    // The label 0 means not reached yet; groups count from 1 in the order of their lowest index.
    // Five shapes with the links 0-2 and 1-3 get the labels 1, 2, 1, 2, 3.
    labels.assign(m_shapeVector.size(), 0);
    std::vector<std::int32_t> pending;
    std::int32_t group = 0;
    for (std::size_t start = 0; start < labels.size(); ++start) {
        if (labels[start] != 0) continue;
        labels[start] = ++group;
        pending.push_back(static_cast<std::int32_t>(start));
        while (!pending.empty()) {
            const std::int32_t i = pending.back();
            pending.pop_back();
            for (std::uint32_t n : m_shapeVector[i]->m_neighbourSet) {
                if (n >= labels.size() || labels[n] != 0) continue;
                // Labelling at the push, not at the pop, keeps a shape with several neighbours
                // from being queued twice.
                labels[n] = group;
                pending.push_back(static_cast<std::int32_t>(n));
            }
        }
    }
    return group;
}

std::int32_t RigidBody::computeShapeGroups()
{
    std::vector<std::int32_t> labels;
    const std::int32_t groups = labelShapeGroups(labels);
    // Members gathered in index order are sorted, and a set built from a sorted range takes each
    // at its end in constant time.
    std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(groups));
    // Labels start at 1 and the vector at 0. The labels 1, 2, 1, 2, 3 give the members {0, 2}, {1,
    // 3} and {4}.
    for (std::size_t i = 0; i < labels.size(); ++i) members[labels[i] - 1].push_back(static_cast<std::int32_t>(i));
    m_shapeGroups.clear();
    for (std::int32_t group = 1; group <= groups; ++group) {
        const auto& list = members[group - 1];
        m_shapeGroups.emplace_hint(m_shapeGroups.end(), group, std::set<std::int32_t>(list.begin(), list.end()));
    }
    return groups;
}

// Detaches one group per call and appends its shapes to the list, so a caller repeats it until it
// returns false. Shape 0 is always in group 1, which is never detached, so the body keeps at least
// that group.
bool RigidBody::detachLastShapeGroup(std::list<ShapePtr>& removedShapeList)
{
    // A count of 1 was left by an earlier call and means the body is whole, which saves another
    // labelling. Any other value, 0 included, has the groups worked out afresh.
    if (m_groupsAfterSplit == 1) return false;
    // The groups' flat labels are all a split needs; the group sets of computeShapeGroups would
    // allocate a node per shape of the body on every pass.
    std::vector<std::int32_t> labels;
    const std::int32_t last = labelShapeGroups(labels);
    if (last < 2) return false;

    // Highest index first: a removal moves only the last shape into the freed slot, and that
    // shape is then of another group, so every index still to be visited holds its own shape.
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    // A group's links all stay within the group: dropped up front, no removal below has a
    // neighbour to unlink, and the shapes that stay were never linked to it.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == last) m_shapeVector[i]->m_neighbourSet.clear();
    }
    // With the labels 1, 2, 1, 2, index 3 goes first and moves nothing; then index 1 goes and
    // shape 2 drops into slot 1, which has already been dealt with.
    for (std::size_t i = labels.size(); i-- > 0;) {
        if (labels[i] != last) continue;
        ShapePtr shape = getShape(static_cast<std::int32_t>(i));
        if (!shape) continue;
        detachShapeThroughRegistry(shape, self, true);
        removedShapeList.push_back(std::move(shape));
    }
    // Has to follow the removals, because removeShape resets the count to 0. Three groups leave 2
    // here, the next call leaves 1, and the one after that returns at once.
    m_groupsAfterSplit = last - 1;
    VORLIX_ASSERT(removedShapeList.size() > 0);
    return true;
}

// ---- Registry access and physics building -------------------------------------------------------

void detachShapeThroughRegistry(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<RigidBody>& body,
                                bool updateStore)
{
    // Without g_pChildShapeLinks the body is changed directly and updateStore has no effect; the
    // same holds for attaching below.
    if (!shape || !body) return;
    if (g_pChildShapeLinks)
        g_pChildShapeLinks->detachShapeFromBody(shape, body, updateStore);
    else
        body->removeShape(shape);
}

void attachShapeThroughRegistry(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<RigidBody>& body,
                                bool updateStore)
{
    if (!shape || !body) return;
    if (g_pChildShapeLinks)
        g_pChildShapeLinks->attachShapeToBody(shape, body, updateStore);
    else
        body->addShape(shape);
}

// Reuses the shape's collision object unless it is missing or dirty. A dirty one is released
// before its replacement is created, so pointers to it obtained earlier must not be used
// afterwards.
btCollisionShape* acquireCollisionShape(Shape& shape)
{
    if (!shape.getCollisionShape()) return shape.createCollisionShape();
    if (shape.isCollisionShapeDirty()) {
        shape.releaseCollisionShape();
        return shape.createCollisionShape();
    }
    return shape.getCollisionShape();
}

void RigidBody::addShapesToProxy(BodyPhysicsProxy& proxy, const btTransform& bodyToCompound) const
{
    const std::size_t count = m_shapeVector.size();
    // The count is taken once, so shapes added meanwhile are not included, while the check against
    // the current size keeps the index valid if the list shrinks.
    for (std::size_t i = 0; i < count && i < m_shapeVector.size(); ++i) {
        const ShapePtr& child = m_shapeVector[i];
        if (!child->getShape()) continue;
        // The compound stores the bare pointer and does not own it, so the collision object has to
        // outlive its use there. A null one is left out of the raycast compound, but the physics
        // view below is still built.
        if (btCollisionShape* collision = acquireCollisionShape(*child->getShape()))
            proxy.m_pRaycastCompound->addChildShape(bodyToCompound * child->getLocalTransform(), collision);
        proxy.buildCollisionShape(std::make_shared<ChildShapePhysicsView>(child), bodyToCompound);
    }
}

// Must run after addShapesToProxy. Merging hands the proxy fresh local bounds to work with, so
// they are updated first; otherwise the simulation compound gets the same children and transforms
// as the raycast compound.
void RigidBody::finishSimulationCompound(BodyPhysicsProxy& proxy, bool merge)
{
    if (merge) {
        updateLocalAabb();
        proxy.updateChildShapes(m_localAabbMin, m_localAabbMax);
        return;
    }
    btCompoundShape& raycast = *proxy.m_pRaycastCompound;
    for (int i = 0; i < raycast.getNumChildShapes(); ++i)
        proxy.m_pSimulationCompound->addChildShape(raycast.getChildTransform(i), raycast.getChildShape(i));
}

std::shared_ptr<BodyPhysicsProxy> RigidBody::buildFixedProxy(bool merge)
{
    auto proxy = std::make_shared<BodyPhysicsProxy>(m_iId, m_jointGroupId, m_uWorldId);
    // With the identity, the compound's origin is the body's own origin, which is why m_transform
    // can serve unchanged as the start transform below.
    addShapesToProxy(*proxy, btTransform::getIdentity());
    finishSimulationCompound(*proxy, merge);

    PhysicsObjectDescription description;
    description.shape = proxy->m_pSimulationCompound;
    description.queryShape = proxy->m_pRaycastCompound;
    description.startTransform = m_transform;
    description.friction = btScalar(3.1);
    buildPhysicsObjects(*proxy, description);
    // Records which revision of the body the proxy was built from.
    proxy->m_builtRevision = m_iRevision;
    return proxy;
}
