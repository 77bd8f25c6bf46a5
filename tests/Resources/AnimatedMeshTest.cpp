// A skinned model of several renderables on one skeleton: which entries are built, registered
// and uploaded, and the skinning matrices of the rig fixture in its bind pose and bent.
#include <cmath>
#include <limits>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "support/TestSupport.h"

namespace {

// Exercises AnimatedMesh without a GL device, on renderables the fixture makes up by path name.
// The tests add entries, build the skeleton with createSkeleton and upload with
// updateShaderConstants, then look at the pass bits, the number of buffers and the bone matrices.
// Binding happens in the build and registration is brought up to date in the upload, so the order
// of these two calls decides what a test sees. For the pose tests the skeleton's animations must
// be updated before the upload.
const std::string kRig = std::string(VORLIX_TEST_FIXTURES) + "/rig/bend.dae";
// The pass mask the entries here are added with; registered() looks for exactly these bits.
constexpr std::uint32_t kMask = 0x3;

// The services point into this fixture and the renderables point to its skeletons. Each mesh is a
// local of a test body, so it is gone before the members it uses.
class AnimatedMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const aiScene* scene = m_importer.ReadFile(kRig, aiProcess_Triangulate);
        ASSERT_NE(scene, nullptr) << m_importer.GetErrorString();
        const aiMesh& mesh = *scene->mMeshes[0];
        std::map<std::string, std::uint32_t> boneIndices;
        for (unsigned b = 0; b < mesh.mNumBones; ++b) boneIndices.emplace(mesh.mBones[b]->mName.C_Str(), b);
        // Each vertex gets an influence list, even if it stays empty, so the two vectors share one
        // index.
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            m_vertices.emplace_back(mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z);
            m_influences.emplace_back();
        }
        // Turns Assimp's weights by bone into (bone, weight) pairs by vertex, with the bone
        // numbers that were given to the skeleton import.
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
            for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
                m_influences[mesh.mBones[b]->mWeights[w].mVertexId].emplace_back(b, mesh.mBones[b]->mWeights[w].mWeight);
        MCO data;
        ASSERT_TRUE(SkeletonResource::importSkeleton(data, *scene, boneIndices));
        ASSERT_TRUE(importAnimations(data, *scene, true));
        m_rig = SkeletonResource::create(data);
        m_rigAnimations = createAnimationSet(data);

        // 600 bones named like none of the rig's, below a root the rig lacks.
        MCO wide;
        wide.nodes.push_back({"Elsewhere", glm::mat4(1.0f), 0});
        // 600 is above the mesh's bone cap, so there is something to cut off.
        for (int i = 0; i < 600; ++i) wide.boneBinds.push_back({"B" + std::to_string(i), glm::mat4(1.0f)});
        m_wide = SkeletonResource::create(wide);
    }

    // "rig", "wide", "plain" (no skeleton) and "empty" (no lods) renderables, each load a new one.
    AnimatedMesh::Services services()
    {
        AnimatedMesh::Services out;
        out.processor = &m_processor;
        out.resources = &m_resources;
        out.loadRenderable = [this](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            // Recorded before the path is looked at, so a load that fails leaves its materials
            // path here too.
            m_materials.push_back(options.materialsPath);
            // A null renderable stands for a failed load.
            if (path == "missing") return std::shared_ptr<rend::Renderable>();
            // Only "empty" has no lods. The skeleton lines below touch m_lods[0] for "rig" and
            // "wide" alone, which have one.
            auto renderable = std::make_shared<rend::Renderable>(false, path == "empty" ? 0 : 1, 1);
            if (path == "rig") {
                renderable->m_lods[0].skeleton = m_rig.get();
                renderable->m_lods[0].animationSet = m_rigAnimations.get();
            } else if (path == "wide") {
                renderable->m_lods[0].skeleton = m_wide.get();
            }
            return renderable;
        };
        return out;
    }

    bool registered(AnimatedMesh& mesh, std::uint32_t id) { return mesh.getSubMesh(id).renderable->m_uPassBits == kMask; }

    // The rig's vertices skinned with the matrices the mesh uploads for entry 0.
    std::vector<glm::vec3> skinnedVertices(AnimatedMesh& mesh)
    {
        const std::vector<glm::mat4>& matrices = mesh.getSubMesh(0).boneMatrices;
        std::vector<glm::vec3> out;
        for (std::size_t v = 0; v < m_vertices.size(); ++v) {
            glm::vec4 sum(0.0f);
            // The weighted sum a vertex shader would form. at() throws if an influence names a
            // bone without a matrix, rather than reading past the end.
            for (const auto& [bone, weight] : m_influences[v]) sum += weight * (matrices.at(bone) * glm::vec4(m_vertices[v], 1.0f));
            out.emplace_back(sum);
        }
        return out;
    }

    testsupport::RecordingConsole m_console;
    Assimp::Importer m_importer;
    std::vector<glm::vec3> m_vertices;
    std::vector<std::vector<std::pair<std::uint32_t, float>>> m_influences;
    std::unique_ptr<SkeletonResource> m_rig;
    std::unique_ptr<AnimationSet> m_rigAnimations;
    std::unique_ptr<SkeletonResource> m_wide;
    rend::RenderableProcessor m_processor{nullptr, 0};
    ResourceManager m_resources{0};
    std::vector<std::string> m_materials;
};

// A refused base must leave a mesh that can still take entries, builds and uploads, only without a
// skeleton and without buffers.
TEST_F(AnimatedMeshTest, BaseWithoutSkeletonOrLodsIsRefusedAndNothingUploads)
{
    struct Case {
        const char* path;
        const char* warning;
    };
    // The texts have to match the logged warnings letter for letter. The missing renderable has no
    // text, so only its refusal is checked.
    for (const Case& test : {Case{"plain", "Base renderble 'plain' has no skeleton!"},
                             Case{"empty", "Base renderble 'empty' has no lods!"}, Case{"missing", nullptr}}) {
        SCOPED_TRACE(test.path);
        m_console.clear();
        AnimatedMesh mesh(services());
        EXPECT_FALSE(mesh.setBaseRenderable("ignored", test.path, "materials.json", kMask, true));
        if (test.warning != nullptr) EXPECT_EQ(m_console.count(test.warning), 1) << m_console.dump();
        EXPECT_FALSE(mesh.hasSubMesh(0));
        ASSERT_TRUE(mesh.addRenderable(1, kMask, false, "rig", ""));
        // Set by hand so that the build has a stale value to clear: with no base there is no
        // skeleton to bind to.
        mesh.getSubMesh(1).bound = true;
        mesh.createSkeleton();
        EXPECT_FALSE(mesh.getSubMesh(1).bound);
        EXPECT_EQ(mesh.getSkeleton(), nullptr);
        mesh.updateShaderConstants();
        EXPECT_EQ(m_resources.getBufferCount(), 0u);
    }
    // The first load was the base of the first case, so this shows that its materials path reached
    // the loader.
    EXPECT_EQ(m_materials.front(), "materials.json");
}

TEST_F(AnimatedMeshTest, AnIdInUseIsRefusedOnceAndKeepsItsEntry)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    ASSERT_TRUE(mesh.addRenderable(4, kMask, true, "rig", ""));
    // The address is kept to prove that the refused call left the first renderable in place and
    // did not swap in a new one.
    const rend::Renderable* first = mesh.getSubMesh(4).renderable.get();
    m_console.clear();
    EXPECT_FALSE(mesh.addRenderable(4, kMask, true, "plain", ""));
    EXPECT_EQ(m_console.count("Renderable has to be removed before replaced!"), 1);
    EXPECT_EQ(mesh.getSubMesh(4).renderable.get(), first);
}

TEST_F(AnimatedMeshTest, EntryAddedWithoutBuildLeavesAtTheNextUploadAndReturnsAfterABuild)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    // The third argument decides whether the skeleton is built at once. With false the entry is
    // registered but not bound, which is why the next upload takes it out.
    ASSERT_TRUE(mesh.addRenderable(2, kMask, false, "rig", ""));
    EXPECT_TRUE(registered(mesh, 2));
    mesh.updateShaderConstants();
    EXPECT_FALSE(registered(mesh, 2));
    EXPECT_TRUE(registered(mesh, 0));
    // The build binds the entry, but only the upload after it registers it again.
    mesh.createSkeleton();
    mesh.updateShaderConstants();
    EXPECT_TRUE(registered(mesh, 2));
    // Each entry made its two buffers once, and every sub-mesh reads them, bones first.
    EXPECT_EQ(m_resources.getBufferCount(), 4u);
    // A second upload must reuse the four buffers, two for each of the two entries.
    mesh.updateShaderConstants();
    EXPECT_EQ(m_resources.getBufferCount(), 4u);
    const AnimatedMesh::SubMeshEntry& entry = mesh.getSubMesh(2);
    const std::vector<rend::PipelineState*>& buffers = entry.renderable->m_lods[0].subMeshes[0].constantBuffers;
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0], entry.boneBuffer);
    EXPECT_EQ(buffers[1], entry.colorBuffer);
}

// Active and bound are separate conditions, and an entry is registered only while both hold.
// Switching active back on is enough if no build came between; otherwise the entry also needs a
// new build.
TEST_F(AnimatedMeshTest, InactiveEntryLeavesAndStaysOutOfBuildsMadeMeanwhile)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    ASSERT_TRUE(mesh.addRenderable(3, kMask, true, "rig", ""));
    mesh.updateShaderConstants();
    ASSERT_TRUE(registered(mesh, 3));

    mesh.getSubMesh(3).active = false;
    mesh.updateShaderConstants();
    EXPECT_FALSE(registered(mesh, 3));
    // Active again before any build: back at the next upload.
    mesh.getSubMesh(3).active = true;
    mesh.updateShaderConstants();
    EXPECT_TRUE(registered(mesh, 3));
    // A build while it is inactive leaves it unbound until the next build.
    mesh.getSubMesh(3).active = false;
    mesh.createSkeleton();
    mesh.getSubMesh(3).active = true;
    mesh.updateShaderConstants();
    EXPECT_FALSE(registered(mesh, 3));
    mesh.createSkeleton();
    mesh.updateShaderConstants();
    EXPECT_TRUE(registered(mesh, 3));
}

TEST_F(AnimatedMeshTest, BoneCountIsCappedAndForeignRootBindsToTheFirstBone)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    ASSERT_TRUE(mesh.addRenderable(5, kMask, true, "wide", ""));
    const AnimatedMesh::SubMeshEntry& entry = mesh.getSubMesh(5);
    // The 600 bones of "wide" are cut to the cap, and the entry is still bound.
    EXPECT_EQ(entry.boneCount, AnimatedMesh::kMaxBones);
    EXPECT_TRUE(entry.bound);
    EXPECT_TRUE(m_console.contains("Could not find root bone")) << m_console.dump();
    // None of the names exist in the rig and the root is not found either, so every bone falls
    // back to index 0.
    EXPECT_EQ(entry.bindIndexTable, std::vector<unsigned>(AnimatedMesh::kMaxBones, 0));
    mesh.updateShaderConstants();
    ASSERT_NE(entry.boneBuffer, nullptr);
    // 32768 bytes hold 512 matrices of 64 bytes, although the rig has far fewer bones; the 16
    // bytes below hold one colour of four floats.
    EXPECT_EQ(entry.boneBuffer->m_uSize, 32768u);
    EXPECT_EQ(entry.colorBuffer->m_uSize, 16u);
}

TEST_F(AnimatedMeshTest, ColourUploadsOnlyWhenItChanged)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    mesh.updateShaderConstants();
    // This reference is read after later uploads, which is fine as long as no entry is added or
    // removed in between.
    AnimatedMesh::SubMeshEntry& entry = mesh.getSubMesh(0);
    EXPECT_EQ(entry.uploadedColor, glm::vec4(1.0f));
    mesh.setSubMeshColor(0, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    // No entry has id 99, so the call must neither fail nor create one.
    mesh.setSubMeshColor(99, glm::vec4(0.0f));
    mesh.updateShaderConstants();
    EXPECT_EQ(entry.uploadedColor, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to everything, itself included, so the new colour counts as changed. For the
    // same reason the result is tested with isnan and not with EXPECT_EQ.
    mesh.setSubMeshColor(0, glm::vec4(nan, 0.0f, 0.0f, 1.0f));
    mesh.updateShaderConstants();
    EXPECT_TRUE(std::isnan(entry.uploadedColor.x));
}

// A renderable shows only when both the mesh and its own entry are visible, so a sub-mesh hidden
// while the mesh is hidden must stay so when the mesh appears.
TEST_F(AnimatedMeshTest, HiddenSubMeshStaysHiddenWhenTheMeshShows)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    ASSERT_TRUE(mesh.addRenderable(1, kMask, true, "rig", ""));
    // Entries start hidden, because the mesh itself does until setVisible(true).
    EXPECT_EQ(mesh.getSubMesh(0).renderable->m_uVisible, 0);
    mesh.setSubMeshVisible(1, false);
    mesh.setVisible(true);
    EXPECT_EQ(mesh.getSubMesh(0).renderable->m_uVisible, 1);
    EXPECT_EQ(mesh.getSubMesh(1).renderable->m_uVisible, 0);
    mesh.setSubMeshVisible(1, true);
    EXPECT_EQ(mesh.getSubMesh(1).renderable->m_uVisible, 1);
}

TEST_F(AnimatedMeshTest, InstanceDataReachesEveryEntryAndTheMesh)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    ASSERT_TRUE(mesh.addRenderable(1, kMask, true, "rig", ""));
    Transform transform;
    transform.setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    // The matrix deliberately disagrees with the position, 7 against 1, and is marked as not
    // dirty. A copy that rebuilt the matrix from the position would lose the 7.
    transform.m_matrix[3][0] = 7.0f;
    transform.m_uDirty = 0;
    mesh.setInstanceData(transform);
    for (std::uint32_t id : {0u, 1u}) {
        const Transform& copy = mesh.getSubMesh(id).renderable->m_transforms.front();
        EXPECT_EQ(copy.m_position, glm::vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(copy.m_matrix[3][0], 7.0f);
        EXPECT_EQ(copy.m_uDirty, 0);
    }
    EXPECT_EQ(mesh.getTransform().m_position, glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(AnimatedMeshTest, RigUploadsItsBindPoseAndBendsWhenTheTipTurns)
{
    AnimatedMesh mesh(services());
    ASSERT_TRUE(mesh.setBaseRenderable("", "rig", "", kMask, true));
    Skeleton& skeleton = *mesh.getSkeleton();
    // The identity as root transform keeps the skinned points in the rig's own space, where they
    // can be compared with the imported vertices.
    skeleton.updateAnimations(glm::mat4(1.0f));
    mesh.updateShaderConstants();
    const std::vector<glm::vec3> rest = skinnedVertices(mesh);
    // In the bind pose the bone matrices must cancel out, so each vertex returns to where it was
    // imported.
    for (std::size_t v = 0; v < rest.size(); ++v)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rest[v][c], m_vertices[v][c], 1e-5f) << "vertex " << v;

    // The merged set holds the rig's animation: play it to its end, a quarter turn of the tip.
    SkeletonAnimation* bend = skeleton.getAnimation(m_rigAnimations->animations().begin()->first, false);
    ASSERT_NE(bend, nullptr);
    bend->enabled = true;
    bend->setTime(bend->getResource()->getDuration());
    skeleton.updateAnimations(glm::mat4(1.0f));
    mesh.updateShaderConstants();
    const std::vector<glm::vec3> bent = skinnedVertices(mesh);
    int moved = 0;
    for (std::size_t v = 0; v < bent.size(); ++v) {
        const glm::vec3 p = m_vertices[v];
        // A quarter turn about Z around (0, 1, 0) takes the offset (x, y - 1) to (1 - y, x): the
        // point (0, 2, 0) lands on (-1, 1, 0). Vertices at or below the joint keep their place.
        const glm::vec3 expected = p.y > 1.0f ? glm::vec3(1.0f - p.y, 1.0f + p.x, p.z) : p;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(bent[v][c], expected[c], 1e-4f) << "vertex " << v;
        moved += p.y > 1.0f ? 1 : 0;
    }
    // Without a vertex above the joint the loop would pass and prove nothing about the bend.
    EXPECT_GT(moved, 0);
}

}  // namespace
