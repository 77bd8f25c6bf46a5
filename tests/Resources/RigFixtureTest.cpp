// The rigged fixture written by data/tools/make_rig_fixture.py: imported, skinned on the CPU,
// it stays in its bind pose without animation and bends when its tip bone turns.
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "support/TestSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

namespace {

const std::string kRig = std::string(VORLIX_TEST_FIXTURES) + "/rig/bend.dae";

struct SkinnedVertex {
    glm::vec3 position;
    // Pairs of bone index and weight; the index also selects the bone's matrix in skin().
    std::vector<std::pair<std::uint32_t, float>> influences;
};

class RigFixtureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene belongs to the importer, which is why the importer is a member and not a local
        // of SetUp.
        scene = importer.ReadFile(kRig, aiProcess_Triangulate);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh& mesh = *scene->mMeshes[0];
        std::map<std::string, std::uint32_t> boneIndices;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            vertices.push_back({{mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z}, {}});
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            // A repeated bone name keeps its first index, because emplace does not overwrite. The
            // same map goes to importSkeleton, so the indices stored with the vertices match the
            // matrices written later.
            const std::uint32_t index = boneIndices.emplace(mesh.mBones[b]->mName.C_Str(), b).first->second;
            for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
                vertices[mesh.mBones[b]->mWeights[w].mVertexId].influences.emplace_back(
                    index, mesh.mBones[b]->mWeights[w].mWeight);
        }
        // The skeleton and then the animations are read into the same data, and the resource and
        // the animation set are built from it only once both are in.
        ASSERT_TRUE(SkeletonResource::importSkeleton(data, *scene, boneIndices)) << console.dump();
        ASSERT_TRUE(importAnimations(data, *scene, true));
        skeletonResource = SkeletonResource::create(data);
        ASSERT_TRUE(skeletonResource);
        animations = createAnimationSet(data);
        skeleton.setSkeletonResource(*skeletonResource);
        skeleton.setAnimationSet(animations.get());
    }

    // Skins on the CPU: updates the pose with an identity transform, writes the bone matrices,
    // then sums each vertex's position moved by its bones and scaled by their weights. The weights
    // must add up to 1; a vertex without influences would land on the origin.
    std::vector<glm::vec3> skin()
    {
        skeleton.updateAnimations(glm::mat4(1.0f));
        // Room for the largest number of bones, 16 floats each, so bone 1 starts at float 16.
        std::vector<float> matrices(Skeleton::kMaxBoneMatrices * 16, 0.0f);
        skeleton.writeBoneMatrices(matrices.data(), 0);
        std::vector<glm::vec3> out;
        for (const SkinnedVertex& vertex : vertices) {
            glm::vec4 sum(0.0f);
            for (const auto& [bone, weight] : vertex.influences)
                sum += weight * (glm::make_mat4(&matrices[bone * 16]) * glm::vec4(vertex.position, 1.0f));
            out.emplace_back(sum);
        }
        return out;
    }

    testsupport::RecordingConsole console;
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    MCO data;
    std::vector<SkinnedVertex> vertices;
    std::unique_ptr<SkeletonResource> skeletonResource;
    std::unique_ptr<AnimationSet> animations;
    // Declared after the resource and the animation set it is given, and so destroyed before them.
    Skeleton skeleton;
};

TEST_F(RigFixtureTest, SkeletonIsTheArmatureWithItsJoints)
{
    ASSERT_GE(data.nodes.size(), 3u);
    EXPECT_EQ(data.nodes[0].name, "Armature");
    EXPECT_NE(skeleton.getBone("Root"), nullptr);
    EXPECT_NE(skeleton.getBone("Tip"), nullptr);
    ASSERT_EQ(data.boneBinds.size(), 2u);
    ASSERT_EQ(animations->animations().size(), 1u);
}

TEST_F(RigFixtureTest, WithoutAnimationTheMeshKeepsItsBindPose)
{
    // No animation has been enabled, so the bone matrices must cancel out and leave the vertices
    // where they were. This also catches bone indices or matrix layouts that do not match.
    const std::vector<glm::vec3> skinned = skin();
    ASSERT_EQ(skinned.size(), vertices.size());
    for (std::size_t v = 0; v < skinned.size(); ++v)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(skinned[v][c], vertices[v].position[c], 1e-5f) << "vertex " << v;
}

TEST_F(RigFixtureTest, TurningTheTipBendsOnlyTheUpperVertices)
{
    SkeletonAnimation* bend = skeleton.getAnimation(animations->animations().begin()->first, false);
    ASSERT_NE(bend, nullptr);
    // Skinning should show the animation's end pose, so it is switched on and set to its full
    // duration before skin() runs.
    bend->enabled = true;
    bend->setTime(bend->getResource()->getDuration());
    const std::vector<glm::vec3> skinned = skin();
    for (std::size_t v = 0; v < skinned.size(); ++v) {
        // Relative to the joint, (x, y - 1) turns into (1 - y, x); adding the joint back gives (1
        // - y, 1 + x). A vertex at (0.5, 2, 0) thus moves to (-1, 1.5, 0), while one at or below
        // height 1 stays put.
        const glm::vec3 rest = vertices[v].position;
        // A quarter turn about Z around the tip joint at (0, 1, 0).
        const glm::vec3 expected = rest.y > 1.0f ? glm::vec3(1.0f - rest.y, 1.0f + rest.x, rest.z) : rest;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(skinned[v][c], expected[c], 1e-4f) << "vertex " << v;
    }
    // Half way the turn is half done: the upper vertices lie off both end poses.
    bend->setTime(bend->getResource()->getDuration() * 0.5f);
    // A rotation keeps the distance to the joint. Blending the two end positions in a straight
    // line would pull a vertex in the turning plane to about 0.71 of its distance half way, so
    // this check tells the two apart.
    const std::vector<glm::vec3> half = skin();
    for (std::size_t v = 0; v < half.size(); ++v)
        if (vertices[v].position.y > 1.0f)
            EXPECT_NEAR(glm::length(half[v] - glm::vec3(0, 1, 0)), glm::length(vertices[v].position - glm::vec3(0, 1, 0)),
                        1e-4f);
}

}  // namespace
