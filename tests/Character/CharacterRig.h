#pragma once
// A small character rig built in memory: the bones the character code looks up by name, a few
// limbs, and clips of chosen lengths. Renderables are made by a loader that records every path
// it is asked for; only the base renderable carries the rig.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/SkeletonResource.h"
#include "VorlixCommon/renderer/Renderable.h"

namespace characterrig {

inline const std::string kBase = "$GAME_DATA/Character/Char_Male/Animations/char_male_tp.rend";

// Bone name and child count, in pre-order.
inline const std::vector<std::pair<std::string, std::uint32_t>> kBones = {
    {"root_jnt", 1},   {"jnt_hips", 3},   {"jnt_spine1", 1}, {"jnt_spine2", 1},     {"jnt_spine3", 2},
    {"jnt_neck", 1},   {"jnt_head", 2},   {"jnt_hair", 1},   {"jnt_hair_tip", 0},   {"jnt_face", 0},
    {"jnt_left_arm", 1}, {"jnt_left_hand", 0}, {"jnt_left_leg", 0}, {"jnt_right_leg", 0},
};

struct Clip {
    std::string name;
    float duration;
};

// Every clip the character plays, each with one bent key on the left arm so a clip that plays
// moves the pose.
inline std::vector<Clip> defaultClips()
{
    std::vector<Clip> clips;
    for (const char* name : {"idle", "crouch_idle", "jump", "jump_up", "jump_down", "jump_land", "jump_land_fwd", "jump_land_bwd", "run",
                             "run_left", "run_right", "run_bwd", "run_bwd_left", "run_bwd_right", "sprint", "sprint_left_45",
                             "sprint_right_45", "crouch_fwd", "crouch_bwd", "crouch_left", "crouch_right", "crouch_fwd_left45",
                             "crouch_fwd_right45", "crouch_bwd_left45", "crouch_bwd_right45", "shuffle_left", "shuffle_right",
                             "crouch_shuffle_left", "crouch_shuffle_right", "tool_idle", "tool_swing"})
        clips.push_back({name, 1.0f});
    clips.push_back({"spine_turn", 2.0f});
    clips.push_back({"smallhammer_use", 0.5f});
    clips.push_back({"smallhammer_use_crouch", 0.6f});
    clips.push_back({"impactdriver_use", 0.8f});
    clips.push_back({"impactdriver_use_crouch", 0.8f});
    return clips;
}

class Rig {
public:
    explicit Rig(const std::vector<Clip>& clips = defaultClips())
    {
        MCO data;
        for (const auto& [name, children] : kBones)
            data.nodes.push_back({name, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.0f)), children});
        for (const auto& bone : kBones) data.boneBinds.push_back({bone.first, glm::mat4(1.0f)});
        for (const Clip& clip : clips) {
            AnimationData animation;
            animation.name = clip.name;
            animation.duration = clip.duration;
            BoneTrackData track;
            track.name = "jnt_left_arm";
            track.rotationTimes = {0.0f};
            track.rotations = {glm::angleAxis(0.5f, glm::vec3(1.0f, 0.0f, 0.0f))};
            track.positionTimes = {0.0f};
            track.positions = {glm::vec3(0.0f, 0.0f, 1.0f)};
            animation.tracks.push_back(track);
            data.animations.push_back(animation);
        }
        skeleton = SkeletonResource::create(data);
        animations = createAnimationSet(data);
    }

    // baseHasRig false: the base loads without a skeleton (the mesh then refuses it).
    AnimatedMesh::Services services(bool baseHasRig = true)
    {
        AnimatedMesh::Services out;
        out.loadRenderable = [this, baseHasRig](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            loaded.push_back(path);
            materials.push_back(options.materialsPath);
            if (path.find("missing") != std::string::npos) return std::shared_ptr<rend::Renderable>();
            auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
            if (path == kBase && baseHasRig) {
                renderable->m_lods[0].skeleton = skeleton.get();
                renderable->m_lods[0].animationSet = animations.get();
            }
            return renderable;
        };
        return out;
    }

    std::unique_ptr<SkeletonResource> skeleton;
    std::unique_ptr<AnimationSet> animations;
    std::vector<std::string> loaded;
    std::vector<std::string> materials;
};

}  // namespace characterrig
