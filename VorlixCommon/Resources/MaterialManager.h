#pragma once
// Registers, once at renderer start-up, every shader permutation the program draws with: the
// "hlsl" definitions of the material files, then the engine's fixed table, then a few single
// permutations; then waits for every compile, so drawing code only looks permutations up.
//
// Material files name their shaders as "$GAME_DATA/Shaders/hlsl/<name>.hlsl"; the shader
// resource of such a name is made under our GLSL file "$GAME_DATA/Shaders/glsl/<name>.glsl"
// (materialShaderPath), which is the name drawing code looks it up by.
#include <string>
#include <vector>

class ResourceManager;

namespace MaterialManager {

// The game registers the basic materials file; the terrain editor runs an older table instead.
enum class Program { Game, Editor };

// The GLSL file of a shader name as material files write it; other names are kept as they are.
std::string materialShaderPath(const std::string& name);
// The GLSL file of a fixed-table shader ("post_copy" -> "$GAME_DATA/Shaders/glsl/post_copy.glsl").
std::string engineShaderPath(const std::string& baseName);

// The client terrain's ground and clutter shaders and its assets' materials, before the first
// patch, clutter kind or asset renderable names them.
void loadTerrainShaders(ResourceManager& resources);

// Every material of the file gets the extra pixel entries besides its own. A missing, empty or
// malformed file registers nothing and logs nothing.
void loadMaterialFile(ResourceManager& resources, const std::string& path,
                      const std::vector<std::string>& extraPixelEntries);
void loadShaders(ResourceManager& resources, Program program = Program::Game);
// Only what parts and joints are drawn with: the part materials and the permutations their
// shader is drawn with in the frame's passes and the build preview.
void loadPartShaders(ResourceManager& resources);
// What the built-in tools draw their markers and lines with: instanced_object_simple, billboard
// (with and without TRANSFORM_BUFFER) and thick_line.
void loadToolShaders(ResourceManager& resources);
// What a view shown in the GUI is copied and marked with: post_copy (the canvas copy pass) and
// visualization (the placement boxes, with its tile entries).
void loadViewShaders(ResourceManager& resources);
// What the particle engine draws billboards with: particles, with and without PARTICLES_SHADOWS.
void loadParticleShaders(ResourceManager& resources);

}  // namespace MaterialManager
