// The explosion volume: the bodies in reach, the core box, its step and sub-boxes, the side boxes.
#include "VorlixCommon/Explosions/Explosion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Explosions/ExplosionGrowth.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

// Contacts of the reach box count only this deep inside a body.
constexpr float kReachDepth = 0.04f;

// Collects the ids of bodies that a contact test finds. Bullet reports penetration as a negative
// distance, so a contact at -0.03 is ignored and one at -0.05 counts. The set folds a body's many
// contacts into one id.
class ExplosionReachCallback : public btCollisionWorld::ContactResultCallback {
public:
    explicit ExplosionReachCallback(const btCollisionObject* self) : m_self(self) {}
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        if (point.getDistance() >= -kReachDepth)
            return 0;
        // Bullet may report the probe object on either side of the pair, so the other side has to
        // be picked by comparison.
        const btCollisionObject* other =
            a->getCollisionObject() == m_self ? b->getCollisionObject() : a->getCollisionObject();
        const PhysicsProxy* proxy = PhysicsProxy::fromObject(other);
        if (proxy && proxy->getProxyType() == PhysicsProxyType::Body)
            m_bodyIds.insert(static_cast<const BodyPhysicsProxy*>(proxy)->m_bodyId);
        return 0;
    }

    std::set<std::int32_t> m_bodyIds;

private:
    const btCollisionObject* m_self;
};

// Lowers a level but never below 1: 5 by 2 gives 3, 1 by 1 stays 1. The 64-bit subtraction cannot
// overflow.
std::int32_t lowerLevel(std::int32_t level, std::int64_t by)
{
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t(level) - by, 1));
}

}  // namespace

// Converts a length to cells of 0.25, rounding halves away from zero: 1.1 gives 4.4 and then 4,
// 1.125 gives 4.5 and then 5. The symmetric clamp means the result can be negated without
// overflow. Callers must keep NaN out, since the clamp lets it through to the cast.
std::int32_t explosionCellRadius(float radius)
{
    const double cells = double(radius) * 4.0;
    const double rounded = std::trunc(cells + (cells < 0.0 ? -0.5 : 0.5));
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, -kMax, kMax));
}

// Saturates instead of wrapping: 300 becomes 255, where a bare cast would give 44, and -3 becomes
// 0.
std::uint8_t explosionRequestLevel(std::int32_t level)
{
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(level, 0, 255));
}

// The point lies 0.125 along the diagonal from the cell's lower corner, about 0.072 on each axis,
// so it falls inside the cell and not on a border. Cell (2, 0, -1) gives an offset of about
// (0.572, 0.072, -0.178).
btVector3 Explosion::cellSamplePoint(const Vec3i& cell) const
{
    const float inside = 0.125f / std::sqrt(3.0f);
    return m_position + btVector3(float(cell.x), float(cell.y), float(cell.z)) * 0.25f +
           btVector3(inside, inside, inside);
}

bool Explosion::generateExplosion(const btVector3& position, std::int32_t level, std::uint16_t worldId,
                                  std::int32_t ownerShapeId, float radius)
{
    // The flag is raised only at the end of a successful run, so a call refused for its radius or
    // world can be repeated.
    if (m_bGenerated) {
        logErrorAt("Explosion", 35, 0, "Failed to generate an already existing explosion");
        return false;
    }
    m_position = position;
    m_iLevel = level;
    m_uWorldId = worldId;
    m_iOwnerShapeId = ownerShapeId;
    m_fRadius = radius;
    // A radius that is not a number would turn into an undefined cell count.
    if (radius < 0.0f || !std::isfinite(radius)) {
        logErrorAt("Explosion", 49, 0, "Failed to use negative radius: ", radius);
        return false;
    }
    if (!getWorldPhysics(worldId)) {
        LOG_ERROR("Failed to find the world of an explosion: ", worldId);
        return false;
    }

    ExplosionBodySet bodies = findBodiesInReach();
    const std::int32_t n = explosionCellRadius(radius);
    const Vec3i minLimit(-n, -n, -n);
    const Vec3i maxLimit(n, n, n);

    ExplosionBox core;
    core.m_setOpenPositive = ExplosionAxisSet::all();
    core.m_setOpenNegative = ExplosionAxisSet::all();
    core.m_iLevel = level;
    // The first pass stops every face at its first step or obstacle; the second lets those faces
    // make their step and sub-boxes against the core's full extent.
    expandSingleBox(bodies, core, minLimit, maxLimit, true);
    core.m_setOpenPositive = ExplosionAxisSet::all();
    core.m_setOpenNegative = ExplosionAxisSet::all();
    generateExplosionBox(bodies, core, minLimit, maxLimit, m_vecBoxes);
    addSideBoxes(bodies, core, n);

    bodies.clear();
    m_bGenerated = true;
    return true;
}

// Tests a cube with half-extent m_fRadius around the centre, so bodies near its corners can lie
// farther away than the radius. Without a raycast world or object manager the set is empty.
ExplosionBodySet Explosion::findBodiesInReach() const
{
    ExplosionBodySet bodies;
    const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    btCollisionWorld* world = physics ? physics->getTickRaycastWorld() : nullptr;
    if (world == nullptr || g_vorlixGOMBase == nullptr)
        return bodies;
    btBoxShape shape(btVector3(m_fRadius, m_fRadius, m_fRadius));
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), m_position));
    ExplosionReachCallback callback(&object);
    world->contactTest(&object, callback);
    for (const std::int32_t id : callback.m_bodyIds) {
        // The id may no longer lead to a body, and one already marked for destruction should not
        // hold the explosion back.
        std::shared_ptr<RigidBody> body = g_vorlixGOMBase->getBody(id);
        if (body && !body->wantsDestruction())
            bodies.insert(std::move(body));
    }
    return bodies;
}

// Grows the box in place and throws away the step and sub-boxes its faces produce. What remains is
// the extent, the shapes met and the record of blocked faces.
void Explosion::expandSingleBox(const ExplosionBodySet& bodies, ExplosionBox& box, const Vec3i& minLimit,
                                const Vec3i& maxLimit, bool useSteps)
{
    std::vector<ExplosionBox> produced;
    growExplosionBox(
        box, minLimit, maxLimit,
        [&](int axis, bool positive) {
            produced.clear();
            return tryExpandAxis(axis, positive, bodies, box, minLimit, maxLimit, produced, useSteps);
        },
        [&](int axis, bool positive) {
            (positive ? box.m_setBlockedPositive : box.m_setBlockedNegative).insert(axis);
        });
}

// Grows a box together with everything that branches off it, depth first. Each step or sub-box
// goes through this same method, so out receives the branches before the box they came from, and
// the core ends up last of its own tree.
void Explosion::generateExplosionBox(const ExplosionBodySet& bodies, ExplosionBox& box, const Vec3i& minLimit,
                                     const Vec3i& maxLimit, std::vector<ExplosionBox>& out)
{
    std::vector<ExplosionBox> produced;
    growExplosionBox(
        box, minLimit, maxLimit,
        [&](int axis, bool positive) {
            produced.clear();
            return tryExpandAxis(axis, positive, bodies, box, minLimit, maxLimit, produced, true);
        },
        [&](int axis, bool positive) {
            // The face's boxes grow (and are appended) before the face closes.
            std::vector<ExplosionBox> grown = std::move(produced);
            produced.clear();
            for (const ExplosionBox& next : grown) {
                ExplosionBox copy = next;
                generateExplosionBox(bodies, copy, minLimit, maxLimit, out);
            }
            (positive ? box.m_setBlockedPositive : box.m_setBlockedNegative).insert(axis);
        });
    out.push_back(box);
}

// Tells whether the face stands on a threshold where the level drops. For a limit of 8 the
// thresholds are 4, 6, 7 and 8; with an explosion level of 10, a face at 4 yields 9, at 6 yields 8
// and at 7 yields 7, while a face at 5 yields no step. The drop is taken from m_iLevel, not from
// the box, so nested steps do not add up. Without a step, level is left alone.
bool Explosion::levelStep(int axis, bool positive, const ExplosionBox& box, const Vec3i& minLimit,
                          const Vec3i& maxLimit, std::int32_t& level) const
{
    const std::int64_t limit = positive ? maxLimit[axis] : std::llabs(minLimit[axis]);
    const std::int64_t current = positive ? box.m_max[axis] : std::llabs(box.m_min[axis]);
    if (current + 1 <= 0)
        return false;
    bool reached = false;
    // The thresholds limit - floor(limit / 2), limit - floor(limit / 4) ... rise towards the
    // limit; a face is only tried below its limit, so the scan ends.
    for (int k = 0; k < 64; ++k) {
        const auto t = static_cast<std::int64_t>(std::trunc((0.5 * double(limit)) / std::ldexp(1.0, k)));
        const std::int64_t threshold = limit - t;
        if (threshold >= current + 1)
            break;
        if (threshold == current) {
            reached = true;
            level = lowerLevel(m_iLevel, k + 1);
        }
    }
    return reached;
}

// Tries to move one face out by a single layer of cells. A clear layer is absorbed and the result
// is true. An obstacle or a level step leaves the box as it was, puts the boxes that continue from
// there into out and returns false.
bool Explosion::tryExpandAxis(int axis, bool positive, const ExplosionBodySet& bodies, ExplosionBox& box,
                              const Vec3i& minLimit, const Vec3i& maxLimit, std::vector<ExplosionBox>& out,
                              bool useSteps)
{
    Vec3i extendedMin = box.m_min;
    Vec3i extendedMax = box.m_max;
    if (positive)
        extendedMax[axis] = extendedMax[axis] + 1;
    else
        extendedMin[axis] = extendedMin[axis] - 1;
    Vec3i slabMin = extendedMin;
    Vec3i slabMax = extendedMax;
    const std::int32_t layer = positive ? extendedMax[axis] : extendedMin[axis];
    slabMin[axis] = layer;
    slabMax[axis] = layer;

    // The lowered level is settled before the probe, so the layer beyond a threshold is already
    // tested with the weaker value. If that layer is blocked as well, its sub-boxes inherit it.
    std::int32_t level = box.m_iLevel;
    const bool stepReached = useSteps && levelStep(axis, positive, box, minLimit, maxLimit, level);

    ExplosionSlabResult probe;
    probeSlab(slabMin, slabMax, level, bodies, probe);

    if (probe.blocked) {
        ExplosionCellSet freeCells;
        for (std::int32_t x = slabMin.x; x <= slabMax.x; ++x)
            for (std::int32_t y = slabMin.y; y <= slabMax.y; ++y)
                for (std::int32_t z = slabMin.z; z <= slabMax.z; ++z)
                    if (!probe.blockedCells.count(Vec3i(x, y, z)))
                        freeCells.insert(Vec3i(x, y, z));
        // Sub-boxes carry on straight through the free part of the layer.
        for (const ExplosionMergeBox& merged : mergePoints(slabMin, slabMax, freeCells)) {
            // Only the direction of travel is open, so a sub-box runs on behind the gap it came
            // through without spreading sideways past the obstacle.
            ExplosionBox sub;
            sub.m_min = merged.m_min;
            sub.m_max = merged.m_max;
            (positive ? sub.m_setOpenPositive : sub.m_setOpenNegative).insert(axis);
            sub.m_iLevel = level;
            sub.m_setShapes = probe.shapes;
            out.push_back(std::move(sub));
        }
        return false;
    }

    if (stepReached) {
        ExplosionBox step;
        step.m_min = slabMin;
        step.m_max = slabMax;
        step.m_setOpenPositive = box.m_setOpenPositive;
        step.m_setOpenNegative = box.m_setOpenNegative;
        (positive ? step.m_setOpenNegative : step.m_setOpenPositive).erase(axis);
        // The step keeps the box's open sides except those already blocked. For the core, the
        // first pass may have recorded the direction of travel as blocked too, so it is inserted
        // again after this loop.
        for (int other = 0; other < 3; ++other) {
            if (box.m_setBlockedPositive.contains(other))
                step.m_setOpenPositive.erase(other);
            if (box.m_setBlockedNegative.contains(other))
                step.m_setOpenNegative.erase(other);
        }
        (positive ? step.m_setOpenPositive : step.m_setOpenNegative).insert(axis);
        step.m_iLevel = level;
        step.m_setShapes = probe.shapes;
        out.push_back(std::move(step));
        return false;
    }

    out.clear();
    box.m_min = extendedMin;
    box.m_max = extendedMax;
    box.m_setShapes.insert(probe.shapes.begin(), probe.shapes.end());
    return true;
}

void Explosion::addSideBoxes(const ExplosionBodySet& bodies, const ExplosionBox& core, std::int32_t n)
{
    // With n at 8 and a core from -4 to 4, the gaps are 2 and -2. The first seed is then (4, 0, 4)
    // and may grow from (2, -2, 2) to (6, 2, 6), halfway to the limit.
    const Vec3i& lo = core.m_min;
    const Vec3i& hi = core.m_max;
    // Half the gap to the limit on each side, truncated toward zero (the - gaps are 0 or below).
    const Vec3i gapPositive((n - hi.x) / 2, (n - hi.y) / 2, (n - hi.z) / 2);
    const Vec3i gapNegative((-n - lo.x) / 2, (-n - lo.y) / 2, (-n - lo.z) / 2);
    const std::int32_t hx = (hi.x - lo.x) / 2;
    const std::int32_t hy = (hi.y - lo.y) / 2;
    struct Seed {
        Vec3i cell;
        ExplosionAxisSet positive;
        ExplosionAxisSet negative;
    };
    // The middles of the core's four upper edges grow outward, sideways and up; those of the
    // lower edges outward, sideways and down.
    const Seed seeds[8] = {
        {{hi.x, hi.y - hy, hi.z}, {0, 1, 2}, {1}},    {{lo.x, hi.y - hy, hi.z}, {1, 2}, {0, 1}},
        {{hi.x - hx, hi.y, hi.z}, {0, 1, 2}, {0}},    {{hi.x - hx, lo.y, hi.z}, {0, 2}, {0, 1}},
        {{hi.x, lo.y + hy, lo.z}, {0, 1}, {1, 2}},    {{lo.x, lo.y + hy, lo.z}, {1}, {0, 1, 2}},
        {{lo.x + hx, hi.y, lo.z}, {0, 1}, {0, 2}},    {{lo.x + hx, lo.y, lo.z}, {0}, {0, 1, 2}},
    };
    for (const Seed& seed : seeds) {
        // Copying the core also brings its blocked faces along; shapes, level, extent and open
        // sides are replaced below.
        ExplosionBox side = core;
        side.m_setShapes.clear();
        side.m_iLevel = lowerLevel(core.m_iLevel, 1);
        side.m_min = seed.cell;
        side.m_max = seed.cell;
        side.m_setOpenPositive = seed.positive;
        side.m_setOpenNegative = seed.negative;
        // Side boxes ignore the level thresholds and keep one level, one below the core's. Any
        // sub-boxes found at obstacles are discarded.
        expandSingleBox(bodies, side, seed.cell + gapNegative, seed.cell + gapPositive, false);
        m_vecBoxes.push_back(std::move(side));
    }
}
