// Effects let go of by the thousand (a stopped script content's, a world unloaded): once the
// render side has dropped them, the process hands their memory back to the system, even with
// blocks still in use made after them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "VorlixCommon/Effects/EffectManager.h"
#include "support/JsonText.h"

namespace {

long residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

struct LetGo {
    const char* name;
    // Effects made, in batches with a frame between them, then let go of at once.
    int effects;
    int batches;
};

void PrintTo(const LetGo& letGo, std::ostream* out) { *out << letGo.name; }

class EffectMemory : public ::testing::TestWithParam<LetGo> {};

TEST_P(EffectMemory, GoesBackToTheSystemOnceTheRenderSideDropsTheEffects)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer keeps freed memory in its own quarantine";
#endif
    EffectManager manager;
    manager.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})"));
    const auto frame = [&] {
        manager.synchronize();
        manager.preRender(0.0f);
    };
    frame();
    // What the tests before this one left in the heap goes first.
    malloc_trim(0);
    const long before = residentMiB();
    std::vector<std::shared_ptr<Effect>> kept;
    kept.reserve(GetParam().effects);
    for (int batch = 0; batch < GetParam().batches; ++batch) {
        for (int i = 0; i < GetParam().effects / GetParam().batches; ++i) kept.push_back(manager.createEffect("Hum"));
        frame();
    }
    // Blocks made after the effects and still in use keep the heap from shrinking from its top.
    std::vector<std::unique_ptr<char[]>> after;
    for (int i = 0; i < 64; ++i) after.push_back(std::make_unique<char[]>(64));
    const long held = residentMiB();
    ASSERT_GT(held, before + 32) << "the effects should take more than 32 MiB";
    for (const auto& effect : kept) effect->destroy();
    kept.clear();
    kept.shrink_to_fit();
    frame();
    frame();
    EXPECT_EQ(manager.effectCount(), 0u);
    EXPECT_LT(residentMiB(), before + 16) << "before " << before << " MiB, holding " << held << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectMemory,
                         ::testing::Values(LetGo{"madeAtOnce", 300000, 1}, LetGo{"madeOverThirtyFrames", 300000, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
