#pragma once
// Turns renderable definition files (JSON) into renderables: meshes, pose meshes, textures and
// animation sets come from the resource manager, sub-mesh records from the materials, and the
// custom data of the definition goes into a RenderableMetaData for the renderable's owner.
//
// Problems are logged ("RenderableUtil:<line> <message>") and loading goes on with what could be
// built; only a definition or material list file that cannot be read or parsed fails a load.
// Definitions come from game data and from mods, so they are held to what the renderer can draw:
// levels beyond the processor's level table and sub-mesh records beyond its sub-mesh table are
// dropped with an error, definition files beyond kMaxDefinitionBytes are refused, and every file a
// definition names must lie in its own content folder or the read-only game data.
//
// Runs on the caller's thread (main thread or the simulation task); no locks of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableDefinition.h"

class MeshResource;

struct RenderableLoadOptions {
    // Empty: no material list file; a sub-mesh's material text then finds nothing.
    std::string materialListPath;
};

namespace RenderableUtil {

inline constexpr const char* kLogSource = "RenderableUtil";
// The renderable processor's tables.
inline constexpr std::size_t kMaxLods = 8;
inline constexpr std::size_t kMaxSubMeshes = 64;
// Our largest definition is a few kilobytes; anything near this is not a definition.
inline constexpr std::size_t kMaxDefinitionBytes = 1024 * 1024;

// A new renderable (instanced or not) filled from the file; empty when the file (or the options'
// material list) cannot be read or parsed. A plain renderable gets one more identity transform
// after the one it is constructed with. metaOut is written only when metadata is made. The
// definition's own content folder is the path variable it starts with.
std::shared_ptr<rend::Renderable> loadRenderable(const std::string& path, std::shared_ptr<RenderableMetaData>& metaOut,
                                                 bool instanced, const RenderableLoadOptions& options = {});

// A new instanced renderable from an already parsed definition whose material texts name members
// of materials. contentVariable is the path variable of the content the definition came with
// ("$MOD_<id>" for a mod; empty for game data); never fails.
std::shared_ptr<rend::Renderable> loadRenderableFromJson(const Json::Value& root,
                                                         std::shared_ptr<RenderableMetaData>& metaOut,
                                                         const Json::Value& materials,
                                                         const std::string& contentVariable = {});

bool loadRenderableFile(const std::string& path, rend::Renderable& renderable,
                        std::shared_ptr<RenderableMetaData>& metaOut, const RenderableLoadOptions& options = {});

// Appends one level per "lodList" element (up to kMaxLods); always true.
bool parseRenderable(const Json::Value& root, rend::Renderable& renderable,
                     std::shared_ptr<RenderableMetaData>& metaOut, const Json::Value& materials,
                     const std::string& contentVariable = {});

// Appends the records of one sub-mesh entry (one per material) to the level and their custom
// values to lodMeta, up to kMaxSubMeshes records in the level.
void parseSubMesh(const Json::Value& entry, std::uint32_t subMeshIndex, const Json::Value& materials,
                  MeshResource& mesh, const std::vector<MeshResource*>& poseMeshes, rend::RenderableLod& level,
                  LodMetaData& lodMeta, bool& hasCustom, const std::string& contentVariable = {});

// Null: the default layout (0x63); an array or object: the bits of its names; anything else: 0.
std::uint32_t vertexLayoutFromIncludes(const Json::Value& value);

// Sets every sub-mesh's pass mask from the material flags in meta (null: every mask 0x82) and
// returns the OR of them all, the mask the owner registers the renderable with. meta must be the
// one made by the load of this renderable.
std::uint32_t applyMaterialFlags(rend::Renderable& renderable, const RenderableMetaData* meta);

// Union of the bounds of the level's sub-meshes; the empty box when there is no such level.
MinMaxBox computeBounds(const rend::Renderable& renderable, std::uint32_t lodIndex);

// One error line: "RenderableUtil:<line> <message>", error colour and severity.
void logError(const std::string& message, int line);

// The path when a definition of the content may name it: it starts with "$GAME_DATA/",
// "$SURVIVAL_DATA/" or contentVariable + "/", holds no ".." component, no backslash and no control
// character. Otherwise empty, with an error line.
std::string checkContentPath(const std::string& path, const std::string& contentVariable);

// The leading path variable of a path ("$MOD_12/a.json" -> "$MOD_12"); empty when there is none.
std::string contentVariableOf(const std::string& path);

}  // namespace RenderableUtil
