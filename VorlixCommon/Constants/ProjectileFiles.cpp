#include "VorlixCommon/Constants/ProjectileFiles.h"

const std::vector<std::string> projectileDefinitionFiles = {"$GAME_DATA/Projectiles/projectiles.json"};

const Vec3i unitAxisX(1, 0, 0);
const Vec3i unitAxisY(0, 1, 0);
const Vec3i unitAxisZ(0, 0, 1);

// Built from the unit axes above, which this unit initialises first.
const std::map<std::string, Vec3i> axisNameMap = {
    {"X", unitAxisX}, {"+X", unitAxisX}, {"-X", -unitAxisX},
    {"Y", unitAxisY}, {"+Y", unitAxisY}, {"-Y", -unitAxisY},
    {"Z", unitAxisZ}, {"+Z", unitAxisZ}, {"-Z", -unitAxisZ},
};
