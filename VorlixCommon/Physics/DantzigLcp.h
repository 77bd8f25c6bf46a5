#pragma once
// Boxed linear complementarity problems by Dantzig's principal pivoting: find x and w with
//   A x = b + w,  lo <= x <= hi,
// and for each i: x_i = lo_i with w_i >= 0, or x_i = hi_i with w_i <= 0, or lo_i < x_i < hi_i
// with w_i = 0. A friction row i with findex[i] = k >= 0 has its bounds scaled by the normal
// force: hi_i = |hi_i x_k|, lo_i = -hi_i.
//
// Every call keeps its whole state in the workspace it is given, so solvers that each own a
// workspace run side by side without sharing anything.
#include <BulletDynamics/MLCPSolvers/btMLCPSolverInterface.h>

#include <cstdint>
#include <vector>

struct DantzigLcpWorkspace {
    std::vector<int> order;        // processing position -> variable
    std::vector<int> active;       // variables of the clamped set, in factor order
    std::vector<int> rest;         // clamped variables being refactored
    std::vector<std::int8_t> state;  // 0 unprocessed, 1 clamped, 2 at lo, 3 at hi
    std::vector<btScalar> lo, hi;  // bounds as scaled for this call
    std::vector<btScalar> factor;  // unit lower factor L of A over the clamped set by columns: L[k][m] at m * n + k
    std::vector<btScalar> diagonal;
    std::vector<btScalar> dx, dw, rhs, scratch;
    std::vector<btScalar> forward;  // the last clamped solve's forward substitution
};

// A is n x n, row-major with row stride n. x receives the solution (its input is ignored), w the
// slack. False when the pivoting cannot go on (a non-positive step: the problem is degenerate or
// A is not positive definite over the clamped set); x is then partly solved and the rest zero.
bool solveDantzigLcp(int n, const btScalar* A, btScalar* x, const btScalar* b, btScalar* w, const btScalar* lo,
                     const btScalar* hi, const int* findex, DantzigLcpWorkspace& workspace);

// The MLCP method the solver pool gives each of its solvers: one workspace each, no shared state.
class DantzigMlcpMethod : public btMLCPSolverInterface {
public:
    bool solveMLCP(const btMatrixXu& A, const btVectorXu& b, btVectorXu& x, const btVectorXu& lo, const btVectorXu& hi,
                   const btAlignedObjectArray<int>& limitDependency, int numIterations, bool useSparsity = true) override;

    // Solutions at or beyond this size are refused as blown up.
    static constexpr btScalar kAcceptableLimit = btScalar(1000);

    // Rows of the largest problem this method was handed so far.
    int getLargestProblem() const { return m_largestProblem; }

private:
    int m_largestProblem = 0;
    DantzigLcpWorkspace m_workspace;
    std::vector<btScalar> m_b, m_x, m_w, m_lo, m_hi;
    std::vector<int> m_findex;
};
