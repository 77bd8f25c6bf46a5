/*
 * Loads projectile definitions from JSON text into a ProjectileManager and checks what comes back
 * by index and by name. A load turns the entries under "projectiles" into numbered kinds in name
 * order; lookups then return such a kind, or a fallback with a warning when nothing matches.
 * Stored field values are checked through a table of cases, each naming one key and one member.
 * Warnings are read back from a recording console that lives as long as the manager under test.
 */
#include <gtest/gtest.h>

#include "Projectiles/ProjectileTestSupport.h"
#include "VorlixCommon/Constants/ProjectileFiles.h"

using namespace projectiletest;

namespace {

class ProjectileDefinitionsTest : public ::testing::Test {
protected:
    // Declared before the manager, so it exists when the manager is built and outlives it.
    testsupport::RecordingConsole log;
    ProjectileManager manager;
};

TEST_F(ProjectileDefinitionsTest, AnEntryWithoutKeysGetsTheDatabaseDefaults)
{
    manager.loadDefinitionText(R"({"projectiles": {"plain": {}}})");
    ASSERT_EQ(manager.getDefinitionCount(), 1u);
    const ProjectileDefinition& d = manager.getDefinitionByIndex(0);
    EXPECT_EQ(d.name, "plain");
    EXPECT_FLOAT_EQ(d.radius, 0.125f);
    EXPECT_FLOAT_EQ(d.friction, 0.5f);
    EXPECT_FLOAT_EQ(d.mass, 1.0f);
    EXPECT_FLOAT_EQ(d.audioMass, 250.0f);
    EXPECT_FLOAT_EQ(d.spin, 0.0f);
    EXPECT_EQ(d.effect, "");
    EXPECT_EQ(d.effectMaterial, "Default");
    // The entry names no mesh and still gets a batch, unlike the built-in fallback tested below,
    // whose batch is null.
    ASSERT_NE(d.batch, nullptr);
}

// One entry and the value a field must hold after loading. The pointer to member lets a single
// test body read a different float field in each case.
struct StoredValueCase {
    const char* json;
    float ProjectileDefinition::*field;
    float expected;
};

class ProjectileStoredValueTest : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(ProjectileStoredValueTest, KeysAreStoredClampedAndScaled)
{
    ProjectileManager manager;
    // The case supplies the inner object and the two closing braces end the outer ones:
    // {"friction": -2} becomes {"projectiles": {"x": {"friction": -2}}}.
    manager.loadDefinitionText(std::string(R"({"projectiles": {"x": )") + GetParam().json + "}}");
    ASSERT_EQ(manager.getDefinitionCount(), 1u);
    EXPECT_FLOAT_EQ(manager.getDefinitionByIndex(0).*GetParam().field, GetParam().expected) << GetParam().json;
}

// Friction is held to 0..1, so -2 is stored as 0 and 7 as 1. A radius of 2 is stored as a quarter
// of that, 0.5. A mass of the wrong JSON type leaves the default 1.0 in place.
INSTANTIATE_TEST_SUITE_P(Keys, ProjectileStoredValueTest,
                         ::testing::Values(StoredValueCase{R"({"friction": -2})", &ProjectileDefinition::friction, 0.0f},
                                           StoredValueCase{R"({"friction": 7})", &ProjectileDefinition::friction, 1.0f},
                                           StoredValueCase{R"({"friction": 0.3})", &ProjectileDefinition::friction, 0.3f},
                                           StoredValueCase{R"({"radius": 2})", &ProjectileDefinition::radius, 0.5f},
                                           StoredValueCase{R"({"mass": 3.5})", &ProjectileDefinition::mass, 3.5f},
                                           StoredValueCase{R"({"audiomass": 7680})", &ProjectileDefinition::audioMass, 7680.0f},
                                           StoredValueCase{R"({"spin": 1})", &ProjectileDefinition::spin, 1.0f},
                                           StoredValueCase{R"({"mass": "heavy"})", &ProjectileDefinition::mass, 1.0f}));

TEST_F(ProjectileDefinitionsTest, IndicesFollowTheSortedNamesNotTheFileOrder)
{
    manager.loadDefinitionText(R"({"projectiles": {"b": {}, "a": {}, "c": {}}})");
    EXPECT_EQ(manager.findDefinitionIndex("a"), 0);
    EXPECT_EQ(manager.findDefinitionIndex("b"), 1);
    EXPECT_EQ(manager.findDefinitionIndex("c"), 2);
    EXPECT_EQ(manager.getDefinition("c").name, "c");
}

TEST_F(ProjectileDefinitionsTest, AKindWithoutAMeshKeepsItsIndexAndAnEmptyBatch)
{
    // The kind without a mesh sits between two that have one: if it were skipped, "c" would move
    // down to index 1. The empty log shows that a missing mesh causes no warning.
    manager.loadDefinitionText(R"({"projectiles": {"a": {"mesh": "a.rend"}, "b": {}, "c": {"mesh": "c.rend"}}})");
    ASSERT_EQ(manager.getDefinitionCount(), 3u);
    EXPECT_EQ(manager.findDefinitionIndex("c"), 2);
    EXPECT_EQ(manager.getDefinition("b").batch->getMeshPath(), "");
    EXPECT_EQ(manager.getDefinition("c").batch->getMeshPath(), "c.rend");
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ProjectileDefinitionsTest, EveryKindHasABatchOfItsOwn)
{
    manager.loadDefinitionText(R"({"projectiles": {"a": {"mesh": "same.rend"}, "b": {"mesh": "same.rend"}}})");
    EXPECT_NE(manager.getDefinition("a").batch, manager.getDefinition("b").batch);
    EXPECT_EQ(manager.getBatches().size(), 2u);
}

TEST_F(ProjectileDefinitionsTest, ALaterFileOverwritesANameButTheFirstKeepsItsIndex)
{
    manager.loadDefinitionText(R"({"projectiles": {"a": {"mass": 1}, "z": {}}})");
    // The second load appends instead of replacing: index 0 is the old "a", 1 is "z" and 2 the new
    // "a". The name now leads to index 2, while an index obtained earlier still reads the old mass
    // of 1.
    manager.loadDefinitionText(R"({"projectiles": {"a": {"mass": 9}}})");
    EXPECT_EQ(log.count("Projectile 'a' overwritten!"), 1);
    EXPECT_FLOAT_EQ(manager.getDefinition("a").mass, 9.0f);
    EXPECT_EQ(manager.findDefinitionIndex("a"), 2);
    EXPECT_FLOAT_EQ(manager.getDefinitionByIndex(0).mass, 1.0f);
    EXPECT_EQ(manager.getDefinitionByIndex(1).name, "z");
}

TEST_F(ProjectileDefinitionsTest, UnknownNamesAndIndicesFallBackToTheFirstKindWithAWarning)
{
    manager.loadDefinitionText(R"({"projectiles": {"b": {}, "a": {}}})");
    // Sorting makes "a" the first kind although "b" is written first. Index 2 is one past the last
    // of the two kinds.
    EXPECT_EQ(manager.getDefinition("nothing").name, "a");
    EXPECT_EQ(manager.getDefinitionByIndex(2).name, "a");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("Projectile 'nothing' not found! Here have a 'a'."), std::string::npos);
    EXPECT_NE(lines[1].text.find("Projectile index out of range! Here have a 'a'."), std::string::npos);
    // The source location comes first: "file:line message".
    EXPECT_EQ(lines[0].text.rfind("ProjectileManager:", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[0].colour, 14);
}

TEST_F(ProjectileDefinitionsTest, WithoutAnyKindLookupsAnswerTheBuiltInFallback)
{
    // Empty text, broken JSON and JSON without the "projectiles" key each add no kind, and none of
    // them stops the loads that follow.
    manager.loadDefinitionText("");
    manager.loadDefinitionText("{ not json");
    manager.loadDefinitionText(R"({"other": 1})");
    ASSERT_EQ(manager.getDefinitionCount(), 0u);
    const ProjectileDefinition& byName = manager.getDefinition("pellet");
    const ProjectileDefinition& byIndex = manager.getDefinitionByIndex(0);
    // Equal addresses: both lookups return the same object, not two copies with equal values.
    EXPECT_EQ(&byName, &byIndex);
    EXPECT_FLOAT_EQ(byName.radius, 0.125f);
    EXPECT_FLOAT_EQ(byName.mass, 1.0f);
    EXPECT_FLOAT_EQ(byName.friction, 0.5f);
    EXPECT_FLOAT_EQ(byName.audioMass, 250.0f);
    EXPECT_EQ(byName.effectMaterial, "Default");
    // Code that draws through a looked-up definition has to allow for this null batch.
    EXPECT_EQ(byName.batch, nullptr);
    // One message for each of the two lookups.
    EXPECT_EQ(log.count("no projectiles are defined"), 2);
}

TEST_F(ProjectileDefinitionsTest, TheGameDatabaseLoadsThroughThePathList)
{
    ASSERT_EQ(projectileDefinitionFiles, std::vector<std::string>{"$GAME_DATA/Projectiles/projectiles.json"});
    manager.loadDefinitions(std::string(VORLIX_DATA_DIR) + "/Data/Projectiles/projectiles.json");
    EXPECT_GE(manager.getDefinitionCount(), 2u);
    EXPECT_TRUE(log.texts().empty());
}

TEST(ProjectileManagerSingleton, TheNewestManagerIsReachableUntilItGoes)
{
    {
        // The inner block ends this manager's life before the second check. The fixture is not
        // used here because its own manager member would still be alive at that point.
        ProjectileManager manager;
        EXPECT_EQ(g_vorlixProjectileManager, &manager);
    }
    EXPECT_EQ(g_vorlixProjectileManager, nullptr);
}

}  // namespace
