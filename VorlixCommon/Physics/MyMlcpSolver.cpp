#include "VorlixCommon/Physics/MyMlcpSolver.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kComponents = 6;  // linear x y z, then angular x y z

// Component k of the six-vector (linear, angular).
btScalar component(const btVector3& linear, const btVector3& angular, int k)
{
    return k < 3 ? linear[k] : angular[k - 3];
}

// As many scalars as one SSE register holds; every lane does its own entry's sum, so the lanes
// give exactly what one entry at a time would.
using Lanes = btScalar __attribute__((vector_size(16)));
constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(btScalar));

Lanes load(const btScalar* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// out[q] += w0 * c[0][q] + w1 * c[1][q] + ... + w5 * c[5][q] for q in [from, to), the terms
// summed left to right. Fresh: out holds nothing yet, and gets 0 + the sum (what adding to a
// zeroed entry gives, down to the sign of a zero) without being read.
template <bool Fresh>
void addWeightedColumns(const btScalar* const c[kComponents], const btScalar w[kComponents], int from, int to, btScalar* out)
{
    int q = from;
    for (; q + kLanes <= to; q += kLanes) {
        Lanes sum = w[0] * load(c[0] + q);
        sum += w[1] * load(c[1] + q);
        sum += w[2] * load(c[2] + q);
        sum += w[3] * load(c[3] + q);
        sum += w[4] * load(c[4] + q);
        sum += w[5] * load(c[5] + q);
        const Lanes result = (Fresh ? Lanes{} : load(out + q)) + sum;
        std::memcpy(out + q, &result, sizeof result);
    }
    for (; q < to; ++q) {
        btScalar sum = w[0] * c[0][q];
        sum += w[1] * c[1][q];
        sum += w[2] * c[2][q];
        sum += w[3] * c[3][q];
        sum += w[4] * c[4][q];
        sum += w[5] * c[5][q];
        out[q] = (Fresh ? btScalar(0) : out[q]) + sum;
    }
}

// Fills rows [0, count) of one body into A, Fresh as above.
template <bool Fresh>
void fillBodyRows(const btScalar* const J[kComponents], const btScalar* const M[kComponents], const int* rows, int count,
                  const std::vector<int>& runStarts, btScalar* A, int n)
{
    for (int p = 0; p < count; ++p) {
        const btScalar mp[kComponents] = {M[0][p], M[1][p], M[2][p], M[3][p], M[4][p], M[5][p]};
        const btScalar jp[kComponents] = {J[0][p], J[1][p], J[2][p], J[3][p], J[4][p], J[5][p]};
        btScalar* row = A + static_cast<std::size_t>(rows[p]) * static_cast<std::size_t>(n);
        for (std::size_t r = 0; r + 1 < runStarts.size(); ++r) {
            const int from = runStarts[r], to = runStarts[r + 1];
            // Entry q of this run lies at out[q].
            btScalar* out = row + rows[from] - from;
            if (from < p) addWeightedColumns<Fresh>(J, mp, from, std::min(to, p), out);
            if (to > p) addWeightedColumns<Fresh>(M, jp, std::max(from, p), to, out);
        }
    }
}

}  // namespace

bool MyMlcpSolver::solveMLCP(const btContactSolverInfo& infoGlobal)
{
    // False sends the island to the iterative solve, counted as a fallback.
    if (m_pastBound) return false;
    return btMLCPSolver::solveMLCP(infoGlobal);
}

void MyMlcpSolver::createMLCPFast(const btContactSolverInfo& infoGlobal)
{
    const int n = m_allConstraintPtrArray.size();
    m_pastBound = n > kMaxPivotedRows;
    if (m_pastBound) return;
    m_b.resize(n);
    m_bSplit.resize(n);
    m_lo.resize(n);
    m_hi.resize(n);
    for (int i = 0; i < n; ++i) {
        const btSolverConstraint& c = *m_allConstraintPtrArray[i];
        m_b[i] = 0;
        m_bSplit[i] = 0;
        if (!btFuzzyZero(c.m_jacDiagABInv)) {
            m_b[i] = c.m_rhs / c.m_jacDiagABInv;
            m_bSplit[i] = c.m_rhsPenetration / c.m_jacDiagABInv;
        }
        m_lo[i] = c.m_lowerLimit;
        m_hi[i] = c.m_upperLimit;
    }

    // Rows per body (a side whose body is fixed takes no part), then each body's rows in order.
    const int bodyCount = m_tmpSolverBodyPool.size();
    const auto movable = [&](int solverBody) { return m_tmpSolverBodyPool[solverBody].m_originalBody != nullptr; };
    m_bodyStart.assign(static_cast<std::size_t>(bodyCount) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const btSolverConstraint& c = *m_allConstraintPtrArray[i];
        if (movable(c.m_solverBodyIdA)) ++m_bodyStart[static_cast<std::size_t>(c.m_solverBodyIdA) + 1];
        if (movable(c.m_solverBodyIdB)) ++m_bodyStart[static_cast<std::size_t>(c.m_solverBodyIdB) + 1];
    }
    for (int b = 0; b < bodyCount; ++b) m_bodyStart[static_cast<std::size_t>(b) + 1] += m_bodyStart[static_cast<std::size_t>(b)];
    const std::size_t entries = static_cast<std::size_t>(m_bodyStart.back());
    m_entryRows.resize(entries);
    m_jacobian.resize(entries * kComponents);
    m_jacobianInvMass.resize(entries * kComponents);
    {
        std::vector<int> next(m_bodyStart.begin(), m_bodyStart.end() - 1);
        const auto add = [&](int row, int solverBody, const btVector3& normal, const btVector3& relPosCrossNormal) {
            const btRigidBody* body = m_tmpSolverBodyPool[solverBody].m_originalBody;
            const btVector3 normalInvMass = normal * body->getInvMass();
            const btVector3 angularInvInertia = relPosCrossNormal * body->getInvInertiaTensorWorld();
            const std::size_t e = static_cast<std::size_t>(next[static_cast<std::size_t>(solverBody)]++);
            m_entryRows[e] = row;
            for (int k = 0; k < kComponents; ++k) {
                m_jacobian[k * entries + e] = component(normal, relPosCrossNormal, k);
                m_jacobianInvMass[k * entries + e] = component(normalInvMass, angularInvInertia, k);
            }
        };
        for (int i = 0; i < n; ++i) {
            const btSolverConstraint& c = *m_allConstraintPtrArray[i];
            if (movable(c.m_solverBodyIdA)) add(i, c.m_solverBodyIdA, c.m_contactNormal1, c.m_relpos1CrossNormal);
            if (movable(c.m_solverBodyIdB)) add(i, c.m_solverBodyIdB, c.m_contactNormal2, c.m_relpos2CrossNormal);
        }
    }

    m_A.resize(n, n);
    btScalar* A = m_A.getBufferPointerWritable();
    // A body that holds every row (the creation of a creation-on-the-ground island, or the lower
    // of two stacked ones) gives every entry a term. Filled first, it writes its terms into A
    // without reading it, and A need not be cleared. An entry has at most two terms (two rows
    // share at most two bodies), so the order they are added in does not change the sum.
    int coveringBody = -1;
    for (int b = 0; b < bodyCount && n > 0; ++b)
        if (m_bodyStart[static_cast<std::size_t>(b) + 1] - m_bodyStart[static_cast<std::size_t>(b)] == n) coveringBody = b;
    if (n > 0 && coveringBody < 0) std::memset(A, 0, sizeof(btScalar) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n));

    // Entry (i, j) gets, per shared body, (J M^-1)_r . J_s with r the later of the two rows and s
    // the earlier: the product the library forms for its lower triangle and mirrors. Summed
    // linear first, then angular, one term at a time.
    for (int step = coveringBody < 0 ? 0 : -1; step < bodyCount; ++step) {
        if (step == coveringBody) continue;
        const int b = step < 0 ? coveringBody : step;
        const std::size_t first = static_cast<std::size_t>(m_bodyStart[static_cast<std::size_t>(b)]);
        const int count = m_bodyStart[static_cast<std::size_t>(b) + 1] - static_cast<int>(first);
        if (count == 0) continue;
        const int* rows = &m_entryRows[first];
        const btScalar* J[kComponents];
        const btScalar* M[kComponents];
        for (int k = 0; k < kComponents; ++k) {
            J[k] = &m_jacobian[k * entries + first];
            M[k] = &m_jacobianInvMass[k * entries + first];
        }
        // The body's rows fall into runs of consecutive rows (a body on fixed ground: its contact
        // rows, then its friction rows), each of which is one contiguous stretch of a row of A.
        m_runStarts.clear();
        for (int q = 0; q < count; ++q)
            if (q == 0 || rows[q] != rows[q - 1] + 1) m_runStarts.push_back(q);
        m_runStarts.push_back(count);
        if (b == coveringBody) {
            fillBodyRows<true>(J, M, rows, count, m_runStarts, A, n);
        } else {
            fillBodyRows<false>(J, M, rows, count, m_runStarts, A, n);
        }
    }

    const btScalar cfm = infoGlobal.m_globalCfm / infoGlobal.m_timeStep;
    for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] += cfm;

    m_x.resize(n);
    m_xSplit.resize(n);
    const bool warmStart = (infoGlobal.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
    for (int i = 0; i < n; ++i) {
        const btSolverConstraint& c = *m_allConstraintPtrArray[i];
        m_x[i] = warmStart ? btScalar(c.m_appliedImpulse) : btScalar(0);
        m_xSplit[i] = warmStart ? btScalar(c.m_appliedPushImpulse) : btScalar(0);
    }
}
