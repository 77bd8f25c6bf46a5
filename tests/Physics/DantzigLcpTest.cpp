// Our boxed LCP solver against the library's Dantzig routine on a table of problems, failing ones
// included, and the MLCP method's refusals.
#include <gtest/gtest.h>

#include <BulletDynamics/MLCPSolvers/btDantzigLCP.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "VorlixCommon/Physics/DantzigLcp.h"

namespace {

constexpr btScalar kInf = std::numeric_limits<btScalar>::infinity();

struct LcpCase {
    std::string name;
    int n = 0;
    std::vector<btScalar> A, b, lo, hi;
    std::vector<int> findex;
};

// M M^T + shift I for a deterministic M: symmetric, positive definite when shift > 0.
std::vector<btScalar> spd(int n, unsigned seed, btScalar shift)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<btScalar> m(static_cast<std::size_t>(n * n));
    for (btScalar& v : m) v = value(random);
    std::vector<btScalar> a(static_cast<std::size_t>(n * n), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            btScalar sum = i == j ? shift : 0;
            for (int k = 0; k < n; ++k) sum += m[std::size_t(i * n + k)] * m[std::size_t(j * n + k)];
            a[std::size_t(i * n + j)] = sum;
        }
    }
    return a;
}

LcpCase randomCase(const std::string& name, int n, unsigned seed, btScalar shift, bool withFriction)
{
    LcpCase c{name, n, spd(n, seed, shift), {}, {}, {}, {}};
    std::mt19937 random(seed * 7919u + 1u);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int i = 0; i < n; ++i) {
        c.b.push_back(value(random));
        const int kind = withFriction ? i % 3 : int(random() % 4);
        if (withFriction) {
            // A normal and its two friction directions.
            c.lo.push_back(kind == 0 ? 0 : -0.6f);
            c.hi.push_back(kind == 0 ? kInf : 0.6f);
            c.findex.push_back(kind == 0 ? -1 : i - kind);
        } else {
            c.lo.push_back(kind == 0 ? -kInf : (kind == 1 ? 0 : -0.5f));
            c.hi.push_back(kind == 0 ? kInf : (kind == 3 ? 0.25f : kInf));
            c.findex.push_back(-1);
        }
    }
    return c;
}

std::vector<LcpCase> cases()
{
    std::vector<LcpCase> out;
    out.push_back({"Unbounded", 3, {4, 1, 0, 1, 3, 1, 0, 1, 2}, {1, 2, 3}, {-kInf, -kInf, -kInf}, {kInf, kInf, kInf}, {-1, -1, -1}});
    out.push_back({"PushingContacts", 2, {2, 1, 1, 2}, {1, 1}, {0, 0}, {kInf, kInf}, {-1, -1}});
    out.push_back({"SeparatingContacts", 2, {2, 1, 1, 2}, {-1, -3}, {0, 0}, {kInf, kInf}, {-1, -1}});
    out.push_back({"OneContactLifts", 2, {2, 1.5f, 1.5f, 2}, {2, 0.5f}, {0, 0}, {kInf, kInf}, {-1, -1}});
    out.push_back({"UpperBoundReached", 2, {1, 0, 0, 1}, {5, -5}, {-1, -1}, {1, 1}, {-1, -1}});
    out.push_back({"FrictionCone", 3, {3, 0.5f, 0.2f, 0.5f, 2, 0.1f, 0.2f, 0.1f, 2}, {3, 4, -4}, {0, -0.5f, -0.5f},
                   {kInf, 0.5f, 0.5f}, {-1, 0, 0}});
    out.push_back({"FixedAtZero", 2, {1, 0.5f, 0.5f, 1}, {1, 1}, {0, 0}, {0, kInf}, {-1, -1}});
    // Not positive definite: driving the first variable finds no positive step.
    out.push_back({"IndefiniteFails", 2, {-1, 0, 0, 1}, {1, 1}, {0, 0}, {kInf, kInf}, {-1, -1}});
    // No curvature along the first variable: the routine takes an infinite step and reports
    // success; the MLCP method refuses such an answer.
    out.push_back({"ZeroDiagonalBlowsUp", 2, {0, 1, 1, 0}, {1, 1}, {0, 0}, {kInf, kInf}, {-1, -1}});
    for (unsigned seed = 1; seed <= 12; ++seed) {
        out.push_back(randomCase("Mixed" + std::to_string(seed), 4 + int(seed % 9), seed, 0.1f, false));
        out.push_back(randomCase("Friction" + std::to_string(seed), 3 * (1 + int(seed % 5)), seed + 100, 0.1f, true));
    }
    out.push_back(randomCase("IndefiniteMixedFails", 6, 77, -3.0f, false));
    return out;
}

class DantzigLcpTable : public ::testing::TestWithParam<LcpCase> {};

TEST_P(DantzigLcpTable, MatchesTheLibraryRoutine)
{
    const LcpCase& c = GetParam();
    const std::size_t n = static_cast<std::size_t>(c.n);

    // The library's routine may rearrange its inputs: it gets copies.
    std::vector<btScalar> A = c.A, b = c.b, lo = c.lo, hi = c.hi, x(n, 0), w(n, 0);
    std::vector<int> findex = c.findex;
    btDantzigScratchMemory scratch;
    const bool libraryOk = btSolveDantzigLCP(c.n, A.data(), x.data(), b.data(), w.data(), 0, lo.data(), hi.data(), findex.data(), scratch);

    DantzigLcpWorkspace workspace;
    std::vector<btScalar> ours(n, 99), ourW(n, 0);
    const bool ok = solveDantzigLcp(c.n, c.A.data(), ours.data(), c.b.data(), ourW.data(), c.lo.data(), c.hi.data(),
                                    c.findex.data(), workspace);
    ASSERT_EQ(ok, libraryOk);
    if (!ok) return;
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) {
            EXPECT_EQ(ours[i], x[i]) << "x" << i;
            finite = false;
            continue;
        }
        EXPECT_NEAR(ours[i], x[i], 1e-4f * (1 + std::fabs(x[i]))) << "x" << i;
    }
    if (!finite) return;

    // The answer is a solution: A x - b = w, and each w respects its variable's bound.
    for (std::size_t i = 0; i < n; ++i) {
        btScalar r = -c.b[i];
        for (std::size_t j = 0; j < n; ++j) r += c.A[i * n + j] * ours[j];
        EXPECT_NEAR(r, ourW[i], 1e-3f) << "w" << i;
        // A friction row's bounds follow from its normal's force at the time they were set, which
        // the answer does not show; its value was compared with the library's above.
        if (c.findex[i] >= 0) continue;
        const btScalar l = c.lo[i], h = c.hi[i];
        EXPECT_GE(ours[i], l - 1e-5f);
        EXPECT_LE(ours[i], h + 1e-5f);
        if (ours[i] > l + 1e-4f && ours[i] < h - 1e-4f) EXPECT_NEAR(ourW[i], 0, 1e-3f) << "w" << i;
        if (ourW[i] > 1e-3f) EXPECT_NEAR(ours[i], l, 1e-4f) << "x" << i;
        if (ourW[i] < -1e-3f) EXPECT_NEAR(ours[i], h, 1e-4f) << "x" << i;
    }

    // The same workspace gives the same bits again.
    std::vector<btScalar> again(n, -1), againW(n, 0);
    ASSERT_TRUE(solveDantzigLcp(c.n, c.A.data(), again.data(), c.b.data(), againW.data(), c.lo.data(), c.hi.data(),
                                c.findex.data(), workspace));
    EXPECT_EQ(again, ours);
}

INSTANTIATE_TEST_SUITE_P(Problems, DantzigLcpTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<LcpCase>& info) { return info.param.name; });

TEST(DantzigMlcpMethod, RefusesBlownUpSolutionsAndFailedPivots)
{
    DantzigMlcpMethod method;
    btMatrixXu A(1, 1);
    btVectorXu b(1), x(1), lo(1), hi(1);
    btAlignedObjectArray<int> findex;
    findex.push_back(-1);
    lo[0] = -kInf;
    hi[0] = kInf;

    A.setElem(0, 0, 1e-4f);
    b[0] = 1;  // x = 10,000: beyond what a sound step gives
    x[0] = 0;
    EXPECT_FALSE(method.solveMLCP(A, b, x, lo, hi, findex, 0));

    A.setElem(0, 0, 2);
    b[0] = 1;
    ASSERT_TRUE(method.solveMLCP(A, b, x, lo, hi, findex, 0));
    EXPECT_FLOAT_EQ(x[0], 0.5f);

    A.setElem(0, 0, -2);  // the pivot finds no positive step
    lo[0] = 0;
    x[0] = 7;
    EXPECT_FALSE(method.solveMLCP(A, b, x, lo, hi, findex, 0));
    EXPECT_EQ(x[0], 7);  // a refused solve leaves the caller's values
}

}  // namespace
