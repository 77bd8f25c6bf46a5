/*
 * Keeps one block or part of a body on the integer cell grid: its placement, its cached cell box,
 * the joints filed by grid position and the controller it hosts. A received shape is built in two
 * stages: creation data picks the Shape, then the update state gives placement, colour and body,
 * and is refused while there is no Shape. Work on bodies, joints and rendering that needs other
 * objects goes through ChildShapeLinks. Before destruction the shape must have lost its joints,
 * its controller and its body.
 */
#include "VorlixCommon/ObjectModel/ChildShape.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

// May be null, and each use here tests for that. The shape then still keeps its own placement and
// joint map, but joint attachments and rendering are left alone.
ChildShapeLinks* g_pChildShapeLinks = nullptr;

namespace {

ChildShapeLinks* links() { return g_pChildShapeLinks; }

}  // namespace

std::uint8_t packChildShapeAxes(const Vec3i& zAxis, const Vec3i& xAxis)
{
    // The z axis takes the high four bits and the x axis the low four. Adding 4 makes the signed
    // codes positive: a z code of 3 and an x code of 1 pack to 0x75.
    return std::uint8_t(((Vec3i::toAxis(zAxis) + 4) << 4) | ((Vec3i::toAxis(xAxis) + 4) & 0x0F));
}

namespace {

// A packed axis is its code (+-1..3) plus 4.
bool isAxisCode(int packed)
{
    // 4 stands for code 0, which is no axis; 0 and 8 to 15 fit in four bits but lie outside the
    // codes.
    return packed >= 1 && packed <= 7 && packed != 4;
}

}  // namespace

void unpackChildShapeAxes(std::uint8_t axes, Vec3i& zAxis, Vec3i& xAxis)
{
    // Nothing is checked here: a field of 0 gives code -4 and one of 15 gives 11. Callers with
    // received bytes must test both halves with isAxisCode.
    xAxis.fromAxis(std::int32_t(axes & 0x0F) - 4);
    zAxis.fromAxis(std::int32_t(axes >> 4) - 4);
}

// ---- ChildShape -------------------------------------------------------------------------------

ChildShape::ChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                       const std::shared_ptr<Shape>& shape, std::int32_t id)
    : NetObj(id), m_position(position), m_zAxis(zAxis), m_xAxis(xAxis), m_shape(shape)
{
    refreshCellBox();
}

ChildShape::ChildShape(std::int32_t iId) : NetObj(iId)
{
    // The shape stays null until readCreationData succeeds, so isBlock() is false and getTypeId()
    // reports a part until then.
    VORLIX_ASSERT(iId > 0);
}

ChildShape::~ChildShape()
{
    VORLIX_ASSERT(m_parentBody == nullptr);
    VORLIX_ASSERT(m_posJointMap.size() == 0);
    VORLIX_ASSERT(m_controller == nullptr);
    VORLIX_ASSERT(m_currentIdx == -1);
    // Shapes are held by shared pointer; the collision shape is released only when this is the
    // last holder.
    if (m_shape && m_shape.use_count() == 1) m_shape->releaseCollisionShape();
}

bool ChildShape::isBlock() const
{
    return m_shape && m_shape->getShapeType() == ShapeType_Block;
}

NetObjTypeId ChildShape::getTypeId() const
{
    return isBlock() ? NetObjTypeId::BlockChildShape : NetObjTypeId::PartChildShape;
}

void ChildShape::markChanged()
{
    NetObj::markChanged();
    if (m_controller) m_controller->markChanged();
    if (m_parentBody) m_parentBody->markChanged();
}

void ChildShape::destroy()
{
    NetObj::destroy();
    // Blocks are drawn from the body's block grid; only parts have their own render instance.
    if (!isBlock() && links()) links()->removeChildShapeRender(m_uWorldId, m_iId);
}

bool ChildShape::isPersistent() const
{
    // A shape follows its body, and one without a body counts as persistent.
    return m_parentBody ? m_parentBody->isPersistent() : true;
}

void ChildShape::onAttached(const std::shared_ptr<NetObj>& body, std::int32_t index, std::uint16_t worldId)
{
    m_parentBody = body;
    m_currentIdx = index;
    m_uWorldId = worldId;
}

void ChildShape::onDetached()
{
    // m_uWorldId is kept on purpose of order: destroy() still passes it on to remove the render
    // instance, even after a detach.
    m_parentBody.reset();
    m_currentIdx = -1;
    m_neighbourSet.clear();
}

// ---- Serialisation ----------------------------------------------------------------------------

void ChildShape::writeCreationData(BitStream& stream, bool toDatabase) const
{
    const Uuid uuid = m_shape ? m_shape->getUuid() : Uuid();
    if (toDatabase) {
        // The stored form holds the full uuid and needs no map to be read back. The network form
        // is an index, so both peers must number their shapes alike.
        stream.write(uuid);
        return;
    }
    // A shape the map does not know goes out as the invalid id, which every reader refuses,
    // rather than as another shape's id.
    const std::uint16_t networkId =
        g_vorlixUuidNetworkMap ? g_vorlixUuidNetworkMap->getUint16(UuidNetworkDomain_Shape, uuid) : UuidNetworkMap::kInvalidId;
    stream.write(networkId);
}

void ChildShape::readCreationData(BitStream& stream, bool fromDatabase)
{
    Uuid uuid;
    if (fromDatabase) {
        if (!stream.read(uuid)) {
            LOG_ERROR("Can not find shape {", "record ends early", "}.");
            throw InvalidShapeException("record ends early");
        }
    } else {
        std::uint16_t networkId = UuidNetworkMap::kInvalidId;
        const bool read = stream.read(networkId);
        // An id at or above the domain's count names no shape: refuse the record instead of
        // looking it up out of range.
        if (!read || !g_vorlixUuidNetworkMap ||
            networkId >= g_vorlixUuidNetworkMap->getCount(UuidNetworkDomain_Shape)) {
            const std::string text = read ? "network id " + std::to_string(networkId) : std::string("record ends early");
            LOG_ERROR("Can not find shape {", text, "}.");
            throw InvalidShapeException(text);
        }
        uuid = g_vorlixUuidNetworkMap->getUuid(UuidNetworkDomain_Shape, networkId);
    }

    std::shared_ptr<Shape> shape;
    if (g_vorlixShapeManager) {
        // A block starts at one cell; the update state gives its real size.
        if (g_vorlixShapeManager->isBlock(uuid))
            shape = g_vorlixShapeManager->createBlockShape(uuid, 0, Vec3i(1, 1, 1));
        else
            shape = g_vorlixShapeManager->createPartShape(uuid);
    }
    // Also reached when there is no shape manager. Throwing before m_shape is assigned leaves the
    // object as it was.
    if (!shape) {
        LOG_ERROR("Can not find shape {", uuid.toString(), "}.");
        throw InvalidShapeException(uuid.toString());
    }
    m_shape = shape;
    refreshCellBox();
}

void ChildShape::readDestroyData(BitStream&, bool)
{
    VORLIX_ASSERT(m_parentBody);
    if (m_parentBody && links()) links()->detachShapeFromBody(self(), m_parentBody, true);
    VORLIX_ASSERT(m_posJointMap.empty());
    VORLIX_ASSERT(m_controller == nullptr);
}

void ChildShape::writeUpdateState(BitStream& stream, bool, bool) const
{
    VORLIX_ASSERT(m_parentBody);
    // The record does not say whether a size or axes follow the colour. The reader decides that
    // from its own Shape, so the creation data must have been read first.
    stream.write(std::int32_t(m_parentBody ? m_parentBody->getId() : -1));
    writeVec3i(stream, m_position);
    stream.write(std::uint32_t(m_shape ? m_shape->getColor() : 0));
    if (isBlock())
        writeVec3i(stream, m_shape->getCellBox().size);
    else
        stream.write(packChildShapeAxes(m_zAxis, m_xAxis));
}

void ChildShape::readUpdateState(BitStream& stream, bool)
{
    // Everything is read before anything changes, so a record that ends early leaves the shape
    // as it was.
    std::int32_t bodyId = 0;
    Vec3i position;
    std::uint32_t color = 0;
    Vec3i blockSize;
    std::uint8_t axes = 0;
    bool complete = m_shape && stream.read(bodyId) && readVec3i(stream, position) && stream.read(color);
    // Blocks carry three integers here and parts a single byte; a peer that disagrees about the
    // shape's kind would read the rest of the stream out of step.
    if (complete) complete = isBlock() ? readVec3i(stream, blockSize) : stream.read(axes);
    if (!complete) {
        LOG_ERROR_CH(LogFlag::Network, "Incomplete update state for child shape ", m_iId, ", ignored");
        return;
    }
    // Sizes and positions no world could hold, and axes that are no rotation, are refused here,
    // before any of the grid arithmetic further on can meet them.
    Vec3i zAxis{0, 0, 1};
    Vec3i xAxis{1, 0, 0};
    // Blocks keep the default axes, as their size already expresses any turn.
    if (!isBlock()) unpackChildShapeAxes(axes, zAxis, xAxis);
    const char* refusal = nullptr;
    if (!recordlimits::isGridPositionInRange(position))
        refusal = "position out of range";
    else if (isBlock() && !recordlimits::isGridSizeInRange(blockSize))
        refusal = "block size out of range";
    else if (!isBlock() && (!isAxisCode(axes & 0x0F) || !isAxisCode(axes >> 4) ||
                            !recordlimits::arePlacementAxesValid(zAxis, xAxis)))
        refusal = "invalid axes";
    if (refusal) {
        LOG_ERROR_CH(LogFlag::Network, "Update state for child shape ", m_iId, " refused: ", refusal, " (position ",
                     position, isBlock() ? ", size " : "", isBlock() ? blockSize : Vec3i(), ")");
        return;
    }

    m_position = position;
    m_shape->setColor(color);
    if (m_parentBody && links()) links()->detachShapeFromBody(self(), m_parentBody, true);
    if (isBlock()) static_cast<BoxShape&>(*m_shape).setSize(blockSize);
    m_zAxis = zAxis;
    m_xAxis = xAxis;
    // Must follow the new size and axes and precede the attach, because a body files its shapes by
    // the cells they cover.
    refreshCellBox();
    if (links()) {
        // When no body has this id, the shape stays detached.
        if (std::shared_ptr<NetObj> body = links()->getBody(bodyId)) links()->attachShapeToBody(self(), body, true);
    }
    bumpRevision();
}

// ---- Geometry ---------------------------------------------------------------------------------

btTransform ChildShape::getLocalTransform() const
{
    // The axes form the columns of the basis, and y = z cross x makes it right-handed.
    const Vec3i yAxis = m_zAxis.cross(m_xAxis);
    const btMatrix3x3 basis(btScalar(m_xAxis.x), btScalar(yAxis.x), btScalar(m_zAxis.x),
                            btScalar(m_xAxis.y), btScalar(yAxis.y), btScalar(m_zAxis.y),
                            btScalar(m_xAxis.z), btScalar(yAxis.z), btScalar(m_zAxis.z));
    btVector3 half(0, 0, 0);
    if (m_shape) {
        const auto& h = m_shape->getHalfExtents();
        half = btVector3(h.x, h.y, h.z);
    }
    // One cell is 0.25 units. The position names a corner, while Bullet wants the centre, so the
    // half extents are turned into the body's frame and added. Unrotated at (4, 0, 0) with half
    // extents (0.25, 0.125, 0.125), the centre is (1.25, 0.125, 0.125).
    const btVector3 corner(btScalar(m_position.x) * 0.25f, btScalar(m_position.y) * 0.25f,
                           btScalar(m_position.z) * 0.25f);
    return btTransform(basis, corner + basis * half);
}

CellBox ChildShape::getCellBox() const
{
    const CellBox& source = m_shape ? m_shape->getCellBox() : CellBox{};
    // The cache is checked against the Shape's own box only, so a resize is noticed but a change
    // of axes is not. Code that sets m_zAxis or m_xAxis must call refreshCellBox() itself. A stale
    // cache is bypassed here, not repaired, since the method is const.
    if (source == m_sourceCellBox) return m_cellBox;
    return rotateCellBox(source, m_zAxis, m_xAxis);
}

void ChildShape::refreshCellBox()
{
    m_sourceCellBox = m_shape ? m_shape->getCellBox() : CellBox{};
    m_cellBox = rotateCellBox(m_sourceCellBox, m_zAxis, m_xAxis);
}

// Moves and turns the shape on the grid, then files its joints under their new positions. Server
// only.
void ChildShape::transform(const IntTransform& t)
{
    VORLIX_ASSERT(SharedCore::isServer());
    m_position = t.transformPoint(m_position);
    m_xAxis = mat4iRotateVector(t, m_xAxis);
    m_zAxis = mat4iRotateVector(t, m_zAxis);
    // Needed before getCellBox() below, which would otherwise return the box for the old axes.
    refreshCellBox();

    // A block's update state holds no axes, so a turn has to be absorbed into its position and
    // size. A 2x1x1 block given a quarter turn about z has the size (-1, 2, 1); its position moves
    // one cell down in x to the new lowest corner, and the size becomes (1, 2, 1) with default
    // axes.
    if (isBlock()) {
        const CellBox rotated = getCellBox();
        m_position = rotated.size.addNegativeParts(m_position);
        m_zAxis = {0, 0, 1};
        m_xAxis = {1, 0, 0};
        static_cast<BoxShape&>(*m_shape).setSize(rotated.size.abs());
    }
    // Again, because a block has just had its axes and size replaced.
    refreshCellBox();
    // The body files its shapes by the cells they cover.
    if (auto* body = dynamic_cast<RigidBody*>(m_parentBody.get())) body->reindexShape(*this);

    // Map keys cannot be changed in place, so the map is built anew and swapped in.
    JointMap moved;
    for (auto& [key, joints] : m_posJointMap) {
        Vec3i newKey = key;
        for (const std::shared_ptr<NetObj>& joint : joints) {
            VORLIX_ASSERT(joint);
            if (!joint || !links()) continue;
            const bool sideA = links()->getJointChildShapeA(*joint).get() == this;
            const auto [oldPos, newPos] = links()->transformJointAttachment(*joint, sideA, t);
            // The key moves only when a joint's old attachment matches it. Without links, or
            // without a match, the entry keeps its old key.
            if (key == oldPos) newKey = newPos;
        }
        moved.emplace(newKey, std::move(joints));
    }
    m_posJointMap = std::move(moved);
    markChanged();
}

// ---- Controller -------------------------------------------------------------------------------

void ChildShape::setController(std::shared_ptr<ControllerBase> controller)
{
    // The old controller is told that it has no host but is not destroyed; destroyController()
    // does both.
    if (m_controller && links()) links()->setControllerHost(*m_controller, nullptr);
    m_controller = std::move(controller);
    if (m_controller && links()) links()->setControllerHost(*m_controller, self());
}

void ChildShape::destroyController()
{
    if (!m_controller) return;
    if (links()) {
        // Connections and host are cleared while the controller is still alive, before destroy()
        // and the release of this reference.
        links()->releaseControllerConnections(*m_controller);
        links()->setControllerHost(*m_controller, nullptr);
    }
    m_controller->destroy();
    m_controller.reset();
}

// ---- Joints -----------------------------------------------------------------------------------

void ChildShape::addJoint(const Vec3i& position, const std::shared_ptr<NetObj>& joint)
{
    VORLIX_ASSERT(m_parentBody);
    if (SharedCore::isServer() && m_parentBody) m_parentBody->markChanged();
    // Several joints may share one grid position, so each key holds a list.
    m_posJointMap[position].push_back(joint);
    if (links()) {
        links()->setJointWorldId(*joint, m_uWorldId);
        const bool ownsJoint = links()->getJointChildShapeA(*joint).get() == this;
        const bool ghost = m_parentBody && m_parentBody->getTypeId() == NetObjTypeId::GhostBody;
        // A joint has two ends; leaving this to the shape on side A keeps it from being registered
        // twice. Joints on ghost bodies get no render instance here.
        if (ownsJoint && !ghost) links()->addJointRender(m_uWorldId, joint);
    }
    joint->markChanged();
}

ChildShape::JointList ChildShape::getJointsAt(const Vec3i& position) const
{
    auto it = m_posJointMap.find(position);
    // Returns a copy, so callers may change the map while walking the result.
    return it == m_posJointMap.end() ? JointList{} : it->second;
}

void ChildShape::removeJoint(const std::shared_ptr<NetObj>& joint)
{
    for (auto it = m_posJointMap.begin(); it != m_posJointMap.end(); ++it) {
        JointList& list = it->second;
        std::erase(list, joint);
        if (list.empty()) {
            m_posJointMap.erase(it);
            // Erasing has made the iterator invalid, so the loop must not go on.
            return;
        }
    }
}

// Releases the joints at one position. Where this shape is side A the whole joint is taken apart;
// where it is side B only that end is cleared and the joint lives on.
void ChildShape::detachJoints(const Vec3i& position)
{
    const JointList joints = getJointsAt(position);
    VORLIX_ASSERT(!joints.empty());
    // The argument may refer to the key being erased, as it does when detachAllJoints() calls, so
    // it must not be read after this line. The copied list keeps the joints alive.
    m_posJointMap.erase(position);
    const bool server = SharedCore::isServer();
    for (const std::shared_ptr<NetObj>& joint : joints) {
        if (links() && links()->getJointChildShapeA(*joint).get() == this) {
            links()->disconnectJointFromDriver(*joint);
            // Side B is looked up before the attachments are reset below, so that its map loses
            // the joint too.
            if (std::shared_ptr<ChildShape> other = links()->getJointChildShapeB(*joint)) other->removeJoint(joint);
            links()->resetJointAttachment(*joint, true);
            links()->resetJointAttachment(*joint, false);
            // A client clears the attachments but leaves the joint object in place, unless the
            // links report that everything is being cleared.
            if (server || links()->isClearing()) {
                links()->destroyJointHostedController(*joint);
                joint->destroy();
            }
        } else {
            if (links()) links()->resetJointAttachment(*joint, false);
            joint->markChanged();
        }
        if (server && m_parentBody) m_parentBody->markChanged();
    }
}

void ChildShape::detachAllJoints()
{
    while (!m_posJointMap.empty()) detachJoints(m_posJointMap.begin()->first);
}

// The set drops duplicates. With skipWhereOtherEnd, a joint from shape 7 (side A) to shape 9 (side
// B) is collected from 7 and left out for 9.
void ChildShape::collectJoints(std::set<std::shared_ptr<NetObj>>& joints, bool skipWhereOtherEnd) const
{
    for (const auto& [key, list] : m_posJointMap) {
        for (const std::shared_ptr<NetObj>& joint : list) {
            if (skipWhereOtherEnd && links() && links()->getJointChildShapeB(*joint).get() == this) continue;
            joints.insert(joint);
        }
    }
}

void ChildShape::markJointsChanged()
{
    VORLIX_ASSERT(SharedCore::isServer());
    for (const auto& [key, list] : m_posJointMap) {
        for (const std::shared_ptr<NetObj>& joint : list) joint->markChanged();
    }
}

void ChildShape::moveJointsTo(const std::shared_ptr<ChildShape>& target)
{
    // A shared pointer to this shape, held for the whole loop, names the end to be replaced.
    const std::shared_ptr<ChildShape> me = self();
    for (auto& [key, list] : m_posJointMap) {
        target->m_posJointMap.emplace(key, list);
        // Clients move only the map entries; the joints' own ends are redirected on the server.
        if (!SharedCore::isServer() || !links()) continue;
        for (const std::shared_ptr<NetObj>& joint : list) links()->replaceJointChildShape(*joint, me, target);
    }
    m_posJointMap.clear();
}

// ---- Block region cutting ---------------------------------------------------------------------

void ChildShape::moveJointEntriesTo(const std::shared_ptr<ChildShape>& piece, int axis, std::int32_t bound, bool below)
{
    const std::shared_ptr<ChildShape> me = self();
    auto it = m_posJointMap.begin();
    while (it != m_posJointMap.end()) {
        const bool qualifies = below ? it->first[axis] < bound : it->first[axis] >= bound;
        if (!qualifies) {
            ++it;
            continue;
        }
        piece->m_posJointMap[it->first] = it->second;
        if (links()) {
            for (const std::shared_ptr<NetObj>& joint : it->second) links()->replaceJointChildShape(*joint, me, piece);
        }
        m_posJointMap.erase(it);
        // Erasing invalidates the iterator, so the walk starts over. It still ends, since each
        // restart leaves one entry fewer.
        it = m_posJointMap.begin();
    }
}

// Cuts the box hMin to hMax (hMax exclusive) out of a block by slicing off up to two pieces per
// axis. Cutting (1,1,1)-(2,2,2) from a 4x4x4 block at the origin gives pieces of 16, 32, 4, 8, 1
// and 2 cells: 63, plus the one cell cut out. This shape is not resized or destroyed here; inLow
// and inHigh tell the caller which box is left.
std::int32_t ChildShape::removeBlockRegion(const Vec3i& hMin, const Vec3i& hMax,
                                           std::list<std::shared_ptr<ChildShape>>& pieces, Vec3i& inLow,
                                           Vec3i& inHigh)
{
    VORLIX_ASSERT(SharedCore::isServer());
    VORLIX_ASSERT(m_shape->getShapeType() == ShapeType_Block);
    VORLIX_ASSERT(hMax.x - hMin.x > 0);
    VORLIX_ASSERT(hMax.y - hMin.y > 0);
    VORLIX_ASSERT(hMax.z - hMin.z > 0);
    const auto* block = dynamic_cast<const BoxShape*>(m_shape.get());
    // The output bounds are untouched on this path.
    if (!block) return 0;

    const CellBox box = getCellBox();
    // A turned box can have negative sizes, so the position need not be its lowest corner; these
    // two are the true low and high corners.
    Vec3i bLow = box.size.addNegativeParts(m_position);
    Vec3i bHigh = box.size.addPositiveParts(m_position);
    std::int32_t count = 0;

    const auto makePiece = [&](const Vec3i& position, const Vec3i& size) -> std::shared_ptr<ChildShape> {
        auto shape = std::make_shared<BoxShape>(block->getUuid(), block->getColor(), size, block->getDensity(), true);
        std::shared_ptr<ChildShape> piece;
        // Pieces get default axes, as blocks always carry their extent in the size. Without links
        // there is no piece, and the caller below skips it.
        if (links()) piece = links()->createChildShape(position, {0, 0, 1}, {1, 0, 0}, shape);
        return piece;
    };

    for (int a = 0; a < 3; ++a) {
        // No overlap on this axis, so there is nothing to slice along it.
        if (hMin[a] >= bHigh[a] || hMax[a] <= bLow[a]) continue;
        // Taken from the box as already trimmed by earlier axes: in the example above it is 4x4x4
        // for x, 1x4x4 for y and 1x1x4 for z.
        const Vec3i size = bHigh - bLow;
        const bool lower = bLow[a] < hMin[a];
        const bool upper = hMax[a] < bHigh[a];
        if (lower) {
            Vec3i pieceSize = size;
            pieceSize[a] = hMin[a] - bLow[a];
            if (std::shared_ptr<ChildShape> piece = makePiece(bLow, pieceSize)) {
                moveJointEntriesTo(piece, a, hMin[a], true);
                pieces.push_back(piece);
                ++count;
            }
        }
        if (upper) {
            Vec3i piecePos = bLow;
            piecePos[a] = hMax[a];
            Vec3i pieceSize = size;
            pieceSize[a] = bHigh[a] - hMax[a];
            if (std::shared_ptr<ChildShape> piece = makePiece(piecePos, pieceSize)) {
                moveJointEntriesTo(piece, a, hMax[a], false);
                pieces.push_back(piece);
                ++count;
            }
        }
        // Trimming keeps the next axis's pieces from overlapping these. It happens even if no
        // piece could be made.
        if (lower) bLow[a] = hMin[a];
        if (upper) bHigh[a] = hMax[a];
    }
    inLow = bLow;
    inHigh = bHigh;
    return count;
}
