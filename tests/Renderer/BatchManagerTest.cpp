// The batch manager without a device: instance records, one batch per shape, per-instance
// animation, visibility, render modes and the hand-over of body block grids to the grid batches.
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/BoneTrack.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "support/TestSupport.h"

namespace {

using rend::BatchManager;
using rend::MeshInstanceBatch;
using rend::ShapeRenderDesc;

// Ids that the fixture's shape source tells apart: kCube and kWedge get plain renderables, kSheet
// two uv sub meshes, kPiston pose geometry, kArm one animation and kLever three. Loading kMissing
// fails.
const Uuid kCube = uuidFromString("00000000-0000-0000-0000-00000000c0be");
const Uuid kWedge = uuidFromString("00000000-0000-0000-0000-00000000ed6e");
const Uuid kSheet = uuidFromString("00000000-0000-0000-0000-0000000005ee");
const Uuid kPiston = uuidFromString("00000000-0000-0000-0000-0000000000b1");
const Uuid kArm = uuidFromString("00000000-0000-0000-0000-0000000000a1");
const Uuid kLever = uuidFromString("00000000-0000-0000-0000-0000000000a3");
const Uuid kMissing = uuidFromString("00000000-0000-0000-0000-00000000dead");

// Two bones per skeleton, which is why the bone ranges tested further down step by two. The name
// "arm" has to match the bone track built in TestShapes, or the animations would move nothing.
MCO chainData()
{
    MCO data;
    data.nodes = {{"root", glm::mat4(1.0f), 1}, {"arm", glm::translate(glm::mat4(1.0f), {0, 1, 0}), 0}};
    data.boneBinds = {{"root", glm::mat4(1.0f)}, {"arm", glm::mat4(1.0f)}};
    return data;
}

// Shapes for the tests: plain, uv-animated, posed and skinned renderables, made fresh per call.
class TestShapes {
public:
    TestShapes()
    {
        m_skeleton = SkeletonResource::create(chainData());
        // All three animations last 2 seconds and turn the arm from no rotation to 3 radians about
        // z. A weight of 0.5 therefore lands between the two keys, at time 1.0, where the arm's
        // matrix differs from its rest matrix.
        for (const char* name : {"open", "turn", "lift"}) {
            AnimationResource* animation = AnimationResource::create(name, 2.0f);
            auto track = std::make_shared<resource::BoneTrack>("arm");
            track->addPositionKey(0.0f, {0, 1, 0});
            track->addRotationKey(0.0f, glm::quat(1, 0, 0, 0));
            track->addRotationKey(2.0f, glm::angleAxis(3.0f, glm::vec3(0, 0, 1)));
            animation->setBoneTrack("arm", track);
            m_animations.setAnimation(name, animation);
        }
    }

    // Stands in for the manager's renderable source. On failure it returns before writing to out,
    // so the caller gets no half-filled data.
    bool load(const Uuid& shape, rend::ShapeRenderableData& out)
    {
        // Counted ahead of the failure check, so failed loads count too. The one-batch-per-shape
        // test reads this to show that a second cube reuses the batch instead of loading again.
        ++loads;
        if (shape == kMissing)
            return false;
        const std::uint32_t subMeshes = shape == kSheet ? 2 : 1;
        // Instanced, with two lods, and the sub mesh count applies to each lod.
        out.renderable = std::make_shared<rend::Renderable>(true, 2, subMeshes);
        out.passMask = 0x82;
        // Both lists need an entry for each lod, and the second one also for each sub mesh, before
        // the indexed writes below are valid.
        out.lodCustom.assign(2, Json::Value());
        out.subMeshCustom.assign(2, std::vector<Json::Value>(subMeshes));
        if (shape == kSheet) {
            // The first sub mesh gets an empty uv0 object and the second one real offsets, because
            // both forms must lead to a frame buffer. Lod 1 gets no uv0, so it serves as the
            // counterexample.
            out.subMeshCustom[0][0]["uv0"] = Json::Value(Json::objectValue);
            out.subMeshCustom[0][1]["uv0"]["u"] = 0.25;
            out.subMeshCustom[0][1]["uv0"]["v"] = 0.75;
        }
        if (shape == kPiston)
            out.hasPoseGeometry = true;
        if (shape == kArm || shape == kLever) {
            for (rend::RenderableLod& lod : out.renderable->m_lods) {
                // Raw pointers into this object: the renderables refer to the skeleton and the
                // animation set without owning them, so TestShapes has to outlive their use.
                lod.skeleton = m_skeleton.get();
                lod.animationSet = &m_animations;
            }
            // Animation names are given for lod 0 only, although both lods carry the skeleton.
            out.lodCustom[0]["skeleton"]["anim0"] = "open";
            if (shape == kLever) {
                out.lodCustom[0]["skeleton"]["anim1"] = "turn";
                out.lodCustom[0]["skeleton"]["anim2"] = "lift";
            }
        }
        return true;
    }

    int loads = 0;

private:
    std::unique_ptr<SkeletonResource> m_skeleton;
    AnimationSet m_animations;
};

class BatchManagerFixture : public ::testing::Test {
protected:
    // Connects the manager to its collaborators by plain pointers and a callback before any test
    // adds a shape. The bones buffer is created here because skinned shapes list it among their
    // constant buffers.
    void SetUp() override
    {
        m_manager.m_pProcessor = &m_processor;
        m_manager.m_pTransformManager = &m_transforms;
        m_manager.m_renderableSource = [this](const Uuid& shape, rend::ShapeRenderableData& out) {
            return m_shapes.load(shape, out);
        };
        m_manager.createBonesBuffer();
    }

    static ShapeRenderDesc desc(const Uuid& shape, glm::vec3 position = glm::vec3(0.0f), std::uint32_t colour = 0xFF0000FF)
    {
        ShapeRenderDesc result;
        result.shape = shape;
        result.position = position;
        result.colour = colour;
        return result;
    }
    // Looks the slot up by id on each call, since removing an instance can move another one to a
    // different slot. Gives null when the id belongs to no batch.
    const std::uint8_t* recordOf(std::uint32_t id) const
    {
        MeshInstanceBatch* batch = m_manager.batchOf(id);
        return batch == nullptr ? nullptr : batch->record(static_cast<std::uint32_t>(batch->slotOf(id)));
    }
    // Reads two bytes at a byte offset of the record. The id must have an instance, as the null
    // from recordOf is not handled here. Copying with memcpy avoids reading a byte array through a
    // pointer of another type.
    std::uint16_t wordOf(std::uint32_t id, int byte) const
    {
        std::uint16_t value = 0;
        std::memcpy(&value, recordOf(id) + byte, 2);
        return value;
    }

    // Record mode collects failed asserts in m_log.asserts, so a test can compare them with the
    // expected expressions.
    testsupport::RecordingConsole m_log{testsupport::AssertMode::Record};
    ResourceManager m_resources{2};
    TransformManager m_transforms;
    rend::RenderableProcessor m_processor{nullptr, 0};
    TestShapes m_shapes;
    // Declared last and so destroyed first, while the processor, the transforms and the shapes it
    // points to still exist.
    BatchManager m_manager;
};

TEST_F(BatchManagerFixture, InstanceRecordHoldsTransformColourAndSlot)
{
    ShapeRenderDesc shape = desc(kCube, {1.0f, 2.0f, 3.0f}, 0x11223344);
    shape.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    m_manager.addShape(42, shape, 7);
    const std::uint8_t* record = recordOf(42);
    ASSERT_NE(record, nullptr);

    // Bytes 0-63 hold the rows of the matrix: row r times (point, 1) is coordinate r.
    float rows[16];
    std::memcpy(rows, record, 64);
    // Worked through: x = 4 shrinks to 1 at quarter scale, the turn about y carries +x to -z,
    // giving (0, 0, -1), and adding the position (1, 2, 3) gives (1, 2, 2).
    const glm::vec4 local(4.0f, 0.0f, 0.0f, 1.0f);
    glm::vec4 world;
    for (int r = 0; r < 4; ++r)
        world[r] = rows[r * 4] * local.x + rows[r * 4 + 1] * local.y + rows[r * 4 + 2] * local.z + rows[r * 4 + 3];
    EXPECT_NEAR(world.x, 1.0f, 1e-5f) << "a quarter scale turned 90 degrees about y";
    EXPECT_NEAR(world.y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.z, 2.0f, 1e-5f);
    EXPECT_NEAR(world.w, 1.0f, 1e-5f);

    // The colour is stored from its highest byte down, so 0x11223344 becomes 11 22 33 44 in
    // memory. Four different bytes make any swap visible.
    EXPECT_EQ(std::vector<int>(record + 64, record + 68), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    // The third argument of addShape ends up in the word at byte 68, the same word that receives
    // the owner's transform slot for a graphics proxy.
    EXPECT_EQ(wordOf(42, 68), 7);
    // The bone range start at 70 and the pose weights from 72 stay zero for a shape that is
    // neither skinned nor posed.
    for (int byte = 70; byte < 80; ++byte)
        EXPECT_EQ(record[byte], 0) << byte;
    EXPECT_TRUE(m_manager.isDirty(m_manager.batchOf(42)));
}

TEST_F(BatchManagerFixture, OneBatchPerShapeEachWithTheTransformsBuffer)
{
    m_manager.addShape(1, desc(kCube), 5);
    m_manager.addShape(2, desc(kCube), 5);
    EXPECT_EQ(m_manager.batchCount(), 1u);
    EXPECT_EQ(m_manager.batchOf(1), m_manager.batchOf(2));
    EXPECT_EQ(m_manager.batchOf(1)->count(), 2u);
    m_manager.addShape(3, desc(kWedge), 5);
    EXPECT_EQ(m_manager.batchCount(), 2u);
    EXPECT_NE(m_manager.batchOf(3), m_manager.batchOf(1));
    // Three shapes added, two loads: the second cube found its batch.
    EXPECT_EQ(m_shapes.loads, 2);

    MeshInstanceBatch* batch = m_manager.findBatch(kCube);
    EXPECT_EQ(batch->m_uPassMask, 0x82u);
    batch->forEachSubMesh([&](rend::SubMesh& subMesh) {
        EXPECT_EQ(subMesh.constantBuffers, (std::vector<rend::PipelineState*>{m_transforms.getBufferState()}));
    });

    // Removing every instance keeps the batch for the next one.
    m_manager.removeShape(1);
    m_manager.removeShape(2);
    // The id no longer leads to a batch, yet looking up by shape still gives the very same object.
    EXPECT_EQ(m_manager.batchOf(1), nullptr);
    EXPECT_EQ(m_manager.findBatch(kCube), batch);
}

TEST_F(BatchManagerFixture, ShapeWithoutRenderableChangesNothing)
{
    // A failed load is reported twice, as a log line and as an assert, and leaves neither a batch
    // nor an entry for the id.
    m_manager.addShape(9, desc(kMissing), 5);
    EXPECT_TRUE(m_log.contains("Failed to create renderable for " + kMissing.toString())) << m_log.dump();
    EXPECT_EQ(m_log.asserts, (std::vector<std::string>{"batch != nullptr"}));
    EXPECT_EQ(m_manager.batchCount(), 0u);
    EXPECT_EQ(m_manager.batchOf(9), nullptr);
}

// The weight is scaled by 65535 and the fraction dropped, not rounded: 0.5 gives 32767.5 and is
// stored as 32767, 0.25 gives 16383.75 and is stored as 16383.
struct PoseCase {
    float weight;
    std::uint16_t stored;
};

class BatchManagerPoses : public BatchManagerFixture, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(BatchManagerPoses, PoseWeightBecomesASixteenBitValue)
{
    m_manager.addShape(4, desc(kPiston), 5);
    // The update clears the dirty mark left by adding the shape. Without it, the last check would
    // pass even if setPoseWeight marked nothing.
    m_manager.update();
    m_manager.setPoseWeight(4, 1, GetParam().weight);
    // Pose 1 lies at byte 72 + 1 * 2 = 74. The words on both sides must stay zero, which shows
    // that only one weight was written.
    EXPECT_EQ(wordOf(4, 74), GetParam().stored);
    EXPECT_EQ(wordOf(4, 72), 0);
    EXPECT_EQ(wordOf(4, 76), 0);
    EXPECT_TRUE(m_manager.isDirty(m_manager.batchOf(4)));
}

INSTANTIATE_TEST_SUITE_P(Weights, BatchManagerPoses,
                         ::testing::Values(PoseCase{1.0f, 65535}, PoseCase{0.5f, 32767}, PoseCase{0.0f, 0},
                                           PoseCase{0.25f, 16383}));

TEST_F(BatchManagerFixture, PoseWeightIsIgnoredWithoutPosesOrBeyondTheThirdSlot)
{
    m_manager.addShape(4, desc(kPiston), 5);
    m_manager.addShape(5, desc(kCube), 5);
    m_manager.update();
    // Three calls that must do nothing: index 3 would fall on byte 78, after the three weights at
    // 72, 74 and 76; the cube has no pose geometry; and id 77 was not added.
    m_manager.setPoseWeight(4, 3, 1.0f);
    m_manager.setPoseWeight(5, 0, 1.0f);
    m_manager.setPoseWeight(77, 0, 1.0f);
    for (int byte = 72; byte < 80; ++byte) {
        EXPECT_EQ(recordOf(4)[byte], 0) << byte;
        EXPECT_EQ(recordOf(5)[byte], 0) << byte;
    }
    EXPECT_FALSE(m_manager.isDirty(m_manager.batchOf(5)));
}

TEST_F(BatchManagerFixture, UvSheetSubMeshesGetAFrameBuffer)
{
    m_manager.addShape(6, desc(kSheet), 5);
    MeshInstanceBatch* batch = m_manager.batchOf(6);
    EXPECT_EQ(batch->m_uAnimated, 1);
    const rend::RenderableLod& lod = batch->renderable()->m_lods[0];
    for (const rend::SubMesh& subMesh : lod.subMeshes) {
        ASSERT_EQ(subMesh.constantBuffers.size(), 2u);
        EXPECT_EQ(subMesh.constantBuffers[0], m_transforms.getBufferState());
        EXPECT_EQ(subMesh.constantBuffers[1]->m_name, "CB_UVFRAME");
        EXPECT_EQ(subMesh.constantBuffers[1]->m_uSize, 16u);
    }
    // Each sub mesh needs a buffer of its own, because their uv0 values differ.
    EXPECT_NE(lod.subMeshes[0].constantBuffers[1], lod.subMeshes[1].constantBuffers[1]);
    EXPECT_EQ(batch->renderable()->m_lods[1].subMeshes[0].constantBuffers.size(), 1u) << "the second lod has no uv0";
}

TEST_F(BatchManagerFixture, SkinnedShapeGetsBonesAndOneEnabledAnimationPerName)
{
    // kLever names three animations and fills all three entries. kArm, added below, names one, and
    // its other two entries must stay null, so code that walks the array has to check each
    // pointer.
    m_manager.addShape(10, desc(kLever), 5);
    const BatchManager::SkinnedInstance* skinned = m_manager.skinnedInstance(10);
    ASSERT_NE(skinned, nullptr);
    for (SkeletonAnimation* animation : skinned->animations) {
        ASSERT_NE(animation, nullptr);
        EXPECT_TRUE(animation->enabled);
    }
    MeshInstanceBatch* batch = m_manager.batchOf(10);
    EXPECT_EQ(batch->m_animationNames, (std::vector<std::string>{"open", "turn", "lift"}));
    batch->forEachSubMesh([&](rend::SubMesh& subMesh) {
        // Compared as a whole vector, so the order counts as well: the transforms buffer first,
        // then the bones buffer.
        EXPECT_EQ(subMesh.constantBuffers,
                  (std::vector<rend::PipelineState*>{m_transforms.getBufferState(), m_manager.bonesBuffer()}));
    });

    m_manager.addShape(11, desc(kArm), 5);
    const BatchManager::SkinnedInstance* single = m_manager.skinnedInstance(11);
    ASSERT_NE(single, nullptr);
    EXPECT_NE(single->animations[0], nullptr);
    EXPECT_EQ(single->animations[1], nullptr);
    EXPECT_EQ(single->animations[2], nullptr);
}

TEST_F(BatchManagerFixture, SkinnedPoseWeightEvaluatesOnlyWhenTheTimeChanges)
{
    m_manager.addShape(11, desc(kArm), 5);
    const BatchManager::SkinnedInstance* skinned = m_manager.skinnedInstance(11);
    Skeleton::Bone* arm = skinned->skeleton->getBone("arm");
    ASSERT_NE(arm, nullptr);
    // A copy of the matrix, not a reference, since arm points at the live bone that the calls
    // below change.
    const glm::mat4 rest = arm->matrix;

    m_manager.setPoseWeight(11, 1, 0.5f);
    EXPECT_EQ(arm->matrix, rest) << "the shape names no second animation";

    m_manager.setPoseWeight(11, 0, 0.5f);
    // For a skinned shape the weight is a position in the animation: 0.5 of 2 seconds is 1.0.
    EXPECT_FLOAT_EQ(skinned->animations[0]->getTime(), 1.0f);
    const glm::mat4 posed = arm->matrix;
    EXPECT_NE(posed, rest);

    // A bone matrix overwritten here survives a call that does not change the time.
    arm->matrix = glm::mat4(2.0f);
    m_manager.setPoseWeight(11, 0, 0.5f);
    EXPECT_EQ(arm->matrix, glm::mat4(2.0f));
    // A weight of 0.75 moves the time to 1.5, so the bones are evaluated again and the planted
    // matrix is replaced.
    m_manager.setPoseWeight(11, 0, 0.75f);
    EXPECT_NE(arm->matrix, glm::mat4(2.0f));
}

TEST_F(BatchManagerFixture, BoneRangesFollowTheSkinnedInstancesEveryFrame)
{
    m_manager.addShape(20, desc(kArm), 5);
    m_manager.addShape(21, desc(kArm), 5);
    m_manager.addShape(22, desc(kLever), 5);
    // Bone ranges are written to the records by update. The three instances sit in two batches but
    // share one run of bones: with two bones each they start at 0, 2 and 4.
    m_manager.update();
    EXPECT_EQ(wordOf(20, 70), 0);
    EXPECT_EQ(wordOf(21, 70), 2);
    EXPECT_EQ(wordOf(22, 70), 4);

    m_manager.removeShape(20);
    EXPECT_EQ(m_manager.skinnedInstance(20), nullptr);
    m_manager.update();
    // The remaining two must be packed from 0 without a gap, but which of them comes first is left
    // open. Comparing the smaller and the larger start accepts either order.
    const std::uint16_t first = wordOf(21, 70);
    const std::uint16_t second = wordOf(22, 70);
    EXPECT_EQ(std::min(first, second), 0);
    EXPECT_EQ(std::max(first, second), 2);
}

TEST_F(BatchManagerFixture, InstancesVisibleOverAnInclusiveRange)
{
    // Odd ids become cubes (3 and 5), even ids wedges (2, 4 and 6), so one id range cuts across
    // two batches.
    for (std::uint32_t id = 2; id <= 6; ++id)
        m_manager.addShape(id, desc(id % 2 ? kCube : kWedge), 5);
    m_manager.update();

    auto hidden = [&](std::uint32_t id) {
        MeshInstanceBatch* batch = m_manager.batchOf(id);
        return batch->slotHidden(static_cast<std::uint32_t>(batch->slotOf(id)));
    };
    // A range whose first id is above its last is empty and hides nothing.
    m_manager.setInstancesVisible(5, 3, false);
    for (std::uint32_t id = 2; id <= 6; ++id)
        EXPECT_EQ(hidden(id), 0) << id;
    m_manager.setInstancesVisible(3, 5, false);
    for (std::uint32_t id = 2; id <= 6; ++id)
        EXPECT_EQ(hidden(id), id >= 3 && id <= 5 ? 1 : 0) << id;
    EXPECT_TRUE(m_manager.isDirty(m_manager.findBatch(kCube)));
    m_manager.update();
    // Hiding 3 to 5 takes both cubes and wedge 4, which leaves 0 cubes and wedges 2 and 6. The
    // renderables get these counts from the update above.
    EXPECT_EQ(m_manager.findBatch(kCube)->renderable()->m_uInstanceCount, 0u);
    EXPECT_EQ(m_manager.findBatch(kWedge)->renderable()->m_uInstanceCount, 2u);

    m_manager.setVisible(false);
    EXPECT_EQ(m_manager.findBatch(kCube)->renderable()->m_uVisible, 0);
}

TEST_F(BatchManagerFixture, RenderModeChangesOnlyVisualizationManagers)
{
    m_manager.addShape(1, desc(kCube), 5);
    // The fixture's manager is not in visualization mode, so the call leaves the pixel entry
    // empty.
    m_manager.setRenderMode("visualizationInvalid");
    EXPECT_EQ(m_manager.findBatch(kCube)->renderable()->m_lods[0].subMeshes[0].shaderDesc.pixelEntry, "");

    BatchManager preview;
    // Set before the first shape is added, because the mode decides the pass mask a new batch
    // gets: 0x208000 here instead of the 0x82 given by the source.
    preview.m_uMode = BatchManager::Mode_Visualization;
    preview.m_pProcessor = &m_processor;
    preview.m_pTransformManager = &m_transforms;
    preview.m_renderableSource = m_manager.m_renderableSource;
    preview.addShape(1, desc(kCube), 5);
    MeshInstanceBatch* cube = preview.findBatch(kCube);
    EXPECT_EQ(cube->m_uPassMask, 0x208000u);
    // The render mode reaches the batches that exist at the time of the call. The wedge's batch is
    // made afterwards and starts with "visualizationValid".
    preview.setRenderMode("visualizationInvalid");
    preview.addShape(2, desc(kWedge), 5);
    cube->forEachSubMesh([](rend::SubMesh& subMesh) { EXPECT_EQ(subMesh.shaderDesc.pixelEntry, "visualizationInvalid"); });
    preview.findBatch(kWedge)->forEachSubMesh(
        [](rend::SubMesh& subMesh) { EXPECT_EQ(subMesh.shaderDesc.pixelEntry, "visualizationValid"); });
}

TEST_F(BatchManagerFixture, ClearingKeepsOrDestroysTheBatches)
{
    m_manager.addShape(1, desc(kCube), 5);
    m_manager.addShape(2, desc(kArm), 5);
    // With false the instances and their skinned data go but both batches stay, empty and ready
    // for new shapes. With true the batches go as well.
    m_manager.clearBatches(false);
    EXPECT_EQ(m_manager.batchCount(), 2u);
    EXPECT_EQ(m_manager.batchOf(1), nullptr);
    EXPECT_EQ(m_manager.skinnedInstance(2), nullptr);
    EXPECT_EQ(m_manager.findBatch(kCube)->count(), 0u);
    m_manager.clearBatches(true);
    EXPECT_EQ(m_manager.batchCount(), 0u);
}

TEST_F(BatchManagerFixture, GraphicsProxyFollowsItsOwnersSlot)
{
    const std::uint32_t slot = m_transforms.addTransform(500, glm::mat4(1.0f));
    m_manager.addGraphicsProxy(1, 500, desc(kCube));
    EXPECT_EQ(wordOf(1, 68), slot);
    // Emptied so that the final check sees only what the second proxy logs. Owner 501 has no
    // transform, and such a proxy is dropped without a message.
    m_log.clear();
    m_manager.addGraphicsProxy(2, 501, desc(kCube));
    EXPECT_EQ(m_manager.batchOf(2), nullptr);
    EXPECT_TRUE(m_log.lines().empty()) << m_log.dump();
}

class BatchManagerGrids : public BatchManagerFixture {
protected:
    // A body with one block at the origin of its grid: its chunk and the margin chunks.
    std::shared_ptr<ShapeGridData> gridWithOneBlock()
    {
        auto grid = std::make_shared<ShapeGridData>();
        grid->addBlock(kCube, {0, 0, 0}, {1, 1, 1}, 0x102030);
        for (std::uint32_t chunk = 0; chunk < grid->count(); ++chunk) {
            // Only the chunk at the origin gets a cell; the margin chunks stay without one. The
            // cell value keeps the block's colour in its low 24 bits and a 1 above them.
            if (grid->chunkKey(chunk) == Vec3i{0, 0, 0})
                grid->setCell(chunk, 0, 0, 0, 1u << 24 | 0x102030);
        }
        return grid;
    }
    std::uint32_t materialZeroVertices() const { return m_manager.gridBatches().batches[0].totalVertices; }
};

TEST_F(BatchManagerGrids, GridsNeedACustomTransform)
{
    // Without a transform for id 300 the grid is refused with a log line and nothing is stored,
    // even though a rebuild is asked for.
    m_manager.addShapeGridData(300, true, gridWithOneBlock());
    EXPECT_TRUE(m_log.contains("AddShapeGridData: CustomTransformIndex not found ( 300 )")) << m_log.dump();
    EXPECT_EQ(m_manager.shapeGrids(300), nullptr);

    m_manager.removeShapeGridData(300);
    EXPECT_TRUE(m_log.contains("RemoveShapeGridData: Transform id not found ( 300 )"));
}

TEST_F(BatchManagerGrids, DirtyChunksAreMeshedOnceAndRemovedWithTheirBody)
{
    // The transform has to exist before the grid is added, since its slot is taken over into the
    // grid's entry.
    const std::uint32_t slot = m_transforms.addTransform(300, glm::mat4(1.0f));
    auto grid = gridWithOneBlock();
    m_manager.addShapeGridData(300, false, grid);
    ASSERT_NE(m_manager.shapeGrids(300), nullptr);
    EXPECT_EQ(m_manager.shapeGrids(300)->at(0).transformSlot, slot);

    m_manager.update();
    // One lone block shows six faces of two triangles each: 6 * 2 * 3 = 36 vertices.
    EXPECT_EQ(materialZeroVertices(), 36u);
    // The manager works on the shared grid itself, so the marks cleared by update can be read
    // through the test's own pointer.
    for (std::uint32_t chunk = 0; chunk < grid->count(); ++chunk)
        EXPECT_EQ(grid->chunkDirty(chunk), 0) << chunk;
    // Held by reference so that the checks below see the live counts after each later call.
    const rend::GridBatch& batch = m_manager.gridBatches().batches[0];
    EXPECT_FALSE(batch.dirty);
    for (std::uint32_t i = 0; i < batch.slotsInUse; ++i)
        EXPECT_EQ(batch.slots[i].vertices[0].instanceValue, slot);

    // Nothing dirty: nothing is meshed again.
    const std::uint32_t stored = batch.slotsInUse;
    m_manager.update();
    EXPECT_EQ(batch.slotsInUse, stored);

    m_manager.setShapeGridVisible(300, false);
    // The exclusion follows at once, with no update in between.
    EXPECT_EQ(batch.excluded[0], 1);
    m_manager.setShapeGridVisible(300, true);
    EXPECT_EQ(batch.excluded[0], 0);

    m_manager.removeShapeGridData(300);
    EXPECT_EQ(batch.slotsInUse, 0u);
    EXPECT_EQ(materialZeroVertices(), 0u);
    EXPECT_EQ(m_manager.shapeGrids(300), nullptr);
}

TEST_F(BatchManagerGrids, RebuildHandsOverCleanChunksToo)
{
    m_transforms.addTransform(300, glm::mat4(1.0f));
    auto grid = gridWithOneBlock();
    // With all marks cleared and no rebuild asked for, update finds nothing to mesh.
    for (std::uint32_t chunk = 0; chunk < grid->count(); ++chunk)
        grid->setChunkDirty(chunk, 0);
    m_manager.addShapeGridData(300, false, grid);
    m_manager.update();
    EXPECT_EQ(materialZeroVertices(), 0u);

    // Adding again under the same id appends a second entry, hence at(1) below. Its rebuild flag
    // makes update mesh the clean chunks too, and update then resets the flag so that this happens
    // once.
    m_manager.addShapeGridData(300, true, grid);
    m_manager.update();
    EXPECT_EQ(materialZeroVertices(), 36u);
    EXPECT_EQ(m_manager.shapeGrids(300)->at(1).rebuild, 0);
}

}  // namespace
