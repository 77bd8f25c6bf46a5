/*
 * Simulates instanced particles in one fixed pool that is shared out in blocks, one block per
 * running emitter. Starting a system or sub emitter reserves a gap in the pool and links an
 * instance record into a list headed by a sentinel. Each update walks that list: it advances the
 * emission clock, moves survivors from one half of the block to the other, runs affectors and
 * collision, then appends new particles behind the survivors. On the way it fills draw lists with
 * pool slot indices, which hold for that frame. Emitter definitions and systems are held by
 * pointer, so they must outlive their instances, and the view matrix must be set before update.
 */
#include "VorlixCommon/Effects/InstancedParticleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include <glm/gtc/matrix_inverse.hpp>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/World/WorldManager.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/PassStates.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"

namespace {

// Radians per degree: an angle of 90 becomes about 1.5708.
constexpr float kParticleDegrees = 0.017453292f;

// Clamps each channel to 0..1 and truncates it to a byte; the first channel ends up highest. {1,
// 0.5, 0, 1} gives 0xFF7F00FF, since 127.5 is cut to 127.
std::uint32_t packParticleColour(const float c[4])
{
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const float channel = std::clamp(c[i], 0.0f, 1.0f);
        out = (out << 8) | (std::uint32_t(channel * 255.0f) & 0xFFu);
    }
    return out;
}

glm::vec3 particleVec(const Vec3f& v) { return {v.x, v.y, v.z}; }

// Emission timing of one instance for this frame.
struct EmissionStep {
    // Emit in this step, unless update finds the instance orphaned or its system killed.
    bool emitNow = false;
    // Emission is over: update may free the instance once it holds no particles.
    bool finished = false;
    // The part of this step that counts towards emission; it is what the accumulator grows by.
    float time = 0.0f;
};

// Advances the instance's clock and accumulator as well as reporting on them, so it must run
// exactly once per instance and frame.
EmissionStep emissionTiming(ParticleEmitterInstance& instance, float sdt)
{
    const ParticleEmitter& d = *instance.definition;
    const std::uint32_t state = instance.system->emitState;
    EmissionStep step;
    const bool timed = d.emissionMode != 2 && d.duration != 0.0f;
    if (d.emissionMode == 1) {
        // A new round starts once duration and repeat delay have passed. The clock goes back to
        // d.delay, so the start delay is not waited again, and the accumulator holds one interval
        // plus the overshoot, so a particle is due at once. With no delay, duration 1 and repeat
        // delay 2, time 3.1 restarts with 0.1 carried over.
        if (d.repeatDelay != 0.0f && instance.time > d.delay + d.duration + d.repeatDelay) {
            instance.accumulator = d.emissionInterval + (instance.time - (d.delay + d.duration + d.repeatDelay));
            instance.time = d.delay;
        }
        const float end = d.delay + d.duration;
        // Clips the step at the end of the window: with end 1.0, time 0.98 and sdt 0.05, just 0.02
        // counts, so a long frame doesn't emit beyond the duration.
        step.time = std::min(std::max(end - instance.time, 0.0f), sdt);
        step.emitNow = step.time > 0.0f && end > instance.time;
        // With a repeat delay the clock never finishes the emitter; then it takes a system state
        // other than 1.
        step.finished = (d.repeatDelay == 0.0f && instance.time > end && step.time <= 0.0f) || state != 1;
    } else if (timed) {
        // A timed emitter ends by its clock alone; emitState is not consulted here.
        const float end = d.delay + d.duration;
        step.time = std::min(std::max(end - instance.time, 0.0f), sdt);
        step.finished = instance.time > end && step.time == 0.0f;
        step.emitNow = step.time > 0.0f && !step.finished;
    } else {
        // Without a time limit the emitter runs for as long as the system's state is 1.
        step.emitNow = state == 1;
        step.time = step.emitNow ? sdt : 0.0f;
        step.finished = !step.emitNow;
    }
    instance.time += sdt;
    instance.accumulator += step.time;
    return step;
}

// First key at or after x (times already scaled by the caller), blended with the key before.
template <typename Key, typename Get>
bool sampleParticleCurve(const std::vector<Key>& curve, float x, float scale, Get get, float out[], int channels)
{
    // Key times are multiplied by scale here, so keys stored as fractions of a lifetime compare
    // directly with an age. Keys at 0.2 and 0.6 with lifetime 5 lie at 1 and 3; age 2 blends them
    // half and half. Keys must be in ascending time order.
    std::size_t i = 0;
    while (i < curve.size() && curve[i].time * scale < x)
        ++i;
    // Past the last key, or with an empty curve, out stays untouched and the caller decides what
    // holds.
    if (i == curve.size())
        return false;
    // Before the first key both ends are the same key, so its value results whatever f is. The
    // floor on the divisor covers this case and two keys at one time.
    const std::size_t j = i == 0 ? 0 : i - 1;
    const float t0 = curve[j].time * scale, t1 = curve[i].time * scale;
    const float f = (x - t0) / std::max(t1 - t0, 0.0001f);
    // Room for four channels, which is the upper limit for the channels argument.
    float a[4], b[4];
    get(curve[j], a);
    get(curve[i], b);
    for (int c = 0; c < channels; ++c)
        out[c] = (1.0f - f) * a[c] + f * b[c];
    return true;
}

// This getter and the next let one sampler serve both key types.
void scaleKeyValue(const ParticleScaleKey& key, float out[]) { out[0] = key.scale; }
void colorKeyValue(const ParticleColorKey& key, float out[])
{
    out[0] = key.r;
    out[1] = key.g;
    out[2] = key.b;
    out[3] = key.a;
}

}  // namespace

// ---- Affectors -------------------------------------------------------------------------------

void ScaleAffector::apply(ParticleEmitterInstance&, Particle& p, float) const
{
    // Multiplies into p.scale, which update resets to baseSize beforehand. Several scale affectors
    // therefore combine within a frame, and nothing builds up from frame to frame. Axis 3 means
    // all three axes.
    float v = 0.0f;
    if (!sampleParticleCurve(curve, p.age, p.lifetime, scaleKeyValue, &v, 1))
        return;
    if (axis == 3) {
        for (float& s : p.scale)
            s *= v;
    } else if (axis < 3) {
        p.scale[axis] *= v;
    }
}

void CutoffAffector::apply(ParticleEmitterInstance&, Particle& p, float) const
{
    float v = 0.0f;
    if (!sampleParticleCurve(curve, p.age, p.lifetime, scaleKeyValue, &v, 1))
        return;
    // Maps curve values 0..1 onto a range that starts below 0 and ends above 1, widened by length
    // and fade. With length 0.2 and fade 0.1, 0 gives -0.2 and 1 gives 1.21.
    p.cutoff = v * (length + 1.01f + 2.0f * fade) - (0.5f * length + fade);
}

void ColorAffector::apply(ParticleEmitterInstance&, Particle& p, float) const
{
    float c[4];
    if (!sampleParticleCurve(curve, p.age, p.lifetime, colorKeyValue, c, 4))
        return;
    // Starts from baseColor, the colour fixed at birth, so the tint is not multiplied in again
    // each frame. Past the last key the particle keeps the colour it had.
    for (int i = 0; i < 4; ++i)
        p.color[i] = c[i] * p.baseColor[i];
    // colorPacked is a copy of color and must be renewed whenever color changes.
    p.colorPacked = packParticleColour(p.color);
}

void VelocityAffector::apply(ParticleEmitterInstance& instance, Particle& p, float dt) const
{
    float x = 0.0f;
    if (repeatOverTime) {
        // The fraction of the current repeat: age 2.5 with repeatTime 2 gives 1.25, so the curve
        // is read at 0.25. A repeatTime of 0 stays at the curve's start.
        const float v = repeatTime != 0.0f ? p.age / repeatTime : 0.0f;
        x = v - std::floor(v);
    } else {
        x = p.lifetime > 0.0f ? p.age / p.lifetime : 0.0f;
    }
    float value = 0.0f;
    if (!sampleParticleCurve(curve, x, 1.0f, scaleKeyValue, &value, 1))
        return;
    // The data's "y" is up, which is Z in the world.
    glm::vec3 a(0.0f);
    if (axis == 0)
        a = {value, 0.0f, 0.0f};
    else if (axis == 1)
        a = {0.0f, 0.0f, value};
    else if (axis == 2)
        a = {0.0f, value, 0.0f};
    if (local && instance.system != nullptr)
        a = instance.system->rotation * a;
    // The curve value acts as an acceleration. Update has already moved the particle, so the
    // change shows in its position from the next frame on.
    for (int i = 0; i < 3; ++i)
        p.velocity[i] += a[i] * dt;
}

void RotationBySpeedAffector::apply(ParticleEmitterInstance&, Particle& p, float) const
{
    const float speed3 = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                   p.velocity[2] * p.velocity[2]);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const float s = std::clamp(speed3, rangeMin, std::max(rangeMin, rangeMax));
    const float span = rangeMax - rangeMin;
    // Sets the spin by where the particle's speed lies in the range, replacing the rotation speed
    // drawn at birth. With range 2..6 and speed 90, a particle moving at 5 gets 67.5. A zero span
    // gives no spin.
    p.rotationSpeed = span != 0.0f ? speed * (s - rangeMin) / span : 0.0f;
}

void TextureAnimatorAffector::apply(ParticleEmitterInstance& instance, Particle& p, float) const
{
    const ParticleEmitter& d = *instance.definition;
    const std::int32_t rows = std::max(1, d.textureRows), columns = std::max(1, d.textureColumns);
    // Number of frames to choose from: the whole sheet, or one row (layout 1) or one column
    // (layout 2). Mode 2 uses the whole sheet whatever the layout.
    std::int32_t total = rows * columns;
    if (mode != 2 && layout == 1)
        total = columns;
    else if (mode != 2 && layout == 2)
        total = rows;
    // endRange is exclusive and cut to the frames that exist. An empty or reversed range falls
    // back to the single frame 0.
    std::int32_t count = std::min(total - startRange, endRange - startRange);
    std::int32_t base = startRange;
    if (count < 1) {
        count = 1;
        base = 0;
    }
    std::int64_t k = 0;
    if (mode == 0) {
        // Spreads the frames evenly over the lifetime. On a sheet of 2 rows and 4 columns with
        // range 2..6, count is 4; half way through life k is 2, and adding base 2 gives frame 4:
        // row 1, column 0.
        k = p.lifetime > 0.0f ? std::int64_t(std::floor(p.age / p.lifetime * float(count))) % count : 0;
    } else if (mode == 1) {
        k = fps > 0.0f ? std::int64_t(double(p.age) / (1.0 / double(fps))) : 0;
        // After the last frame the animation starts over, or holds that frame when repeat is off.
        if (k >= count)
            k = repeat ? k % count : count - 1;
    } else {
        // p.random is drawn once at birth, so the particle shows the same frame for life. base is
        // added here already, unlike in the other modes.
        k = std::int64_t(p.random % std::uint32_t(count)) + base;
    }
    std::int64_t row = 0, column = 0;
    if (mode == 2) {
        row = k / columns;
        column = k % columns;
    } else if (layout == 0) {
        const std::int64_t kk = k + base;
        row = kk / columns;
        column = kk % columns;
    } else if (layout == 1) {
        // The strip is picked with the same fixed random number, so a particle stays in one row,
        // or in one column for layout 2, while it animates.
        row = p.random % std::uint32_t(rows);
        column = (k % count) + base;
    } else {
        row = (k % count) + base;
        column = p.random % std::uint32_t(columns);
    }
    // Turns the cell into an offset inside the atlas rectangle. Rows are flipped: row 0 gets the
    // largest second coordinate.
    p.uvOffset[0] = float(column) * p.uvSize[0] + d.render.atlasRect[0];
    p.uvOffset[1] = float(rows - 1 - row) * p.uvSize[1] + d.render.atlasRect[1];
}

// ---- Records ---------------------------------------------------------------------------------

namespace {
// Counts up before use, so the first system gets serial 1. The serial goes into the blended sort
// entries.
std::uint32_t g_particleSystemSerial = 0;
}

ParticleSystemInstance::ParticleSystemInstance() : serial(++g_particleSystemSerial) {}

// ---- Engine ----------------------------------------------------------------------------------

InstancedParticleEngine::InstancedParticleEngine()
    : m_particles(new Particle[kParticlePoolSize]),
      m_instances(new ParticleEmitterInstance[kParticleEmitterInstances]),
      m_opaque(kDrawListCapacity),
      m_subtract(kDrawListCapacity),
      m_multiply(kDrawListCapacity)
{
    std::memset(m_particles.get(), 0, sizeof(Particle) * kParticlePoolSize);
    // Zeroed memory would leave a quaternion of length 0; w = 1 makes it the identity.
    for (std::uint32_t i = 0; i < kParticlePoolSize; ++i)
        m_particles[i].orientation[3] = 1.0f;
    // The sentinel owns the whole pool as free space and stands for the gap before the first
    // block. It is marked in use and never freed, so each instance has a previous record to hand
    // its space back to.
    m_sentinel.freeAfter = kParticlePoolSize;
    m_sentinel.inUse = true;
    // Must always point at a linked record, since allocateInstance follows it without a null test.
    m_pLastAllocated = &m_sentinel;
    m_atlas = std::make_unique<TextureArrayAtlasPacker>();
    m_atlas->m_name = "ParticlesTextureAtlas";
    m_atlas->m_uLayerSize = 4096;
    m_atlas->m_uPadding = 4;
    m_touchedMeshes.reserve(64);
}

InstancedParticleEngine::~InstancedParticleEngine()
{
    // The scene's processor may be gone before the engine; it is looked up again.
    rend::RenderableProcessor* processor = m_pProcessor;
    if (m_bSceneProcessor)
        processor = rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0) : nullptr;
    if (processor != nullptr && m_renderable)
        processor->removeRenderable(m_renderable.get(), 0xFFFFFFFFu);
    else if (m_renderable)
        m_renderable->m_uPassBits = 0;
    m_renderable.reset();
    // The batches take their renderables out of the same processor as they go.
    for (auto& [key, entry] : m_meshEntries)
        entry->batch->m_pProcessor = processor;
    for (auto& [id, entry] : m_shapeMeshEntries)
        entry->batch->m_pProcessor = processor;
    m_meshEntries.clear();
    m_shapeMeshEntries.clear();
    rend::PipelineState::destroy(m_pInstanceBuffer);
    rend::PipelineState::destroy(m_pTechniqueBuffer);
}

std::unique_ptr<IParticleEngine> createParticleEngine() { return std::make_unique<InstancedParticleEngine>(); }

std::uint32_t InstancedParticleEngine::liveParticles() const
{
    std::uint32_t total = 0;
    // Starts behind the sentinel, which holds no particles.
    for (const ParticleEmitterInstance* i = m_sentinel.next; i != nullptr; i = i->next)
        total += i->particleCount;
    return total;
}

// The pointers lead into the pool and show the state after the last update. Use them before the
// next one, which moves the particles to the other half.
std::vector<const Particle*> InstancedParticleEngine::particlesOf(const ParticleSystemInstance& system) const
{
    std::vector<const Particle*> out;
    for (const ParticleEmitterInstance* i = m_sentinel.next; i != nullptr; i = i->next) {
        if (i->system != &system)
            continue;
        const std::uint32_t half = i->blockSize / 2;
        // halfToggle names the half written last: the first when true, the second when false.
        // findParticle and update rely on the same rule.
        const std::uint32_t start = i->blockStart + (i->halfToggle ? 0 : half);
        for (std::uint32_t k = 0; k < i->particleCount; ++k)
            out.push_back(&m_particles[start + k]);
    }
    return out;
}

// Needs both a free record and a gap of at least the given slots, and returns null if either is
// lacking. Blocks lie in the list in pool order, and each record's freeAfter counts the free slots
// between its block and the next.
ParticleEmitterInstance* InstancedParticleEngine::allocateInstance(std::uint32_t slots)
{
    ParticleEmitterInstance* record = nullptr;
    for (std::uint32_t n = 0; n < kParticleEmitterInstances; ++n) {
        const std::uint32_t at = (m_uSearchStart + n) % kParticleEmitterInstances;
        if (!m_instances[at].inUse) {
            record = &m_instances[at];
            m_uSearchStart = (at + 1) % kParticleEmitterInstances;
            break;
        }
    }
    if (record == nullptr)
        return nullptr;
    ParticleEmitterInstance* start = m_pLastAllocated;
    ParticleEmitterInstance* at = start;
    // Searches on from the last allocation and wraps round to the sentinel, so the gap ahead of
    // the first block is tried too. Coming back to the start means that no gap is large enough.
    while (at->freeAfter < slots) {
        at = at->next != nullptr ? at->next : &m_sentinel;
        if (at == start)
            return nullptr;
    }
    *record = ParticleEmitterInstance{};
    // The block takes the front of the gap and the rest passes to the new record. Taking 200 slots
    // from a gap of 1000 leaves 800 behind the new block and 0 behind the one before it.
    record->blockStart = at->blockStart + at->blockSize;
    record->blockSize = slots;
    record->freeAfter = at->freeAfter - slots;
    at->freeAfter = 0;
    record->previous = at;
    record->next = at->next;
    if (at->next != nullptr)
        at->next->previous = record;
    at->next = record;
    record->inUse = true;
    m_pLastAllocated = record;
    ++m_uUsedInstances;
    return record;
}

void InstancedParticleEngine::freeInstance(ParticleEmitterInstance* instance)
{
    ParticleEmitterInstance* previous = instance->previous;
    // Hands the block and the gap behind it to the previous record, so neighbouring free space
    // merges at once. With 10 free before, a block of 200 and 50 free after it, the previous
    // record then has 260.
    previous->freeAfter += instance->blockSize + instance->freeAfter;
    previous->next = instance->next;
    if (instance->next != nullptr)
        instance->next->previous = previous;
    // Balances the increment in startEmitter.
    if (instance->system != nullptr)
        --instance->system->liveCount;
    // The parent must not keep a pointer to a record that is about to be cleared and reused.
    if (instance->parent != nullptr) {
        auto& siblings = instance->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), instance), siblings.end());
    }
    // Birth children were orphaned when their particle died; death children go on emitting.
    for (ParticleEmitterInstance* child : instance->children)
        child->parent = nullptr;
    // A cleared record is no longer in the list, so the next search has to begin at the sentinel.
    if (m_pLastAllocated == instance)
        m_pLastAllocated = &m_sentinel;
    *instance = ParticleEmitterInstance{};
    --m_uUsedInstances;
}

void InstancedParticleEngine::clearAllEmitters()
{
    for (auto& [key, entry] : m_meshEntries)
        entry->batch->clear(false);
    for (auto& [id, entry] : m_shapeMeshEntries)
        entry->batch->clear(false);
    // freeInstance relinks the sentinel to the next record, so the loop always takes the head
    // until the list is empty.
    while (m_sentinel.next != nullptr)
        freeInstance(m_sentinel.next);
}

// Returns null for a hidden emitter, a quota of 0 or less, or a full pool. The instance keeps the
// addresses of both arguments, so neither may move or go away while it runs.
ParticleEmitterInstance* InstancedParticleEngine::startEmitter(const ParticleEmitter& emitter,
                                                               ParticleSystemInstance& system)
{
    if (emitter.hidden || emitter.quota <= 0)
        return nullptr;
    // Two halves of quota particles each: one is read while the other is written.
    ParticleEmitterInstance* instance = allocateInstance(std::uint32_t(emitter.quota) * 2);
    if (instance == nullptr)
        return nullptr;
    instance->definition = &emitter;
    instance->system = &system;
    if (emitter.renderType == 1 && (emitter.params & 1u) != 0)
        instance->meshEntry = shapeMeshEntry(system);
    // Puts the first particle just behind the delay: with interval 0.1 and delay 0.5 the
    // accumulator starts at -0.4 and passes 0.1 once 0.5 of emitter time has gone by.
    instance->accumulator = emitter.emissionInterval - emitter.delay;
    ++system.liveCount;
    return instance;
}

// The event is 1 for a particle's birth and 0 for its death, matched against each sub emitter's
// subEmitEvent.
void InstancedParticleEngine::startSubEmitters(ParticleEmitterInstance& instance, const Particle& particle,
                                               std::uint32_t event)
{
    const ParticleEmitter& d = *instance.definition;
    ParticleSystemInstance& system = *instance.system;
    for (const ParticleEmitter& sub : d.subEmitters) {
        if (sub.hidden || sub.subEmitEvent != event)
            continue;
        ParticleEmitterInstance* child = startEmitter(sub, system);
        if (child == nullptr)
            return;
        child->parentParticleId = particle.id;
        // Relative to the system's position but in world axes. emit adds the system's position
        // back, so the child emits from the particle itself plus its own rotated offset.
        child->offset = glm::vec3(particle.position[0], particle.position[1], particle.position[2]) - system.position;
        child->parent = &instance;
        // Birth children follow their particle; death children are listed too, so that freeing
        // this instance lets go of them, but their particle is already gone.
        instance.children.push_back(child);
    }
}

// To be called for each particle that dies, by age or by collision. Birth children are marked
// orphaned: they stop emitting and are freed when their own particles run out. Death children
// start after that loop, because starting them adds to the list it walks.
void InstancedParticleEngine::particleDies(ParticleEmitterInstance& instance, const Particle& particle)
{
    const ParticleEmitter& d = *instance.definition;
    if (d.hasBirthSubEmitters)
        for (ParticleEmitterInstance* child : instance.children)
            if (child->parentParticleId == particle.id)
                child->orphaned = true;
    if (d.hasDeathSubEmitters)
        startSubEmitters(instance, particle, 0);
}

// Linear search through the half written last. Null means the particle has died.
const Particle* InstancedParticleEngine::findParticle(const ParticleEmitterInstance& instance, std::uint32_t id) const
{
    const std::uint32_t start = instance.blockStart + (instance.halfToggle ? 0 : instance.blockSize / 2);
    for (std::uint32_t k = 0; k < instance.particleCount; ++k)
        if (m_particles[start + k].id == id)
            return &m_particles[start + k];
    return nullptr;
}

bool InstancedParticleEngine::collide(const glm::vec3& from, const glm::vec3& to, glm::vec3& normal) const
{
    // A ray test set on the engine takes the place of the physics world.
    if (m_rayTest)
        return m_rayTest(from, to, normal);
    if (g_vorlixWorldManager == nullptr)
        return false;
    PhysicsBase* physics = g_vorlixWorldManager->getCurrentWorldPhysics();
    if (physics == nullptr)
        return false;
    PhysicsHit hit;
    const glm::vec3 delta = to - from;
    // The ray is given as its start and the vector to its end, not as two points. Without a hit, a
    // world or physics, the result is false and normal stays as it was.
    if (!physics->rayTestClosest(EPhysicsCastWorld::InterpolatedRaycastWorld, btVector3(from.x, from.y, from.z),
                                 btVector3(delta.x, delta.y, delta.z), hit))
        return false;
    normal = glm::vec3(hit.normal.x(), hit.normal.y(), hit.normal.z());
    const float length = glm::length(normal);
    // A normal of zero length can't be normalised, so world up is used.
    normal = length > 0.0f ? normal / length : glm::vec3(0.0f, 0.0f, 1.0f);
    return true;
}

void InstancedParticleEngine::startParticleSystem(ParticleSystemInstance& instance, const ParticleSystemDesc& system)
{
    // Each emitter gets its own instance. One that can't start is left out and the others still
    // run.
    for (const ParticleEmitter& emitter : system.emitters)
        startEmitter(emitter, instance);
}

// count comes in equal to survivors and refers to the instance's own particle count. New particles
// go behind the survivors, and each raises it by one.
void InstancedParticleEngine::emit(ParticleEmitterInstance& instance, Particle* destination, std::uint32_t& count,
                                   std::uint32_t survivors, std::uint32_t)
{
    const ParticleEmitter& d = *instance.definition;
    const ParticleSystemInstance& system = *instance.system;
    const float interval = d.emissionInterval;
    // No emission for a rate of 0 (an infinite interval) or a mesh without points.
    if (!(interval > 0.0f) || !std::isfinite(interval))
        return;
    if (d.shape == 4 && (d.emissionPoints == nullptr || d.emissionPoints->empty()))
        return;
    // One particle is owed per whole interval. With interval 0.1 and accumulator 0.35, three are
    // owed and baseAge is 0.05, so they start aged 0.05, 0.15 and 0.25, spread over the frame
    // instead of clumped.
    std::uint32_t owed = instance.accumulator > interval ? std::uint32_t(std::floor(instance.accumulator / interval)) : 0;
    // Keeps survivors and newcomers within one half of the block. Particles that find no room stay
    // in the accumulator and remain owed.
    const std::uint32_t room = std::uint32_t(d.quota) > survivors ? std::uint32_t(d.quota) - survivors : 0;
    const std::uint32_t made = std::min(owed, room);
    const float baseAge = instance.accumulator - float(owed) * interval;
    const glm::quat rotation = system.rotation;
    const glm::vec3 origin = system.position + rotation * particleVec(d.position) + instance.offset;
    for (std::uint32_t i = 0; i < made; ++i) {
        Particle p{};
        p.orientation[3] = 1.0f;
        p.id = ++m_uParticleId;
        glm::vec3 spawn = origin;
        glm::vec3 shapeDirection(0.0f, 0.0f, 1.0f);
        const glm::vec3 s = particleVec(d.shapeParams);
        switch (d.shape) {
        case 0:
        case 1: {
            glm::vec3 offset(0.0f);
            if (d.shape == 1) {
                offset = {(m_random.unit() - 0.5f) * s.x, (m_random.unit() - 0.5f) * s.y, (m_random.unit() - 0.5f) * s.z};
                if (d.surface) {
                    // One number picks both the axis and the side. As 2 and 3 share no factor, the
                    // six faces come up equally often: r = 4 gives axis 1 and the positive side.
                    const std::uint32_t r = m_random.next();
                    const int axis = int(r % 3);
                    const float sign = (r % 2) == 0 ? 1.0f : -1.0f;
                    offset[axis] = sign * s[axis] * 0.5f;
                    shapeDirection = glm::vec3(0.0f);
                    shapeDirection[axis] = sign;
                }
            }
            spawn += rotation * offset;
            break;
        }
        case 2: {
            const float theta = 6.2831855f * m_random.unit();
            // Particles are born on the circle's rim, not inside it, and head outwards.
            const glm::vec3 offset(s.x * std::cos(theta), s.x * std::sin(theta), 0.0f);
            shapeDirection = {std::cos(theta), std::sin(theta), 0.0f};
            if (s.y != 0.0f) {
                const glm::vec3 tangent(-std::sin(theta), std::cos(theta), 0.0f);
                // Tilts the outward direction towards +Z by s.y degrees: 0 stays flat and 90
                // points straight along +Z.
                shapeDirection = glm::angleAxis(-s.y * kParticleDegrees, tangent) * shapeDirection;
            }
            spawn += rotation * offset;
            break;
        }
        case 3: {
            const float theta = 6.2831855f * m_random.unit();
            // An evenly drawn cosine spreads the points evenly over the sphere, where an evenly
            // drawn angle would crowd the poles.
            const float c = 2.0f * m_random.unit() - 1.0f;
            const float u = d.surface ? 1.0f : m_random.unit();
            const float phi = std::acos(c);
            // The cube root fills the volume evenly: u = 0.125 gives half the radius, which
            // encloses an eighth of the volume. With surface set, u is 1 and the point lies on the
            // shell.
            const float rho = s.x * std::cbrt(u);
            const glm::vec3 offset(rho * std::sin(phi) * std::cos(theta), rho * std::cos(phi),
                                   rho * std::sin(phi) * std::sin(theta));
            const float length = glm::length(offset);
            if (length > 0.0f)
                shapeDirection = offset / length;
            spawn += rotation * offset;
            break;
        }
        case 4: {
            // The early return above guarantees at least one point, so the remainder never divides
            // by zero.
            const EmissionMeshPoint& point = (*d.emissionPoints)[m_random.next() % d.emissionPoints->size()];
            // s scales after the rotation, so it acts along world axes here.
            spawn = origin + (rotation * particleVec(point.position)) * s;
            shapeDirection = particleVec(point.normal);
            break;
        }
        case 5: {
            const float theta = 6.2831855f * m_random.unit();
            const float phi = std::acos(2.0f * m_random.unit() - 1.0f);
            const float rho = s.x * std::cbrt(m_random.unit());
            // A point from a full sphere flattened onto the disc, so particles gather towards the
            // centre.
            const glm::vec3 offset(rho * std::sin(phi) * std::cos(theta), rho * std::cos(phi), 0.0f);
            const float dist = glm::length(offset);
            // Runs from 0 at the centre to 1 at the rim and scales the tilt: with s.y 30, a
            // particle half way out is tilted by 15 degrees.
            const float t = dist > 0.0f && s.x != 0.0f ? dist / s.x : 0.0f;
            if (dist > 0.0f) {
                const glm::vec3 radial = offset / dist;
                const glm::vec3 tangent(-radial.y, radial.x, 0.0f);
                shapeDirection = glm::angleAxis(-s.y * t * kParticleDegrees, tangent) * shapeDirection;
            }
            spawn += rotation * offset;
            break;
        }
        default:
            break;
        }
        // Spread about a random axis.
        const float angle = m_random.in(d.angle) * kParticleDegrees;
        glm::vec3 axis(2.0f * m_random.unit() - 1.0f, 2.0f * m_random.unit() - 1.0f, 2.0f * m_random.unit() - 1.0f);
        const float axisLength = glm::length(axis);
        axis = axisLength > 0.0f ? axis / axisLength : glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::quat spread = glm::angleAxis(angle, axis);
        glm::vec3 direction = d.directionType == 0   ? shapeDirection
                              : d.directionType == 1 ? glm::vec3(0.0f, 0.0f, 1.0f)
                                                     : particleVec(d.direction);
        // The spread is applied in the emitter's own frame and the system's rotation afterwards,
        // so a spread direction turns with the system.
        direction = rotation * (spread * direction);
        const float directionLength = glm::length(direction);
        const glm::vec3 unit = directionLength > 0.0f ? direction / directionLength : glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 velocity = unit * m_random.in(d.velocity);
        // Takes the parent particle's velocity in place of the drawn one, and zero once that
        // particle is gone.
        if (d.inheritVelocity && instance.parent != nullptr) {
            const Particle* parent = findParticle(*instance.parent, instance.parentParticleId);
            velocity = parent != nullptr ? glm::vec3(parent->velocity[0], parent->velocity[1], parent->velocity[2])
                                         : glm::vec3(0.0f);
        }
        p.friction = m_random.in(d.friction);
        p.windFactor = std::max(0.0f, m_random.in(d.wind));
        // One random number for all three axes, so sizes lie on the line from sizeMin to sizeMax
        // and proportions don't vary freely.
        const float r = m_random.unit();
        const glm::vec3 sizeMin = particleVec(d.sizeMin), sizeMax = particleVec(d.sizeMax);
        const glm::vec3 size = sizeMin + (sizeMax - sizeMin) * r;
        if (d.renderType == 0) {
            p.baseSize[0] = d.size[0] * size.x;
            p.baseSize[1] = d.size[1] * size.y;
            p.baseSize[2] = 0.0f;
        } else {
            // Here the random size swaps y and z, because the data's y is up while the world's is
            // Z. The particle also starts with the system's rotation.
            p.baseSize[0] = d.size[0] * size.x;
            p.baseSize[1] = d.size[1] * size.z;
            p.baseSize[2] = d.size[2] * size.y;
            p.orientation[0] = rotation.x;
            p.orientation[1] = rotation.y;
            p.orientation[2] = rotation.z;
            p.orientation[3] = rotation.w;
        }
        // Never 0 at birth, because affectors divide the age by it.
        p.lifetime = std::max(0.0001f, m_random.in(d.timeToLive));
        p.rotation = m_random.in(d.rotation) * kParticleDegrees;
        p.rotationSpeed = m_random.in(d.rotationSpeed) * kParticleDegrees;
        float colour[4] = {d.color[0], d.color[1], d.color[2], d.color[3]};
        if (d.startColorMode == 1 && !d.startGradient.empty()) {
            const float u = m_random.unit();
            // Past the last gradient key the sampler gives nothing, so the last key's colour is
            // used; the gradient is known not to be empty here.
            if (!sampleParticleCurve(d.startGradient, u, 1.0f, colorKeyValue, colour, 4))
                colorKeyValue(d.startGradient.back(), colour);
        }
        // The colour fraction tints the colour, not the opacity: a system's tint carries no alpha
        // of its own, and blending towards it would leave a fully tinted particle invisible.
        for (int c = 0; c < 3; ++c) colour[c] = colour[c] * (1.0f - d.colorFraction) + system.tint[c] * d.colorFraction;
        // baseColor stays as the birth colour that ColorAffector multiplies by, while color may
        // change.
        for (int c = 0; c < 4; ++c) p.baseColor[c] = p.color[c] = colour[c];
        p.colorPacked = packParticleColour(p.color);
        p.uvOffset[0] = d.render.atlasRect[0];
        p.uvOffset[1] = d.render.atlasRect[1];
        // Size of one animation cell: an atlas width of 0.5 with 4 columns gives 0.125.
        p.uvSize[0] = d.render.atlasRect[2] / float(std::max(1, d.textureColumns));
        p.uvSize[1] = d.render.atlasRect[3] / float(std::max(1, d.textureRows));
        p.technique = d.render.technique;
        p.depth = d.size[2];
        p.glowStrength = d.glowStrength;
        p.glowExposure = m_random.in(d.glowExposure) * d.glowStrength;
        p.cutoff = 0.0f;
        p.random = m_random.next();
        // Born part way through the frame: advance by the time since birth.
        const float t = baseAge + float(i) * interval;
        p.age = t;
        p.rotation += p.rotationSpeed * t;
        // One step of friction and force over t, in the order update uses. The new velocity then
        // moves the particle: speed 10 with friction 0.5 and t 0.1 gives 9.5 and, without wind, a
        // path of 0.95.
        glm::vec3 v = velocity - velocity * p.friction * t + particleVec(d.forceVector) * t;
        for (int c = 0; c < 3; ++c) {
            p.velocity[c] = v[c];
            p.position[c] = spawn[c] + (v[c] + m_wind[c] * p.windFactor) * t;
            p.direction[c] = unit[c];
            p.scale[c] = p.baseSize[c];
        }
        // Comes after the position is worked out, since the children take their offset from it.
        if (d.hasBirthSubEmitters)
            startSubEmitters(instance, p, 1);
        destination[count++] = p;
        // Pays for one particle; the remainder carries over to the next frame.
        instance.accumulator -= interval;
    }
}

void InstancedParticleEngine::update(float dt, const glm::vec3& wind)
{
    // After a long frame effects fall behind instead of jumping: 0.2 counts as 0.05.
    dt = std::min(dt, 0.05f);
    m_wind = wind;
    // The inverse view holds the camera in world space: column 2 is the axis pointing backwards
    // and column 3 the eye.
    const glm::mat4 camera = glm::inverse(m_view);
    const glm::vec3 axis = glm::normalize(glm::vec3(camera[2]));
    const glm::vec3 eye = glm::vec3(camera[3]);
    m_uOpaqueCount = m_uSubtractCount = m_uMultiplyCount = 0;
    m_blended.reset();
    m_touchedMeshes.clear();

    ParticleEmitterInstance* instance = m_sentinel.next;
    while (instance != nullptr) {
        // Fetched first because freeInstance clears the record. A sub emitter linked in directly
        // behind this instance is therefore first updated in the next frame.
        ParticleEmitterInstance* next = instance->next;
        const ParticleEmitter& d = *instance->definition;
        ParticleSystemInstance& system = *instance->system;
        const float sdt = dt * d.timeScale;
        // Last frame's output becomes this frame's input. With a block of 200 slots at 400, a
        // toggle of true reads from 500 and writes from 400. Survivors are packed to the front, so
        // dead particles leave no holes.
        instance->halfToggle = !instance->halfToggle;
        const std::uint32_t half = instance->blockSize / 2;
        Particle* source = &m_particles[instance->blockStart + (instance->halfToggle ? half : 0)];
        const std::uint32_t destinationStart = instance->blockStart + (instance->halfToggle ? 0 : half);
        Particle* destination = &m_particles[destinationStart];
        const EmissionStep step = emissionTiming(*instance, sdt);
        const bool killed = system.emitState == 2;
        ParticleMeshEntry* meshEntry = nullptr;
        if (d.renderType == 1) {
            // A mesh entry set on the instance goes before the one in the definition.
            meshEntry = instance->meshEntry != nullptr ? instance->meshEntry : d.render.meshEntry;
            if (meshEntry != nullptr)
                touchMeshEntry(*meshEntry);
        }
        const float radiusFactor = meshEntry != nullptr ? meshEntry->radius * 0.25f * 0.33f : 0.25f;

        std::uint32_t survivors = 0;
        for (std::uint32_t k = 0; k < instance->particleCount; ++k) {
            Particle p = source[k];
            p.age += sdt;
            if (p.age >= p.lifetime) {
                particleDies(*instance, p);
                continue;
            }
            const glm::vec3 old(p.position[0], p.position[1], p.position[2]);
            // Velocity is updated first and then moves the particle. Wind shifts the position
            // without entering the velocity, so friction doesn't act on it.
            for (int c = 0; c < 3; ++c) {
                p.scale[c] = p.baseSize[c];
                p.velocity[c] -= p.velocity[c] * p.friction * sdt;
                p.velocity[c] += particleVec(d.forceVector)[c] * sdt;
                p.position[c] += (p.velocity[c] + m_wind[c] * p.windFactor) * sdt;
            }
            p.rotation += p.rotationSpeed * sdt;
            for (const auto& affector : d.affectors)
                affector->apply(*instance, p, dt);
            glm::vec3 position(p.position[0], p.position[1], p.position[2]);
            // Local particles are carried along with the system: shifted by its movement, then
            // turned about its position. system.position must therefore already include
            // deltaPosition.
            if (d.keepLocal && !killed) {
                position += system.deltaPosition;
                position = system.position + system.deltaRotation * (position - system.position);
                glm::vec3 velocity(p.velocity[0], p.velocity[1], p.velocity[2]);
                glm::vec3 direction(p.direction[0], p.direction[1], p.direction[2]);
                const float speed = glm::length(velocity);
                if (d.billboardType == 2 || speed == 0.0f)
                    direction = system.deltaRotation * direction;
                if (speed > 0.0f)
                    velocity = system.deltaRotation * velocity;
                for (int c = 0; c < 3; ++c) {
                    p.position[c] = position[c];
                    p.velocity[c] = velocity[c];
                    p.direction[c] = direction[c];
                }
            } else {
                // The direction follows the real path, wind included. Moves of 0.001 or less keep
                // the old one, as a direction from so short a path would be unsteady.
                const glm::vec3 moved = position - old;
                const float length = glm::length(moved);
                if (length > 0.001f)
                    for (int c = 0; c < 3; ++c)
                        p.direction[c] = moved[c] / length;
            }
            // Keeps birth children emitting from where their particle is now.
            if (d.hasBirthSubEmitters)
                for (ParticleEmitterInstance* child : instance->children)
                    if (child->parentParticleId == p.id)
                        child->offset = position - system.position;
            const glm::vec3 movement = position - old;
            const float distance = glm::length(movement);
            if (d.collision != 0 && distance > 0.0f) {
                const glm::vec3 heading = movement / distance;
                // Extends the ray beyond the particle's centre by a measure of its size, so it
                // hits before the centre reaches the surface. A billboard with scales 1, 1 and 0
                // reaches 0.5 ahead.
                const float reach = (p.scale[0] + p.scale[1] + p.scale[2]) * radiusFactor;
                glm::vec3 normal(0.0f);
                if (collide(old, position + heading * reach, normal)) {
                    // Mode 1 kills on contact. The particle isn't copied to the destination, so it
                    // is gone like one that died of age.
                    if (d.collision == 1) {
                        particleDies(*instance, p);
                        continue;
                    }
                    const float speed = glm::length(glm::vec3(p.velocity[0], p.velocity[1], p.velocity[2]));
                    // Mirrors the heading at the surface and scales by a random bounce: straight
                    // down at speed 4 onto a floor with bounce 0.5 becomes straight up at 2. The
                    // position stays as computed, and the new velocity acts from the next frame.
                    const glm::vec3 bounced = (heading - 2.0f * glm::dot(heading, normal) * normal) * speed *
                        m_random.in(d.bounce);
                    for (int c = 0; c < 3; ++c)
                        p.velocity[c] = bounced[c];
                    // Shortens the total lifetime, not the time left: a factor of 0.5 turns 4 into
                    // 2, and a particle already older than that dies in the next update.
                    p.lifetime *= d.lifetimeKeep;
                }
            }
            // An absolute pool index, taken before the counter moves on; the draw lists refer to
            // particles by it.
            const std::uint32_t slotIndex = destinationStart + survivors;
            destination[survivors++] = p;
            if (meshEntry != nullptr)
                addMeshInstance(*meshEntry, d, p, slotIndex);
            if (d.renderType == 0) {
                const float depth = glm::dot(position - eye, axis);
                // The camera looks down -Z of its frame: d > 0 lies behind it.
                if (depth > 0.0f)
                    continue;
                switch (d.material.sceneBlend) {
                case 2:
                    // A full list drops the particle from drawing for this frame while its
                    // simulation goes on. The next two lists do the same.
                    if (m_uOpaqueCount < kDrawListCapacity)
                        m_opaque[m_uOpaqueCount++] = slotIndex;
                    break;
                case 3:
                    if (m_uSubtractCount < kDrawListCapacity)
                        m_subtract[m_uSubtractCount++] = slotIndex;
                    break;
                case 4:
                    if (m_uMultiplyCount < kDrawListCapacity)
                        m_multiply[m_uMultiplyCount++] = slotIndex;
                    break;
                default:
                    // Other blend modes depend on drawing order, so they carry sort values:
                    // system, the emitter's sort and the depth. Depth is negative in front of the
                    // camera, so farther particles have smaller values.
                    m_blended.add({slotIndex, system.serial, d.sort, 0u, double(depth + d.sortOffset)});
                    break;
                }
            }
        }
        // Must be set before emit, which takes this field as its running count.
        instance->particleCount = survivors;
        if (step.emitNow && !instance->orphaned && !killed)
            emit(*instance, destination, instance->particleCount, survivors, destinationStart);
        // A killed instance goes at once, along with its remaining particles. Otherwise it has to
        // be empty and done emitting, so an emitter between two rounds is kept.
        if (killed || (instance->particleCount == 0 && (step.finished || instance->orphaned)))
            freeInstance(instance);
        instance = next;
    }
    // Batches are shared between instances, so they are built once, after the last instance has
    // been added.
    for (ParticleMeshEntry* entry : m_touchedMeshes)
        entry->batch->build();
    m_blended.sort();
}
