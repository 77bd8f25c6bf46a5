// Updates N live particles per frame through the particle engine (ageing, motion, a colour and a
// scale affector, billboard culling and the blended draw list with its sort) and, for comparison,
// a plain loop that moves the same number of bare position/velocity records. Frame time is the
// median of 31 frames after 5 warm-up frames.
//
//   bench_particles [particles]      (default: 4,096 and 65,536 particles)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <json/json.h>

#include "VorlixCommon/Effects/InstancedParticleEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 5;
constexpr int kFrames = 31;

template <typename Frame>
double medianMilliseconds(Frame frame)
{
    for (int i = 0; i < kWarmUp; ++i) frame();
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

ParticleSystemDesc benchSystem()
{
    // 4096 particles per emitter: a full quota that lives long enough to stay full.
    const char* text = R"({"system": {"emitters": [{"visual_particle_quota": 4096, "emission_rate": 100000,
        "time_to_live": 1000, "emission_mode": "loop", "type": "sphere", "sphere_radius": 20,
        "velocity_min": 0.1, "velocity_max": 1, "angle": 180,
        "affector": [{"name": "Color", "control_point": [{"time": 0, "color": {"r": 1, "g": 1, "b": 1, "a": 1}},
                                                         {"time": 1, "color": {"r": 1, "g": 1, "b": 1, "a": 0}}]},
                     {"name": "Scale", "control_point": [{"time": 0, "scale": 1}, {"time": 1, "scale": 2}]}]}]}})";
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text, text + std::char_traits<char>::length(text), &root, &errors);
    ParticleSystemDesc system;
    parseSystem(system, "", root, {});
    return system;
}

struct Bare {
    float position[3];
    float velocity[3];
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> sizes{4096, 65536};
    if (argc > 1) sizes = {static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))};
    const ParticleSystemDesc desc = benchSystem();
    std::printf("%10s | %16s | %16s | %6s\n", "particles", "engine ms/frame", "plain ms/frame", "ratio");
    for (std::uint32_t size : sizes) {
        // The pool holds 65536 slots, and each emitter needs twice its quota: 65536 live
        // particles take the whole pool as 8 emitters.
        const std::uint32_t emitters = std::max<std::uint32_t>(1, size / 4096);
        auto engine = std::make_unique<InstancedParticleEngine>();
        engine->setCamera(glm::mat4(1.0f));
        std::vector<std::unique_ptr<ParticleSystemInstance>> systems;
        for (std::uint32_t i = 0; i < emitters && i < 8; ++i) {
            systems.push_back(std::make_unique<ParticleSystemInstance>());
            systems.back()->position = glm::vec3(0.0f, 0.0f, -60.0f);
            engine->startParticleSystem(*systems.back(), desc);
        }
        engine->update(0.05f, glm::vec3(0.0f));
        engine->update(0.05f, glm::vec3(0.0f));
        const std::uint32_t live = engine->liveParticles();
        const double engineMs = medianMilliseconds([&] { engine->update(0.016f, glm::vec3(0.0f)); });

        std::vector<Bare> bare(live);
        for (std::size_t i = 0; i < bare.size(); ++i) bare[i] = {{float(i), 0, 0}, {0.1f, 0.2f, 0.3f}};
        const double plainMs = medianMilliseconds([&] {
            for (Bare& b : bare)
                for (int c = 0; c < 3; ++c) b.position[c] += b.velocity[c] * 0.016f;
        });
        std::printf("%10u | %16.3f | %16.3f | %6.1f\n", live, engineMs, plainMs, plainMs > 0 ? engineMs / plainMs : 0.0);
    }
    return 0;
}
