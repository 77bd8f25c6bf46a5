// Permutation registration and lookup. Without a device the stages are not compiled; the
// registrations and lookups are what is checked here.
#include <gtest/gtest.h>

#include <set>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own console recorder and its own empty resource, so permutation counts and
// logged lines start from zero and the tests can run in any order.
class ShaderResourceTest : public ::testing::Test {
protected:
    ShaderDesc desc(const std::string& vs, const std::string& ps, std::vector<std::string> defines)
    {
        // The description carries the address of this fixture's m_shader, so it may be used only
        // while the fixture is alive.
        return {vs, ps, std::move(defines), &m_shader};
    }

    // Declared before m_shader, so it is constructed first and destroyed last, and is there for
    // the resource's whole lifetime.
    testsupport::RecordingConsole m_log;
    ShaderResource m_shader{"$GAME_DATA/Shaders/glsl/sky.glsl"};
};

TEST_F(ShaderResourceTest, LookupIgnoresTheOrderOfDefines)
{
    m_shader.addPermutation("mainVS", "mainPS", {"GBUFFER", "NORMALS"});
    rend::GLShader* found = m_shader.getPermutation(desc("mainVS", "mainPS", {"NORMALS", "GBUFFER"}));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, m_shader.getPermutation(desc("mainVS", "mainPS", {"GBUFFER", "NORMALS"})));
    // The permutation keeps its defines in the order they were registered, even though the lookup
    // that found it named them the other way round.
    EXPECT_EQ(found->m_defines, (std::vector<std::string>{"GBUFFER", "NORMALS"}));
}

TEST_F(ShaderResourceTest, ARepeatedKeyRegistersNothingNew)
{
    m_shader.addPermutation("mainVS", "mainPS", {"A", "B"});
    // {B, A} gives the same key as {A, B}, so this call adds nothing: the count stays 1, and the
    // stored order is still that of the first call.
    m_shader.addPermutation("mainVS", "mainPS", {"B", "A"});
    EXPECT_EQ(m_shader.getPermutationCount(), 1u);
    EXPECT_EQ(m_shader.getPermutation(desc("mainVS", "mainPS", {"A", "B"}))->m_defines,
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(m_shader.getKnownDefines(), (std::vector<std::string>{"A", "B"}));
}

// (V1, P1, Y) and (V2, P1, X) have the same key sum: both are registered and both are found.
TEST_F(ShaderResourceTest, PowerSetRegistrationCoversEveryEntryAndSubset)
{
    // Two vertex entries times one pixel entry times the 2^2 subsets of {X, Y} make the 8
    // permutations expected below.
    m_shader.addPermutations({"X", "Y"}, {{"V1", "V2"}, {"P1"}});
    EXPECT_EQ(m_shader.getPermutationCount(), 8u);
    for (const char* vs : {"V1", "V2"}) {
        for (const std::vector<std::string>& subset :
             {std::vector<std::string>{}, {"X"}, {"Y"}, {"X", "Y"}, {"Y", "X"}}) {
            rend::GLShader* found = m_shader.getPermutation(desc(vs, "P1", subset));
            ASSERT_NE(found, nullptr) << vs << " " << subset.size();
            EXPECT_EQ(found->m_entries[0], vs);
            // Compared as sets, because the lookup with {Y, X} must find the same permutation as
            // {X, Y}, and its stored order matches only one of them.
            EXPECT_EQ(std::set<std::string>(found->m_defines.begin(), found->m_defines.end()),
                      std::set<std::string>(subset.begin(), subset.end()));
        }
    }
    EXPECT_EQ(m_log.count("Could not find"), 0);

    ShaderResource none("$GAME_DATA/Shaders/glsl/x.glsl");
    // With no entry for one of the stages there is nothing to pair, so the product is empty
    // whichever stage is missing.
    none.addPermutations({"X"}, {{}, {"P1"}});
    none.addPermutations({"X"}, {{"V1"}, {}});
    EXPECT_EQ(none.getPermutationCount(), 0u);

    ShaderResource tooMany("$GAME_DATA/Shaders/glsl/x.glsl");
    // 32 defines would ask for 2^32 subsets. The call must register nothing at all, not a part of
    // them.
    tooMany.addPermutations(std::vector<std::string>(32, "D"), {{"V1"}, {"P1"}});
    EXPECT_EQ(tooMany.getPermutationCount(), 0u);
    EXPECT_EQ(m_log.count("too many"), 1) << "a power set too large to form is refused with an error";
}

TEST_F(ShaderResourceTest, MissingPermutationsAreReportedPieceByPiece)
{
    m_shader.addPermutation("skyVS", "skyPS", {});
    EXPECT_NE(m_shader.getPermutation(desc("skyVS", "skyPS", {})), nullptr);
    struct Case {
        const char* what;
        ShaderDesc lookup;
    };
    for (const Case& c : {Case{"unknown define", desc("skyVS", "skyPS", {"A"})},
                          Case{"unknown entry", desc("skyVS", "otherPS", {})},
                          Case{"more defines than known", desc("skyVS", "skyPS", {"A", "B", "C"})}}) {
        // Cleared for each case, so the count of 1 below belongs to this lookup alone.
        m_log.clear();
        EXPECT_EQ(m_shader.getPermutation(c.lookup), nullptr) << c.what;
        EXPECT_EQ(m_log.count("Could not find"), 1) << c.what;
    }
    m_log.clear();
    m_shader.getPermutation(desc("skyVS", "skyPS", {"A", "B"}));
    const std::string expected = "Could not find shader permutation for: $GAME_DATA/Shaders/glsl/sky.glsl"
                                 "\n\tVS: skyVS\n\tPS: skyPS\n\tDEFINES: A B";
    ASSERT_EQ(m_log.lines().size(), 1u);
    const std::string line = m_log.lines()[0].text;
    // Only the end of the line is compared, which leaves room for a prefix in front of the
    // message.
    EXPECT_EQ(line.substr(line.size() - expected.size()), expected);
}

TEST_F(ShaderResourceTest, KeysAreSumsOfNameHashes)
{
    // A sum does not depend on order, which is why defines may be listed in any order. A repeated
    // define still counts each time: {c, c} adds the hash of c twice and so has another key than
    // {c}.
    EXPECT_EQ(ShaderResource::permutationKey("a", "b", {"c", "c"}),
              hashName64("a") + hashName64("b") + 2 * hashName64("c"));
}

}  // namespace
