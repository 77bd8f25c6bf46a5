#pragma once
// The projectile definition files a session loads, and the axis names of data files.
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

#include <map>
#include <string>
#include <vector>

// Handed to the projectile manager in this order when a session creates it.
extern const std::vector<std::string> projectileDefinitionFiles;

extern const Vec3i unitAxisX;
extern const Vec3i unitAxisY;
extern const Vec3i unitAxisZ;

// "X", "+X", "-X", "Y", "+Y", "-Y", "Z", "+Z", "-Z" to grid axes; an exact, case-sensitive find
// with no fallback of its own (the caller decides what a missing name means).
extern const std::map<std::string, Vec3i> axisNameMap;
