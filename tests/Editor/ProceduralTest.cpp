// Procedural asset placement: repeatable runs, the spacing it keeps within and across assets,
// the veto, and the limits a configuration file cannot pass.
#include <gtest/gtest.h>

#include "editor/TerrainProceduralGeneration.h"
#include "support/TestSupport.h"

using namespace ordwright;

namespace {

// Builds one entry of the asset list as JSON text. The name is inserted without escaping, so it
// must hold no quotes or backslashes. std::to_string writes six decimals, which still keeps a
// spacing of 0.001 as 0.001000.
std::string asset(const std::string& name, float radius, float spacing, int starting, int maximum, float multiplier,
                  float frequency = 0.0f)
{
    return "{\"name\": \"" + name + "\", \"radius\": " + std::to_string(radius) + ", \"spacing\": " +
           std::to_string(spacing) + ", \"startingSamples\": " + std::to_string(starting) + ", \"maxSamples\": " +
           std::to_string(maximum) + ", \"spacingMultiplier\": " + std::to_string(multiplier) +
           ", \"simplexOctaves\": 3, \"simplexFrequency\": " + std::to_string(frequency) +
           ", \"simplexAmplitude\": 1, \"simplexThreshold\": 0.5}";
}

// Joins the entries into a whole configuration. The default seed is shared by the tests, so two
// texts differ in seed only where one is passed.
std::string configuration(const std::vector<std::string>& assets, int seed = 77)
{
    std::string list;
    // The comma goes in front of an entry once the list holds something, so one asset gets no
    // separator and no assets give an empty array.
    for (const std::string& a : assets)
        list += (list.empty() ? "" : ", ") + a;
    return "{\"seed\": " + std::to_string(seed) + ", \"debug_grid\": true, \"assets\": [" + list + "]}";
}

// Returns 0 for any position, which vetoes nothing. The veto test passes a sampler with all bits
// set instead.
const TerrainProceduralGeneration::Sampler kAnywhere = [](const glm::vec2&) { return 0u; };

// Finds the smallest distance in x and y over all pairs, one from each list. Pass same as true
// when both arguments are one list: a sample paired with itself would otherwise give 0.
float closest(const std::vector<TerrainProceduralGeneration::Sample>& a, const std::vector<TerrainProceduralGeneration::Sample>& b,
              bool same)
{
    // With no pair to compare this large value is returned, and a minimum spacing check would then
    // pass. Callers check separately that the lists are filled.
    float d = 1e9f;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            if (!same || i != j)
                d = std::min(d, glm::length(glm::vec2(a[i].x - b[j].x, a[i].y - b[j].y)));
    return d;
}

}  // namespace

TEST(ProceduralPlacement, ASeededRunRepeatsAndKeepsItsSpacing)
{
    const std::string text = configuration({asset("Pine", 3.0f, 9.0f, 5, 12, 1.0f), asset("Rock", 1.0f, 2.0f, 5, 40, 0.5f)});
    TerrainProceduralGeneration first, second;
    // Two separate objects read the same text, so equal results cannot come from state left in one
    // of them.
    ASSERT_TRUE(first.generateFromText(text, kAnywhere));
    ASSERT_TRUE(second.generateFromText(text, kAnywhere));
    ASSERT_EQ(first.gridCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The sizes must match before the loop below, which indexes both lists with one counter.
        ASSERT_EQ(first.samples(i).size(), second.samples(i).size());
        // Five is the number of starting samples, so a larger count shows that the run went on
        // from them.
        ASSERT_GT(first.samples(i).size(), 5u) << "asset " << i;
        for (std::size_t k = 0; k < first.samples(i).size(); ++k) {
            // Compared exactly, without a tolerance: a repeated run must give the same floats, not
            // merely close ones.
            EXPECT_EQ(first.samples(i)[k].x, second.samples(i)[k].x);
            EXPECT_EQ(first.samples(i)[k].y, second.samples(i)[k].y);
        }
        for (const auto& s : first.samples(i)) {
            ASSERT_GE(s.x, 0.0f);
            ASSERT_LT(s.x, 128.0f);
        }
    }
    EXPECT_GE(closest(first.samples(0), first.samples(0), true), 9.0f);
    EXPECT_GE(closest(first.samples(1), first.samples(1), true), 2.0f);
    // A later, smaller asset keeps its throw distance minus its radius plus the earlier radius.
    EXPECT_GE(closest(first.samples(1), first.samples(0), false), 2.0f - 1.0f + 3.0f);
    // With noise the points carry their noise value.
    TerrainProceduralGeneration noisy;
    // The only run with a frequency other than 0; the other assets leave it at the default.
    ASSERT_TRUE(noisy.generateFromText(configuration({asset("Bush", 0.5f, 3.0f, 5, 500, 0.5f, 0.05f)}), kAnywhere));
    ASSERT_GT(noisy.samples(0).size(), 5u);
    for (const auto& s : noisy.samples(0)) {
        ASSERT_GE(s.value, 0.0f);
        ASSERT_LE(s.value, 1.0f);
    }
    TerrainProceduralGeneration other;
    ASSERT_TRUE(other.generateFromText(configuration({asset("Pine", 3.0f, 9.0f, 5, 500, 1.0f)}, 78), kAnywhere));
    EXPECT_NE(other.samples(0)[0].x, first.samples(0)[0].x);
}

TEST(ProceduralPlacement, AVetoEverywhereLeavesNoSamples)
{
    TerrainProceduralGeneration placement;
    // A run in which every position is refused still succeeds; its asset just ends up with an
    // empty list.
    ASSERT_TRUE(placement.generateFromText(configuration({asset("Pine", 3.0f, 9.0f, 5, 500, 1.0f)}),
                                           [](const glm::vec2&) { return 0xFFFFFFFFu; }));
    EXPECT_TRUE(placement.samples(0).empty());
}

TEST(ProceduralPlacement, TheFilesLimitsAreHeld)
{
    // Set up before the first run so that it is there when the messages checked below are written.
    testsupport::RecordingConsole console;
    // All nine share one name, so the count of 8 below also shows that equal names are not merged.
    std::vector<std::string> nine(9, asset("Rock", 1.0f, 20.0f, 2, 50, 1.0f));
    TerrainProceduralGeneration placement;
    ASSERT_TRUE(placement.generateFromText(configuration(nine), kAnywhere));
    EXPECT_EQ(placement.gridCount(), 8);
    EXPECT_TRUE(console.contains("only the first 8"));

    // Each entry has its own extreme: no spacing, a negative multiplier, a spacing far below the
    // radius, and huge sample counts. Two billion still fits a 32-bit int.
    const std::vector<std::string> odd = {asset("Zero", 1.0f, 0.0f, 5, 50, 1.0f), asset("Negative", 1.0f, 5.0f, 5, 50, -1.0f),
                                          asset("Tiny", 1.0f, 0.001f, 5, 50, 1.0f), asset("Many", 0.5f, 3.0f, 5000, 2000000000, 0.2f)};
    // The object that held 8 grids is used again, and the count of 4 shows that a new run replaces
    // the old result. Entries that place nothing keep their index, so Many is still number 3.
    ASSERT_TRUE(placement.generateFromText(configuration(odd), kAnywhere));
    ASSERT_EQ(placement.gridCount(), 4);
    EXPECT_TRUE(placement.samples(0).empty());
    EXPECT_TRUE(placement.samples(1).empty());
    EXPECT_TRUE(placement.samples(2).empty());
    EXPECT_GT(placement.samples(3).size(), 100u);
    EXPECT_TRUE(console.contains("starting samples"));

    // Text that cannot be parsed makes the call fail and also drops the four grids of the run
    // before.
    EXPECT_FALSE(placement.generateFromText("not json", kAnywhere));
    EXPECT_EQ(placement.gridCount(), 0);
    EXPECT_TRUE(console.contains("Failed to open procedural.json"));
    // Valid JSON without an asset list is no failure: the call returns true with no grids.
    EXPECT_TRUE(placement.generateFromText("{\"seed\": 1}", kAnywhere));
    EXPECT_EQ(placement.gridCount(), 0);
}
