// Engine objects let go of by the thousand (a stopped script content's effects and area triggers):
// once the side that owns them has dropped them, the process hands their memory back to the
// system, even with blocks still in use made after them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "support/JsonText.h"

namespace {

long residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// Objects of one kind, made in batches with a frame between them and then all let go of.
class Dropper {
public:
    virtual ~Dropper() = default;
    virtual void make(int count) = 0;
    virtual void dropAll() = 0;
    // A frame of the side that owns them.
    virtual void frame() = 0;
    virtual std::size_t left() const = 0;
};

class Effects : public Dropper {
public:
    Effects() { m_manager.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})")); }
    void make(int count) override
    {
        for (int i = 0; i < count; ++i) m_kept.push_back(m_manager.createEffect("Hum"));
    }
    void dropAll() override
    {
        for (const auto& effect : m_kept) effect->destroy();
        m_kept = {};
    }
    void frame() override
    {
        m_manager.synchronize();
        m_manager.preRender(0.0f);
    }
    std::size_t left() const override { return m_manager.effectCount(); }

private:
    EffectManager m_manager;
    std::vector<std::shared_ptr<Effect>> m_kept;
};

class AreaTriggers : public Dropper {
public:
    void make(int count) override
    {
        // Apart from each other: no pair of them overlaps.
        for (int i = 0; i < count; ++i, ++m_made) {
            const auto id = m_triggers.addBoxAreaTrigger({1, 1, 1}, btVector3(float(m_made % 300) * 8.0f, float(m_made / 300) * 8.0f, 500.0f),
                                                         AreaTriggerManager::kFilterAll);
            if (id) m_ids.push_back(*id);
        }
    }
    void dropAll() override
    {
        for (const std::uint32_t id : m_ids) m_triggers.removeAreaTrigger(id);
        m_ids = {};
    }
    void frame() override
    {
        m_session.registry->synchronizedUpdate(kPhysicsTickSeconds);
        m_session.runFrames(1);
    }
    std::size_t left() const override
    {
        std::size_t sensors = 0;
        const auto& objects = m_session.physics().getDynamicsWorld()->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) sensors += btGhostObject::upcast(objects[i]) != nullptr ? 1 : 0;
        return sensors;
    }

private:
    registrytest::ServerSession m_session;
    AreaTriggerManager m_triggers;
    std::vector<std::uint32_t> m_ids;
    int m_made = 0;
};

struct LetGo {
    const char* name;
    std::function<std::unique_ptr<Dropper>()> make;
    int objects;
    int batches;
};

void PrintTo(const LetGo& letGo, std::ostream* out) { *out << letGo.name; }

class DroppedObjects : public ::testing::TestWithParam<LetGo> {};

TEST_P(DroppedObjects, GiveTheirMemoryBackToTheSystem)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer keeps freed memory in its own quarantine";
#endif
    const LetGo& letGo = GetParam();
    std::unique_ptr<Dropper> objects = letGo.make();
    objects->frame();
    const std::size_t leftBefore = objects->left();
    // What the tests before this one left in the heap goes first.
    malloc_trim(0);
    const long before = residentMiB();
    for (int batch = 0; batch < letGo.batches; ++batch) {
        objects->make(letGo.objects / letGo.batches);
        objects->frame();
    }
    // Blocks made after the objects and still in use keep the heap from shrinking from its top.
    std::vector<std::unique_ptr<char[]>> after;
    for (int i = 0; i < 64; ++i) after.push_back(std::make_unique<char[]>(64));
    const long held = residentMiB();
    ASSERT_GT(held, before + 32) << "the objects should take more than 32 MiB";
    objects->dropAll();
    objects->frame();
    objects->frame();
    EXPECT_EQ(objects->left(), leftBefore);
    // What stays is the heap's fragments among the blocks still in use.
    EXPECT_LT(residentMiB(), before + 24) << "before " << before << " MiB, holding " << held << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DroppedObjects,
    ::testing::Values(LetGo{"effectsMadeAtOnce", [] { return std::make_unique<Effects>(); }, 300000, 1},
                      LetGo{"effectsMadeOverThirtyFrames", [] { return std::make_unique<Effects>(); }, 300000, 30},
                      LetGo{"areaTriggers", [] { return std::make_unique<AreaTriggers>(); }, 60000, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
