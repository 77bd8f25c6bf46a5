#pragma once
// Humanoid bone names of ragdoll definitions ("Hips", "LeftForeArm") to the rig's joint names
// ("jnt_hips", "jnt_left_forearm").
#include <string>
#include <unordered_map>

extern const std::unordered_map<std::string, std::string> ragDollJointNames;

// The rig joint for a humanoid name; any other name (a rig joint named directly) unchanged.
std::string mapRagDollBoneName(const std::string& name);
