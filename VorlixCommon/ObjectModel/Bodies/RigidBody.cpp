#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

RigidBodyLinks* g_pRigidBodyLinks = nullptr;

namespace {

const CellBox kUnitCell{Vec3i(1, 1, 1), CellFace::All};

std::shared_ptr<RigidBody> asBody(const std::shared_ptr<NetObj>& object)
{
    return std::dynamic_pointer_cast<RigidBody>(object);
}

// The other end of a joint seen from one of its shapes; empty when the shape is neither end.
std::shared_ptr<ChildShape> otherEnd(const NetObj& joint, const ChildShape* from)
{
    if (!g_pChildShapeLinks) return nullptr;
    std::shared_ptr<ChildShape> a = g_pChildShapeLinks->getJointChildShapeA(joint);
    std::shared_ptr<ChildShape> b = g_pChildShapeLinks->getJointChildShapeB(joint);
    if (a.get() == from) return b;
    if (b.get() == from) return a;
    return nullptr;
}

bool jointPlacement(const NetObj& joint, JointPlacement& placement)
{
    return g_pRigidBodyLinks && g_pRigidBodyLinks->getJointPlacement(joint, placement);
}

std::int32_t jointLength(const NetObj& joint)
{
    JointPlacement placement;
    return jointPlacement(joint, placement) ? placement.length : 0;
}

// A scratch child shape for tests of a placement; never added to a body.
std::shared_ptr<ChildShape> scratchShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                                         const std::shared_ptr<Shape>& shape)
{
    auto child = std::make_shared<ChildShape>(position, zAxis, xAxis, shape, 0);
    child->setSelf(child);
    return child;
}

// Resizes a detached block to [low, low + size) with identity axes.
void placeMergedBlock(const std::shared_ptr<ChildShape>& block, const Vec3i& low, const Vec3i& size)
{
    Vec3i currentLow, currentHigh;
    cellBoxExtent(block->getCellBox(), block->getPosition(), currentLow, currentHigh);
    // ChildShape::transform moves the attachments of the shape's joints along with it, but a merge
    // moves nothing in the body: the block only grows over cells next to it. The joints are parked
    // on a scratch shape while the block is moved and handed back afterwards.
    std::shared_ptr<ChildShape> parking;
    if (block->getJointCount() > 0) {
        parking = scratchShape(block->getPosition(), block->getZAxis(), block->getXAxis(), block->getShape());
        block->moveJointsTo(parking);
    }
    // A block is unrotated and positioned at its low corner after any transform.
    block->transform(mat4iTranslation(low - currentLow));
    static_cast<BoxShape&>(*block->getShape()).setSize(size);
    if (parking) parking->moveJointsTo(block);
}

}  // namespace

// ---- Free helpers -------------------------------------------------------------------------------

void cellBoxExtent(const CellBox& box, const Vec3i& position, Vec3i& low, Vec3i& high)
{
    low = box.size.addNegativeParts(position);
    high = box.size.addPositiveParts(position);
}

CellBox mapCellBox(const CellBox& box, const IntTransform& t)
{
    return rotateCellBox(box, mat4iRotateVector(t, Vec3i(0, 0, 1)), mat4iRotateVector(t, Vec3i(1, 0, 0)));
}

btQuaternion quatFromBasis(const btMatrix3x3& m)
{
    const btScalar trace = m[0][0] + m[1][1] + m[2][2];
    btScalar q[4];  // x, y, z, w
    if (trace > btScalar(0)) {
        btScalar s = std::sqrt(trace + btScalar(1));
        q[3] = s * btScalar(0.5);
        s = btScalar(0.5) / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    } else {
        const int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        btScalar s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + btScalar(1));
        q[i] = s * btScalar(0.5);
        s = btScalar(0.5) / s;
        q[3] = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    return btQuaternion(q[0], q[1], q[2], q[3]);
}

btMatrix3x3 basisFromQuat(const btQuaternion& q)
{
    const btScalar d = q.length2();
    if (!(d > btScalar(0))) return btMatrix3x3::getIdentity();
    const btScalar s = btScalar(2) / d;
    const btScalar xs = q.x() * s, ys = q.y() * s, zs = q.z() * s;
    const btScalar wx = q.w() * xs, wy = q.w() * ys, wz = q.w() * zs;
    const btScalar xx = q.x() * xs, xy = q.x() * ys, xz = q.x() * zs;
    const btScalar yy = q.y() * ys, yz = q.y() * zs, zz = q.z() * zs;
    return btMatrix3x3(btScalar(1) - (yy + zz), xy - wz, xz + wy,
                       xy + wz, btScalar(1) - (xx + zz), yz - wx,
                       xz - wy, yz + wx, btScalar(1) - (xx + yy));
}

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

    const auto index = static_cast<std::int32_t>(m_shapeVector.size());
    shape->onAttached(getSelf(), index, m_uWorldId);
    m_shapeVector.push_back(shape);
    if (shape->getShape()) m_mass += shape->getShape()->getMass();
    VORLIX_ASSERT(shape->m_neighbourSet.size() == 0);
    shape->m_neighbourSet.clear();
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

    shape->markChanged();
    if (shape->getShape()) m_mass -= shape->getShape()->getMass();
    if (m_shapeVector.size() == 1) m_mass = 0.0f;  // no drift left over from float sums
    eraseShapeAt(shapeIndex);
    shape->onDetached();
}

void RigidBody::eraseShapeAt(std::int32_t index)
{
    const ShapePtr removed = m_shapeVector[index];
    for (std::uint32_t n : removed->m_neighbourSet) {
        if (n >= m_shapeVector.size()) continue;
        auto& nset = m_shapeVector[n]->m_neighbourSet;
        auto nit = nset.find(static_cast<std::uint32_t>(index));
        VORLIX_ASSERT(nit != nset.end());
        if (nit != nset.end()) nset.erase(nit);
    }
    const auto last = static_cast<std::int32_t>(m_shapeVector.size()) - 1;
    m_shapeVector[index] = m_shapeVector[last];
    m_shapeVector.pop_back();
    if (index < last) {
        const ShapePtr& moved = m_shapeVector[index];
        moved->onAttached(getSelf(), index, moved->getWorldId());
        for (std::uint32_t n : moved->m_neighbourSet) {
            if (n >= m_shapeVector.size()) continue;
            auto& nset = m_shapeVector[n]->m_neighbourSet;
            auto nit = nset.find(static_cast<std::uint32_t>(last));
            VORLIX_ASSERT(nit != nset.end());
            if (nit != nset.end()) nset.erase(nit);
            nset.insert(static_cast<std::uint32_t>(index));
        }
    }
}

RigidBody::ShapePtr RigidBody::getShape(std::int32_t shapeIndex) const
{
    VORLIX_ASSERT(static_cast<std::uint32_t>(shapeIndex) < m_shapeVector.size());
    if (static_cast<std::uint32_t>(shapeIndex) >= m_shapeVector.size()) return nullptr;
    return m_shapeVector[shapeIndex];
}

// ---- Transforms ---------------------------------------------------------------------------------

std::shared_ptr<BodyPhysicsProxy> RigidBody::getBodyProxy() const
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    return physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(m_iId)) : nullptr;
}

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
    return cellBoxesTouch(a.getCellBox(), a.getPosition(), b.getCellBox(), b.getPosition()) == 1;
}

void RigidBody::linkNeighbours(std::int32_t index)
{
    ChildShape& shape = *m_shapeVector[index];
    for (std::size_t j = 0; j < m_shapeVector.size(); ++j) {
        if (static_cast<std::int32_t>(j) == index) continue;
        if (!shapesTouch(shape, *m_shapeVector[j])) continue;
        shape.m_neighbourSet.insert(static_cast<std::uint32_t>(j));
        m_shapeVector[j]->m_neighbourSet.insert(static_cast<std::uint32_t>(index));
    }
}

void RigidBody::collectNeighboursOf(ChildShape& shape) const
{
    shape.m_neighbourSet.clear();
    for (std::size_t j = 0; j < m_shapeVector.size(); ++j) {
        if (shapesTouch(shape, *m_shapeVector[j])) shape.m_neighbourSet.insert(static_cast<std::uint32_t>(j));
    }
}

void RigidBody::updateLocalAabb()
{
    m_localAabbMin = Vec3i(INT_MAX, INT_MAX, INT_MAX);
    m_localAabbMax = Vec3i(INT_MIN, INT_MIN, INT_MIN);
    for (const ShapePtr& shape : m_shapeVector) {
        Vec3i low, high;
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
        m_localAabbMin = Vec3i::min(m_localAabbMin, low);
        m_localAabbMax = Vec3i::max(m_localAabbMax, high);
    }
}

void RigidBody::getLocalAabb(Vec3i& min, Vec3i& max) const
{
    VORLIX_ASSERT(m_localAabbMin != Vec3i::ZERO || m_localAabbMax != Vec3i::ZERO);
    min = m_localAabbMin;
    max = m_localAabbMax;
}

void RigidBody::updateWorldAabb(const std::shared_ptr<BodyPhysicsProxy>& proxy)
{
    if (proxy && proxy->m_pDynamicsWorldRigidBody && proxy->m_pDynamicsWorldRigidBody->getCollisionShape()) {
        const btRigidBody& rb = *proxy->m_pDynamicsWorldRigidBody;
        rb.getCollisionShape()->getAabb(rb.getWorldTransform(), m_worldAabbMin, m_worldAabbMax);
        return;
    }
    const btVector3 low(btScalar(m_localAabbMin.x), btScalar(m_localAabbMin.y), btScalar(m_localAabbMin.z));
    const btVector3 high(btScalar(m_localAabbMax.x), btScalar(m_localAabbMax.y), btScalar(m_localAabbMax.z));
    const btVector3 centre = (low + high) * btScalar(0.5 * 0.25);
    const btVector3 half = (high - low) * btScalar(0.5 * 0.25);
    const btVector3 worldCentre = m_transform(centre);
    const btMatrix3x3& basis = m_transform.getBasis();
    btVector3 worldHalf;
    for (int i = 0; i < 3; ++i) {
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
    visitJointGraph(
        [](const std::shared_ptr<RigidBody>& b, const JointPtr&, void* context) {
            auto& w = *static_cast<Walk*>(context);
            if (w.allBodies || b == w.start || w.start->isOnLift() || (w.start->isStatic() && b->isStatic()))
                b->collectJoints(w.joints, true);
        },
        &walk, body);

    const CellBox box = shape->getCellBox();
    const Vec3i& position = shape->getPosition();
    for (const JointPtr& joint : walk.joints) {
        JointPlacement placement;
        if (jointPlacement(*joint, placement) &&
            cellBoxesTouch(placement.cellBox, placement.position, box, position) == 1)
            result.insert(joint);
    }
    return result;
}

// ---- Joint graph --------------------------------------------------------------------------------

void RigidBody::visitJointGraph(JointGraphVisitor visitor, void* context, const std::shared_ptr<RigidBody>& start)
{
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
        if (next)
            stack.push_back(Frame{next});
        else
            stack.pop_back();
    }
}

void RigidBody::getCreationBodies(BodySet& bodies) const
{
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

void RigidBody::floodGroup(std::int32_t start, std::int32_t group, std::vector<std::int32_t>& labels)
{
    std::set<std::int32_t>& members = m_shapeGroups[group];
    std::vector<std::int32_t> pending{start};
    labels[start] = group;
    while (!pending.empty()) {
        const std::int32_t i = pending.back();
        pending.pop_back();
        members.insert(i);
        for (std::uint32_t n : m_shapeVector[i]->m_neighbourSet) {
            if (n >= labels.size() || labels[n] != 0) continue;
            labels[n] = group;
            pending.push_back(static_cast<std::int32_t>(n));
        }
    }
}

std::int32_t RigidBody::computeShapeGroups()
{
    std::vector<std::int32_t> labels(m_shapeVector.size(), 0);
    m_shapeGroups.clear();
    std::int32_t group = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == 0) floodGroup(static_cast<std::int32_t>(i), ++group, labels);
    }
    return static_cast<std::int32_t>(m_shapeGroups.size());
}

bool RigidBody::detachLastShapeGroup(std::list<ShapePtr>& removedShapeList)
{
    if (computeShapeGroups() < 2) return false;
    auto last = std::prev(m_shapeGroups.end());
    const std::set<std::int32_t> indexes = last->second;
    m_shapeGroups.erase(last);

    // Highest index first: a removal moves only the last shape into the freed slot, so every index
    // still to be removed stays valid.
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        ShapePtr shape = getShape(*it);
        if (!shape) continue;
        detachShapeThroughRegistry(shape, self, true);
        removedShapeList.push_back(shape);
    }
    VORLIX_ASSERT(removedShapeList.size() > 0);
    return true;
}

// ---- Block merging ------------------------------------------------------------------------------

std::int32_t RigidBody::findMergeableBlock(Vec3i& size, Vec3i& position, const ShapePtr& shape) const
{
    if (!shape || !shape->isBlock()) return -1;
    Vec3i aLow, aHigh;
    cellBoxExtent(shape->getCellBox(), shape->getPosition(), aLow, aHigh);
    const Shape& own = *shape->getShape();
    for (std::uint32_t n : shape->m_neighbourSet) {
        if (n >= m_shapeVector.size()) continue;
        const ChildShape& candidate = *m_shapeVector[n];
        if (!candidate.isBlock()) continue;
        const Shape& other = *candidate.getShape();
        if (other.getUuid() != own.getUuid() || other.getColor() != own.getColor()) continue;

        Vec3i bLow, bHigh;
        cellBoxExtent(candidate.getCellBox(), candidate.getPosition(), bLow, bHigh);
        Vec3i low = aLow, high = aHigh;
        int equal = 0, adjacent = 0;
        for (int k = 0; k < 3; ++k) {
            if (aLow[k] == bLow[k] && aHigh[k] == bHigh[k]) {
                ++equal;
            } else if (aHigh[k] == bLow[k] || bHigh[k] == aLow[k]) {
                ++adjacent;
                low[k] = std::min(aLow[k], bLow[k]);
                high[k] = std::max(aHigh[k], bHigh[k]);
            } else {
                equal = -10;
                break;
            }
        }
        if (equal == 2 && adjacent == 1) {
            position = low;
            size = high - low;
            return static_cast<std::int32_t>(n);
        }
    }
    return -1;
}

bool RigidBody::mergeAdjacentBlocks(std::list<ShapePtr>& removed, const ShapePtr& shape)
{
    if (!shape || !shape->isBlock()) return false;
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    bool merged = false;
    for (;;) {
        collectNeighboursOf(*shape);
        Vec3i size, position;
        const std::int32_t index = findMergeableBlock(size, position, shape);
        if (index == -1) {
            shape->m_neighbourSet.clear();
            break;
        }
        ShapePtr other = m_shapeVector[index];
        // The grid store keeps the cells: the grown block covers them again.
        detachShapeThroughRegistry(other, self, false);
        placeMergedBlock(shape, position, size);
        other->moveJointsTo(shape);
        removed.push_back(other);
        merged = true;
        shape->m_neighbourSet.clear();
    }
    return merged;
}

// ---- Welding ------------------------------------------------------------------------------------

bool RigidBody::canWeld(const IntTransform& t, const BodySet& creationB, const BodySet& creationA,
                        const JointPtr& joint, std::vector<WeldContact>& contacts)
{
    std::size_t found = 0;
    JointPlacement given;
    const bool haveGiven = joint && jointPlacement(*joint, given);
    const CellBox givenBox = haveGiven ? mapCellBox(given.cellBox, t) : CellBox{};
    const Vec3i givenPos = haveGiven ? t.transformPoint(given.position) : Vec3i{};

    for (const auto& a : creationA) {
        for (const auto& b : creationB) {
            const auto record = [&](const CellBox& first, const CellBox& second, const Vec3i& firstPos,
                                    const Vec3i& secondPos, bool jointContact) {
                contacts.push_back(WeldContact{first, second, firstPos, secondPos, b->m_transform, jointContact, a});
                ++found;
            };
            for (const ShapePtr& sa : a->m_shapeVector) {
                const CellBox saBox = mapCellBox(sa->getCellBox(), t);
                const Vec3i saPos = t.transformPoint(sa->getPosition());
                // sa's joints mapped once per shape.
                std::vector<std::pair<CellBox, Vec3i>> saJoints;
                for (const auto& [key, list] : sa->getJointMap()) {
                    for (const JointPtr& ja : list) {
                        JointPlacement p;
                        if (ja && jointPlacement(*ja, p))
                            saJoints.emplace_back(mapCellBox(p.cellBox, t), t.transformPoint(p.position));
                    }
                }
                for (const ShapePtr& sb : b->m_shapeVector) {
                    const CellBox sbBox = sb->getCellBox();
                    const Vec3i& sbPos = sb->getPosition();
                    if (haveGiven) {
                        const int r = cellBoxesTouch(givenBox, givenPos, sbBox, sbPos);
                        if (r == 2) return false;
                        if (r == 1) record(givenBox, sbBox, givenPos, sbPos, true);
                    }
                    for (const auto& [key, list] : sb->getJointMap()) {
                        for (const JointPtr& jb : list) {
                            JointPlacement p;
                            if (!jb || !jointPlacement(*jb, p)) continue;
                            const int r = cellBoxesTouch(p.cellBox, p.position, saBox, saPos);
                            if (r == 2) return false;
                            if (r == 1) record(p.cellBox, saBox, p.position, saPos, true);
                            // Joints may not meet joints.
                            for (const auto& [jaBox, jaPos] : saJoints) {
                                if (cellBoxesTouch(p.cellBox, p.position, jaBox, jaPos) != 0) return false;
                            }
                        }
                    }
                    const int r = cellBoxesTouch(sbBox, sbPos, saBox, saPos);
                    if (r == 2) return false;
                    if (r == 1) record(sbBox, saBox, sbPos, saPos, false);
                }
            }
        }
    }
    return found > 0;
}

void RigidBody::moveAllShapes(const std::shared_ptr<RigidBody>& from, const std::shared_ptr<RigidBody>& to)
{
    if (!from || !to || from == to) return;
    while (!from->m_shapeVector.empty()) {
        ShapePtr shape = from->m_shapeVector.back();
        const std::size_t before = from->m_shapeVector.size();
        detachShapeThroughRegistry(shape, from, true);
        if (from->m_shapeVector.size() == before) break;  // the registry refused: stop rather than spin
        attachShapeThroughRegistry(shape, to, true);
    }
}

bool RigidBody::weldCreation(const ShapePtr& shapeA, const IntTransform& t, const ShapePtr& shapeB,
                             const JointPtr& joint)
{
    if (!shapeA || !shapeB) {
        VORLIX_ASSERT(false);
        return false;
    }
    const std::shared_ptr<RigidBody> bodyA = asBody(shapeA->getParentBody());
    const std::shared_ptr<RigidBody> bodyB = asBody(shapeB->getParentBody());
    if (!bodyA || !bodyB || !g_pRigidBodyLinks) {
        VORLIX_ASSERT(false);
        return false;
    }
    BodySet creationA, creationB;
    bodyA->getCreationBodies(creationA);
    bodyB->getCreationBodies(creationB);
    // A creation welded onto itself would hand body A's shapes to a body that is then destroyed.
    for (const auto& body : creationA) {
        if (creationB.count(body)) {
            LOG_WARNING("Weld refused: body ", body->getId(), " is in both creations");
            return false;
        }
    }
    std::vector<WeldContact> contacts;
    if (!canWeld(t, creationB, creationA, joint, contacts)) return false;

    std::int32_t liftId = -1;
    if (bodyB->isStatic()) {
        const std::int32_t id = static_cast<const StaticBody&>(*bodyB).getLiftId();
        if (id > 0 && g_pRigidBodyLinks->hasLift(id)) liftId = id;
    }
    const btTransform transformB = bodyB->getSimulationTransform();
    const IntTransform inverse = mat4iInverse(t);

    std::vector<std::pair<ShapePtr, JointSet>> keptA, keptB;
    for (const auto& a : creationA) {
        for (const ShapePtr& s : a->m_shapeVector) {
            auto temp = scratchShape(t.transformPoint(s->getPosition()), mat4iRotateVector(t, s->getZAxis()),
                                     mat4iRotateVector(t, s->getXAxis()), s->getShape());
            JointSet joints = findTouchingJoints(temp, bodyB, false);
            if (!joints.empty()) keptA.emplace_back(s, std::move(joints));
        }
    }
    for (const auto& b : creationB) {
        for (const ShapePtr& s : b->m_shapeVector) {
            auto temp = scratchShape(inverse.transformPoint(s->getPosition()), mat4iRotateVector(inverse, s->getZAxis()),
                                     mat4iRotateVector(inverse, s->getXAxis()), s->getShape());
            JointSet joints = findTouchingJoints(temp, bodyA, true);
            if (!joints.empty()) keptB.emplace_back(s, std::move(joints));
        }
    }
    const bool withJoints = !keptA.empty() || !keptB.empty();

    for (const auto& b : creationA) {
        if (!withJoints && b == bodyA) {
            while (!b->m_shapeVector.empty()) {
                ShapePtr s = b->m_shapeVector.back();
                const std::size_t before = b->m_shapeVector.size();
                detachShapeThroughRegistry(s, b, true);
                if (b->m_shapeVector.size() == before) break;
                s->transform(t);
                attachShapeThroughRegistry(s, bodyB, true);
            }
        } else {
            VORLIX_ASSERT(b->getShapeCount() > 0);
            std::shared_ptr<RigidBody> created;
            if (liftId > 0)
                created = g_pRigidBodyLinks->createStaticBody(b->m_uWorldId, transformB);
            else
                created = g_pRigidBodyLinks->createDynamicBody(b->m_uWorldId, transformB);
            VORLIX_ASSERT(created);
            if (!created) continue;  // keep b with its shapes, unmoved, rather than lose them
            for (const ShapePtr& s : std::vector<ShapePtr>(b->m_shapeVector)) s->transform(t);
            moveAllShapes(b, created);
            if (liftId > 0) {
                std::shared_ptr<BodyPhysicsProxy> proxy = created->rebuildPhysics(true);
                if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(created->m_uWorldId); physics && proxy)
                    physics->addBodyPhysics(proxy);
                g_pRigidBodyLinks->addBodyToLift(liftId, created);
            }
        }
        if (b->m_shapeVector.empty()) b->destroy();
    }

    const auto connect = [](const std::vector<std::pair<ShapePtr, JointSet>>& kept) {
        for (const auto& [shape, joints] : kept) {
            for (const JointPtr& j : joints) {
                JointPlacement p;
                if (!jointPlacement(*j, p)) continue;
                const Vec3i farEnd = p.farEnd();
                g_pRigidBodyLinks->attachJointChildShapeB(*j, shape, farEnd);
                shape->addJoint(farEnd, j);
            }
        }
    };
    connect(keptA);
    connect(keptB);
    return true;
}

// ---- Placement search ---------------------------------------------------------------------------

bool RigidBody::canPlaceShape(const std::shared_ptr<RigidBody>& body, const ChildShape& shape, const Vec3i& aimedCell,
                              std::int32_t flags, std::int32_t faceAxis, const ShapePtr& target, const JointPtr& joint)
{
    const CellBox box = shape.getCellBox();
    const Vec3i& position = shape.getPosition();
    if (cellBoxesTouch(box, position, kUnitCell, aimedCell) != 2) return false;
    if (!target) return true;

    ChildShape::JointList joints = target->getJointsAt(aimedCell);
    if (joint) {
        joints.push_back(joint);
        JointPlacement placement;
        if (!jointPlacement(*joint, placement)) return false;
        if (cellBoxesTouch(kUnitCell, placement.farEnd(), kUnitCell, aimedCell) != 2) return false;
    } else {
        for (const JointPtr& j : joints) {
            if (j && jointLength(*j) != 0) return false;
        }
    }
    if (!joints.empty() && (flags & kPlaceNotOnJoints)) return false;

    std::int32_t touches = 0;
    if (body) {
        for (const ShapePtr& other : body->m_shapeVector) {
            const int r = cellBoxesTouchOnAxis(box, position, other->getCellBox(), other->getPosition(), faceAxis);
            if (r == 2) return false;
            if (r == 1) ++touches;
        }
    }
    if (touches > 0) return true;
    if (joints.empty()) return false;
    for (const JointPtr& j : joints) {
        if (!j || jointLength(*j) == 0) return false;
    }
    return true;
}

bool RigidBody::findNearestPlacement(const Vec3i& wanted, const Vec3i& zAxis, const Vec3i& xAxis,
                                     const std::shared_ptr<Shape>& shape, const ShapePtr& target,
                                     const std::shared_ptr<RigidBody>& body, const JointPtr& joint,
                                     const Vec3i& aimedCell, std::int32_t flags, std::int32_t faceAxis, Vec3i& position)
{
    if (!shape || faceAxis < 0 || faceAxis > 2) return false;
    if (canPlaceShape(body, *scratchShape(wanted, zAxis, xAxis, shape), aimedCell, flags, faceAxis, target, joint)) {
        position = wanted;
        return true;
    }
    const int u = (faceAxis + 1) % 3;
    const int v = (faceAxis + 2) % 3;
    // 19 is more than the largest move considered (3^2 + 3^2), so the first passing position of
    // the smallest squared distance wins.
    std::int32_t best = 19;
    Vec3i bestPosition;
    for (std::int32_t du = -3; du <= 3; ++du) {
        for (std::int32_t dv = -3; dv <= 3; ++dv) {
            Vec3i candidate = wanted;
            candidate[u] += du;
            candidate[v] += dv;
            const std::int32_t d2 = du * du + dv * dv;
            if (d2 >= best) continue;
            if (canPlaceShape(body, *scratchShape(candidate, zAxis, xAxis, shape), aimedCell, flags, faceAxis, target,
                              joint)) {
                best = d2;
                bestPosition = candidate;
            }
        }
    }
    if (best == 19) return false;
    position = bestPosition;
    return true;
}

// ---- Registry access and physics building -------------------------------------------------------

void detachShapeThroughRegistry(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<RigidBody>& body,
                                bool updateStore)
{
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
    for (std::size_t i = 0; i < count && i < m_shapeVector.size(); ++i) {
        const ShapePtr& child = m_shapeVector[i];
        if (!child->getShape()) continue;
        if (btCollisionShape* collision = acquireCollisionShape(*child->getShape()))
            proxy.m_pRaycastCompound->addChildShape(bodyToCompound * child->getLocalTransform(), collision);
        proxy.buildCollisionShape(std::make_shared<ChildShapePhysicsView>(child), bodyToCompound);
    }
}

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
    addShapesToProxy(*proxy, btTransform::getIdentity());
    finishSimulationCompound(*proxy, merge);

    const auto makeQueryObject = [&]() {
        countAllocation();
        auto* object = new btCollisionObject();
        object->setCollisionShape(proxy->m_pRaycastCompound);
        object->setWorldTransform(m_transform);
        object->setUserPointer(proxy.get());
        return object;
    };
    proxy->m_pTickRaycastCollisionObject = makeQueryObject();
    proxy->m_pInterpolatedRaycastCollisionObject = makeQueryObject();

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, proxy->m_pSimulationCompound, btVector3(0, 0, 0));
    info.m_startWorldTransform = m_transform;
    info.m_friction = btScalar(3.1);
    info.m_restitution = 0;
    countAllocation();
    auto* rb = new btRigidBody(info);
    rb->setUserPointer(proxy.get());
    proxy->m_pDynamicsWorldRigidBody = rb;
    proxy->m_builtRevision = m_iRevision;
    return proxy;
}
