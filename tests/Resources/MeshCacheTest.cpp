/*
 * Runs a mesh from its source file to the cache and back: flag bits choose the vertex layout, an
 * OBJ file is imported into that layout, and the data is saved, loaded again and compared.
 * sampleMco builds a small mesh with nodes, bones and an animation; the round trip expects it back
 * byte for byte, and the payload tests damage it and expect a refusal. The last part turns short
 * OBJ texts into Bullet collision shapes and checks which kind comes out.
 */
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Resources/CacheFile.h"
#include "VorlixCommon/Resources/CollisionMeshLoader.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/MeshImporter.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cfloat>

namespace {

using restest::TempFolder;

const std::string kCube = std::string(VORLIX_DATA_DIR) + "/Data/Mesh/cube.obj";

TEST(MeshLayout, StrideAndOrderTable)
{
    MeshVertexLayout all;
    EXPECT_EQ(buildVertexLayout(nullptr, 0x1), 3u);
    // The stride is in floats, elementSizes in bytes. All ten bits give 3 + 4 * 2 + 3 * 3 + 3 * 4
    // = 32 floats, or 128 bytes. There are eleven elements because the tangent bit brings both
    // TANGENT and BITANGENT.
    EXPECT_EQ(buildVertexLayout(&all, 0x3FF), 32u);
    const std::vector<std::string> names = {"POSITION", "TEXCOORD", "TEXCOORD", "TEXCOORD", "TEXCOORD", "NORMAL",
                                            "TANGENT",  "BITANGENT", "COLOR",   "INDICES",  "WEIGHTS"};
    EXPECT_EQ(all.semanticNames, names);
    EXPECT_EQ(all.semanticIndices, (std::vector<std::uint32_t>{0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(all.elementSizes, (std::vector<std::uint32_t>{12, 8, 8, 8, 8, 12, 12, 12, 16, 16, 16}));
    // 0x400 is no known channel and adds nothing: position 3 plus normal 3.
    EXPECT_EQ(buildVertexLayout(nullptr, 0x1 | 0x40 | 0x400), 6u);
    // The tangent frame follows the normal although its bit is lower: 3 for position, 2 for
    // texture coordinates and 3 for the normal make 8.
    EXPECT_EQ(vertexChannelOffset(0x63, MeshVertexFlag::TangentFrame), 8u);
}

TEST(MeshCache, PathNamesAndWildcards)
{
    // The folder is dropped, with either kind of slash, and the ending stays. The number moves
    // with the flags, 1583 for 65 and 1585 for 67 (0x43), so these two layouts get separate files.
    EXPECT_EQ(MCO::getCachePath(65, 0, "$GAME_DATA/Mesh/cube.mesh", "/c/Cache/Mesh/"), "/c/Cache/Mesh/cube.mesh_1583.mco");
    EXPECT_EQ(MCO::getCachePath(0x43, 0, "a\\b\\cube.mesh", "/c/"), "/c/cube.mesh_1585.mco");
    // Extra text in front of the pattern or behind it does not prevent a match.
    EXPECT_TRUE(matchesWildcard("x/Cache/Mesh/a.mco", "Cache/Mesh/*.mco"));
    EXPECT_TRUE(matchesWildcard("Cache/Mesh/a.mcox", "Cache/Mesh/*.mco"));
    EXPECT_FALSE(matchesWildcard("Mesh/Cache/a.mco", "Cache/Mesh/*.mco"));
    EXPECT_TRUE(matchesWildcard("anything", ""));
    EXPECT_EQ(splitString("a**b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitString("a*"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(splitString("").empty());
}

TEST(MeshImport, CubeGivesThirtySixVerticesInTheLayout)
{
    TempFolder folder;
    const std::string cache = folder.path + "/Cache/Mesh/";
    std::filesystem::create_directories(cache);
    const auto data = MeshImporter::import(0x43, kCube, cache);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->subMeshes.size(), 1u);
    const auto& sub = data->subMeshes[0];
    // 6 faces of 2 triangles with 3 corners each; corners are not shared. With flags 0x43 a vertex
    // is position, texture coordinates and normal, 3 + 2 + 3 = 8 floats.
    EXPECT_EQ(sub.vertexCount, 36u);
    ASSERT_EQ(sub.vertices.size(), 36u * 8);
    EXPECT_EQ(sub.boundsMin, glm::vec3(-0.5f));
    EXPECT_EQ(sub.boundsMax, glm::vec3(0.5f));
    for (std::size_t v = 0; v < 36; ++v) {
        const float* vertex = sub.vertices.data() + v * 8;
        EXPECT_EQ(std::abs(vertex[0]), 0.5f);
        EXPECT_GE(vertex[3], 0.0f);
        EXPECT_LE(vertex[3], 1.0f);
        const glm::vec3 normal(vertex[5], vertex[6], vertex[7]);
        EXPECT_NEAR(glm::length(normal), 1.0f, 1e-3f);
    }
}

TEST(MeshImport, ChannelsTheMeshLacksAreZeroAndWeightsDefaultToTheFirstBone)
{
    TempFolder folder;
    const std::string cache = folder.path + "/Cache/Mesh/";
    std::filesystem::create_directories(cache);
    // The cube has no colours and no bones: 0x1 | 0x80 | 0x100 | 0x200.
    const auto data = MeshImporter::import(0x381, kCube, cache);
    ASSERT_TRUE(data);
    // The stride is 3 + 4 + 4 + 4 = 15. Floats 3 to 6 are the colour and 7 to 10 the bone indices,
    // all zero; 11 to 14 are the weights, so index 0 gets the full weight.
    const std::uint32_t stride = buildVertexLayout(nullptr, 0x381);
    for (std::size_t v = 0; v < data->subMeshes[0].vertexCount; ++v) {
        const float* vertex = data->subMeshes[0].vertices.data() + v * stride;
        for (int i = 3; i < 11; ++i)
            EXPECT_EQ(vertex[i], 0.0f) << i;
        EXPECT_EQ(vertex[11], 1.0f);
        EXPECT_EQ(vertex[12] + vertex[13] + vertex[14], 0.0f);
    }
}

TEST(MeshImport, FailedCacheWriteKeepsTheImportedData)
{
    TempFolder folder;
    // Outside any Cache/Mesh folder: the write is refused, the mesh still loads.
    const auto data = MeshImporter::import(0x1, kCube, folder.path + "/");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->subMeshes[0].vertexCount, 36u);
    EXPECT_FALSE(MeshImporter::import(0x1, folder / "missing.obj", folder.path + "/"));
}

MCO sampleMco()
{
    MCO data;
    data.vertexFlags = 0x301;
    data.isMesh = 1;
    MCO::SubMeshData sub;
    sub.name = "metal";
    sub.vertexCount = 2;
    sub.boundsMin = glm::vec3(-1, -2, -3);
    sub.boundsMax = glm::vec3(1, 2, 3);
    // Flags 0x301 mean 11 floats a vertex: position 3, bone indices 4, weights 4. Two vertices
    // take 22 floats. The indices in use, 0 and 1, must stay below the two entries of boneBinds or
    // the payload is refused.
    sub.vertices = {0.5f, 1.5f, -2.0f, 1, 0, 0, 0, 0.75f, 0.25f, 0, 0, 1, 2, 3, 0, 1, 0, 0, 0, 1, 0, 0};
    data.subMeshes.push_back(sub);
    MCO::SubMeshData empty;
    empty.boundsMin = glm::vec3(FLT_MAX);
    empty.boundsMax = glm::vec3(-FLT_MAX);
    data.subMeshes.push_back(empty);
    // Nodes lie in depth-first order and the number is the count of direct children: root has arm,
    // arm has hand. The counts have to use up the list exactly.
    data.nodes = {{"root", glm::mat4(2.0f), 1}, {"arm", glm::mat4(1.0f), 1}, {"hand", glm::mat4(3.0f), 0}};
    data.boneBinds = {{"arm", glm::mat4(1.0f)}, {"hand", glm::mat4(0.5f)}};
    AnimationData animation;
    animation.name = "wave";
    animation.duration = 2.5f;
    BoneTrackData track;
    track.name = "arm";
    track.positionTimes = {0.0f, 1.0f};
    track.positions = {glm::vec3(1, 2, 3), glm::vec3(4, 5, 6)};
    track.rotationTimes = {0.5f};
    track.rotations = {glm::quat(0.7f, 0.1f, 0.2f, 0.3f)};
    animation.tracks.push_back(track);
    data.animations.push_back(animation);
    return data;
}

TEST(MeshCache, SaveAndLoadRoundTripByteForByte)
{
    TempFolder folder;
    const std::string cache = folder.path + "/Cache/Mesh/";
    std::filesystem::create_directories(cache);
    const std::string source = folder / "thing.dae";
    restest::writeBytes(source, {'m', 'e', 's', 'h'});
    const MCO original = sampleMco();
    ASSERT_TRUE(MCO::save(original, source, cache));
    const std::string path = MCO::getCachePath(original.vertexFlags, 0, source, cache);
    const auto firstBytes = restest::readBytes(path);

    const auto loaded = MCO::load(original.vertexFlags, 0, source, cache);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->subMeshes[0].vertices, original.subMeshes[0].vertices);
    EXPECT_EQ(loaded->subMeshes[1].boundsMin, glm::vec3(FLT_MAX));
    EXPECT_EQ(loaded->nodes[2].transform, glm::mat4(3.0f));
    EXPECT_EQ(loaded->animations[0].tracks[0].rotations[0], original.animations[0].tracks[0].rotations[0]);
    // A second save must give the same bytes, which also covers fields not compared one by one.
    ASSERT_TRUE(MCO::save(*loaded, source, cache));
    EXPECT_EQ(restest::readBytes(path), firstBytes);

    // Big-endian counts after the frame: isMesh 1, then two sub-meshes.
    EXPECT_EQ(std::vector<std::uint8_t>(firstBytes.begin() + 24, firstBytes.begin() + 32),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}));

    EXPECT_FALSE(MCO::load(0x303, 0, source, cache));  // other flags: other file
    // One letter changes and the length stays, so a comparison of sizes alone would not notice the
    // new source.
    restest::writeBytes(source, {'m', 'e', 's', 'H'});
    EXPECT_FALSE(MCO::load(original.vertexFlags, 0, source, cache));
}

struct PayloadCase {
    const char* name;
    std::function<void(MCO&)> change;
};

class HostileMeshPayload : public ::testing::TestWithParam<PayloadCase> {};

// The sample is valid until the case changes one value, so the refusal is due to that value. The
// bad data is serialized first, and the check is expected from fromPayload.
TEST_P(HostileMeshPayload, IsRefused)
{
    MCO data = sampleMco();
    GetParam().change(data);
    BitStream stream;
    data.serialize(stream);
    EXPECT_FALSE(MCO::fromPayload(data.vertexFlags, stream.getData(), stream.getNumberOfBytesUsed()));
}

// The first case gives hand a child that does not exist; the second ends the tree at root with two
// nodes left over. Floats 3 and 4 of the first vertex are bone indices, where 2 is one past the
// two bones. A name of 256 characters is over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMeshPayload,
    ::testing::Values(PayloadCase{"ChildCountWalksPastTheNodes", [](MCO& d) { d.nodes[2].childCount = 1; }},
                      PayloadCase{"TreeClosesBeforeTheLastNode", [](MCO& d) { d.nodes[0].childCount = 0; }},
                      PayloadCase{"BoneIndexNamesNoBone", [](MCO& d) { d.subMeshes[0].vertices[3] = 2.0f; }},
                      PayloadCase{"BoneIndexNotWhole", [](MCO& d) { d.subMeshes[0].vertices[3] = 0.5f; }},
                      PayloadCase{"BoneIndexNegative", [](MCO& d) { d.subMeshes[0].vertices[4] = -1.0f; }},
                      PayloadCase{"NameTooLong", [](MCO& d) { d.subMeshes[0].name.assign(256, 'x'); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshCache, TruncatedOrInflatedPayloadsAreRefused)
{
    MCO data = sampleMco();
    BitStream stream;
    data.serialize(stream);
    std::vector<std::uint8_t> bytes(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
    ASSERT_TRUE(MCO::fromPayload(data.vertexFlags, bytes.data(), bytes.size()));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(MCO::fromPayload(data.vertexFlags, bytes.data(), cut)) << cut;
    // More sub-meshes claimed than stored, and a vertex count far beyond the payload.
    auto more = bytes;
    // Bytes 4 to 7 hold the sub-mesh count, high byte first, so this turns 2 into 3.
    more[7] = 3;
    EXPECT_FALSE(MCO::fromPayload(data.vertexFlags, more.data(), more.size()));
    auto huge = bytes;
    // The 5 is the length of "metal", so the offset moves with the name in sampleMco. 0x7F in the
    // high byte turns a count of 2 into more than two billion.
    const std::size_t vertexCountAt = 20 + 2 + 5;
    huge[vertexCountAt] = 0x7F;
    EXPECT_FALSE(MCO::fromPayload(data.vertexFlags, huge.data(), huge.size()));
}

TEST(MeshCache, ImportThenLoadServesTheSameDataFromTheCache)
{
    TempFolder folder;
    const std::string cache = folder.path + "/Cache/Mesh/";
    std::filesystem::create_directories(cache);
    const std::string source = folder / "cube.obj";
    std::filesystem::copy_file(kCube, source);
    // The cache starts empty, so this call has to import; the MCO::load after it succeeds only if
    // the result was stored.
    const auto imported = MeshImporter::load(0x41, source, cache);
    ASSERT_TRUE(imported);
    const auto cached = MCO::load(0x41, 0, source, cache);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->subMeshes[0].vertices, imported->subMeshes[0].vertices);
    EXPECT_EQ(cached->subMeshes[0].name, imported->subMeshes[0].name);
}

// --- Collision shapes ---------------------------------------------------------------------------

struct ObjCase {
    const char* name;
    const char* text;
    int expectedType;  // -1 null
    // Child shapes for a compound, points for a single hull.
    int children;
};

class ObjCollision : public ::testing::TestWithParam<ObjCase> {};

TEST_P(ObjCollision, ShapeKindFollowsTheObjects)
{
    TempFolder folder;
    const std::string path = folder / "shape.obj";
    const std::string text = GetParam().text;
    restest::writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    std::string error = "untouched";
    btCollisionShape* shape = CollisionMeshLoader::loadCollisionShapeFromObj(path, error);
    EXPECT_EQ(error, "untouched");
    if (GetParam().expectedType < 0) {
        EXPECT_EQ(shape, nullptr);
        return;
    }
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getShapeType(), GetParam().expectedType);
    if (auto* compound = dynamic_cast<btCompoundShape*>(shape)) {
        ASSERT_EQ(compound->getNumChildShapes(), GetParam().children);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            EXPECT_TRUE(compound->getChildTransform(i).getOrigin().isZero());
            EXPECT_EQ(compound->getChildShape(i)->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
        }
    } else {
        EXPECT_EQ(static_cast<btConvexHullShape*>(shape)->getNumPoints(), GetParam().children);
    }
    // The caller holds a raw pointer and has to give the shape back through the loader.
    CollisionMeshLoader::releaseCollisionShape(shape);
}

// Hull points are counted per face corner: two triangles give 6 points though only 4 vertices
// exist. Three groups give three hulls in one compound, and vertices without faces give null.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjCollision,
    ::testing::Values(
        ObjCase{"OneObjectIsAHull", "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n",
                CONVEX_HULL_SHAPE_PROXYTYPE, 6},
        ObjCase{"ThreeGroupsAreACompound",
                "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\ng a\nf 1 2 3\ng b\nf 2 3 4\ng c\nf 1 3 4\n",
                COMPOUND_SHAPE_PROXYTYPE, 3},
        ObjCase{"NoFacesIsNothing", "v 0 0 0\nv 1 0 0\n", -1, 0},
        ObjCase{"MissingMaterialLibraryIsIgnored",
                "mtllib nowhere.mtl\no a\nusemtl steel\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                CONVEX_HULL_SHAPE_PROXYTYPE, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
