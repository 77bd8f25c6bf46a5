// Taking bodies out of the world without walking the whole world: the pair cache that knows each
// proxy's partners, and the moving-body list that knows each body's place, must leave everything
// in the order the library's own walks leave it, since the step's results follow that order.
#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PartnerPairCache.h"

namespace {

using PairKey = std::pair<int, int>;

// Stands in for a pair's collision algorithm, so that cleaning a pair can be seen: it notes its
// pair as it goes.
struct MarkedAlgorithm : btCollisionAlgorithm {
    // Keeps a reference to the list, so the list has to outlive the algorithm.
    MarkedAlgorithm(const btCollisionAlgorithmConstructionInfo& info, PairKey pair, std::vector<PairKey>& freedList)
        : btCollisionAlgorithm(info), key(pair), freed(freedList)
    {
    }
    // The library runs an algorithm's destructor before handing its memory back to the dispatcher,
    // so the list follows the order in which pairs are cleaned.
    ~MarkedAlgorithm() override { freed.push_back(key); }
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                          btManifoldResult*) override
    {
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}
    PairKey key;
    std::vector<PairKey>& freed;
};

// Frees the stand-in algorithms; the pairs whose algorithms were freed, in order.
struct RecordingDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void freeCollisionAlgorithm(void* ptr) override { std::free(ptr); }
    std::vector<PairKey> freed;
};

// Joins a cache to a dispatcher of its own, so that the two caches under comparison write separate
// lists of freed pairs. The cache is held by reference and must outlive this object.
struct CacheUnderTest {
    explicit CacheUnderTest(btHashedOverlappingPairCache& c) : cache(c) {}
    btHashedOverlappingPairCache& cache;
    btDefaultCollisionConfiguration configuration;
    RecordingDispatcher dispatcher{&configuration};

    // Lists the pairs in array order without sorting, since that order is what is compared. The
    // library fills the hole of a removed pair with the last one: taking (1,2) out of (1,2),
    // (1,3), (1,4) leaves (1,4), (1,3).
    std::vector<PairKey> pairs()
    {
        std::vector<PairKey> out;
        for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
            const btBroadphasePair& pair = cache.getOverlappingPairArray()[i];
            out.emplace_back(pair.m_pProxy0->getUid(), pair.m_pProxy1->getUid());
        }
        return out;
    }
    void add(btBroadphaseProxy* a, btBroadphaseProxy* b, bool withAlgorithm)
    {
        btBroadphasePair* pair = cache.addOverlappingPair(a, b);
        // Adding a known pair returns the existing entry, which may already own an algorithm;
        // replacing that one would leak it and lose its mark. The result is null when the filters
        // refuse the pair.
        if (pair && withAlgorithm && !pair->m_algorithm) {
            btCollisionAlgorithmConstructionInfo info(&dispatcher, 0);
            void* memory = std::malloc(sizeof(MarkedAlgorithm));
            pair->m_algorithm = new (memory)
                MarkedAlgorithm(info, {pair->m_pProxy0->getUid(), pair->m_pProxy1->getUid()}, dispatcher.freed);
        }
    }
};

TEST(PartnerPairCache, LeavesPairsAndFreedAlgorithmsInTheLibrarysOrder)
{
    // Proxy 1 is a hub, as the ground is: half of all pairs take it.
    constexpr int kProxies = 12;
    std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
    for (int i = 0; i < kProxies; ++i) {
        auto proxy = std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr,
                                                         btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // No broadphase hands out ids here, and the cache orders and hashes a pair by them, so
        // they must be set and distinct.
        proxy->m_uniqueId = i + 1;
        proxies.push_back(std::move(proxy));
    }
    btHashedOverlappingPairCache libraryCache;
    PartnerPairCache partnerCache;
    CacheUnderTest library(libraryCache), ours(partnerCache);

    // A fixed seed repeats the same sequence on each run, so a step number in a failure message
    // can be reached again.
    std::mt19937 random(91);
    std::uniform_int_distribution<int> anyProxy(0, kProxies - 1), anyOperation(0, 9);
    // Half the draws take the hub outright and the rest choose among all twelve, so the hub comes
    // up in about 13 of 24.
    const auto pick = [&] { return proxies[std::size_t(random() % 2 ? 0 : anyProxy(random))].get(); };
    for (int step = 0; step < 3000; ++step) {
        btBroadphaseProxy* a = pick();
        btBroadphaseProxy* b = proxies[std::size_t(anyProxy(random))].get();
        // Of ten values, six add, two remove one pair, one removes all of a proxy's pairs and one
        // cleans them. The surplus of adds keeps the caches filled.
        const int operation = anyOperation(random);
        if (operation < 6) {
            if (a == b) continue;
            const bool withAlgorithm = random() % 2;
            library.add(a, b, withAlgorithm);
            ours.add(a, b, withAlgorithm);
        } else if (operation < 8) {
            // Nothing is filtered out here: a pair that is absent, or a equal to b, must leave
            // both caches alike too.
            libraryCache.removeOverlappingPair(a, b, &library.dispatcher);
            partnerCache.removeOverlappingPair(a, b, &ours.dispatcher);
        } else if (operation < 9) {
            libraryCache.removeOverlappingPairsContainingProxy(a, &library.dispatcher);
            partnerCache.removeOverlappingPairsContainingProxy(a, &ours.dispatcher);
        } else {
            // Cleaning frees the algorithms of a's pairs but leaves the pairs in place, so a later
            // add can give them new ones.
            libraryCache.cleanProxyFromPairs(a, &library.dispatcher);
            partnerCache.cleanProxyFromPairs(a, &ours.dispatcher);
        }
        const std::vector<PairKey> pairs = library.pairs();
        ASSERT_EQ(ours.pairs(), pairs) << "after step " << step << ", operation " << operation;
        // The lists grow over the whole run, so the order of frees within a single call counts as
        // well as which pairs were freed.
        ASSERT_EQ(ours.dispatcher.freed, library.dispatcher.freed) << "after step " << step << ", operation " << operation;
        for (const auto& proxy : proxies) {
            std::size_t count = 0;
            for (const PairKey& pair : pairs) count += pair.first == proxy->getUid() || pair.second == proxy->getUid();
            ASSERT_EQ(partnerCache.partnerCount(proxy.get()), count) << "proxy " << proxy->getUid() << " after step " << step;
        }
    }
    // The hub took part: it gathered many partners and lost them again.
    EXPECT_GT(library.dispatcher.freed.size(), 100u);
    for (const auto& proxy : proxies) {
        libraryCache.removeOverlappingPairsContainingProxy(proxy.get(), &library.dispatcher);
        partnerCache.removeOverlappingPairsContainingProxy(proxy.get(), &ours.dispatcher);
    }
    EXPECT_EQ(partnerCache.getNumOverlappingPairs(), 0);
    EXPECT_EQ(ours.dispatcher.freed, library.dispatcher.freed);
}

// Moving and static bodies added and removed in one order, in our world and in the library's:
// the moving-body lists stay alike, element for element.
TEST(MovingBodyList, RemovalKeepsTheLibrarysOrder)
{
    // Each world gets its own broadphase, dispatcher and solver, so neither can disturb the
    // other's state.
    struct World {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
    };
    World a, b;
    MyDiscreteDynamicsWorld ours(&a.dispatcher, &a.broadphase, &a.solver, &a.configuration);
    btDiscreteDynamicsWorld library(&b.dispatcher, &b.broadphase, &b.solver, &b.configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));

    constexpr int kBodies = 40;
    // Two sets are needed because a body stores its place in the world it was added to and cannot
    // be in both.
    std::vector<std::unique_ptr<btRigidBody>> ourBodies, libraryBodies;
    for (int i = 0; i < kBodies; ++i) {
        // Every fifth is static and never enters the list.
        const float mass = i % 5 == 0 ? 0.0f : 1.0f;
        for (auto* list : {&ourBodies, &libraryBodies}) {
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &box, btVector3(1, 1, 1) * mass);
            // Boxes one unit wide stand three apart, so they do not touch. The user index set
            // below is what matches a body with its twin in the other world.
            info.m_startWorldTransform.setOrigin(btVector3(float(i) * 3, 0, 0));
            list->push_back(std::make_unique<btRigidBody>(info));
            list->back()->setUserIndex(i);
        }
    }
    const auto indices = [](btDiscreteDynamicsWorld& world) {
        std::vector<int> out;
        for (int i = 0; i < world.getNonStaticRigidBodies().size(); ++i) out.push_back(world.getNonStaticRigidBodies()[i]->getUserIndex());
        return out;
    };
    std::vector<bool> inWorld(kBodies, false);
    std::mt19937 random(7);
    for (int step = 0; step < 600; ++step) {
        // Each step toggles one body: it is added if outside and removed if inside, with inWorld
        // speaking for both worlds.
        const auto i = std::size_t(random() % kBodies);
        if (!inWorld[i]) {
            // Both forms of adding.
            if (step % 2) {
                ours.addRigidBody(ourBodies[i].get());
                library.addRigidBody(libraryBodies[i].get());
            } else {
                ours.addRigidBody(ourBodies[i].get(), 1, -1);
                library.addRigidBody(libraryBodies[i].get(), 1, -1);
            }
        } else if (step % 3) {
            ours.removeRigidBody(ourBodies[i].get());
            library.removeRigidBody(libraryBodies[i].get());
        } else {
            // Removing it as a collision object goes the same way.
            ours.removeCollisionObject(ourBodies[i].get());
            library.removeCollisionObject(libraryBodies[i].get());
        }
        inWorld[i] = !inWorld[i];
        // The library's list moves its last element into the gap: removing 2 from 1, 2, 3, 4
        // leaves 1, 4, 3. A removal that closed the gap by shifting would give 1, 3, 4 and fail
        // here.
        ASSERT_EQ(indices(ours), indices(library)) << "after step " << step;
        // This count includes the static bodies, which the moving list leaves out.
        ASSERT_EQ(ours.getNumCollisionObjects(), library.getNumCollisionObjects());
    }
    // The bodies were declared after the worlds and so are destroyed first. Any still inside would
    // leave a dangling pointer for the world's destructor to walk over.
    for (int i = 0; i < kBodies; ++i) {
        if (!inWorld[std::size_t(i)]) continue;
        ours.removeRigidBody(ourBodies[std::size_t(i)].get());
        library.removeRigidBody(libraryBodies[std::size_t(i)].get());
    }
    EXPECT_EQ(ours.getNonStaticRigidBodies().size(), 0);
}

}  // namespace
