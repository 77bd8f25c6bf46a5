// The per-body matrix fill of our MLCP solver against the library's fill, on the islands of a
// table of scenes: every LCP handed to the method must be the same bit for bit, and worlds stepped
// with either solver must stay identical.
#include <gtest/gtest.h>

#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VorlixCommon/Physics/DantzigLcp.h"
#include "VorlixCommon/Physics/MyMlcpSolver.h"

namespace {

// Builds every LCP twice, the library's way first, and counts the values that differ.
class ComparingSolver : public MyMlcpSolver {
public:
    // The base solver keeps the pointer without owning it, so the method has to outlive this
    // object.
    explicit ComparingSolver(btMLCPSolverInterface* method) : MyMlcpSolver(method) {}

    int problems = 0;
    int largestRows = 0;
    int rowsOnTwoBodies = 0;    // rows whose both sides move: entries with two terms
    int jointRows = 0;          // rows of multi-row joints
    // Counts differing entries over all problems of a run; firstMismatch describes only the
    // earliest one.
    long long mismatches = 0;
    std::string firstMismatch;

protected:
    // Runs for every LCP the solver sets up. Both fills write the same members from the same
    // constraint rows, and ours runs last, so the method goes on to solve our version.
    void createMLCPFast(const btContactSolverInfo& info) override
    {
        btMLCPSolver::createMLCPFast(info);
        // These copies have to be taken before the second fill, which overwrites the members.
        const btMatrixXu A = m_A;
        const btVectorXu b = m_b, bSplit = m_bSplit, lo = m_lo, hi = m_hi, x = m_x, xSplit = m_xSplit;
        MyMlcpSolver::createMLCPFast(info);

        const int n = m_allConstraintPtrArray.size();
        ++problems;
        largestRows = std::max(largestRows, n);
        jointRows += m_tmpSolverNonContactConstraintPool.size();
        for (int i = 0; i < n; ++i) {
            const btSolverConstraint& c = *m_allConstraintPtrArray[i];
            // Static bodies share the solver's fixed body, whose m_originalBody is null, so a row
            // counts only when neither side is that one.
            if (m_tmpSolverBodyPool[c.m_solverBodyIdA].m_originalBody && m_tmpSolverBodyPool[c.m_solverBodyIdB].m_originalBody)
                ++rowsOnTwoBodies;
        }
        // Fatal checks, since the loops below index n by n entries. They leave only this function,
        // so the solve itself still continues.
        ASSERT_EQ(m_A.rows(), n);
        ASSERT_EQ(m_A.cols(), n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) note("A", i, j, A(i, j), m_A(i, j));
            note("b", i, 0, b[i], m_b[i]);
            note("bSplit", i, 0, bSplit[i], m_bSplit[i]);
            note("lo", i, 0, lo[i], m_lo[i]);
            note("hi", i, 0, hi[i], m_hi[i]);
            note("x", i, 0, x[i], m_x[i]);
            note("xSplit", i, 0, xSplit[i], m_xSplit[i]);
        }
    }

private:
    void note(const char* what, int i, int j, btScalar library, btScalar ours)
    {
        // An exact comparison without tolerance. A NaN counts as a mismatch even against another
        // NaN, while 0 and -0 count as equal.
        if (library == ours) return;
        // The text is built for the first difference only, which keeps a badly failing run cheap.
        // Nine significant digits are enough to tell any two floats apart.
        if (mismatches++ == 0) {
            std::ostringstream text;
            text << std::setprecision(9) << what << "(" << i << "," << j << ") library " << library << " ours " << ours;
            firstMismatch = text.str();
        }
    }
};

// A world of plain bodies stepped with a given constraint solver.
class World {
public:
    // The world keeps the solver by reference, so the solver must outlive this object. Scenes can
    // still change the solver settings after construction through world().
    explicit World(btConstraintSolver& solver) : m_dispatcher(&m_configuration), m_world(&m_dispatcher, &m_broadphase, &solver, &m_configuration)
    {
        m_world.setGravity(btVector3(0, 0, -10));
        btContactSolverInfo& info = m_world.getSolverInfo();
        // With a batch size of 1 Bullet solves each island by itself instead of gathering small
        // ones into a shared problem.
        info.m_minimumSolverBatchSize = 1;
        info.m_splitImpulse = 0;
    }
    // The Bullet world holds raw pointers, so everything is taken out before the members are
    // destroyed, and constraints go before the bodies they refer to.
    ~World()
    {
        for (auto& constraint : m_constraints) m_world.removeConstraint(constraint.get());
        for (auto& body : m_bodies) m_world.removeRigidBody(body.get());
    }

    // Takes ownership and hands the same pointer back, so one shape can serve several bodies or
    // compound children.
    btCollisionShape* own(btCollisionShape* shape)
    {
        m_shapes.emplace_back(shape);
        return shape;
    }
    // A mass of 0 makes a static body with zero inertia. The turn is in radians about a tilted
    // axis, so a nonzero turn leaves no box face level. The returned pointer stays owned by this
    // object.
    btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& at, float turn = 0)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // Bullet uses this start transform because the construction info carries no motion state.
        info.m_startWorldTransform = btTransform(btQuaternion(btVector3(0.3f, 0.2f, 1).normalized(), turn), at);
        info.m_friction = 0.8f;
        m_bodies.emplace_back(new btRigidBody(info));
        m_world.addRigidBody(m_bodies.back().get());
        return m_bodies.back().get();
    }
    void join(btTypedConstraint* constraint)
    {
        m_constraints.emplace_back(constraint);
        // The second argument switches off collisions between the two joined bodies, which sit
        // close together at the joint.
        m_world.addConstraint(constraint, true);
    }
    // The step index given to the hook starts at 0 in every call.
    void step(int steps)
    {
        for (int s = 0; s < steps; ++s) {
            if (m_beforeStep) m_beforeStep(s);
            // With zero substeps Bullet advances by exactly the time passed in, so each call is
            // one step, and no leftover time is interpolated.
            m_world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
        }
    }
    // Twelve floats for each body in the order they were added, so the states of two worlds built
    // from the same scene line up. Of the rotation quaternion only x, y and z are taken.
    std::vector<float> state() const
    {
        std::vector<float> out;
        for (const auto& body : m_bodies) {
            const btTransform& t = body->getWorldTransform();
            for (int a = 0; a < 3; ++a) {
                out.push_back(t.getOrigin()[a]);
                out.push_back(t.getRotation()[a]);
                out.push_back(body->getLinearVelocity()[a]);
                out.push_back(body->getAngularVelocity()[a]);
            }
        }
        return out;
    }

    btDiscreteDynamicsWorld& world() { return m_world; }
    std::function<void(int)> m_beforeStep;

private:
    // The next four members are built in this order because the dispatcher needs the configuration
    // and the world needs all three before it.
    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btDiscreteDynamicsWorld m_world;
    // Destroyed in reverse order: constraints first, then bodies, then the shapes those bodies
    // point to.
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> m_constraints;
};

// A scene has to build the same world each time it is called, since one test builds it twice and
// compares the results.
struct FillScene {
    std::string name;
    std::function<void(World&)> build;
    bool twoBodyRows = false;  // the scene must give rows on two moving bodies
    bool joints = false;       // ... and rows of multi-row joints
    // Defaults to a function that does nothing, so the tests can call it without checking.
    std::function<void(btContactSolverInfo&)> tune = [](btContactSolverInfo&) {};
};

// The box is 1 thick on either side of z = -1, which puts the ground surface at z = 0.
btRigidBody* ground(World& w)
{
    return w.add(w.own(new btBoxShape(btVector3(50, 50, 1))), 0, btVector3(0, 0, -1));
}

// A flat 5 by 4 grid with the cells left out where x + y is a multiple of 3, which leaves 13 of 20
// and makes an irregular outline. All children share one box, and the 0.5 spacing equals its
// width, so neighbours touch.
btCompoundShape* creationShape(World& w)
{
    auto* compound = static_cast<btCompoundShape*>(w.own(new btCompoundShape()));
    btCollisionShape* box = w.own(new btBoxShape(btVector3(0.25f, 0.25f, 0.25f)));
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y)
            if ((x + y) % 3 != 0) compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(x * 0.5f, y * 0.5f, 0)), box);
    return compound;
}

// A creation: one compound of many boxes resting on the ground, every row on the one body.
void creation(World& w)
{
    ground(w);
    w.add(creationShape(w), 20, btVector3(0, 0, 0.3f), 0.05f);
}

// A creation lying on another: the lower one is on every row, the upper one on some.
void stackedCreations(World& w)
{
    ground(w);
    btCompoundShape* shape = creationShape(w);
    // One compound serves both bodies. Their centres start 0.55 apart in z while a slab is 0.5
    // thick, so the upper one begins just above the lower one and settles onto it.
    w.add(shape, 20, btVector3(0, 0, 0.3f), 0.05f);
    w.add(shape, 10, btVector3(0.3f, 0.2f, 0.85f), 0.3f);
}

// Boxes stacked and leaning on each other: rows between two moving bodies.
void pile(World& w)
{
    ground(w);
    btCollisionShape* box = w.own(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    // Twelve boxes with masses 1, 2 and 3 across each level. The boxes are 1 wide but only 0.9
    // apart in x, so neighbours overlap at the start and push on each other sideways as well as
    // downwards.
    for (int level = 0; level < 4; ++level)
        for (int k = 0; k < 3; ++k) w.add(box, 1.0f + float(k), btVector3(float(k) * 0.9f + 0.1f * float(level), 0.2f * float(k), 0.5f + float(level) * 1.02f), 0.1f * float(level + k));
}

// A chain of boxes joined by hinges and a six-axis joint, hanging from a fixed body and lying on
// the ground, with a kinematic body in the way.
void joints(World& w)
{
    ground(w);
    btCollisionShape* box = w.own(new btBoxShape(btVector3(0.4f, 0.2f, 0.2f)));
    btRigidBody* anchor = w.add(box, 0, btVector3(0, 0, 3));
    btRigidBody* previous = anchor;
    // Links 1 and 3 hang on hinges, 2 and 4 on six-axis joints. Links are 1 apart, so pivots at
    // 0.5 and -0.5 meet halfway between them.
    for (int i = 1; i <= 4; ++i) {
        btRigidBody* link = w.add(box, 1, btVector3(float(i), 0, 3));
        if (i % 2) {
            w.join(new btHingeConstraint(*previous, *link, btVector3(0.5f, 0, 0), btVector3(-0.5f, 0, 0), btVector3(0, 1, 0), btVector3(0, 1, 0)));
        } else {
            btTransform a(btQuaternion::getIdentity(), btVector3(0.5f, 0, 0)), b(btQuaternion::getIdentity(), btVector3(-0.5f, 0, 0));
            auto* six = new btGeneric6DofConstraint(*previous, *link, a, b, true);
            // A range of 0.3 radians either way leaves some play before the angular limits add
            // rows.
            six->setAngularLowerLimit(btVector3(-0.3f, -0.3f, -0.3f));
            six->setAngularUpperLimit(btVector3(0.3f, 0.3f, 0.3f));
            w.join(six);
        }
        previous = link;
    }
    btRigidBody* pusher = w.add(box, 0, btVector3(3.5f, 0, 2.5f));
    pusher->setCollisionFlags(pusher->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Kept from falling asleep, because the hook moves it in every step.
    pusher->setActivationState(DISABLE_DEACTIVATION);
    // The captured pointer stays valid because the hook is stored in the same World that owns the
    // body.
    w.m_beforeStep = [pusher](int s) {
        btTransform t = pusher->getWorldTransform();
        // Rises from z = 2.5 to 3.28 over 40 steps, then jumps back to 2.5 and starts again.
        t.setOrigin(btVector3(3.5f, 0, 2.5f + 0.02f * float(s % 40)));
        pusher->getMotionState() ? pusher->getMotionState()->setWorldTransform(t) : pusher->setWorldTransform(t);
    };
    for (int k = 0; k < 3; ++k) w.add(box, 2, btVector3(float(k) - 1, 2, 0.2f), 0.2f);
}

std::vector<FillScene> scenes()
{
    // Warm starting fills the start vector x from earlier impulses, and a nonzero global CFM adds
    // to the matrix diagonal, so both parts of the fill are compared with real values.
    const auto warmAndSoft = [](btContactSolverInfo& info) {
        info.m_solverMode |= SOLVER_USE_WARMSTARTING;
        info.m_globalCfm = 0.001f;
    };
    const auto splitImpulse = [](btContactSolverInfo& info) {
        info.m_splitImpulse = 1;
        // With a threshold of 0 every penetrating contact uses the split path, so bSplit gets
        // values even from shallow contacts.
        info.m_splitImpulsePenetrationThreshold = 0;
    };
    return {
        {"Creation", creation},
        {"StackedCreations", stackedCreations, true},
        {"Pile", pile, true},
        {"JointsAndKinematic", joints, true, true},
        {"PileWarmStartedWithCfm", pile, true, false, warmAndSoft},
        {"CreationSplitImpulse", creation, false, false, splitImpulse},
        {"JointsSplitImpulse", joints, true, true, splitImpulse},
    };
}

// GoogleTest finds this by argument lookup and prints the scene's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const FillScene& scene, std::ostream* out)
{
    *out << scene.name;
}

class MlcpFill : public ::testing::TestWithParam<FillScene> {};

TEST_P(MlcpFill, BuildsTheLibrarysLcpBitForBit)
{
    const FillScene& scene = GetParam();
    // Declared in order of use: the world points to the solver and the solver to the method, and
    // they are destroyed the other way round.
    DantzigMlcpMethod method;
    ComparingSolver solver(&method);
    World world(solver);
    scene.tune(world.world().getSolverInfo());
    scene.build(world);
    world.step(90);

    // These minimums keep the test from passing on nothing: without contacts or joints there would
    // be no mismatches either.
    EXPECT_GT(solver.problems, 30);
    EXPECT_GE(solver.largestRows, 12);
    if (scene.twoBodyRows) EXPECT_GT(solver.rowsOnTwoBodies, 0);
    if (scene.joints) EXPECT_GT(solver.jointRows, 0);
    EXPECT_EQ(solver.mismatches, 0) << "first: " << solver.firstMismatch;
}

TEST_P(MlcpFill, StepsLikeTheLibrarysSolver)
{
    const FillScene& scene = GetParam();
    // Both sides use the same kind of method, each with its own instance, so a difference in the
    // states can come only from the solver around it.
    DantzigMlcpMethod libraryMethod, ourMethod;
    btMLCPSolver librarySolver(&libraryMethod);
    MyMlcpSolver ourSolver(&ourMethod);
    World library(librarySolver), ours(ourSolver);
    for (World* w : {&library, &ours}) {
        scene.tune(w->world().getSolverInfo());
        scene.build(*w);
        w->step(120);
    }
    // Exact equality after 120 steps, or two seconds: a small difference in an early step would
    // carry on into the later ones.
    EXPECT_EQ(ours.state(), library.state());
}

// The scene names become test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, MlcpFill, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<FillScene>& info) { return info.param.name; });

}  // namespace
