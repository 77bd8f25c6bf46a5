#pragma once
// Words of the particle definition files and their numbers. In every map a word's number is its
// position in the map's list, counting from 0; words match exactly (case-sensitive, whole).
#include <cstdint>
#include <map>
#include <string>

using ParticleWordMap = std::map<std::string, std::int32_t>;

// Fallback assets are "Mesh/missing_mesh.fbx" and "Textures/missing_tex.tga" below it.
extern const std::string particlePathPrefix;
// The folder the particle system manager loads "particles.json" from: a copy of the prefix.
extern const std::string particleFolderPath;

extern const ParticleWordMap particleEmitterShapeMap;      // emitter "type" (default "point")
extern const ParticleWordMap particleLifeEventMap;         // "sub_emit" ("death")
extern const ParticleWordMap particleBlendModeMap;         // "scene_blend" ("addative", spelled so)
extern const ParticleWordMap particleOrientationMap;       // "billboard_type" ("world")
extern const ParticleWordMap particleRenderTypeMap;        // "particle" ("billboard")
extern const ParticleWordMap particleCollisionMap;         // "collision" ("none")
extern const ParticleWordMap particleEmissionModeMap;      // "emission_mode" ("default")
extern const ParticleWordMap particleAnchorMap;            // "billboard_origin" ("center")
extern const ParticleWordMap particleScaleAxisMap;         // scaling affector "axis" ("uniform-scale" = 3)
extern const ParticleWordMap particleAxisMap;              // affector "axis" ("uniform" = 3)
extern const ParticleWordMap particleColorModeMap;         // "start_color" ("solid")
extern const ParticleWordMap particleParameterSourceMap;   // "direction_type" ("constant" = 2)
extern const ParticleWordMap particleSpriteAnimationMap;   // texture animator "mode" ("over_life_time")
extern const ParticleWordMap particleSheetLayoutMap;       // texture animator "animation" ("sheet")
