// What the lift and weld tools draw and where: the lift model at its cell with its platform bone
// at the level and its clip played once, the lift preview's carried-creation transform and look,
// and the weld preview's transform and marker.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "game/ObjectModel/LiftGraphics.h"
#include "game/Tools/LiftTool.h"
#include "game/Tools/WeldTool.h"

namespace {

// Length in seconds that LiftRig gives its clip. The play-once test expects the clip's time to
// stop at exactly this value, and its bounds of 7 and 8 frames assume this length with steps of
// 0.1 s, so a new length needs new bounds.
constexpr float kClipLength = 0.6f;

// The lift model's rig in memory: root_jnt, Base, Top, and the clip "my_animation".
class LiftRig {
public:
    // Builds the skeleton and the animation set from the same in-memory MCO, so the track's bone
    // name and the bones come from one source and no asset has to be read from disk.
    LiftRig()
    {
        MCO data;
        data.nodes.push_back({"root_jnt", glm::mat4(1.0f), 1});
        data.nodes.push_back({"Base", glm::mat4(1.0f), 1});
        data.nodes.push_back({"Top", glm::mat4(1.0f), 0});
        for (const char* bone : {"root_jnt", "Base", "Top"}) data.boneBinds.push_back({bone, glm::mat4(1.0f)});
        AnimationData clip;
        clip.name = "my_animation";
        clip.duration = kClipLength;
        // The clip moves "Base" and has no track for "Top", so the platform height that
        // topOverride reads cannot come from the clip. Its only key is at time 0, so the playing
        // time rests on the duration set above, not on the keys.
        BoneTrackData track;
        track.name = "Base";
        track.positionTimes = {0.0f};
        track.positions = {glm::vec3(0.0f, 0.0f, -0.5f)};
        clip.tracks.push_back(track);
        data.animations.push_back(clip);
        skeleton = SkeletonResource::create(data);
        animations = createAnimationSet(data);
    }

    // The loader captures this rig by pointer, so the rig must outlive whatever holds these
    // services. The tests declare the rig before the graphics, which makes it the last to be
    // destroyed.
    AnimatedMesh::Services services()
    {
        AnimatedMesh::Services out;
        out.loadRenderable = [this](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            loaded.push_back(path);
            materials.push_back(options.materialsPath);
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            // Raw pointers: the rig keeps ownership, and each renderable it hands out points at
            // the same skeleton and animation set.
            renderable->m_lods[0].skeleton = skeleton.get();
            renderable->m_lods[0].animationSet = animations.get();
            return renderable;
        };
        return out;
    }

    std::unique_ptr<SkeletonResource> skeleton;
    std::unique_ptr<AnimationSet> animations;
    // One entry per load call in both vectors, so the same index in each belongs to the same load.
    std::vector<std::string> loaded;
    std::vector<std::string> materials;
};

// initialize takes the shared pointer to the object itself, so the graphics must already be owned
// by a shared_ptr before the call and it cannot be folded into construction.
std::shared_ptr<LiftGraphics> makeLiftGraphics(LiftRig& rig)
{
    auto graphics = std::make_shared<LiftGraphics>(rig.services());
    graphics->initialize(graphics);
    return graphics;
}

// The position override the model's "Top" bone carries (zero when none).
glm::vec3 topOverride(const LiftGraphics& graphics)
{
    const Skeleton* skeleton = graphics.getMesh()->getSkeleton();
    const ManualSkeletonAnimation* manual = skeleton->manualAnimation();
    if (manual == nullptr) return glm::vec3(0.0f);
    // Positions are keyed by unsigned bone index. A negative top bone would become a huge key,
    // find nothing and read as a zero override, which is why the placement test first asserts that
    // the index is at least 0.
    const auto found = manual->positions.find(unsigned(graphics.getTopBone()));
    return found == manual->positions.end() ? glm::vec3(0.0f) : found->second;
}

TEST(LiftGraphics, TheModelStandsAtTheLiftsCellWithItsPlatformAtTheLevel)
{
    LiftRig rig;
    // The counters are global, so the test compares against values read just before the graphics
    // are made instead of against fixed numbers.
    const std::int32_t made = g_allocationsMade.load();
    const std::int32_t live = g_allocationsLive.load();
    {
        // The inner scope destroys the graphics before the last check, which expects the live
        // count to be back where it started.
        auto graphics = makeLiftGraphics(rig);
        EXPECT_EQ(g_allocationsMade.load(), made + 1);
        EXPECT_EQ(g_allocationsLive.load(), live + 1);
        ASSERT_EQ(rig.loaded, std::vector<std::string>{LiftGraphics::kModel});
        EXPECT_EQ(rig.materials.front(), "$GAME_DATA/Character/Materials/charactermaterials.json");
        ASSERT_NE(graphics->getAnimation(), nullptr) << "the clip \"my_animation\"";
        ASSERT_GE(graphics->getTopBone(), 0) << "the bone \"Top\"";
        EXPECT_FALSE(graphics->getMesh()->isVisible()) << "nothing is drawn without a lift";

        struct Case {
            Vec3i cell;
            float level;
            glm::vec3 position;
        };
        // A cell is 0.25 units: cell (5, -1, 1) stands at (1.25, -0.25, 0.25). The level leaves
        // the model's position alone and only raises the "Top" bone, so level 7 gives an override
        // of 1.75 and level 2.5 one of 0.625. Quarters are exact in a float, so plain equality
        // works.
        for (const Case& c : {Case{{5, -1, 1}, 0.0f, {1.25f, -0.25f, 0.25f}}, Case{{-8, 12, 0}, 7.0f, {-2.0f, 3.0f, 0.0f}},
                              Case{{0, 0, -3}, 2.5f, {0.0f, 0.0f, -0.75f}}}) {
            auto lift = std::make_shared<Lift>(3);
            lift->setPosition(c.cell);
            lift->setDisplayHeight(c.level);
            graphics->setLift(lift);
            // The transform, the visibility and the bone override are all read after one preRender
            // that follows setLift.
            graphics->preRender(0.01f);
            const Transform& placed = graphics->getMesh()->getTransform();
            EXPECT_EQ(placed.m_position, c.position) << c.cell;
            EXPECT_EQ(placed.m_scale, glm::vec3(1.0f));
            EXPECT_EQ(placed.m_rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_TRUE(graphics->getMesh()->isVisible());
            EXPECT_EQ(topOverride(*graphics), glm::vec3(0.0f, 0.0f, c.level * 0.25f)) << c.level;
        }
        graphics->setLift(nullptr);
        EXPECT_FALSE(graphics->getMesh()->isVisible());
    }
    EXPECT_EQ(g_allocationsLive.load(), live) << "the mesh is counted off when the graphics go";
}

TEST(LiftGraphics, AnEmptyLiftPlaysItsClipOnceAndALoadedOneNever)
{
    LiftRig rig;
    auto empty = makeLiftGraphics(rig);
    empty->setLift(std::make_shared<Lift>(1));
    SkeletonAnimation* clip = empty->getAnimation();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->looping);
    int frames = 0;
    // The cap of 100 frames ends the loop if the clip never switches itself off; the checks below
    // then fail instead of the test hanging.
    while (clip->enabled && frames < 100) {
        empty->preRender(0.1f);
        ++frames;
    }
    EXPECT_FALSE(clip->enabled);
    EXPECT_FLOAT_EQ(clip->getTime(), kClipLength) << "played to its end";
    EXPECT_GE(frames, 7) << "six or seven steps of 0.1 s, then the frame that finds it at its end";
    EXPECT_LE(frames, 8);
    empty->preRender(0.1f);
    EXPECT_FLOAT_EQ(clip->getTime(), kClipLength) << "and not again";

    auto loaded = makeLiftGraphics(rig);
    auto lift = std::make_shared<Lift>(2);
    // One carried body is the difference from the lift above. Its clip must stay disabled at time
    // 0 through all five steps.
    lift->addBody(std::make_shared<StaticBody>(40));
    loaded->setLift(lift);
    for (int i = 0; i < 5; ++i) loaded->preRender(0.1f);
    EXPECT_FALSE(loaded->getAnimation()->enabled);
    EXPECT_EQ(loaded->getAnimation()->getTime(), 0.0f) << "a lift placed with a creation does not start it";
}

TEST(LiftPreview, TheCarriedCreationRestsOnThePlatformTopOverTheAimedCell)
{
    // Without a shape database the lift keeps rotation 0's axes.
    struct Case {
        Vec3i grid;
        std::int32_t level;
        Vec3i offset;
    };
    // The expected anchor never mentions the offset, because the transform has to cancel it. For
    // the second case, cell (5, -1, 1) at level 3 gives (1.25, -0.25, 1.5), the height being (1 +
    // 3 + 2) * 0.25.
    for (const Case& c : {Case{{0, 0, 0}, 0, {0, 0, 0}}, Case{{5, -1, 1}, 3, {2, 1, -1}}, Case{{-4, 8, 2}, 19, {-3, 0, 5}}}) {
        LiftPlacementState s;
        s.gridPosition = c.grid;
        s.level = c.level;
        s.carriedOffset = c.offset;
        const btTransform t = LiftTool::carriedTransform(s);
        // The anchor cell lands on the platform top centre; one cell along x lands 0.25 further.
        const btVector3 anchor = t(btVector3(c.offset.x, c.offset.y, c.offset.z) * 0.25f);
        EXPECT_NEAR(anchor.x(), c.grid.x * 0.25f, 1e-5f);
        EXPECT_NEAR(anchor.y(), c.grid.y * 0.25f, 1e-5f);
        EXPECT_NEAR(anchor.z(), (c.grid.z + c.level + 2) * 0.25f, 1e-5f);
        const btVector3 next = t(btVector3(c.offset.x + 1, c.offset.y, c.offset.z) * 0.25f);
        EXPECT_NEAR((next - anchor).x(), 0.25f, 1e-5f);
    }
}

TEST(LiftPreview, RotationBasisAndLooks)
{
    // Columns x, z x x, z: a quarter turn about z when x is +y.
    const btMatrix3x3 r = LiftTool::rotationBasis({0, 1, 0}, {0, 0, 1});
    const btVector3 x = r * btVector3(1, 0, 0), y = r * btVector3(0, 1, 0), z = r * btVector3(0, 0, 1);
    EXPECT_EQ(x, btVector3(0, 1, 0));
    EXPECT_EQ(y, btVector3(-1, 0, 0));
    EXPECT_EQ(z, btVector3(0, 0, 1));
    // No normalisation: the integer axes go in as they are.
    EXPECT_EQ(LiftTool::rotationBasis({2, 0, 0}, {0, 0, 1}) * btVector3(1, 0, 0), btVector3(2, 0, 0));

    struct Case {
        std::int32_t placementState;
        std::int32_t placementResult;
        bool carrying;
        bool blocked;
    };
    const auto body = std::make_shared<StaticBody>(9);
    // In these rows, placement state 2 is blocked exactly when something is carried, whatever the
    // zero result suggests. State 1 is blocked with either result. State 3 follows the result: 2
    // blocks, while 0 and 1 do not.
    for (const Case& c : {Case{2, 0, false, false}, Case{2, 0, true, true}, Case{1, 0, false, true}, Case{1, 1, true, true},
                          Case{3, 2, true, true}, Case{3, 1, true, false}, Case{3, 0, false, false}}) {
        LiftPlacementState s;
        s.placementState = c.placementState;
        s.placementResult = c.placementResult;
        // Carrying is expressed by a non-empty set of bodies; the body itself needs no shapes for
        // this check.
        if (c.carrying) s.carriedBodies.insert(body);
        EXPECT_EQ(LiftTool::previewBlocked(s), c.blocked) << c.placementState << " " << c.placementResult << " " << c.carrying;
    }
}

TEST(WeldPreview, TheSourceCreationIsDrawnInTheTargetFrameMovedByThePlacement)
{
    // A turned and shifted target shows up mistakes in the order of the transforms: its local
    // point (0.25, 0, 0) lies at (1, 2.25, 3) in the world, not at (1.25, 2, 3).
    const btTransform target(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(1, 2, 3));
    const IntTransform placement = weldgrid::weldPlacement({0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {4, 0, 1}, 0);
    const btTransform preview = WeldTool::previewTransform(target, placement);
    // The picked source cell's corner lands on the target cell's corner, in the target's frame.
    const Vec3i corner = weldgrid::transformVec3i(placement, {0, 0, 0});
    const btVector3 expected = target(btVector3(corner.x, corner.y, corner.z) * 0.25f);
    // The source creation's own origin is the corner of cell (0, 0, 0), the cell moved by the
    // placement above. The placement works in whole cells while the preview works in units, so
    // only its translation is scaled by 0.25; scaling the axes too would break the length check
    // below.
    const btVector3 got = preview(btVector3(0, 0, 0));
    EXPECT_NEAR((got - expected).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((preview(btVector3(0.25f, 0, 0)) - got).length(), 0.25f, 1e-5f) << "rigid, in units";
}

TEST(WeldPreview, TheMarkerSitsOnTheSelectedFaceFacingAlongItsNormal)
{
    const Vec3i cell(2, -1, 0);
    // For cell (2, -1, 0) the centre is (0.625, -0.125, 0.125). The marker sits half a cell,
    // 0.125, further along the normal, so the +x face puts it at (0.75, -0.125, 0.125).
    const btVector3 centre = (btVector3(2, -1, 0) + btVector3(0.5f, 0.5f, 0.5f)) * 0.25f;
    // All six faces are tried because -z is the special one: it is opposite to the marker's rest
    // axis, where the shortest turn has no unique axis. Only the direction of z is compared, so
    // the marker's roll about the normal is left open.
    for (const Vec3i& normal : {Vec3i(1, 0, 0), Vec3i(-1, 0, 0), Vec3i(0, 1, 0), Vec3i(0, -1, 0), Vec3i(0, 0, 1), Vec3i(0, 0, -1)}) {
        const btVector3 n(normal.x, normal.y, normal.z);
        const btTransform marker = WeldTool::markerTransform(cell, normal);
        EXPECT_NEAR((marker.getOrigin() - (centre + n * 0.125f)).length(), 0.0f, 1e-5f) << normal;
        EXPECT_NEAR((marker.getBasis() * btVector3(0, 0, 1) - n).length(), 0.0f, 1e-5f) << "rest axis onto " << normal;
    }
}

}  // namespace
