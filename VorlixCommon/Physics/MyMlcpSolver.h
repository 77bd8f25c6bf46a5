#pragma once
// The MLCP solver with its matrix built per body rather than per pair of constraints.
//
// A constraint row touches at most two bodies, so A = J M^-1 J^T has an entry only where two rows
// share a body, and that entry is a sum of one term per shared body. The rows touching each body
// are gathered into columns (six values of J and of J M^-1 each), and every row of A is then
// filled by a few contiguous loops over those columns. Every entry is the same sum of the same
// products, in the same order, as the library builds it, so the LCP handed to the method is the
// same bit for bit; the library's fill walks per-pair linked lists with a branch per entry and
// mirrors the lower triangle by strided writes, which made it most of an island's solve.
#include <BulletDynamics/MLCPSolvers/btMLCPSolver.h>

#include <vector>

class MyMlcpSolver : public btMLCPSolver {
public:
    explicit MyMlcpSolver(btMLCPSolverInterface* method) : btMLCPSolver(method) {}

    // The most rows an island may have for its LCP to be built and pivoted. Pivoting costs the
    // cube of the rows and the matrix their square: a pile of a few hundred loose blocks makes one
    // island of thousands of rows, which would stall the step for seconds. A larger island is
    // solved by the iterative fallback, as one whose pivoting failed.
    static constexpr int kMaxPivotedRows = 192;

protected:
    void createMLCPFast(const btContactSolverInfo& infoGlobal) override;
    bool solveMLCP(const btContactSolverInfo& infoGlobal) override;

private:
    // Rows touching each solver body, ascending: m_entryRows[m_bodyStart[b] .. m_bodyStart[b + 1]).
    std::vector<int> m_bodyStart;
    std::vector<int> m_entryRows;
    // Six components per entry, one column each: component k of entry e is at k * entries + e.
    std::vector<btScalar> m_jacobian;
    std::vector<btScalar> m_jacobianInvMass;
    // Where each run of consecutive rows starts among one body's rows, and the end.
    std::vector<int> m_runStarts;
    // The island being solved has more rows than kMaxPivotedRows: no matrix was built for it.
    bool m_pastBound = false;
};
