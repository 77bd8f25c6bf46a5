/*
 * Lends every island solve a solver of its own from a fixed set, so that concurrent calls to
 * solveGroup share no solver state. The constructor pairs each slot's solver with its own Dantzig
 * method; solveGroup locks a slot, solves through it and unlocks it. reset takes the same locks,
 * while the two statistics getters take none.
 */
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"

#include <algorithm>

#include "VorlixCommon/Physics/DantzigLcp.h"
#include "VorlixCommon/Physics/MyMlcpSolver.h"

static_assert(sizeof(MyConstraintSolverPool::SolverSlot) == 128, "solver records lie 128 bytes apart");

MyConstraintSolverPool::MyConstraintSolverPool(std::int32_t solverCount)
    : m_solvers(static_cast<std::size_t>(solverCount > 0 ? solverCount : 0))
{
    for (SolverSlot& slot : m_solvers) {
        // Each solver has its own method and with it all the state of its LCP solves.
        auto* method = new DantzigMlcpMethod();
        m_mlcpMethods.push_back(method);
        slot.solver = new MyMlcpSolver(method);
    }
    // The solvers are all built alike, so the first one's type speaks for the pool; an empty pool
    // keeps the header's default.
    if (!m_solvers.empty()) m_solverType = m_solvers.front().solver->getSolverType();
}

MyConstraintSolverPool::~MyConstraintSolverPool()
{
    // Solvers go first, since each was built on a pointer to its method.
    for (SolverSlot& slot : m_solvers) delete slot.solver;
    for (DantzigMlcpMethod* method : m_mlcpMethods) delete method;
}

btScalar MyConstraintSolverPool::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                            int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                            const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                            btDispatcher* dispatcher)
{
    // Without slots the scan below would never end.
    if (m_solvers.empty()) return 0;
    SolverSlot* held = nullptr;
    // A thread takes the solver it used last when it is free: its arrays are still in this
    // processor's cache.
    thread_local const MyConstraintSolverPool* t_pool = nullptr;
    thread_local std::size_t t_lastSlot = 0;
    // t_pool is only compared, never dereferenced, so it may outlive its pool. Should a smaller
    // pool later occupy that address, the range check rejects a stale index, such as 7 in a pool
    // of 4.
    if (t_pool == this && t_lastSlot < m_solvers.size() && m_solvers[t_lastSlot].mutex.tryLock()) held = &m_solvers[t_lastSlot];
    bool firstScan = true;
    while (!held) {
        for (SolverSlot& slot : m_solvers) {
            if (slot.mutex.tryLock()) {
                held = &slot;
                break;
            }
        }
        // Counts a call once, however many scans it goes on to make.
        if (!held && firstScan) {
            firstScan = false;
            m_contendedSolves.fetch_add(1, std::memory_order_relaxed);
        }
    }
    t_pool = this;
    t_lastSlot = static_cast<std::size_t>(held - m_solvers.data());
    held->solver->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer,
                             dispatcher);
    held->mutex.unlock();
    return 0;
}

std::int64_t MyConstraintSolverPool::getFallbackCount() const
{
    std::int64_t count = 0;
    for (const SolverSlot& slot : m_solvers) count += static_cast<const btMLCPSolver*>(slot.solver)->getNumFallbacks();
    return count;
}

int MyConstraintSolverPool::getLargestPivotedProblem() const
{
    int largest = 0;
    for (const DantzigMlcpMethod* method : m_mlcpMethods) largest = std::max(largest, method->getLargestProblem());
    return largest;
}

void MyConstraintSolverPool::reset()
{
    for (SolverSlot& slot : m_solvers) {
        // Waits for a solve in progress on this slot; the other slots stay usable meanwhile.
        slot.mutex.lock();
        slot.solver->reset();
        slot.mutex.unlock();
    }
}
