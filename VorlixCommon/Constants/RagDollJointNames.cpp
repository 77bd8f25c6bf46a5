/*
 * Turns a humanoid bone name into a rig joint name with one hash lookup and gives back a name it
 * doesn't know as it came. The table is filled once, while this unit's static objects are
 * initialised, from a list of literal pairs. After that it is const and lookups only read it, so
 * several threads may look up at once. C++ sets no initialisation order between units, so a static
 * initialiser elsewhere must not rely on the table being built yet.
 */
#include "VorlixCommon/Constants/RagDollJointNames.h"

#include <utility>
#include <vector>

namespace {

// Insertion order of the shipped rig data. Some values look crossed ("RightForeRoll" gives the
// left forearm roll; the left middle and pinky fingers give the index and ring joints): existing
// ragdoll files are tuned against exactly these joints, so they stay. "RightFoot" is listed twice;
// the second insertion changes nothing.
std::unordered_map<std::string, std::string> buildJointNames()
{
    // Each row is the key, then its joint. Several keys may share a joint, so the table can't be
    // inverted: "LeftHandIndex1" and "LeftHandMiddle1" both give "jnt_left_handindex1".
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"Hips", "jnt_hips"}, {"Spine", "jnt_spine1"}, {"Spine2", "jnt_spine3"},
        {"Backpack01", "jnt_backpack"}, {"Neck", "jnt_neck"}, {"Head", "jnt_head"},
        {"LeftShoulder", "jnt_left_shoulder"}, {"LeftArm", "jnt_left_arm"},
        {"LeftForeArmRoll", "jnt_left_forearmroll"}, {"LeftForeArm", "jnt_left_forearm"},
        {"RightShoulder", "jnt_right_shoulder"}, {"RightArm", "jnt_right_arm"},
        {"RightForeRoll", "jnt_left_forearmroll"}, {"RightForeArm", "jnt_right_forearm"},
        {"LeftUpLeg", "jnt_left_upleg"}, {"LeftLeg", "jnt_left_leg"}, {"LeftFoot", "jnt_left_foot"},
        {"LeftToeBase", "jnt_left_toebase"}, {"LeftToeEnd", "jnt_left_toeend"},
        {"RightUpLeg", "jnt_right_upleg"}, {"RightLeg", "jnt_right_leg"}, {"RightFoot", "jnt_right_foot"},
        {"RightToeBase", "jnt_right_toebase"}, {"RightToeEnd", "jnt_right_toeend"},
        {"LeftWeapon", "jnt_left_weapon"}, {"RightWeapon", "jnt_right_weapon"},
        {"LeftHand", "jnt_left_hand"}, {"RightHand", "jnt_right_hand"},
        {"LeftHandThumb1", "jnt_left_handthumb1"}, {"LeftHandThumb2", "jnt_left_handthumb2"},
        {"LeftHandThumb3", "jnt_left_handthumb3"}, {"LeftHandThumb4", "jnt_left_handthumb4"},
        {"RightHandThumb1", "jnt_right_handthumb1"}, {"RightHandThumb2", "jnt_right_handthumb2"},
        {"RightHandThumb3", "jnt_right_handthumb3"}, {"RightHandThumb4", "jnt_right_handthumb4"},
        {"LeftHandIndex1", "jnt_left_handindex1"}, {"LeftHandIndex2", "jnt_left_handindex2"},
        {"LeftHandIndex3", "jnt_left_handindex3"}, {"LeftHandIndex4", "jnt_left_handindex4"},
        {"RightHandIndex1", "jnt_right_handindex1"}, {"RightHandIndex2", "jnt_right_handindex2"},
        {"RightHandIndex3", "jnt_right_handindex3"}, {"RightHandIndex4", "jnt_right_handindex4"},
        {"LeftHandMiddle1", "jnt_left_handindex1"}, {"LeftHandMiddle2", "jnt_left_handindex2"},
        {"LeftHandMiddle3", "jnt_left_handindex3"}, {"LeftHandMiddle4", "jnt_left_handindex4"},
        {"RightHandMiddle1", "jnt_right_handmiddle1"}, {"RightHandMiddle2", "jnt_right_handmiddle2"},
        {"RightHandMiddle3", "jnt_right_handmiddle3"}, {"RightHandMiddle4", "jnt_right_handmiddle4"},
        {"LeftHandRing1", "jnt_left_handring1"}, {"LeftHandRing2", "jnt_left_handring2"},
        {"LeftHandRing3", "jnt_left_handring3"}, {"LeftHandRing4", "jnt_left_handring4"},
        {"RightHandRing1", "jnt_right_handring1"}, {"RightHandRing2", "jnt_right_handring2"},
        {"RightHandRing3", "jnt_right_handring3"}, {"RightHandRing4", "jnt_right_handring4"},
        {"LeftHandPinky1", "jnt_left_handring1"}, {"LeftHandPinky2", "jnt_left_handring2"},
        {"LeftHandPinky3", "jnt_left_handring3"}, {"LeftHandPinky4", "jnt_left_handring4"},
        {"RightHandPinky1", "jnt_right_handpinky1"}, {"RightHandPinky2", "jnt_right_handpinky2"},
        {"RightHandPinky3", "jnt_right_handpinky3"}, {"RightHandPinky4", "jnt_right_handpinky4"},
    };
    std::unordered_map<std::string, std::string> map;
    // emplace leaves a key that is already present alone, so the first row for a key wins. To
    // change a joint, edit its row; a later row with the same key has no effect.
    for (const auto& [key, value] : pairs)
        map.emplace(key, value);
    return map;
}

}  // namespace

const std::unordered_map<std::string, std::string> ragDollJointNames = buildJointNames();

// The whole name must match, including case: "Hips" gives "jnt_hips", but "hips" misses and comes
// back as "hips". A misspelt bone is therefore not reported here; the caller simply receives the
// same text.
std::string mapRagDollBoneName(const std::string& name)
{
    const auto found = ragDollJointNames.find(name);
    // Either branch is copied into the returned string, so the result doesn't depend on how long
    // the argument lives.
    return found != ragDollJointNames.end() ? found->second : name;
}
