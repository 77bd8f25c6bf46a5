#pragma once
// One constraint solver per processor, so that simulation islands can be solved concurrently.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "VorlixCommon/Physics/SpinLock.h"

class DantzigMlcpMethod;

class MyConstraintSolverPool : public btConstraintSolver {
public:
    // Every record is padded to 128 bytes so that two solvers' locks never share a cache line.
    struct alignas(128) SolverSlot {
        btConstraintSolver* solver = nullptr;
        SpinLock mutex;
    };

    explicit MyConstraintSolverPool(std::int32_t solverCount);
    ~MyConstraintSolverPool() override;

    void prepareSolve(int, int) override {}
    // Takes the first free record (busy-waiting until one frees up), solves with it and
    // returns 0.
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
    void allSolved(const btContactSolverInfo&, btIDebugDraw*) override {}
    void reset() override;
    btConstraintSolverType getSolverType() const override { return static_cast<btConstraintSolverType>(m_solverType); }

    std::int32_t getSolverCount() const { return static_cast<std::int32_t>(m_solvers.size()); }
    // Island solves whose MLCP failed and that were solved iteratively instead, over all solvers
    // (read while no island is being solved).
    std::int64_t getFallbackCount() const;
    // Rows of the largest LCP any solver handed to its pivoting method (read while no island is
    // being solved).
    int getLargestPivotedProblem() const;
    // Calls to solveGroup that found every record busy on their first scan.
    std::uint64_t getContendedSolveCount() const { return m_contendedSolves.load(std::memory_order_relaxed); }

private:
    std::vector<SolverSlot> m_solvers;
    std::vector<DantzigMlcpMethod*> m_mlcpMethods;
    std::int32_t m_solverType = BT_SEQUENTIAL_IMPULSE_SOLVER;
    std::atomic<std::uint64_t> m_contendedSolves{0};
};
