// The game's thruster flame particles drawn by the particle engine on the real device: a plume
// of warm quads leaves the nozzle along its axis and nothing shows behind it. The frame is saved
// as particle_thruster_flame.png beside the test for a look.
#include "BatchDrawSupport.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"

namespace {

class ParticleFlameDraw : public batchtest::ParticleDrawFixture {};

}  // namespace

TEST_F(ParticleFlameDraw, TheFlameLeavesTheNozzleAlongItsAxis)
{
    if (!started())
        return;
    ParticleSystemManager manager;
    manager.setEngine(createParticleEngine());
    manager.loadParticles();
    ASSERT_TRUE(manager.hasParticleSystem("thruster_flame"));
    static_cast<InstancedParticleEngine*>(manager.engine())->attachRenderer(m_processor.get());
    manager.loadResources();
    // The camera sits at the origin looking down -z; the nozzle is below the middle of the frame,
    // 2 units in front, pointing up the screen (+y).
    manager.setViewMatrix(glm::mat4(1.0f));
    const glm::quat up = quatFromTo({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    manager.spawnParticleSystem(hashName64("thruster_flame"), {0.0f, -3.0f, -2.0f}, up, {}, 3.4028235e38f);
    static_cast<InstancedParticleEngine*>(manager.engine())->random().seed(7);
    for (int frame = 0; frame < 30; ++frame) manager.preRender({}, 0.016f);

    // The engine draws in the last of its passes.
    drawFrame(glm::mat4(1.0f), 0x40000, "particle_thruster_flame.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    int lit = 0, litBelow = 0;
    for (float y = -2.5f; y < 0.5f; y += 0.25f) lit += at(0.0f, y)[0] > 40 ? 1 : 0;
    for (float x = -3.5f; x < 3.5f; x += 0.5f) litBelow += at(x, -3.8f)[0] > 40 ? 1 : 0;
    EXPECT_GE(lit, 4) << "the plume above the nozzle";
    EXPECT_EQ(litBelow, 0) << "nothing behind the nozzle";
    const batchtest::Colour plume = at(0.0f, -2.0f);
    EXPECT_GT(plume[0], plume[2]) << "warm: more red than blue " << rendertest::show(plume);
}
