// The sky dome our data script writes: a unit dome around the origin, seen from inside, reaching
// a little below the horizon.
#include <filesystem>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "support/TestSupport.h"

namespace {

// Imports the dome as a plain list of triangles without indices, then checks each vertex for its
// distance and normal and each triangle for the side it faces.
TEST(SkyData, DomeIsAUnitShellWoundTowardsItsCentre)
{
    testsupport::TempFolder folder;
    // The import cache goes to a temporary folder, so the mesh is read afresh and nothing is
    // written next to the data.
    const std::string cache = folder.path() + "/";
    const auto data = MeshImporter::import(MeshVertexFlag::Position | MeshVertexFlag::Normal,
                                           std::string(VORLIX_DATA_DIR) + "/Data/Mesh/skydome.obj", cache);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->subMeshes.size(), 1u);
    const auto& sub = data->subMeshes[0];
    ASSERT_GT(sub.vertexCount, 0u);
    ASSERT_EQ(sub.vertexCount % 3, 0u);
    // Six floats per vertex, position then normal, follow from the two flags passed to the import.
    // Asking for other attributes would change this stride.
    auto position = [&](std::size_t v) { return glm::vec3(sub.vertices[6 * v], sub.vertices[6 * v + 1], sub.vertices[6 * v + 2]); };
    auto normal = [&](std::size_t v) { return glm::vec3(sub.vertices[6 * v + 3], sub.vertices[6 * v + 4], sub.vertices[6 * v + 5]); };
    // Each starts at the opposite end of the unit range, so the vertices themselves set both
    // values.
    float lowest = 1.0f, highest = -1.0f;
    std::size_t facesSeen = 0;
    for (std::size_t v = 0; v < sub.vertexCount; ++v) {
        EXPECT_NEAR(glm::length(position(v)), 1.0f, 1e-4f) << v;
        EXPECT_LT(glm::dot(normal(v), position(v)), 0.0f) << "normals face the centre";
        lowest = std::min(lowest, position(v).z);
        highest = std::max(highest, position(v).z);
    }
    for (std::size_t t = 0; t < sub.vertexCount / 3; ++t) {
        const glm::vec3 a = position(3 * t), b = position(3 * t + 1), c = position(3 * t + 2);
        // The cross product points to the side from which the triangle runs counter-clockwise. a +
        // b + c is three times the centroid, and only the sign matters, so a negative dot product
        // means the triangle faces inwards.
        const glm::vec3 winding = glm::cross(b - a, c - a);
        // A triangle with no area has no direction, and its dot product of zero would fail the
        // strict comparison below.
        if (glm::length(winding) < 1e-7f)
            continue;  // the rings meet in one point at the zenith
        ++facesSeen;
        EXPECT_LT(glm::dot(winding, a + b + c), 0.0f) << "triangle " << t << " turns away from the centre";
    }
    // Makes sure the loop did not pass merely by skipping its triangles.
    EXPECT_GT(facesSeen, 100u);
    EXPECT_NEAR(highest, 1.0f, 1e-4f);
    EXPECT_LT(lowest, 0.0f) << "the dome reaches below the horizon";
}

}  // namespace
