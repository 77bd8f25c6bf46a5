#pragma once
// A server-side explosion: a centre, a radius and a destruction level turned into a volume of
// axis-aligned boxes of building-grid cells (0.25 units). The volume fills the free space around
// the centre, stops at child shapes its level cannot destroy, carries on straight through the free
// part of a partly blocked face, loses one level at each distance step (1/2, 3/4, 7/8 ... of the
// radius) and spills round the upper and lower edges of its core. Each box keeps the destructible
// child shapes it grew into; applyExplosion turns them into destruction requests.
//
// Cell c (explosion cells are counted from the centre) has its reference corner at
// centre + 0.25 * c; the radius in cells is n = radius * 4 rounded half away from zero, and the
// volume never leaves the cube (-n, -n, -n) .. (n, n, n).
//
// Made, generated and applied synchronously inside one server script call; only its creator
// touches it, and nothing else changes the world while it reads it.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Vec3i.h"

class ChildShape;
class RigidBody;

// A set of axis indices (0 x, 1 y, 2 z), visited in ascending order.
class ExplosionAxisSet {
public:
    constexpr ExplosionAxisSet() = default;
    constexpr ExplosionAxisSet(std::initializer_list<int> axes)
    {
        for (const int axis : axes)
            insert(axis);
    }
    static constexpr ExplosionAxisSet all() { return ExplosionAxisSet{0, 1, 2}; }

    constexpr void insert(int axis) { m_bits = std::uint8_t(m_bits | (1u << axis)); }
    constexpr void erase(int axis) { m_bits = std::uint8_t(m_bits & ~(1u << axis)); }
    constexpr bool contains(int axis) const { return (m_bits >> axis) & 1u; }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr void clear() { m_bits = 0; }
    friend constexpr bool operator==(const ExplosionAxisSet&, const ExplosionAxisSet&) = default;

private:
    std::uint8_t m_bits = 0;
};

// Ordered by object address.
using ExplosionShapeSet = std::set<std::shared_ptr<ChildShape>>;
using ExplosionBodySet = std::set<std::shared_ptr<RigidBody>>;
// Ordered by x, then y, then z.
using ExplosionCellSet = std::set<Vec3i>;

struct ExplosionBox {
    Vec3i m_min;  // inclusive
    Vec3i m_max;  // inclusive
    ExplosionAxisSet m_setOpenPositive;
    ExplosionAxisSet m_setOpenNegative;
    // Probes the box's faces and is stamped on the destruction requests of its shapes.
    std::int32_t m_iLevel = 0;
    ExplosionShapeSet m_setShapes;
    // Directions that ended on an obstacle or a level step (not at the limit).
    ExplosionAxisSet m_setBlockedPositive;
    ExplosionAxisSet m_setBlockedNegative;
};

struct ExplosionMergeBox {
    Vec3i m_min;
    Vec3i m_max;
    ExplosionAxisSet m_setOpenPositive;
    ExplosionAxisSet m_setOpenNegative;
};

// What one cell layer meets.
struct ExplosionSlabResult {
    bool blocked = false;
    ExplosionCellSet blockedCells;
    ExplosionShapeSet shapes;  // destructible at the probe's level
};

class Explosion {
public:
    Explosion() = default;
    Explosion(const Explosion&) = delete;
    Explosion& operator=(const Explosion&) = delete;

    // Builds the volume once; false (with an error line) when already generated, for a negative
    // or non-finite radius, and for a world that does not exist.
    bool generateExplosion(const btVector3& position, std::int32_t level, std::uint16_t worldId,
                           std::int32_t ownerShapeId, float radius);
    // Tells the interactable parts that stopped the volume, and queues one destruction request
    // per (box, destructible child shape) with the request manager (server only).
    void applyExplosion();

    // ---- Growth ---------------------------------------------------------------------------------
    // Grows the box in place as far as it goes; the boxes its faces produce are dropped.
    void expandSingleBox(const ExplosionBodySet& bodies, ExplosionBox& box, const Vec3i& minLimit,
                         const Vec3i& maxLimit, bool useSteps);
    // Grows the box with level steps, grows every sub-box and step box it produces, then appends
    // the box to out.
    void generateExplosionBox(const ExplosionBodySet& bodies, ExplosionBox& box, const Vec3i& minLimit,
                              const Vec3i& maxLimit, std::vector<ExplosionBox>& out);
    // Tries to add one cell layer on one face; true when the box grew. On false, out holds the
    // boxes the face produced (sub-boxes over a partly free layer, or a step box).
    bool tryExpandAxis(int axis, bool positive, const ExplosionBodySet& bodies, ExplosionBox& box,
                       const Vec3i& minLimit, const Vec3i& maxLimit, std::vector<ExplosionBox>& out, bool useSteps);

    // ---- The slab probe -------------------------------------------------------------------------
    // Tests the cell layer [slabMin, slabMax] against the bodies; blocking child shapes are added
    // to m_setBlockingShapes.
    void probeSlab(const Vec3i& slabMin, const Vec3i& slabMax, std::int32_t level, const ExplosionBodySet& bodies,
                   ExplosionSlabResult& result);

    const btVector3& getPosition() const { return m_position; }
    float getRadius() const { return m_fRadius; }
    std::int32_t getLevel() const { return m_iLevel; }
    bool isGenerated() const { return m_bGenerated; }
    const ExplosionShapeSet& getBlockingShapes() const { return m_setBlockingShapes; }
    const std::vector<ExplosionBox>& getBoxes() const { return m_vecBoxes; }

    // A point just inside the cell: its corner plus 0.125 * (1, 1, 1) / sqrt(3).
    btVector3 cellSamplePoint(const Vec3i& cell) const;

private:
    ExplosionBodySet findBodiesInReach() const;
    void addSideBoxes(const ExplosionBodySet& bodies, const ExplosionBox& core, std::int32_t n);
    // The level step of a face about to grow: false when the face reaches no step.
    bool levelStep(int axis, bool positive, const ExplosionBox& box, const Vec3i& minLimit, const Vec3i& maxLimit,
                   std::int32_t& level) const;
    void testChild(const RigidBody& body, const std::shared_ptr<ChildShape>& child, const Vec3i& slabMin,
                   const Vec3i& slabMax, std::int32_t level, const btTransform& gridToWorld,
                   ExplosionSlabResult& result);

    btVector3 m_position{0, 0, 0};
    float m_fRadius = 0.0f;
    std::int32_t m_iLevel = 0;
    std::uint16_t m_uWorldId = 0;
    std::int32_t m_iOwnerShapeId = -1;
    bool m_bGenerated = false;
    ExplosionShapeSet m_setBlockingShapes;
    std::vector<ExplosionBox> m_vecBoxes;
};

// n = radius * 4 rounded half away from zero.
std::int32_t explosionCellRadius(float radius);
// The 8-bit level of a destruction request: saturated to 0..255, so a stronger explosion never
// destroys less.
std::uint8_t explosionRequestLevel(std::int32_t level);

// Covers the free cells of the slab [slabMin, slabMax] with boxes, greedily in ascending cell
// order; consumes the cells it absorbs (seed cells stay, so boxes may overlap there).
std::vector<ExplosionMergeBox> mergePoints(const Vec3i& slabMin, const Vec3i& slabMax, ExplosionCellSet& freeCells);
// Extends the box by the layer beyond one face when every cell of it is free, removing them.
bool tryMergeAxis(ExplosionMergeBox& box, int axis, bool positive, ExplosionCellSet& freeCells);
