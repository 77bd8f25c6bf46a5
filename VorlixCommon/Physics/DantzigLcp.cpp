#include "VorlixCommon/Physics/DantzigLcp.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum : std::int8_t { kUnprocessed = 0, kClamped = 1, kAtLo = 2, kAtHi = 3 };

constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();

// As many scalars as one SSE register holds; every lane does its own element's arithmetic, so
// the lanes give exactly what one element at a time would.
using Lanes = btScalar __attribute__((vector_size(16)));
constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(btScalar));

// out[k] -= column[k] * s for k in [from, to).
void subtractScaled(btScalar* out, const btScalar* column, btScalar s, int from, int to)
{
    int k = from;
    const Lanes scale = Lanes{} + s;
    for (; k + kLanes <= to; k += kLanes) {
        Lanes o, l;
        std::memcpy(&o, out + k, sizeof o);
        std::memcpy(&l, column + k, sizeof l);
        o -= l * scale;
        std::memcpy(out + k, &o, sizeof o);
    }
    for (; k < to; ++k) out[k] -= column[k] * s;
}

class Pivoting {
public:
    Pivoting(int n, const btScalar* A, btScalar* x, const btScalar* b, btScalar* w, DantzigLcpWorkspace& ws)
        : m_n(n), m_A(A), m_x(x), m_b(b), m_w(w), m_ws(ws)
    {
    }

    btScalar a(int row, int col) const { return m_A[static_cast<std::size_t>(row) * m_n + col]; }

    // Appends j to the clamped set, extending the LDL^T factor by one row.
    void clamp(int j)
    {
        const int c = static_cast<int>(m_ws.active.size());
        // Forward substitution L y = A_Cj, a column of L at a time: each y_k takes its terms in
        // the order of a row-by-row substitution.
        btScalar* y = m_ws.scratch.data();
        for (int k = 0; k < c; ++k) y[k] = a(m_ws.active[static_cast<std::size_t>(k)], j);
        for (int m = 0; m < c; ++m) subtractScaled(y, column(m), y[m], m + 1, c);
        appendClamped(j);
    }

    // As clamp(i) for the variable just driven, whose forward substitution solveClamped has
    // already done (on -A_Ci dir) with the clamped set as it still stands: its values are
    // those of clamp's own, negated when dir is 1, to the bit.
    void clampDriven(int i, btScalar dir)
    {
        const int c = static_cast<int>(m_ws.active.size());
        if (dir > 0) {
            for (int k = 0; k < c; ++k) m_ws.scratch[static_cast<std::size_t>(k)] = -m_ws.forward[static_cast<std::size_t>(k)];
        } else {
            for (int k = 0; k < c; ++k) m_ws.scratch[static_cast<std::size_t>(k)] = m_ws.forward[static_cast<std::size_t>(k)];
        }
        appendClamped(i);
    }

    // Column m of the factor: L[k][m] for k > m.
    const btScalar* column(int m) const { return &m_ws.factor[static_cast<std::size_t>(m) * m_n]; }

    // With y = L^-1 A_Cj in scratch: l = D^-1 y and d_j = A_jj - y . l make j's factor row.
    void appendClamped(int j)
    {
        const int c = static_cast<int>(m_ws.active.size());
        btScalar dj = a(j, j);
        for (int k = 0; k < c; ++k) {
            const btScalar y = m_ws.scratch[static_cast<std::size_t>(k)];
            const btScalar l = y / m_ws.diagonal[static_cast<std::size_t>(k)];
            m_ws.factor[static_cast<std::size_t>(k) * m_n + c] = l;
            dj -= y * l;
        }
        m_ws.diagonal[static_cast<std::size_t>(c)] = dj;
        m_ws.active.push_back(j);
        m_ws.state[static_cast<std::size_t>(j)] = kClamped;
    }

    // Takes the clamped variable at factor position p out. Factor rows before p depend only on
    // the variables before p and stay; the rows after it are made again.
    void unclamp(int p, std::int8_t newState)
    {
        const int j = m_ws.active[static_cast<std::size_t>(p)];
        m_ws.state[static_cast<std::size_t>(j)] = newState;
        m_ws.rest.assign(m_ws.active.begin() + p + 1, m_ws.active.end());
        m_ws.active.resize(static_cast<std::size_t>(p));
        for (int v : m_ws.rest) clamp(v);
    }

    // z = A_CC^-1 r over the clamped set (r and z indexed by factor position).
    void solveClamped(std::vector<btScalar>& r) const
    {
        const int c = static_cast<int>(m_ws.active.size());
        btScalar* z = r.data();
        // L v = r a column at a time, each v_k taking its terms in row order.
        for (int m = 0; m < c; ++m) subtractScaled(z, column(m), z[m], m + 1, c);
        // Kept for clampDriven.
        m_ws.forward.assign(r.begin(), r.begin() + c);
        for (int k = 0; k < c; ++k) z[k] /= m_ws.diagonal[static_cast<std::size_t>(k)];
        // L^T z = v: row k of L^T is column k of L.
        for (int k = c - 1; k >= 0; --k) {
            const btScalar* lk = column(k);
            btScalar v = z[k];
            for (int m = k + 1; m < c; ++m) v -= lk[m] * z[m];
            z[k] = v;
        }
    }

    // Drives variable i until its complementarity holds. False on a non-positive step.
    bool drive(int i)
    {
        const btScalar* lo = m_ws.lo.data();
        const btScalar* hi = m_ws.hi.data();
        std::vector<btScalar>& dx = m_ws.dx;
        std::vector<btScalar>& dw = m_ws.dw;
        for (;;) {
            const btScalar dir = m_w[i] <= 0 ? btScalar(1) : btScalar(-1);
            const int c = static_cast<int>(m_ws.active.size());
            // Clamped variables move so that their slack stays zero: dx_C = -A_CC^-1 A_Ci dir.
            for (int k = 0; k < c; ++k) m_ws.rhs[static_cast<std::size_t>(k)] = -a(m_ws.active[static_cast<std::size_t>(k)], i) * dir;
            solveClamped(m_ws.rhs);
            for (int k = 0; k < c; ++k) dx[static_cast<std::size_t>(m_ws.active[static_cast<std::size_t>(k)])] = m_ws.rhs[static_cast<std::size_t>(k)];
            // Slack changes of i and of the variables held at a bound.
            const auto slackChange = [&](int row) {
                btScalar v = a(row, i) * dir;
                for (int k = 0; k < c; ++k) {
                    const int col = m_ws.active[static_cast<std::size_t>(k)];
                    v += a(row, col) * dx[static_cast<std::size_t>(col)];
                }
                return v;
            };
            dw[static_cast<std::size_t>(i)] = slackChange(i);

            // The largest step before something changes set.
            btScalar s = -m_w[i] / dw[static_cast<std::size_t>(i)];
            int command = 1;
            int which = i;
            if (dir > 0) {
                if (hi[i] < kInfinity) {
                    const btScalar s2 = (hi[i] - m_x[i]) * dir;
                    if (s2 < s) { s = s2; command = 3; }
                }
            } else if (lo[i] > -kInfinity) {
                const btScalar s2 = (lo[i] - m_x[i]) * dir;
                if (s2 < s) { s = s2; command = 2; }
            }
            for (int step = 0; step < m_position; ++step) {
                const int k = m_ws.order[static_cast<std::size_t>(step)];
                const std::int8_t st = m_ws.state[static_cast<std::size_t>(k)];
                if (st != kAtLo && st != kAtHi) continue;
                dw[static_cast<std::size_t>(k)] = slackChange(k);
                const btScalar d = dw[static_cast<std::size_t>(k)];
                if ((st == kAtLo && d < 0) || (st == kAtHi && d > 0)) {
                    if (lo[k] == 0 && hi[k] == 0) continue;
                    const btScalar s2 = -m_w[k] / d;
                    if (s2 < s) { s = s2; command = 4; which = k; }
                }
            }
            int clampedPosition = -1;
            for (int p = 0; p < c; ++p) {
                const int k = m_ws.active[static_cast<std::size_t>(p)];
                const btScalar d = dx[static_cast<std::size_t>(k)];
                if (lo[k] > -kInfinity && d < 0) {
                    const btScalar s2 = (lo[k] - m_x[k]) / d;
                    if (s2 < s) { s = s2; command = 5; which = k; clampedPosition = p; }
                }
                if (hi[k] < kInfinity && d > 0) {
                    const btScalar s2 = (hi[k] - m_x[k]) / d;
                    if (s2 < s) { s = s2; command = 6; which = k; clampedPosition = p; }
                }
            }
            if (!(s > 0)) return false;

            for (int p = 0; p < c; ++p) {
                const int k = m_ws.active[static_cast<std::size_t>(p)];
                m_x[k] += s * dx[static_cast<std::size_t>(k)];
            }
            m_x[i] += s * dir;
            for (int step = 0; step < m_position; ++step) {
                const int k = m_ws.order[static_cast<std::size_t>(step)];
                const std::int8_t st = m_ws.state[static_cast<std::size_t>(k)];
                if (st == kAtLo || st == kAtHi) m_w[k] += s * dw[static_cast<std::size_t>(k)];
            }
            m_w[i] += s * dw[static_cast<std::size_t>(i)];

            switch (command) {
            case 1:
                m_w[i] = 0;
                clampDriven(i, dir);
                return true;
            case 2:
                m_x[i] = lo[i];
                m_ws.state[static_cast<std::size_t>(i)] = kAtLo;
                return true;
            case 3:
                m_x[i] = hi[i];
                m_ws.state[static_cast<std::size_t>(i)] = kAtHi;
                return true;
            case 4:
                m_w[which] = 0;
                clamp(which);
                break;
            case 5:
                m_x[which] = lo[which];
                unclamp(clampedPosition, kAtLo);
                break;
            default:
                m_x[which] = hi[which];
                unclamp(clampedPosition, kAtHi);
                break;
            }
        }
    }

    bool run(const int* findex, const btScalar* lo0, const btScalar* hi0)
    {
        bool frictionBoundsSet = false;
        for (m_position = 0; m_position < m_n; ++m_position) {
            const int i = m_ws.order[static_cast<std::size_t>(m_position)];
            if (findex && findex[i] >= 0) {
                // Friction rows come last. Their bounds are all set once, from the normal forces
                // as they stand when every other row is solved.
                if (!frictionBoundsSet) {
                    for (int step = m_position; step < m_n; ++step) {
                        const int k = m_ws.order[static_cast<std::size_t>(step)];
                        m_ws.hi[static_cast<std::size_t>(k)] = std::fabs(hi0[k] * m_x[findex[k]]);
                        m_ws.lo[static_cast<std::size_t>(k)] = -m_ws.hi[static_cast<std::size_t>(k)];
                    }
                    frictionBoundsSet = true;
                }
            } else {
                m_ws.lo[static_cast<std::size_t>(i)] = lo0[i];
                m_ws.hi[static_cast<std::size_t>(i)] = hi0[i];
            }
            // Slack of i with every variable so far at its current value.
            btScalar wi = -m_b[i];
            for (int step = 0; step < m_position; ++step) {
                const int k = m_ws.order[static_cast<std::size_t>(step)];
                wi += a(i, k) * m_x[k];
            }
            m_w[i] = wi;
            const btScalar lo = m_ws.lo[static_cast<std::size_t>(i)];
            const btScalar hi = m_ws.hi[static_cast<std::size_t>(i)];
            if (lo == 0 && wi >= 0) {
                m_ws.state[static_cast<std::size_t>(i)] = kAtLo;
            } else if (hi == 0 && wi <= 0) {
                m_ws.state[static_cast<std::size_t>(i)] = kAtHi;
            } else if (wi == 0) {
                clamp(i);
            } else if (!drive(i)) {
                for (int step = m_position; step < m_n; ++step) {
                    const int k = m_ws.order[static_cast<std::size_t>(step)];
                    m_x[k] = 0;
                    m_w[k] = 0;
                }
                return false;
            }
        }
        return true;
    }

private:
    int m_n;
    const btScalar* m_A;
    btScalar* m_x;
    const btScalar* m_b;
    btScalar* m_w;
    DantzigLcpWorkspace& m_ws;
    int m_position = 0;
};

}  // namespace

bool solveDantzigLcp(int n, const btScalar* A, btScalar* x, const btScalar* b, btScalar* w, const btScalar* lo,
                     const btScalar* hi, const int* findex, DantzigLcpWorkspace& ws)
{
    if (n <= 0) return true;
    const std::size_t size = static_cast<std::size_t>(n);
    ws.order.clear();
    ws.active.clear();
    ws.state.assign(size, kUnprocessed);
    ws.lo.assign(size, 0);
    ws.hi.assign(size, 0);
    if (ws.factor.size() < size * size) ws.factor.resize(size * size);
    ws.diagonal.assign(size, 0);
    ws.dx.assign(size, 0);
    ws.dw.assign(size, 0);
    ws.rhs.assign(size, 0);
    ws.scratch.assign(size, 0);
    for (int i = 0; i < n; ++i) {
        x[i] = 0;
        w[i] = 0;
    }
    // Unbounded variables first, friction rows last (their bounds need their normal's force).
    const auto unbounded = [&](int i) { return lo[i] == -kInfinity && hi[i] == kInfinity && !(findex && findex[i] >= 0); };
    const auto friction = [&](int i) { return findex && findex[i] >= 0; };
    for (int i = 0; i < n; ++i)
        if (unbounded(i)) ws.order.push_back(i);
    for (int i = 0; i < n; ++i)
        if (!unbounded(i) && !friction(i)) ws.order.push_back(i);
    for (int i = 0; i < n; ++i)
        if (friction(i)) ws.order.push_back(i);
    Pivoting pivoting(n, A, x, b, w, ws);
    return pivoting.run(findex, lo, hi);
}

bool DantzigMlcpMethod::solveMLCP(const btMatrixXu& A, const btVectorXu& b, btVectorXu& x, const btVectorXu& lo,
                                  const btVectorXu& hi, const btAlignedObjectArray<int>& limitDependency, int, bool)
{
    const int n = b.rows();
    if (n == 0) return true;
    if (n > m_largestProblem) m_largestProblem = n;
    const std::size_t size = static_cast<std::size_t>(n);
    m_b.resize(size);
    m_x.resize(size);
    m_w.resize(size);
    m_lo.resize(size);
    m_hi.resize(size);
    m_findex.resize(size);
    for (int i = 0; i < n; ++i) {
        m_b[static_cast<std::size_t>(i)] = b[i];
        m_lo[static_cast<std::size_t>(i)] = lo[i];
        m_hi[static_cast<std::size_t>(i)] = hi[i];
        m_findex[static_cast<std::size_t>(i)] = limitDependency[i];
    }
    // The solve only reads A: it works on the matrix's own storage (row-major, stride n).
    if (A.rows() != n || A.cols() != n) return false;
    if (!solveDantzigLcp(n, A.getBufferPointer(), m_x.data(), m_b.data(), m_w.data(), m_lo.data(), m_hi.data(), m_findex.data(),
                         m_workspace))
        return false;
    for (int i = 0; i < n; ++i) {
        const btScalar value = m_x[static_cast<std::size_t>(i)];
        if (value != value || value >= kAcceptableLimit || value <= -kAcceptableLimit) return false;
    }
    for (int i = 0; i < n; ++i) x[i] = m_x[static_cast<std::size_t>(i)];
    return true;
}
