#pragma once
// A world of the thread-safe reference build of the physics library (scripts/
// build-reference-physics.sh), stepping a scene handed over as plain numbers: the module that holds
// it keeps every symbol of that build to itself, so the library build the engine links and this
// one can live in one program.
#include <vector>

#define VORLIX_REFERENCE_API __attribute__((visibility("default")))

namespace reference_physics {

// One box of a body's compound shape, in the body's frame.
struct Box {
    float halfExtentsWithMargin[3] = {};
    float margin = 0;
    float origin[3] = {};
    // x, y, z, w.
    float rotation[4] = {0, 0, 0, 1};
};

// One body: its boxes (a compound of them, or the one box itself when `compound` is false), its
// mass (0: static) and where it starts.
struct Body {
    std::vector<Box> boxes;
    bool compound = true;
    float mass = 0;
    float friction = 0;
    float origin[3] = {};
    float rotation[4] = {0, 0, 0, 1};
};

// The solver settings the world steps with (the library's defaults for everything else).
struct Settings {
    int iterations = 10;
    float erp = 0.2f;
    float erp2 = 0.8f;
    float globalCfm = 0;
    bool splitImpulse = true;
    int solverMode = 0;
    int minimumSolverBatchSize = 128;
    float gravityZ = -10;
    // Manifolds and collision algorithms the pools made up front hold (they grow past that).
    int poolSize = 4096;
};

class World;

// Gives the library's task scheduler `threads` threads (clamped to what it can have) and returns
// how many it has, with the scheduler's name. A process should keep to one count: the library
// numbers its threads anew at each change, and the OpenMP scheduler keeps the threads numbered
// before it.
VORLIX_REFERENCE_API int setThreads(int threads, const char** schedulerName);
// The library's multithreaded world (its multithreaded solver for large islands and a pool of its
// sequential-impulse solvers, one per thread, for the others) holding `bodies`.
VORLIX_REFERENCE_API World* createWorld(const Settings& settings, const std::vector<Body>& bodies);
VORLIX_REFERENCE_API void stepWorld(World* world, float seconds);
VORLIX_REFERENCE_API void destroyWorld(World* world);

}  // namespace reference_physics
