/*
 * Builds the lookup tables that turn the words of particle definitions into numbers, along with
 * the particle folder path. Each table goes through numbered(), so a word's place in its list is
 * its value.
 */
#include "VorlixCommon/Constants/ParticleVocabulary.h"

#include <initializer_list>

namespace {

// Counts from 0 in list order: "none", "die", "bounce" become 0, 1, 2. Inserting a word anywhere
// but at the end renumbers those after it.
ParticleWordMap numbered(std::initializer_list<const char*> words)
{
    ParticleWordMap map;
    std::int32_t number = 0;
    for (const char* word : words)
        map.emplace(word, number++);
    return map;
}

}  // namespace

const std::string particlePathPrefix = "$GAME_DATA/Particles/";
const std::string particleFolderPath = particlePathPrefix;  // same unit, so built after the prefix

// A number has meaning only within its own table: "mesh" is 4 here but 1 among the render types.
const ParticleWordMap particleEmitterShapeMap = numbered({"point", "box", "circle", "sphere", "mesh", "cone"});
const ParticleWordMap particleLifeEventMap = numbered({"death", "birth"});
// The spellings are the lookup keys, so changing one stops definitions that use it from matching.
const ParticleWordMap particleBlendModeMap =
    numbered({"addative", "alpha_blend", "opaque", "subtract", "multiply", "blend_add"});
const ParticleWordMap particleOrientationMap = numbered({"world", "axial_self", "sprite"});
const ParticleWordMap particleRenderTypeMap = numbered({"billboard", "mesh"});
const ParticleWordMap particleCollisionMap = numbered({"none", "die", "bounce"});
const ParticleWordMap particleEmissionModeMap = numbered({"default", "burst", "loop"});
const ParticleWordMap particleAnchorMap = numbered({"center", "bottom_center", "bottom_left", "bottom_right",
    "top_center", "top_left", "top_right", "left_center", "right_center"});
// Runs parallel to particleAxisMap: "x-scale" and "x" are both 0, "uniform-scale" and "uniform"
// both 3.
const ParticleWordMap particleScaleAxisMap = numbered({"x-scale", "y-scale", "z-scale", "uniform-scale"});
const ParticleWordMap particleAxisMap = numbered({"x", "y", "z", "uniform"});
const ParticleWordMap particleColorModeMap = numbered({"solid", "random"});
const ParticleWordMap particleParameterSourceMap = numbered({"shape", "object", "constant"});
const ParticleWordMap particleSpriteAnimationMap = numbered({"over_life_time", "over_time", "random_still_frame"});
const ParticleWordMap particleSheetLayoutMap = numbered({"sheet", "row", "column"});
