#include "VorlixCommon/Physics/MyConstraintSolverPool.h"

#include <mutex>
#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <BulletDynamics/MLCPSolvers/btMLCPSolver.h>


static_assert(sizeof(MyConstraintSolverPool::SolverSlot) == 128, "solver records lie 128 bytes apart");

namespace {

// The library's Dantzig routine keeps its failure flag in one process-wide variable that each
// call clears, sets and tests while it pivots. Two islands solved at once would see each other's
// failures: one gives up a sound solve (the result then depends on thread timing), the other
// may pivot on past a failure it no longer sees. So the LCP solve itself runs under one lock;
// setting up each MLCP and the fallback iterations still run concurrently.
std::mutex s_dantzigMutex;

class MyDantzigSolver : public btDantzigSolver {
public:
    bool solveMLCP(const btMatrixXu& A, const btVectorXu& b, btVectorXu& x, const btVectorXu& lo, const btVectorXu& hi,
                   const btAlignedObjectArray<int>& limitDependency, int numIterations, bool useSparsity) override
    {
        std::lock_guard<std::mutex> guard(s_dantzigMutex);
        return btDantzigSolver::solveMLCP(A, b, x, lo, hi, limitDependency, numIterations, useSparsity);
    }
};

}  // namespace

MyConstraintSolverPool::MyConstraintSolverPool(std::int32_t solverCount)
    : m_solvers(static_cast<std::size_t>(solverCount > 0 ? solverCount : 0))
{
    for (SolverSlot& slot : m_solvers) {
        auto* method = new MyDantzigSolver();
        m_mlcpMethods.push_back(method);
        slot.solver = new btMLCPSolver(method);
    }
    if (!m_solvers.empty()) m_solverType = m_solvers.front().solver->getSolverType();
}

MyConstraintSolverPool::~MyConstraintSolverPool()
{
    for (SolverSlot& slot : m_solvers) delete slot.solver;
    for (btMLCPSolverInterface* method : m_mlcpMethods) delete method;
}

btScalar MyConstraintSolverPool::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                            int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                            const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                            btDispatcher* dispatcher)
{
    if (m_solvers.empty()) return 0;
    SolverSlot* held = nullptr;
    bool firstScan = true;
    while (!held) {
        for (SolverSlot& slot : m_solvers) {
            if (slot.mutex.tryLock()) {
                held = &slot;
                break;
            }
        }
        if (!held && firstScan) {
            firstScan = false;
            m_contendedSolves.fetch_add(1, std::memory_order_relaxed);
        }
    }
    held->solver->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer,
                             dispatcher);
    held->mutex.unlock();
    return 0;
}

void MyConstraintSolverPool::reset()
{
    for (SolverSlot& slot : m_solvers) {
        slot.mutex.lock();
        slot.solver->reset();
        slot.mutex.unlock();
    }
}
