// The parts of the definition format that need no device: stream names to vertex layouts,
// material flags to pass masks, which content paths a definition may name, the empty box, and the
// shared matrix helpers.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/TestSupport.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

// Helper for the tables below. It returns a value, so it can't use ASSERT, which needs a void
// function: a text that fails to parse is recorded as a failure and the caller goes on with
// whatever root holds.
Json::Value parse(const std::string& text)
{
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(parseJsonText(text, root, errors)) << errors;
    return root;
}

struct IncludesCase {
    const char* json;
    std::uint32_t layout;
};

class VertexLayoutIncludes : public ::testing::TestWithParam<IncludesCase> {};

TEST_P(VertexLayoutIncludes, GiveTheirBits)
{
    EXPECT_EQ(RenderableUtil::vertexLayoutFromIncludes(parse(GetParam().json)), GetParam().layout) << GetParam().json;
}

// Names add up as bits: NORMAL and POSITION give 0x40 | 0x01 = 0x41, and the ten names together
// fill 0x3FF. Only null selects the default 0x63; an empty list means no streams at all. Matching
// is case sensitive, unknown names and non-strings inside a list are skipped, and an object is
// read through its values. TANGENT and TANGENTS share one bit.
INSTANTIATE_TEST_SUITE_P(
    Table, VertexLayoutIncludes,
    ::testing::Values(IncludesCase{"null", 0x63}, IncludesCase{"[]", 0}, IncludesCase{"{}", 0},
                      IncludesCase{"5", 0}, IncludesCase{"\"POSITION\"", 0}, IncludesCase{"[\"TANGENT\"]", 0x20},
                      IncludesCase{"[\"TANGENTS\"]", 0x20}, IncludesCase{"[\"tangent\",\"position\"]", 0},
                      IncludesCase{"[\"POSITION\",\"UV0\",\"UV1\",\"UV2\",\"UV3\",\"TANGENT\",\"NORMAL\","
                                   "\"VERTEX_COLOR\",\"BLEND_INDICES\",\"BLEND_WEIGHTS\"]",
                                   0x3FF},
                      IncludesCase{"[\"NORMAL\",7,null,\"UV9\",\"POSITION\"]", 0x41},
                      IncludesCase{"{\"a\":\"UV1\",\"b\":\"BLEND_WEIGHTS\"}", 0x204}));

struct FlagsCase {
    const char* custom;
    std::uint32_t mask;
};

class MaterialFlagMasks : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(MaterialFlagMasks, FollowTheFirstFlagAndTheShadowSwitches)
{
    rend::Renderable renderable(true, 1, 1);
    RenderableMetaData meta;
    meta.lods.resize(1);
    meta.lods[0].subMeshCustom.push_back(parse(GetParam().custom));
    // A new sub-mesh starts with every pass bit set, so the checks after the call prove that the
    // mask was really written.
    EXPECT_EQ(renderable.m_lods[0].subMeshes[0].passMask, 0xFFFFFFFFu);
    EXPECT_EQ(RenderableUtil::applyMaterialFlags(renderable, &meta), GetParam().mask) << GetParam().custom;
    EXPECT_EQ(renderable.m_lods[0].subMeshes[0].passMask, GetParam().mask);
}

// A mask joins the look's own bits with a shadow bit. Plain is 0x80 | 0x2 = 0x82 and ALPHA is
// 0x100 | 0x4 = 0x104; "shadow": false removes the shadow bit, "shadowOnly": true leaves only it,
// and both together leave 0. Position in the list does not decide between known flags: GLASS
// listed before ALPHA still gives ALPHA's 0x104. Unknown flags, other letter case and values of
// the wrong type fall back to the plain result.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialFlagMasks,
    ::testing::Values(FlagsCase{"null", 0x82}, FlagsCase{"{}", 0x82},
                      FlagsCase{R"({"material":{"flags":["ALPHA"]}})", 0x104},
                      FlagsCase{R"({"material":{"flags":["ALPHA_BACKFACE"]}})", 0x82},
                      FlagsCase{R"({"material":{"flags":["ADDITIVE"]}})", 0x84000},
                      FlagsCase{R"({"material":{"flags":["GLASS"]}})", 0x31000},
                      FlagsCase{R"({"material":{"flags":["OTHER","GLASS","ALPHA"]}})", 0x104},
                      FlagsCase{R"({"material":{"flags":["glass"]}})", 0x82},
                      FlagsCase{R"({"material":{"flags":["ALPHA"]},"shadow":false})", 0x100},
                      FlagsCase{R"({"material":{"flags":["ALPHA"]},"shadowOnly":true})", 0x4},
                      FlagsCase{R"({"material":{"flags":["ALPHA_BACKFACE"]},"shadow":false})", 0x80},
                      FlagsCase{R"({"material":{"flags":["ALPHA"]},"shadow":false,"shadowOnly":true})", 0x0},
                      FlagsCase{R"({"shadow":false})", 0x80}, FlagsCase{R"({"shadowOnly":true})", 0x2},
                      FlagsCase{R"({"material":"ALPHA"})", 0x82}, FlagsCase{R"({"material":{"flags":"ALPHA"}})", 0x82},
                      FlagsCase{R"({"shadow":"no"})", 0x82}, FlagsCase{"[1,2]", 0x82}));

TEST(MaterialFlagDefaults, WithoutMetadataEverySubMeshIsOpaqueAndShortMetadataCountsAsPlain)
{
    rend::Renderable renderable(true, 2, 3);
    EXPECT_EQ(RenderableUtil::applyMaterialFlags(renderable, nullptr), 0x82u);
    for (const rend::RenderableLod& lod : renderable.m_lods)
        for (const rend::SubMesh& subMesh : lod.subMeshes)
            EXPECT_EQ(subMesh.passMask, 0x82u);

    // The metadata describes a single sub-mesh of the first level, while the renderable has two
    // levels of three. Those without an entry are treated as plain rather than read past the end.
    RenderableMetaData meta;
    meta.lods.resize(1);
    meta.lods[0].subMeshCustom.push_back(parse(R"({"material":{"flags":["GLASS"]}})"));
    // The return value is the union over the sub-meshes, 0x31000 | 0x82 = 0x31082. The stored
    // masks are replaced, not added to: the first one held 0x82 from the call above and now holds
    // 0x31000 alone.
    EXPECT_EQ(RenderableUtil::applyMaterialFlags(renderable, &meta), 0x31000u | 0x82u);
    EXPECT_EQ(renderable.m_lods[0].subMeshes[0].passMask, 0x31000u);
    EXPECT_EQ(renderable.m_lods[1].subMeshes[2].passMask, 0x82u);
}

struct PathCase {
    const char* path;
    const char* content;
    bool allowed;
};

class DefinitionContentPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefinitionContentPaths, StayInTheirContentOrGameData)
{
    // Has to exist before the check runs, so that it catches the message. An allowed path must
    // come back unchanged and log nothing; a refused one comes back empty and is logged.
    testsupport::RecordingConsole log;
    const PathCase& c = GetParam();
    EXPECT_EQ(RenderableUtil::checkContentPath(c.path, c.content), c.allowed ? std::string(c.path) : std::string());
    EXPECT_EQ(log.contains("Path outside its content folder"), !c.allowed) << log.dump();
}

// The leading variable is compared whole, so $MOD_33 does not pass as $MOD_3 and $GAME_DATAX not
// as $GAME_DATA, and a slash must follow it. Game data stays reachable from a mod's content, but
// another mod does not. Two dots are refused only as a full path segment: a..b/x..y.obj is fine,
// while a trailing /.. is not, and climbing with backslashes is refused too. A line break in the
// path also rules it out.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionContentPaths,
    ::testing::Values(PathCase{"$GAME_DATA/Mesh/a.mesh", "", true}, PathCase{"$SURVIVAL_DATA/Mesh/a.obj", "", true},
                      PathCase{"$GAME_DATA/Mesh/a.mesh", "$MOD_3", true}, PathCase{"$MOD_3/Mesh/a.obj", "$MOD_3", true},
                      PathCase{"$MOD_3/a..b/x..y.obj", "$MOD_3", true}, PathCase{"$MOD_3/Mesh/a.obj", "", false},
                      PathCase{"$MOD_4/Mesh/a.obj", "$MOD_3", false}, PathCase{"$MOD_33/Mesh/a.obj", "$MOD_3", false},
                      PathCase{"$GAME_DATAX/a.obj", "", false}, PathCase{"$GAME_DATA", "", false},
                      PathCase{"$GAME_DATA/", "", true}, PathCase{"$GAME_DATA/../a.obj", "", false},
                      PathCase{"$GAME_DATA/Mesh/..", "", false}, PathCase{"$MOD_3/../4/a.obj", "$MOD_3", false},
                      PathCase{"$GAME_DATA/Mesh\\..\\..\\a.obj", "", false}, PathCase{"/etc/passwd", "", false},
                      PathCase{"Mesh/a.obj", "", false}, PathCase{"C:/a.obj", "", false}, PathCase{"", "", false},
                      PathCase{"$GAME_DATA/a\nb.obj", "", false}));

// Only extracts the variable and does not judge the path: a bare $GAME_DATA is returned here,
// though the content check above refuses it for lack of a slash.
TEST(DefinitionContentVariable, TheContentOfAPathIsItsLeadingVariable)
{
    EXPECT_EQ(RenderableUtil::contentVariableOf("$MOD_12/Objects/a.json"), "$MOD_12");
    EXPECT_EQ(RenderableUtil::contentVariableOf("$GAME_DATA"), "$GAME_DATA");
    EXPECT_EQ(RenderableUtil::contentVariableOf("/abs/a.json"), "");
    EXPECT_EQ(RenderableUtil::contentVariableOf(""), "");
}

TEST(MinMaxBoxMerge, TheEmptyBoxTakesTheFirstPoint)
{
    MinMaxBox box;
    EXPECT_TRUE(box.isEmpty());
    box.merge(Vec3f{1.0f, -2.0f, 3.0f});
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.min, (Vec3f{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(box.max, (Vec3f{1.0f, -2.0f, 3.0f}));
    MinMaxBox other;
    other.merge(Vec3f{-1.0f, 0.0f, 5.0f});
    // Corners combine per component: the minimum of (1, -2, 3) and (-1, 0, 5) is (-1, -2, 3), the
    // maximum (1, 0, 5).
    box.merge(other);
    // Merging an empty box must change nothing, or a part without geometry would distort the
    // bounds of the whole.
    box.merge(MinMaxBox{});
    EXPECT_EQ(box.min, (Vec3f{-1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(box.max, (Vec3f{1.0f, 0.0f, 5.0f}));
}

TEST(MatrixHelpers, ScalarTranslateAndRotationRoundTrip)
{
    EXPECT_EQ(mat4FromScalar(1.0f), glm::mat4(1.0f));
    // The scalar fills the whole diagonal, the last element included, so 2 is not a plain scaling
    // by two. The first index is the column, and column 3 holds the translation.
    EXPECT_EQ(mat4FromScalar(2.0f)[3][3], 2.0f);
    EXPECT_EQ(mat4FromScalar(2.0f)[3][0], 0.0f);

    const glm::mat4 rotated = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.0f, 0.0f, 1.0f));
    // The shift is applied in the rotated axes, as glm::translate does: with 0.7 radians about z,
    // (1, 2, 3) ends up near (-0.52, 2.17, 3) in column 3.
    const glm::mat4 moved = translateMat4(rotated, glm::vec3(1.0f, 2.0f, 3.0f));
    const glm::mat4 expected = glm::translate(rotated, glm::vec3(1.0f, 2.0f, 3.0f));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(moved[c][r], expected[c][r], 1e-6f) << c << "," << r;

    // Angles that take each branch of the conversion: a positive trace and each largest diagonal.
    const std::pair<float, glm::vec3> rotations[] = {
        {0.3f, {0.0f, 0.0f, 1.0f}}, {3.0f, {1.0f, 0.0f, 0.0f}}, {3.0f, {0.0f, 1.0f, 0.0f}},
        {3.0f, {0.0f, 0.0f, 1.0f}}, {2.5f, glm::normalize(glm::vec3(1.0f, 2.0f, -1.0f))}};
    // The trace is 1 + 2 cos(angle): about 2.91 at 0.3 radians, but -0.98 at 3.0 and -0.60 at 2.5.
    // In the negative cases the largest diagonal element belongs to the axis' longest component,
    // which is y for the slanted axis.
    for (const auto& [angle, axis] : rotations) {
        const glm::quat wanted = glm::angleAxis(angle, axis);
        glm::quat out;
        const glm::quat& returned = quatFromMat4Out(out, glm::mat4_cast(wanted));
        // The helper must return the caller's own quaternion by reference, so addresses are
        // compared, not values.
        EXPECT_EQ(&returned, &out);
        // q and -q are the same rotation.
        const float sign = glm::dot(out, wanted) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(out.x * sign, wanted.x, 1e-5f) << angle;
        EXPECT_NEAR(out.y * sign, wanted.y, 1e-5f) << angle;
        EXPECT_NEAR(out.z * sign, wanted.z, 1e-5f) << angle;
        EXPECT_NEAR(out.w * sign, wanted.w, 1e-5f) << angle;
    }
}

}  // namespace
