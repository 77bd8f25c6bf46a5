// The frame's instance data: where a projectile is drawn, how it eases in, faces and spins.
#include <cmath>

#include <gtest/gtest.h>

#include "Projectiles/ProjectileTestSupport.h"

using namespace projectiletest;

namespace {

// Puts records straight into world 0 and reads back what preRender writes into the batch of a
// kind. The tick number decides whether a projectile is drawn at all; the time passed to preRender
// moves its render clock.
class ProjectileDrawing : public ::testing::Test {
protected:
    ProjectileDrawing()
    {
        manager.loadDefinitionText(kDefinitions);
        manager.addWorld(0, nullptr);
        manager.setCurrentWorld(0);
        // The tick state is global and may hold values from an earlier test, so it is reset before
        // the starting tick is set.
        g_physicsTickState = PhysicsTickState{};
        setTicks(100, 0);
    }

    // Spawned at tick 100; by default a pellet (index 1, spin 1).
    void add(const btVector3& position, const btVector3& velocity, const btVector3& visualStart, std::uint16_t index = 1)
    {
        ProjectileNetRecord record;
        record.definitionIndex = index;
        record.ownerKind = ProjectileOwnerKind_Player;
        record.position = position;
        record.velocity = velocity;
        record.visualStart = visualStart;
        // Fixed at 100 whatever the current tick is, so the tests choose a projectile's age with
        // setTicks alone: tick 102 is two ticks after the spawn.
        record.tick = 100;
        // Goes directly to the world, past fire() and the channel, so no record is sent and no id
        // is used up.
        manager.getWorld(0)->addInstance(record);
    }

    // Returns a reference to the live batch. The next preRender changes what it shows, so a test
    // that compares frames has to copy.
    const ProjectileInstanceBatch& pelletBatch() const { return *manager.getDefinition("pellet").batch; }
    btVector3 drawnPoint(std::size_t i = 0) const
    {
        const auto& m = pelletBatch().getInstances().at(i).matrix;
        // The matrix is row-major, which puts the translation at the end of the first three rows.
        // The at() above throws if nothing was drawn, instead of reading past the end.
        return {m[3], m[7], m[11]};
    }

    // Declared first, so the process already counts as a server while the manager is built and
    // until it is destroyed.
    testsupport::ServerScope server;
    testsupport::RecordingConsole log;
    ProjectileManager manager;
};

TEST_F(ProjectileDrawing, AProjectileIsDrawnFromItsSecondTickAfterTheSpawnTickOn)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(101, 1);
    manager.preRender(0.01f);
    // Tick 101 is one tick after the spawn, still too early; the same call at tick 102 draws it.
    EXPECT_TRUE(pelletBatch().getInstances().empty());
    setTicks(102, 1);
    manager.preRender(0.01f);
    ASSERT_EQ(pelletBatch().getInstances().size(), 1u);
    EXPECT_TRUE(pelletBatch().isBuilt());
}

TEST_F(ProjectileDrawing, WithoutAVisualStartTheDrawnPointIsOnThePathFromTheFirstFrame)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(102, 1);
    manager.preRender(0.04f);
    // The frame time is added before the point is computed, so the first frame already shows t =
    // 0.04: x = 10 * 0.04 = 0.4 and z = 10 - 5 * 0.0016 = 9.992.
    EXPECT_NEAR(drawnPoint().distance(projectilePathPosition(btVector3(0, 0, 10), btVector3(10, 0, 0), 0.04f)), 0.0f, 1e-5f);
}

TEST_F(ProjectileDrawing, TheDrawnPointEasesFromTheVisualStartOntoThePath)
{
    // The path stays in the plane y = 0 and the visual start lies one unit off it along y, so the
    // distance measured below equals the remaining weight.
    const btVector3 start(0, 0, 10), velocity(10, 0, 0), beside(0, 1, 10);
    add(start, velocity, beside);
    setTicks(102, 1);
    struct Step {
        float dt;
        float renderTime;
        float offPath;
    };
    // w = (1 - 5t)^3 of the one-unit offset: 0.512 at 0.04, nothing from 0.2 on.
    const std::vector<Step> steps{{0.0f, 0.0f, 1.0f}, {0.04f, 0.04f, 0.512f}, {0.05f, 0.09f, std::pow(1.0f - 0.45f, 3.0f)},
                                  {0.05f, 0.14f, std::pow(1.0f - 0.7f, 3.0f)}, {0.05f, 0.19f, std::pow(1.0f - 0.95f, 3.0f)},
                                  {0.05f, 0.24f, 0.0f}};
    // The steps build on each other, since the world sums up the frame times. In the last one t =
    // 0.24 would make the weight (1 - 1.2)^3 = -0.008; it has to stop at 0 or the point would
    // overshoot to the other side of the path.
    for (const Step& step : steps) {
        manager.preRender(step.dt);
        const btVector3 onPath = projectilePathPosition(start, velocity, step.renderTime);
        EXPECT_NEAR(drawnPoint().distance(onPath), step.offPath, 1e-4f) << step.renderTime;
    }
}

TEST_F(ProjectileDrawing, ALongFrameAdvancesTheRenderClockByAtMostFiftyMilliseconds)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(102, 1);
    manager.preRender(0.3f);
    // The limit also explains the small steps in the other tests: a single frame of 0.3 moves the
    // render clock by just 0.05.
    EXPECT_NEAR(manager.getWorld(0)->copyInstances()[0].renderTime, 0.05f, 1e-7f);
}

TEST_F(ProjectileDrawing, WithoutACurrentWorldTheBatchesKeepThePreviousFrame)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(102, 1);
    manager.preRender(0.01f);
    ASSERT_EQ(pelletBatch().getInstances().size(), 1u);
    manager.setCurrentWorld(std::nullopt);
    // This call returns without clearing the batches, so the instance from the frame before is
    // still there.
    manager.preRender(0.01f);
    EXPECT_EQ(pelletBatch().getInstances().size(), 1u);
}

TEST_F(ProjectileDrawing, InstanceDataIsTheTransposedMatrixThenAnAllOnesWord)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    add(btVector3(0, 5, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(102, 1);
    manager.preRender(0.01f);
    const auto& instances = pelletBatch().getInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(pelletBatch().getInstanceIds(), (std::vector<std::uint32_t>{0, 1}));
    for (const MeshInstanceData& data : instances) {
        EXPECT_EQ(data.extra, (std::array<std::uint32_t, 4>{0xffffffffu, 0, 0, 0}));
        // The bottom row of the matrix, last in each row-major column group, is (0, 0, 0, 1).
        EXPECT_FLOAT_EQ(data.matrix[12], 0.0f);
        EXPECT_FLOAT_EQ(data.matrix[15], 1.0f);
        // Uniform scale 0.25 under the rotations.
        const btVector3 xAxis(data.matrix[0], data.matrix[4], data.matrix[8]);
        // Elements 0, 4 and 8 are the first column. A rotation does not change its length, so the
        // length gives the scale however the mesh is turned.
        EXPECT_NEAR(xAxis.length(), 0.25f, 1e-5f);
    }
    // Visited last to first: the second projectile gets id 0.
    EXPECT_NEAR(drawnPoint(0).y(), 5.0f, 1e-5f);
}

TEST_F(ProjectileDrawing, AKindWithSpinOneTurnsOncePerSecondOfRenderTime)
{
    // Falling straight down from rest: the mesh always faces up the path, only the spin turns it.
    add(btVector3(0, 0, 100), btVector3(0, 0, 0), kNoPoint);
    setTicks(102, 1);
    std::vector<std::array<float, 16>> frames;
    // The render time after frame i is 0.05 * (i + 1), so frame 1 is at 0.10 s, frame 6 at 0.35 s
    // and frame 21 at 1.10 s. A longer frame would be cut to 0.05, so a full second needs this
    // many calls.
    for (int i = 0; i < 26; ++i) {
        manager.preRender(0.05f);
        frames.push_back(pelletBatch().getInstances().at(0).matrix);
    }
    const auto rotationDistance = [](const std::array<float, 16>& a, const std::array<float, 16>& b) {
        float sum = 0.0f;
        // Just the nine elements of the rotation part; 3, 7 and 11 hold the position, which
        // changes as the projectile falls.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) sum += std::abs(a[i] - b[i]);
        return sum;
    };
    // Frames 1 and 21 are one second apart, frames 1 and 6 a quarter second.
    EXPECT_LT(rotationDistance(frames[1], frames[21]), 1e-3f);
    // Guards the check above, which a mesh that does not turn at all would pass as well.
    EXPECT_GT(rotationDistance(frames[1], frames[6]), 0.1f);
}

TEST_F(ProjectileDrawing, AnIndexOutOfRangeIsDrawnAsTheFirstKindAfterTheWarning)
{
    // Index 7 lies past the two kinds of the shared definitions, "pebble" at 0 and "pellet" at 1.
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint, 7);
    setTicks(102, 1);
    manager.preRender(0.01f);
    EXPECT_EQ(manager.getDefinition("pebble").batch->getInstances().size(), 1u);
    EXPECT_TRUE(pelletBatch().getInstances().empty());
    EXPECT_GE(log.count("Projectile index out of range! Here have a 'pebble'."), 1);
}

TEST_F(ProjectileDrawing, AKindWithoutAMeshIsNotDrawnButTheOthersAre)
{
    // Appended after the two kinds already loaded, so "bare" gets index 2.
    manager.loadDefinitionText(R"({"projectiles": {"bare": {}}})");
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint, 2);
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint, 1);
    setTicks(102, 1);
    manager.preRender(0.01f);
    EXPECT_TRUE(manager.getDefinition("bare").batch->getInstances().empty());
    EXPECT_EQ(pelletBatch().getInstances().size(), 1u);
}

TEST_F(ProjectileDrawing, CleanUpEmptiesTheWorldsAndTheBatches)
{
    add(btVector3(0, 0, 10), btVector3(10, 0, 0), kNoPoint);
    setTicks(102, 1);
    manager.preRender(0.01f);
    manager.cleanUp();
    EXPECT_EQ(manager.getWorld(0), nullptr);
    EXPECT_EQ(manager.getCurrentWorld(), nullptr);
    // The definitions survive the clean-up: "pellet" is still found by name, and its batch is
    // still there but empty.
    EXPECT_TRUE(pelletBatch().getInstances().empty());
}

}  // namespace
