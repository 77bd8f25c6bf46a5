// The instanced particle engine with a seeded generator: pool blocks, emission timing and shapes,
// the frame step, affectors, culling and techniques.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include <json/json.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "support/JsonText.h"
#include "support/TestSupport.h"

namespace {

// Feeds JSON emitter text through the parser into the particle engine and checks what comes out
// after a fixed number of frames. Each test builds a description with engineSystem, starts one or
// more system instances on an EngineRun, steps it and reads back particles, pool blocks,
// techniques or mesh batches. EngineRun owns the engine and sets camera and seed before anything
// starts, so random draws repeat from run to run. Starting must come before stepping, since
// particles appear only in a frame step. The emitter text may hold several comma-separated
// objects, and the engine pointer is passed where a test looks at techniques.
ParticleSystemDesc engineSystem(const std::string& emitters, InstancedParticleEngine* engine = nullptr)
{
    const Json::Value root = testsupport::parseJsonText(R"({"system": {"emitters": [)" + emitters + "]}}");
    ParticleSystemDesc system;
    parseSystem(system, "/p/", root, {nullptr, engine});
    return system;
}

// The camera at the origin looking down -Z of its frame is identity: everything with z < 0 is in
// front of it. Tests that do not care put it far above, looking down.
glm::mat4 cameraLookingDown()
{
    // glm stores matrices by column, so the last four numbers are the translation: the camera
    // stands at z = 100. The inverse turns that placement into the view matrix setCamera takes,
    // and whatever lies below z = 100 is in front.
    return glm::inverse(glm::mat4(1.0f, 0.0f, 0.0f, 0.0f,  //
                                  0.0f, 1.0f, 0.0f, 0.0f,  //
                                  0.0f, 0.0f, 1.0f, 0.0f,  //
                                  0.0f, 0.0f, 100.0f, 1.0f));
}

struct EngineRun {
    // Seeding happens in the constructor, ahead of any start, because emission draws from this
    // generator; a later seed would leave the first particles to chance.
    EngineRun() { engine.setCamera(cameraLookingDown()); engine.random().seed(1234); }
    void step(float dt, int frames = 1)
    {
        // Simulated time is dt times frames only up to a dt of 0.05; the engine counts a longer
        // frame as 0.05, so tests wanting a second take 20 frames of 0.05 and not one of 1.0.
        for (int i = 0; i < frames; ++i) engine.update(dt, glm::vec3(0.0f));
    }
    // Counts particles, which liveCount does not: that one is already 1 right after a one-emitter
    // system starts, before any frame has emitted.
    std::size_t count(const ParticleSystemInstance& system) const { return engine.particlesOf(system).size(); }

    InstancedParticleEngine engine;
};

}  // namespace

TEST(ParticleEngine, BlocksTakeTwiceTheQuotaUntilThePoolIsFull)
{
    EngineRun run;
    const ParticleSystemDesc desc = engineSystem(R"({"visual_particle_quota": 100, "emission_rate": 100, "time_to_live": 2})");
    ASSERT_EQ(desc.emitters[0].quota, 100);
    // The engine goes on updating the instances it was given, so each needs an address that stays
    // put while the vector grows; holding them by pointer gives that.
    std::vector<std::unique_ptr<ParticleSystemInstance>> systems;
    // 400 starts are more than the pool can hold, so the last 73 meet a full one.
    for (int i = 0; i < 400; ++i) {
        systems.push_back(std::make_unique<ParticleSystemInstance>());
        run.engine.startParticleSystem(*systems.back(), desc);
    }
    // A quota of 100 takes a block of 200 slots. 65536 / 200 gives 327 whole blocks, 65400 slots,
    // and the 136 left over are too few for another. Indices 0 to 326 therefore start and 327 is
    // the first to be turned away.
    EXPECT_EQ(run.engine.usedInstances(), 65536u / 200u) << "a full pool skips further emitters silently";
    EXPECT_EQ(systems[326]->liveCount, 1);
    EXPECT_EQ(systems[327]->liveCount, 0);
    // A killed system frees its block at the next frame, particles and all; the next fits again.
    run.step(0.05f, 4);
    // State 2 kills at once, particles included, unlike state 0, which lets living particles
    // finish.
    systems[0]->emitState = 2;
    run.step(0.01f);
    EXPECT_EQ(systems[0]->liveCount, 0);
    // The instance refused earlier can be started again as it is; it takes the one block just
    // freed.
    run.engine.startParticleSystem(*systems[327], desc);
    EXPECT_EQ(systems[327]->liveCount, 1);
}

TEST(ParticleEngine, EmissionTiming)
{
    // Expected counts are rate times emitting seconds. 60 frames of 0.016 s at 10 per second make
    // 9.6 particles. A delay of 2 s is still running after 39 frames (1.95 s), and 60 frames leave
    // 1 s, so 10. A burst of 0.5 s at 20 per second makes 10, then pauses 1 s: 30 frames end as
    // the second burst is due, and 45 frames (2.25 s) hold two whole bursts, 20. With quota 3, the
    // rate would give 100 but 3 is the cap.
    const struct {
        const char* emitter;
        float dt;
        int frames;
        // Both bounds are inclusive. The slack of a particle or two covers rounding in the summed
        // frame times, and the spans are shorter than the lifetimes given, so nothing emitted has
        // died yet and the living count equals the emitted one.
        std::size_t minimum, maximum;
    } cases[] = {
        {R"({"visual_particle_quota": 50, "emission_rate": 10, "time_to_live": 5})", 0.016f, 60, 9, 11},
        // dt 0.2 counts as 0.05: 20 frames are one second.
        {R"({"visual_particle_quota": 50, "emission_rate": 10, "time_to_live": 5})", 0.2f, 20, 9, 11},
        {R"({"visual_particle_quota": 50, "emission_rate": 10, "time_to_live": 5, "delay": 2})", 0.05f, 39, 0, 0},
        {R"({"visual_particle_quota": 50, "emission_rate": 10, "time_to_live": 5, "delay": 2})", 0.05f, 60, 9, 11},
        {R"({"visual_particle_quota": 50, "emission_rate": 20, "time_to_live": 9, "emission_mode": "burst",
             "duration": 0.5, "repeat_delay": 1})", 0.05f, 30, 10, 11},
        {R"({"visual_particle_quota": 50, "emission_rate": 20, "time_to_live": 9, "emission_mode": "burst",
             "duration": 0.5, "repeat_delay": 1})", 0.05f, 45, 19, 22},
        {R"({"visual_particle_quota": 3, "emission_rate": 100, "time_to_live": 9})", 0.05f, 20, 3, 3},
        {R"({"visual_particle_quota": 50, "emission_rate": 0})", 0.05f, 20, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case gives each the same seed and an empty pool, so no case
        // depends on the ones before it.
        EngineRun run;
        const ParticleSystemDesc desc = engineSystem(c.emitter);
        ParticleSystemInstance system;
        run.engine.startParticleSystem(system, desc);
        run.step(c.dt, c.frames);
        const std::size_t n = run.count(system);
        EXPECT_GE(n, c.minimum) << c.emitter << " after " << c.frames << " frames";
        EXPECT_LE(n, c.maximum) << c.emitter << " after " << c.frames << " frames";
    }
}

TEST(ParticleEngine, StoppedSystemsEndAfterTheirLastParticle)
{
    EngineRun run;
    const ParticleSystemDesc desc =
        engineSystem(R"({"visual_particle_quota": 50, "emission_rate": 20, "time_to_live": 0.5, "emission_mode": "loop"})");
    ParticleSystemInstance system;
    run.engine.startParticleSystem(system, desc);
    // Half a second at 20 per second gives about 10 particles, well below the quota of 50, so it
    // is the stop and not the quota that ends emission below.
    run.step(0.05f, 10);
    const std::size_t alive = run.count(system);
    EXPECT_GT(alive, 0u);
    // State 0 stops emission only; in loop mode the emitter would otherwise go on without end.
    system.emitState = 0;
    run.step(0.05f);
    EXPECT_LE(run.count(system), alive) << "no new particles once stopped";
    // With the frame above, 13 frames or 0.65 s have passed since the stop, longer than the 0.5 s
    // a particle lives. The last one is gone by then, and only after that does the emitter give
    // its block back.
    run.step(0.05f, 12);
    EXPECT_EQ(system.liveCount, 0);
    EXPECT_EQ(run.engine.usedInstances(), 0u);
}

TEST(ParticleEngine, TheSameSeedGivesTheSameParticles)
{
    std::vector<float> first;
    for (int pass = 0; pass < 2; ++pass) {
        // Constructing the run inside the loop reseeds the generator; one engine shared by both
        // passes would carry on its random sequence and give other positions.
        EngineRun run;
        const ParticleSystemDesc desc = engineSystem(
            R"({"visual_particle_quota": 20, "emission_rate": 40, "time_to_live": 3, "type": "sphere",
                "sphere_radius": 2, "direction_type": "shape", "velocity_min": 1, "velocity_max": 2, "angle": 30})");
        ParticleSystemInstance system;
        run.engine.startParticleSystem(system, desc);
        // 0.4 s at 40 per second gives about 16 particles, below the quota of 20.
        run.step(0.05f, 8);
        std::vector<float> positions;
        for (const Particle* p : run.engine.particlesOf(system))
            for (float v : p->position) positions.push_back(v);
        // Two empty lists would compare equal, so the test first makes sure there is something to
        // compare.
        ASSERT_FALSE(positions.empty());
        // The comparison is exact, without tolerance, and covers order too: a change that draws
        // random numbers in another order, or lists particles differently, fails here.
        if (pass == 0) first = positions;
        else EXPECT_EQ(positions, first);
    }
}

TEST(ParticleEngine, BoxSurfaceParticlesSitOnAFaceAndHeadOut)
{
    EngineRun run;
    const ParticleSystemDesc desc = engineSystem(
        R"({"visual_particle_quota": 200, "emission_rate": 2000, "time_to_live": 5, "type": "box", "box_width": 2,
            "box_height": 4, "box_depth": 6, "surface": true, "direction_type": "shape", "angle": 0,
            "velocity": 0.000001})");
    ParticleSystemInstance system;
    run.engine.startParticleSystem(system, desc);
    // 0.1 s at 2000 per second comes to about 200 particles, enough to spread over the six faces.
    // At a speed of 0.000001 they stay far within the 0.001 tolerance of the face they started on.
    run.step(0.05f, 2);
    const auto particles = run.engine.particlesOf(system);
    ASSERT_GT(particles.size(), 50u);
    // Half of width 2, height 4 and depth 6, along x, y and z.
    const float half[3] = {1.0f, 2.0f, 3.0f};
    for (const Particle* p : particles) {
        // Stays -1 for a particle inside the box, which the assertion below catches. On an edge
        // two axes match and the later one wins.
        int onFace = -1;
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(std::fabs(p->position[axis]) - half[axis]) < 1e-3f) onFace = axis;
        ASSERT_GE(onFace, 0);
        // A positive product means direction and position have the same sign on that axis: at x =
        // -1 the direction must have a negative x, at x = 1 a positive one.
        EXPECT_GT(p->direction[onFace] * p->position[onFace], 0.0f) << "heading out of its face";
    }
}

TEST(ParticleEngine, AffectorsChangeParticlesOverTheirLives)
{
    EngineRun run;
    const ParticleSystemDesc desc = engineSystem(R"(
        {"visual_particle_quota": 1, "emission_rate": 1000, "time_to_live": 1, "velocity": 0.0001,
         "size": 1, "default_particle_width": 1, "default_particle_height": 1,
         "texture_coords_rows": 4, "texture_coords_columns": 4,
         "affector": [{"name": "Scale", "control_point": [{"time": 0, "scale": 1}, {"time": 1, "scale": 3}]},
                      {"name": "Velocity", "axis": "y", "local": false,
                       "control_point": [{"time": 0, "scale": 10}, {"time": 1, "scale": 10}]},
                      {"name": "RotationBySpeed", "speed": 90, "range": {"min": 1, "max": 1}},
                      {"name": "TextureAnimator", "start_texture_coords_range": 2, "end_texture_coords_range": 6}]})");
    ParticleSystemInstance system;
    run.engine.startParticleSystem(system, desc);
    // This frame makes the single particle; the quota of 1 then holds back the rest of the 1000
    // per second.
    run.step(0.05f);
    std::set<int> frames;
    float sizeAtHalf = 0.0f;
    // 19 frames of 0.05 s add 0.95 s, so the particle is followed through nearly all of its 1 s
    // life without a successor taking its place.
    for (int i = 0; i < 19; ++i) {
        run.step(0.05f);
        const auto particles = run.engine.particlesOf(system);
        ASSERT_EQ(particles.size(), 1u);
        const Particle& p = *particles[0];
        // The rotation range runs from 1 to 1. A plain division by its width would be a division
        // by zero, so the result has to be shown to be a finite number.
        EXPECT_TRUE(std::isfinite(p.rotationSpeed));
        // Offset divided by cell size gives the cell number, and rounding removes the float error.
        const int column = int(std::lround(p.uvOffset[0] / p.uvSize[0]));
        // Texture rows count from the top but the offset from the bottom, hence the 3 minus. Frame
        // 5 lies in row 1, column 1: its v offset is two cells, 3 - 2 = 1, and 1 * 4 + 1 = 5.
        const int row = 3 - int(std::lround(p.uvOffset[1] / p.uvSize[1]));
        frames.insert(row * 4 + column);
        // The window is a little wider than half a frame (0.025), so some frame falls in it
        // wherever the birth fell within its own frame. If none did, the size would stay 0 and
        // fail the check below.
        if (std::fabs(p.age - 0.5f) < 0.026f) sizeAtHalf = p.scale[0];
        EXPECT_GT(p.velocity[2], 0.0f) << "the data's y axis is up";
        // The particle's own speed of 0.0001 is under the tolerance, so motion along world y could
        // only come from the affector acting on the wrong axis.
        EXPECT_NEAR(p.velocity[1], 0.0f, 1e-3f);
    }
    // Scale runs linearly from 1 to 3, so it is 2 at half the life. An age off by 0.026 changes it
    // by about 0.05, inside the tolerance.
    EXPECT_NEAR(sizeAtHalf, 2.0f, 0.1f);
    // The end of the range is exclusive: 2 to 6 shows the four frames 2, 3, 4 and 5.
    EXPECT_EQ(frames, (std::set<int>{2, 3, 4, 5}));
}

TEST(ParticleEngine, TheColourFractionTintsTheColourButNotTheOpacity)
{
    struct Case {
        const char* name;
        float fraction;
        glm::vec4 expected;
    };
    // The colour is mixed per channel as base * (1 - fraction) + tint * fraction. At 0.5, red is
    // 0.2 * 0.5 + 1.0 * 0.5 = 0.6, green 0.4 * 0.5 = 0.2 and blue 0.6 * 0.5 = 0.3. Alpha keeps the
    // emitter's 0.5 throughout, although the tint's alpha is 0.
    const Case cases[] = {
        {"untinted", 0.0f, {0.2f, 0.4f, 0.6f, 0.5f}},
        {"half", 0.5f, {0.6f, 0.2f, 0.3f, 0.5f}},
        {"fully tinted", 1.0f, {1.0f, 0.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        const ParticleSystemDesc desc = engineSystem(
            R"({"visual_particle_quota": 1, "emission_rate": 1000, "time_to_live": 1, "params": 2,
                "color": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 0.5}, "color_fraction": )" +
            std::to_string(c.fraction) + "}");
        ParticleSystemInstance system;
        system.tint = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // a red "Color", as the manager makes it
        // The tint is set before the start, so the particle is born with it in place.
        run.engine.startParticleSystem(system, desc);
        run.step(0.05f);
        const auto particles = run.engine.particlesOf(system);
        ASSERT_EQ(particles.size(), 1u);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(particles[0]->color[channel], c.expected[channel], 1e-5f) << channel;
    }
}

TEST(ParticleEngine, BillboardsBehindTheCameraAreNotListed)
{
    EngineRun run;
    run.engine.setCamera(glm::mat4(1.0f));  // at the origin, looking down -Z
    // Particles barely move, and only along x, so each keeps the depth of its emitter and the
    // depth alone decides whether it is listed.
    const std::string frontAndBack = R"({"visual_particle_quota": 5, "emission_rate": 100, "time_to_live": 9, "velocity": 0.0001,
                                          "angle": 0, "direction": {"x": 1, "y": 0, "z": 0},
                                          "position": {"x": 0, "y": 0, "z": %Z%}})";
    auto at = [&](const char* z) {
        std::string text = frontAndBack;
        // The placeholder is three characters long, whatever the length of the number put in its
        // place.
        text.replace(text.find("%Z%"), 3, z);
        return text;
    };
    // One system holds all three emitters, which shows that listing is decided below the level of
    // the whole system.
    const ParticleSystemDesc desc = engineSystem(at("-2") + "," + at("0") + "," + at("2"));
    ParticleSystemInstance system;
    run.engine.startParticleSystem(system, desc);
    run.step(0.05f);
    run.step(0.05f);
    std::set<long> zs;
    // A list entry names a pool slot, not a particle of the system, so its position has to be
    // fetched through slot(). The set folds the particles of one emitter into one depth.
    for (std::uint32_t i = 0; i < run.engine.blendedList().count(); ++i)
        zs.insert(std::lround(run.engine.slot(run.engine.blendedList()[i].item).position[2]));
    EXPECT_EQ(zs, (std::set<long>{-2, 0})) << "d = 0 is drawn, d > 0 is not";
}

TEST(ParticleEngine, SameSettingsShareATechniqueUpTo256)
{
    testsupport::RecordingConsole console;
    EngineRun run;
    std::string emitters;
    // 260 different orientations ask for 260 techniques, four more than the limit.
    for (int i = 0; i < 260; ++i)
        emitters += (i ? "," : "") + std::string(R"({"sort_offset": 1, "billboard_orientation": {"x": )") +
                    std::to_string(i) + "}}";
    const ParticleSystemDesc many = engineSystem(emitters, &run.engine);
    // These two differ in sort offset alone, which is not part of what tells techniques apart.
    const ParticleSystemDesc same = engineSystem(R"({"sort_offset": 2}, {"sort_offset": 3})", &run.engine);
    run.engine.prepareResources();
    EXPECT_EQ(run.engine.techniqueCount(), 256u);
    // One message for each of the four emitters past the limit. Exactly 4 also shows that the two
    // emitters of the other system did not run into it.
    EXPECT_EQ(console.count("The particle engine trys to load more tech then the max of: 256"), 4);
    EXPECT_EQ(same.emitters[0].render.technique, same.emitters[1].render.technique);
    // An emitter past the limit falls back to entry 0, so its index still points into the table.
    EXPECT_EQ(many.emitters[259].render.technique, 0u);
    // The table the shader reads: one entry per technique, in the order they were made.
    ASSERT_EQ(run.engine.techniques().size(), 256u);
    // Emitter i was given orientation x = i, so entry 7 holding 7 proves the order of creation.
    EXPECT_EQ(run.engine.techniques()[7].orientation[0], 7.0f);
    EXPECT_EQ(run.engine.techniques()[7].anchor[0], 0.5f) << "the centre anchor by default";
    EXPECT_EQ(run.engine.techniques()[7].blendMode, 0u) << "addative by default";
    EXPECT_EQ(run.engine.techniques()[7].cutoffLength, 10.0f);
}

TEST(ParticleEngine, MeshParticlesOfAShapeSystemShareTheShapesBatch)
{
    testsupport::RecordingConsole console;
    EngineRun run;
    int lookups = 0;
    // Stands in for the game's shape table: it knows id 7 alone, fills the shape's id and radius
    // through the references and returns its mesh, and gives null for other ids. Counting the
    // calls shows whether the engine remembers an answer.
    run.engine.setShapeSource([&](std::uint16_t id, Uuid& shape, float& radius) -> std::shared_ptr<rend::Renderable> {
        ++lookups;
        if (id != 7)
            return nullptr;
        shape = uuidFromString("00000000-0000-0000-0000-000000000007");
        radius = 2.0f;
        return std::make_shared<rend::Renderable>(true, 1, 1);
    });
    // Bit 0 of "params": the mesh comes from the system's shape.
    const ParticleSystemDesc fromShape = engineSystem(
        R"({"particle": "mesh", "params": 1, "visual_particle_quota": 3, "emission_rate": 100, "time_to_live": 10,
            "velocity": 0, "default_mesh_depth": 1})");
    TaggedValue seven;
    seven.tag = 1;
    seven.setU16(7);
    // Copying keeps the tag and changes just the id, to one the source does not know.
    TaggedValue unknown = seven;
    unknown.setU16(9);
    ParticleSystemInstance a, b, c, d;
    a.params[hashName64("Renderable")] = seven;
    b.params[hashName64("Renderable")] = seven;
    c.params[hashName64("Renderable")] = unknown;
    for (ParticleSystemInstance* system : {&a, &b, &c, &d})
        run.engine.startParticleSystem(*system, fromShape);
    // Systems a and b ask once between them for id 7, c asks once for id 9 and gets null, and d
    // has no parameter: two calls in all.
    EXPECT_EQ(lookups, 2) << "one look-up per shape id; a system without the parameter asks nothing";
    // 0.15 s at 100 per second would make 15 particles, so each system is at its quota of 3, and a
    // lifetime of 10 s keeps those same particles to the end of the test.
    run.step(0.05f, 3);
    EXPECT_EQ(run.count(a), 3u);
    EXPECT_EQ(run.count(d), 3u) << "without a shape the particles live on, drawn by nothing";
    // The particles of the last frame's survivors are the batch's instances, keyed by pool slot.
    for (int frame = 0; frame < 2; ++frame) {
        run.step(0.01f);
        std::set<std::uint32_t> slots;
        for (const ParticleSystemInstance* system : {&a, &b})
            for (const Particle* p : run.engine.particlesOf(*system))
                slots.insert(static_cast<std::uint32_t>(p - &run.engine.slot(0)));
        ASSERT_EQ(slots.size(), 6u);
        // Both systems' particles are in one batch: find it through any slot.
        std::size_t found = 0;
        run.engine.forEachMeshBatch([&](const rend::MeshInstanceBatch& batch) {
            // A batch may exist without instances; those say nothing about sharing and are passed
            // over.
            if (batch.count() == 0)
                return;
            EXPECT_EQ(batch.count(), 6u);
            for (std::uint32_t slot : slots)
                found += batch.contains(slot) ? 1 : 0;
        });
        EXPECT_EQ(found, 6u) << "frame " << frame;
    }
    // The particle's matrix: scaled by a quarter, stood up about x, at its position.
    const Particle& p = *run.engine.particlesOf(a)[0];
    run.engine.forEachMeshBatch([&](const rend::MeshInstanceBatch& batch) {
        // The batch has its own order, so the pool index must be turned into a batch slot first; a
        // negative result means it is not there. A failing assertion here leaves only the lambda.
        const std::int64_t slot = batch.slotOf(static_cast<std::uint32_t>(&p - &run.engine.slot(0)));
        ASSERT_GE(slot, 0);
        float rows[16];
        // The record begins with 16 floats, 64 bytes, row by row, and the packed colour follows at
        // byte 64. Element r * 4 + c is row r, column c, so 9 is world z from mesh y.
        std::memcpy(rows, batch.record(static_cast<std::uint32_t>(slot)), 64);
        // Rows of the world matrix: x stays x, mesh y turns into world z, translation last column.
        EXPECT_NEAR(rows[0], 0.25f, 1e-6f);
        EXPECT_NEAR(rows[9], 0.25f, 1e-6f) << "world z takes mesh y";
        EXPECT_NEAR(rows[6], -0.25f, 1e-6f) << "world y takes mesh -z";
        EXPECT_NEAR(rows[3], p.position[0], 1e-6f);
        EXPECT_NEAR(rows[11], p.position[2], 1e-6f);
        std::uint32_t colour = 0;
        std::memcpy(&colour, batch.record(static_cast<std::uint32_t>(slot)) + 64, 4);
        EXPECT_EQ(colour, p.colorPacked);
    });
    // A killed system's particles are drawn once more as its emitters go, then leave the batch.
    a.emitState = 2;
    // Two frames are needed, as the first still draws them. Afterwards only the three particles of
    // system b remain.
    run.step(0.01f, 2);
    run.engine.forEachMeshBatch([&](const rend::MeshInstanceBatch& batch) {
        if (batch.count() != 0)
            EXPECT_EQ(batch.count(), 3u);
    });
}

TEST(ParticleEngine, TechniquesCarryTheBillboardSettings)
{
    EngineRun run;
    const ParticleSystemDesc desc = engineSystem(
        R"({"billboard_origin": "bottom_left", "scene_blend": "multiply", "billboard_type": "axial_self",
            "shadows": false},
           {"billboard_origin": "top_right", "scene_blend": "subtract",
            "affector": [{"name": "Cutoff", "length": 4, "fade": 0.5}]},
           {"billboard_origin": "no_such_origin"})",
        &run.engine);
    run.engine.prepareResources();
    ASSERT_EQ(run.engine.techniques().size(), 3u);
    // Emitters are matched to entries through the stored index, not by position in the table,
    // because emitters with equal settings may share one.
    const ParticleTechnique& a = run.engine.techniques()[desc.emitters[0].render.technique];
    EXPECT_EQ(a.anchor[0], 0.0f);
    EXPECT_EQ(a.anchor[1], 0.0f);
    EXPECT_EQ(a.blendMode, 4u);
    EXPECT_EQ(a.billboardType, 1u);
    EXPECT_EQ(a.shadows, 0u);
    const ParticleTechnique& b = run.engine.techniques()[desc.emitters[1].render.technique];
    EXPECT_EQ(b.anchor[0], 1.0f);
    EXPECT_EQ(b.anchor[1], 1.0f);
    EXPECT_EQ(b.blendMode, 3u);
    // Length and fade come from the Cutoff affector: it ends up in the technique, replacing the
    // default length of 10.
    EXPECT_EQ(b.cutoffLength, 4.0f);
    EXPECT_EQ(b.cutoffFade, 0.5f);
    const ParticleTechnique& c = run.engine.techniques()[desc.emitters[2].render.technique];
    EXPECT_EQ(c.anchor[0], 0.5f) << "an unknown origin reads as the centre";
    EXPECT_EQ(c.anchor[1], 0.5f);
}

// A floor at z = 0 for colliding particles: a segment from above to at or below it hits, facing up.
bool particleFloor(const glm::vec3& from, const glm::vec3& to, glm::vec3& normal)
{
    // Starting at or below the floor is no hit, so a particle resting on it or leaving it upwards
    // is not caught again. From 0.5 to 0.0 hits, from 1.0 to 0.5 does not, and a miss leaves the
    // normal untouched.
    if (from.z <= 0.0f || to.z > 0.0f)
        return false;
    normal = {0.0f, 0.0f, 1.0f};
    return true;
}

TEST(ParticleEngine, CollisionWithTheWorldDiesBouncesOrPassesThrough)
{
    // One particle falls at 10 m/s from z = 1 onto the floor; a second comes only after 10 s.
    const std::string falling = R"("visual_particle_quota": 1, "emission_rate": 0.1, "time_to_live": 10,
        "direction_type": "constant", "direction": {"x": 0, "y": 0, "z": -1}, "angle": 0, "velocity": 10,
        "position": {"x": 0, "y": 0, "z": 1}, "bounce_min": 0.5, "bounce_max": 0.5, "lifetime_loss": 0.25)";
    // A bounce keeps half the speed, 10 * 0.5 = 5, now upwards, and takes a quarter of the
    // lifetime, 10 * 0.75 = 7.5. The zeros for "die" are not compared, since no particle is left
    // to read.
    const struct {
        const char* collision;
        bool alive;
        float velocityZ;  // after the hit
        float lifetime;
    } cases[] = {
        {"none", true, -10.0f, 10.0f},
        {"die", false, 0.0f, 0.0f},
        {"bounce", true, 5.0f, 7.5f},
    };
    for (const auto& c : cases) {
        EngineRun run;
        run.engine.setRayTest(particleFloor);
        const ParticleSystemDesc desc =
            engineSystem("{" + falling + R"(, "collision": ")" + c.collision + R"("})");
        ParticleSystemInstance system;
        system.position = {0.0f, 0.0f, 0.0f};
        run.engine.startParticleSystem(system, desc);
        // At 0.5 m a frame the particle needs two frames to fall 1 m; four leave room for the hit.
        // After a bounce it moves up, so it loses lifetime once.
        run.step(0.05f, 4);
        const auto particles = run.engine.particlesOf(system);
        ASSERT_EQ(particles.size(), c.alive ? 1u : 0u) << c.collision;
        if (!c.alive) continue;
        EXPECT_NEAR(particles[0]->velocity[2], c.velocityZ, 1e-3f) << c.collision;
        EXPECT_NEAR(particles[0]->lifetime, c.lifetime, 1e-3f) << c.collision;
        if (c.velocityZ > 0.0f) EXPECT_GT(particles[0]->direction[2], -1.0f) << "the bounce turned it";
    }
}

TEST(ParticleEngine, BirthSubEmittersFollowTheirParticleAndEndWithIt)
{
    EngineRun run;
    // Parent particles fly along +x for 0.5 s; each one carries a trail emitter whose particles stay
    // where they were made.
    const ParticleSystemDesc desc = engineSystem(R"({"visual_particle_quota": 2, "emission_rate": 4,
        "time_to_live": 0.5, "direction_type": "constant", "direction": {"x": 1, "y": 0, "z": 0}, "angle": 0,
        "velocity": 4, "emission_mode": "default", "duration": 0.3,
        "sub": [{"sub_emit": "birth", "visual_particle_quota": 40, "emission_rate": 40, "time_to_live": 0.3,
                 "velocity": 0, "angle": 0}]})");
    ASSERT_TRUE(desc.emitters[0].hasBirthSubEmitters);
    ParticleSystemInstance system;
    run.engine.startParticleSystem(system, desc);
    // 0.4 s at 4 m/s takes the first parent particle up to 1.6 m along x, while it is still within
    // its 0.5 s life.
    run.step(0.05f, 8);
    EXPECT_GE(run.engine.usedInstances(), 2u) << "the emitter and its particle's trail";
    const auto all = run.engine.particlesOf(system);
    float farthestTrail = 0.0f;
    // The list holds trail and parent particles together. Speed tells them apart: parents move at
    // 4 m/s, trail particles stand still.
    for (const Particle* p : all)
        if (p->velocity[0] == 0.0f) farthestTrail = std::max(farthestTrail, p->position[0]);
    EXPECT_GT(farthestTrail, 0.5f) << "trail particles are made where the moving particle is";
    // When the particles die the trails stop and go once their own particles are gone.
    run.step(0.05f, 30);
    // The emitter runs 0.3 s, its particles live 0.5 s more and the trail 0.3 s beyond that, 1.1 s
    // in all; 1.9 s have passed. A trail block that outlived its parent particle would show here
    // as a used instance.
    EXPECT_EQ(run.engine.liveParticles(), 0u);
    EXPECT_EQ(run.engine.usedInstances(), 0u);
    EXPECT_EQ(system.liveCount, 0);
}

TEST(ParticleEngine, DeathSubEmittersStartWhereTheParticleDied)
{
    EngineRun run;
    const ParticleSystemDesc desc = engineSystem(R"({"visual_particle_quota": 1, "emission_rate": 0.01,
        "time_to_live": 0.2, "direction_type": "constant", "direction": {"x": 0, "y": 1, "z": 0}, "angle": 0,
        "velocity": 10, "emission_mode": "burst", "duration": 0.05,
        "sub": [{"sub_emit": "death", "visual_particle_quota": 5, "emission_rate": 100, "time_to_live": 5,
                 "velocity": 0, "angle": 0, "emission_mode": "burst", "duration": 0.05}]})");
    ASSERT_TRUE(desc.emitters[0].hasDeathSubEmitters);
    ParticleSystemInstance system;
    system.position = {0.0f, 0.0f, 0.0f};
    run.engine.startParticleSystem(system, desc);
    // 0.4 s covers the parent's life of 0.2 s and leaves time for the burst it sets off, whose
    // particles live 5 s.
    run.step(0.05f, 8);
    const auto particles = run.engine.particlesOf(system);
    ASSERT_FALSE(particles.empty()) << "the death burst outlives its parent emitter";
    for (const Particle* p : particles)
        EXPECT_NEAR(p->position[1], 2.0f, 0.6f) << "made where the particle died, 10 m/s x 0.2 s away";
}
