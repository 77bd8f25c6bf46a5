// The character data drawn as the game draws it: the third-person base with the body slots, or
// the first-person base with the arms, hands and a tool, loaded from their renderable files with
// the character material set, skinned on the GPU by the skinning shader and seen from the side.
// Each clip moves the limbs away from where the rest pose has them, and clips differ from each
// other.
#include <glm/gtc/quaternion.hpp>

#include "../Renderer/BatchDrawSupport.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

const std::string kMaterials = "$GAME_DATA/Character/Materials/charactermaterials.json";
const std::string kThirdPersonBase = "$GAME_DATA/Character/Char_Male/Animations/char_male_tp.rend";
const std::string kFirstPersonBase = "$GAME_DATA/Character/Char_Male/Animations/char_male_fp.rend";
constexpr std::uint32_t kPassMask = 0x82;

std::vector<std::string> bodySlots(const std::string& sex)
{
    std::vector<std::string> paths;
    for (const char* slot : {"head", "chest", "hands", "feet", "legs", "hair", "backpack"})
        paths.push_back("$GAME_DATA/Character/Char_Classic/Char_classic_" + sex + "/char_classic_" + sex + "_" + slot +
                        ".rend");
    return paths;
}

const std::vector<std::string> kFirstPersonParts = {
    "$GAME_DATA/Character/Char_Classic/Char_classic_shared/char_classic_shared_fp_arms.rend",
    "$GAME_DATA/Character/Char_Classic/Char_classic_male/char_classic_male_hands.rend",
    "$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_fp.rend",
};

using batchtest::Colour;

bool lit(const Colour& colour) { return colour[0] > 30 || colour[1] > 30 || colour[2] > 30; }

class CharacterModelDraw : public batchtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        m_data.copyGameData("Character");
        MaterialManager::loadMaterialFile(*m_resources, kMaterials, {});
        m_device->finishShaderCompiles();
        // Every permutation the frame's passes draw characters with compiles.
        ShaderResource* shader = m_resources->getShader("$GAME_DATA/Shaders/glsl/character_skinned.glsl");
        ASSERT_NE(shader, nullptr);
        for (const std::vector<std::string>& defines : {std::vector<std::string>{}, {"GBUFFER"}, {"SHADOW_PASS"}}) {
            rend::GLShader* permutation = shader->getPermutation({"mainVS", "mainCharacter", defines, shader});
            ASSERT_NE(permutation, nullptr) << m_log.dump();
            EXPECT_TRUE(permutation->isUsable()) << m_log.dump();
        }
    }

    void TearDown() override
    {
        m_mesh.reset();
        DrawFixture::TearDown();
    }

    AnimatedMesh::Services services()
    {
        AnimatedMesh::Services out;
        out.processor = m_processor.get();
        out.resources = m_resources.get();
        out.loadRenderable = [](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            std::shared_ptr<RenderableMetaData> meta;
            return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
        };
        return out;
    }

    // The model stands with its feet at the bottom of the view, facing +x (to the right).
    void build(const std::string& base, const std::vector<std::string>& parts, float lift)
    {
        m_mesh = std::make_unique<AnimatedMesh>(services());
        ASSERT_TRUE(m_mesh->setBaseRenderable("", base, kMaterials, kPassMask, false)) << m_log.dump();
        for (std::size_t i = 0; i < parts.size(); ++i)
            ASSERT_TRUE(m_mesh->addRenderable(std::uint32_t(i + 1), kPassMask, false, parts[i], kMaterials))
                << parts[i] << "\n" << m_log.dump();
        m_mesh->createSkeleton();
        ASSERT_NE(m_mesh->getSkeleton(), nullptr);
        m_mesh->setVisible(true);
        Transform transform;
        transform.setPosition({0.0f, lift, 0.0f});
        transform.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
        transform.setScale(glm::vec3(1.0f));
        m_mesh->setInstanceData(transform);
    }

    // Poses the skeleton with one clip at a phase of its length (none: the rest pose), draws it
    // and returns the frame.
    std::vector<std::uint8_t> drawPose(const std::string& clip, float phase, const std::string& picture)
    {
        Skeleton& skeleton = *m_mesh->getSkeleton();
        skeleton.resetAnimations();
        if (!clip.empty()) {
            SkeletonAnimation* animation = skeleton.getAnimation(clip, false);
            EXPECT_NE(animation, nullptr) << "no clip " << clip;
            if (animation != nullptr) {
                EXPECT_NE(animation->getResource(), nullptr) << clip;
                animation->enabled = true;
                animation->weight = 1.0f;
                const float duration = animation->getResource() != nullptr ? animation->getResource()->getDuration() : 1.0f;
                animation->setTime(phase * duration);
            }
        }
        Transform placement = m_mesh->getTransform();
        skeleton.updateAnimations(placement.getMatrix());
        m_mesh->updateShaderConstants();
        drawFrame(glm::mat4(1.0f), 0x80, picture.c_str());
        return m_frame;
    }

    static int differingTexels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        int count = 0;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            const bool litA = a[i] > 30 || a[i + 1] > 30 || a[i + 2] > 30;
            const bool litB = b[i] > 30 || b[i + 1] > 30 || b[i + 2] > 30;
            count += litA != litB ? 1 : 0;
        }
        return count;
    }

    struct Point {
        float x, y;
    };
    void expectLit(const std::vector<Point>& points, bool wanted, const std::string& pose)
    {
        for (const Point& point : points)
            EXPECT_EQ(lit(at(point.x, point.y)), wanted)
                << pose << " at (" << point.x << ", " << point.y << "): " << rendertest::show(at(point.x, point.y));
    }

    std::unique_ptr<AnimatedMesh> m_mesh;
};

struct PoseCase {
    const char* clip;
    float phase;
    // View points the pose covers that the rest pose leaves empty, and the other way round.
    std::vector<std::pair<float, float>> newlyCovered;
    std::vector<std::pair<float, float>> uncovered;
};

TEST_F(CharacterModelDraw, ThirdPersonClipsMoveTheSkinnedBodyAwayFromItsRestPose)
{
    if (!started())
        return;
    build(kThirdPersonBase, bodySlots("male"), -3.8f);
    if (HasFatalFailure())
        return;
    // Side view, x forward: the rest pose stands upright with its legs in one column at x = 0 and
    // its head on top.
    const std::vector<std::uint8_t> rest = drawPose("", 0.0f, "character_tp_rest.png");
    expectLit({{0.0f, -3.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}, {0.0f, 3.2f}}, true, "rest");
    expectLit({{1.0f, -1.4f}, {-2.3f, -2.6f}, {1.5f, -1.9f}, {1.2f, 3.5f}}, false, "rest");

    const std::vector<PoseCase> cases = {
        // A quarter into the stride the left leg is forward and the right one back.
        {"run", 0.25f, {{1.0f, -1.4f}, {-2.3f, -2.6f}}, {}},
        // Knees forward and hips low: the head drops out of the top of the rest silhouette.
        {"crouch_idle", 0.0f, {{1.5f, -1.9f}}, {{0.0f, 3.2f}}},
        // The right arm raised forward above the shoulder.
        {"smallhammer_use", 0.4f, {{1.2f, 3.5f}}, {}},
    };
    std::vector<std::vector<std::uint8_t>> frames;
    for (const PoseCase& pose : cases) {
        SCOPED_TRACE(pose.clip);
        frames.push_back(drawPose(pose.clip, pose.phase, std::string("character_tp_") + pose.clip + ".png"));
        EXPECT_GT(differingTexels(rest, frames.back()), 40) << pose.clip << " draws the rest pose";
        for (const auto& [x, y] : pose.newlyCovered)
            expectLit({{x, y}}, true, pose.clip);
        for (const auto& [x, y] : pose.uncovered)
            expectLit({{x, y}}, false, pose.clip);
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_GT(differingTexels(frames[i], frames[j]), 40) << cases[i].clip << " and " << cases[j].clip;
    EXPECT_FALSE(m_log.contains("Could not")) << m_log.dump();
}

TEST_F(CharacterModelDraw, EveryNamedClipLoadsIntoTheThirdPersonSkeleton)
{
    if (!started())
        return;
    build(kThirdPersonBase, bodySlots("female"), -3.8f);
    if (HasFatalFailure())
        return;
    const char* const clips[] = {
        "idle", "crouch_idle", "spine_turn", "jump", "jump_up", "jump_down", "jump_land", "jump_land_fwd",
        "jump_land_bwd", "run", "run_left", "run_right", "run_bwd", "run_bwd_left", "run_bwd_right", "sprint",
        "sprint_left_45", "sprint_right_45", "crouch_fwd", "crouch_bwd", "crouch_left", "crouch_right",
        "crouch_fwd_left45", "crouch_fwd_right45", "crouch_bwd_left45", "crouch_bwd_right45", "shuffle_left",
        "shuffle_right", "crouch_shuffle_left", "crouch_shuffle_right", "smallhammer_use", "smallhammer_use_crouch",
        "impactdriver_use", "impactdriver_use_crouch", "crowbar_use", "crowbar_use_crouch"};
    for (const char* clip : clips) {
        SkeletonAnimation* animation = m_mesh->getSkeleton()->getAnimation(clip, false);
        ASSERT_NE(animation, nullptr) << clip;
        EXPECT_NE(animation->getResource(), nullptr) << clip;
    }
    for (const char* bone : {"root_jnt", "jnt_hips", "jnt_spine1", "jnt_spine2", "jnt_spine3", "jnt_neck", "jnt_head",
                             "jnt_hair", "jnt_face", "jnt_left_upleg", "jnt_right_hand", "jnt_right_weapon"})
        EXPECT_NE(m_mesh->getSkeleton()->getBone(bone), nullptr) << bone;
}

TEST_F(CharacterModelDraw, FirstPersonUseClipsSwingTheToolArm)
{
    if (!started())
        return;
    build(kFirstPersonBase, kFirstPersonParts, -3.8f);
    if (HasFatalFailure())
        return;
    const std::vector<std::uint8_t> rest = drawPose("", 0.0f, "character_fp_rest.png");
    // Held forward: the arms reach from the shoulder to about two units in front of it.
    expectLit({{1.0f, -0.2f}, {2.0f, -0.4f}}, true, "rest");
    std::vector<std::vector<std::uint8_t>> frames;
    const char* const clips[] = {"smallhammer_use", "smallhammer_use2", "impactdriver_use", "impactdriver_use2",
                                 "crowbar_use", "crowbar_use2"};
    for (const char* clip : clips) {
        SCOPED_TRACE(clip);
        SkeletonAnimation* animation = m_mesh->getSkeleton()->getAnimation(clip, false);
        ASSERT_NE(animation, nullptr);
        // Use clips run once: their owners wait for the end.
        EXPECT_FALSE(animation->looping);
        frames.push_back(drawPose(clip, 0.3f, std::string("character_fp_") + clip + ".png"));
        EXPECT_GT(differingTexels(rest, frames.back()), 10) << clip << " draws the rest pose";
    }
    EXPECT_GT(differingTexels(frames[0], frames[1]), 10) << "the two hammer swings look the same";
}

}  // namespace
