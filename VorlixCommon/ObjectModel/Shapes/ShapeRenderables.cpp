// The shape database's visual side: the block texture arrays of the five tiling classes and the
// instanced renderables that draw single shapes (flying pieces of blocks and parts).
#include <string>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

namespace def = renderable_definition;

const std::string kShapeShaderPath = "$GAME_DATA/Shaders/hlsl/instanced_object_parts.hlsl";
constexpr std::uint32_t kColourArrayFormat = 2;
constexpr std::uint32_t kNormalArrayFormat = 4;
constexpr std::uint32_t kPartTextureFormat = 7;

// A non-object or an absent key gives the null singleton, so lookups can be chained through levels
// that are not there. Otherwise the result refers into the given object and is valid only as long
// as that is.
const Json::Value& member(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object.isMember(key))
        return Json::Value::nullSingleton();
    return object[key];
}

// Numbers and booleans convert too, so 5 reads as "5". Null would convert to an empty text, hence
// its own test: it takes the fallback.
std::string textOr(const Json::Value& value, const std::string& fallback)
{
    return value.isConvertibleTo(Json::stringValue) && !value.isNull() ? value.asString() : fallback;
}

// A 16-byte constant buffer of four equal floats.
rend::PipelineState* makeFourFloats(ResourceManager& resources, float value, const std::string& name)
{
    const float data[4] = {value, value, value, value};
    return resources.createBuffer(data, sizeof(data), sizeof(data), resource::BufferBinding_Constant, name, 0);
}

// A sub-mesh drawing sub-mesh i of the mesh, with its bounds; the caller's box grows by them.
rend::SubMesh meshSubMesh(const MeshResource& mesh, std::size_t i, MinMaxBox& bounds)
{
    // The index must be below m_bounds.size(); the vertex buffer list may be shorter, which leaves
    // the stream null.
    rend::SubMesh subMesh;
    MinMaxBox box;
    box.min = mesh.m_bounds[i].min;
    box.max = mesh.m_bounds[i].max;
    box.toBounds(subMesh.bounds);
    bounds.merge(box.min);
    bounds.merge(box.max);
    subMesh.vertexStream = i < mesh.m_vertexBuffers.size() ? mesh.m_vertexBuffers[i] : nullptr;
    return subMesh;
}

}  // namespace

// One row per tiling class. The textures are given as pointers to members, so a static row can be
// applied to a particular manager with this->*.
struct ShapeManager::BlockTextureTier {
    std::uint8_t tiling;
    // Serves as both width and height, and is 128 times the tiling: 4 gives 512.
    std::uint32_t size;
    TextureResource* ShapeManager::*dif;
    TextureResource* ShapeManager::*asg;
    TextureResource* ShapeManager::*nor;
    const char* logLine;
};

// Finds the row for a tiling. A number outside the five, such as 3, gets the row of tiling 4;
// assertOnOther decides whether it is asserted as well.
const ShapeManager::BlockTextureTier& ShapeManager::blockTextureTier(std::uint8_t tiling, bool assertOnOther)
{
    static const BlockTextureTier kTiers[] = {
        {1, 128, &ShapeManager::m_blockDifTexture_128, &ShapeManager::m_blockAsgTexture_128,
         &ShapeManager::m_blockNorTexture_128, "Creating 1x1 block texture arrays..."},
        {2, 256, &ShapeManager::m_blockDifTexture_256, &ShapeManager::m_blockAsgTexture_256,
         &ShapeManager::m_blockNorTexture_256, "Creating 2x2 block texture arrays..."},
        {4, 512, &ShapeManager::m_blockDifTexture_512, &ShapeManager::m_blockAsgTexture_512,
         &ShapeManager::m_blockNorTexture_512, "Creating 4x4 block texture arrays..."},
        {8, 1024, &ShapeManager::m_blockDifTexture_1024, &ShapeManager::m_blockAsgTexture_1024,
         &ShapeManager::m_blockNorTexture_1024, "Creating 8x8 block texture arrays..."},
        {16, 2048, &ShapeManager::m_blockDifTexture_2048, &ShapeManager::m_blockAsgTexture_2048,
         &ShapeManager::m_blockNorTexture_2048, "Creating 16x16 block texture arrays..."},
    };
    for (const BlockTextureTier& tier : kTiers) {
        if (tier.tiling == tiling)
            return tier;
    }
    if (assertOnOther)
        VORLIX_ASSERT(false);
    return kTiers[2];
}

// Loads at most one tiling class per call and reports progress. The first class that still has
// paths is taken, and clearing its lists is what moves the next call on. The result starts with 1
// while classes may remain and with 2 at the end.
ShapeManager::LoadStepResult ShapeManager::loadTextureArrays()
{
    for (std::uint8_t tiling : {1, 2, 4, 8, 16}) {
        auto& lists = m_blockTexturePaths[tilingClass(tiling)];
        if (lists[0].empty() && lists[1].empty() && lists[2].empty())
            continue;
        const BlockTextureTier& tier = blockTextureTier(tiling, false);
        if (this->*tier.dif != nullptr || this->*tier.asg != nullptr || this->*tier.nor != nullptr) {
            // The members are reached through pointers, so the asserted text is put together by
            // hand: for tiling 2 it names m_blockDifTexture_256 and its two companions.
            const std::string size = std::to_string(tier.size);
            const std::string expression = "m_blockDifTexture_" + size + " == nullptr && m_blockAsgTexture_" + size +
                                           " == nullptr && m_blockNorTexture_" + size + " == nullptr";
            assertFailed(expression.c_str(), kLogSource, __LINE__);
        }
        logInfo(tier.logLine);
        // The arrays are textures of the device: without a started one (a session in a test
        // without GL) the classes are only walked.
        const rend::GLDevice* device = rend::GLDevice::getCurrent();
        if (g_vorlixResourceManager != nullptr && device != nullptr && device->isStarted()) {
            ResourceManager& resources = *g_vorlixResourceManager;
            this->*tier.dif = resources.loadTextureArray(lists[0], tier.size, tier.size, kColourArrayFormat);
            this->*tier.asg = resources.loadTextureArray(lists[1], tier.size, tier.size, kColourArrayFormat);
            this->*tier.nor = resources.loadTextureArray(lists[2], tier.size, tier.size, kNormalArrayFormat);
        }
        // The lists are emptied even when nothing could be loaded; otherwise the same class would
        // be found again on the next call.
        for (auto& list : lists)
            list.clear();
        if (tiling == 16)
            return {2, 1.0f};
        // 1 -> 0.2, 2 -> 0.4, 4 -> 0.6, 8 -> 0.8.
        const int step = tiling == 1 ? 1 : tiling == 2 ? 2 : tiling == 4 ? 3 : 4;
        // Progress goes by the class's place, not by how many were filled: with only 4x4 paths the
        // first call gives 0.6 and the second finishes.
        return {1, 0.2f * static_cast<float>(step)};
    }
    return {2, 1.0f};
}

// These getters give null until loadTextureArrays has loaded the class. A tiling outside the five
// asserts and then reads the 512 row.
TextureResource* ShapeManager::getBlockDifTexture(std::uint8_t tiling) const { return this->*blockTextureTier(tiling, true).dif; }
TextureResource* ShapeManager::getBlockAsgTexture(std::uint8_t tiling) const { return this->*blockTextureTier(tiling, true).asg; }
TextureResource* ShapeManager::getBlockNorTexture(std::uint8_t tiling) const { return this->*blockTextureTier(tiling, true).nor; }

// Returns empty for an unknown uuid and leaves both outputs alone. Otherwise the renderable has
// one level of detail, which stays without sub-meshes when the mesh or the resource manager is
// absent. Bounds are only grown, so the caller passes in a box ready for merging.
std::shared_ptr<rend::Renderable> ShapeManager::createInstancedRenderable(const Uuid& uuid, MinMaxBox& bounds,
                                                                          std::uint32_t& passMask) const
{
    const ShapeEntry* entry = findShapeEntry(uuid);
    if (entry == nullptr)
        return {};
    auto renderable = std::make_shared<rend::Renderable>(true);
    // The level must exist before either helper runs, as both write into m_lods[0].
    renderable->m_lods.emplace_back();
    renderable->m_lodDistances.push_back(0.0f);
    if ((entry->m_flags & ShapeFlag_Block) != 0)
        addBlockSubMeshes(uuid, *renderable, bounds, passMask);
    else
        addPartSubMeshes(*entry, *renderable, bounds, passMask);
    return renderable;
}

// Searches the levels in order, each mesh before its sub-mesh textures, and stops at the first mod
// path. Entries from other sources give an empty text.
std::string ShapeManager::contentVariableOf(const ShapeEntry& entry)
{
    if (entry.m_source != ShapeSource_BlockMod) return {};
    // A mod's paths were checked when it was loaded: each names its own folder or the game data,
    // so the first "$MOD_" one names the mod.
    const Json::Value& lodList = member(entry.m_renderable, "lodList");
    // The isArray test makes a value of the wrong type count as an empty list instead of being
    // indexed.
    for (Json::ArrayIndex i = 0; lodList.isArray() && i < lodList.size(); ++i) {
        const std::string mesh = textOr(member(lodList[i], "mesh"), {});
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (mesh.rfind("$MOD_", 0) == 0) return RenderableUtil::contentVariableOf(mesh);
        const Json::Value& subMeshes = member(lodList[i], "subMeshList");
        for (Json::ArrayIndex k = 0; subMeshes.isArray() && k < subMeshes.size(); ++k) {
            const Json::Value& textures = member(subMeshes[k], "textureList");
            for (Json::ArrayIndex t = 0; textures.isArray() && t < textures.size(); ++t) {
                const std::string texture = textOr(textures[t], {});
                if (texture.rfind("$MOD_", 0) == 0) return RenderableUtil::contentVariableOf(texture);
            }
        }
    }
    return {};
}

// Draws only the first entry of lodList. The mesh decides how many sub-meshes there are, up to
// kMaxSubMeshes; subMeshList supplies textures and material by the same index, and passMask
// collects the bits of each.
void ShapeManager::addPartSubMeshes(const ShapeEntry& entry, rend::Renderable& renderable, MinMaxBox& bounds,
                                    std::uint32_t& passMask) const
{
    ResourceManager* resources = g_vorlixResourceManager;
    const Json::Value& lodList = member(entry.m_renderable, "lodList");
    const Json::Value& lod = lodList.isArray() && !lodList.empty() ? lodList[0] : Json::Value::nullSingleton();
    const std::string content = contentVariableOf(entry);
    // An absent mesh name falls back to the default mesh. If the path comes back empty from the
    // check, nothing is loaded and the part stays without sub-meshes.
    const std::string meshPath = RenderableUtil::checkContentPath(textOr(member(lod, "mesh"), def::kDefaultMeshPath), content);
    MeshResource* mesh = resources != nullptr && !meshPath.empty()
                             ? resources->loadMesh(def::kDefaultVertexLayout, meshPath)
                             : nullptr;
    const Json::Value& subMeshList = member(lod, "subMeshList");
    // A mesh in hand implies a resource manager, so resources needs no further test below.
    if (mesh == nullptr || !subMeshList.isArray())
        return;
    ShaderResource* shader = resources->getShader(MaterialManager::materialShaderPath(kShapeShaderPath));
    rend::RenderableLod& level = renderable.m_lods[0];
    for (std::size_t i = 0; i < mesh->m_bounds.size() && i < RenderableUtil::kMaxSubMeshes; ++i) {
        // A mesh may have more sub-meshes than the list describes. Those get a null description,
        // which leads to no textures, the opaque pass and the pixel entry mainDif.
        const Json::Value& description = i < subMeshList.size() ? subMeshList[Json::ArrayIndex(i)] : Json::Value::nullSingleton();
        rend::SubMesh subMesh = meshSubMesh(*mesh, i, bounds);
        const Json::Value& textures = member(description, "textureList");
        if (textures.isArray()) {
            for (const Json::Value& texture : textures) {
                const std::string name = textOr(texture, {});
                // An empty name leaves its slot without a texture.
                const std::string path = name.empty() ? std::string() : RenderableUtil::checkContentPath(name, content);
                if (!path.empty())
                    subMesh.textures.push_back(resources->loadTexture(path, kPartTextureFormat, 0));
            }
        }
        // The features are found in the material's name by case-sensitive search: "DifAsgAlpha"
        // gives the alpha pass, the entry mainDifAsg and the define ALPHA.
        const std::string material = textOr(member(description, "material"), {});
        const bool alpha = material.find("Alpha") != std::string::npos;
        const bool glass = material.find("Glass") != std::string::npos;
        const bool asg = material.find("Asg") != std::string::npos;
        const bool nor = material.find("Nor") != std::string::npos;
        subMesh.passMask = alpha ? def::kPassMaskAlpha : glass ? def::kPassMaskGlass : def::kPassMaskOpaque;
        subMesh.shaderDesc.shaderResource = shader;
        subMesh.shaderDesc.vertexEntry = def::kDefaultVertexEntry;
        subMesh.shaderDesc.pixelEntry = glass ? "glass" : std::string("mainDif") + (asg ? "Asg" : "") + (nor ? "Nor" : "");
        if (alpha)
            subMesh.shaderDesc.defines.push_back("ALPHA");
        if (glass)
            subMesh.shaderDesc.defines.push_back("ENV_MAP");
        passMask |= subMesh.passMask;
        level.subMeshes.push_back(std::move(subMesh));
    }
}

// Uses the default mesh for every block and takes the look from the block's info. Unlike
// addPartSubMeshes it assigns passMask, dropping bits set earlier, and does so before the mesh is
// loaded.
void ShapeManager::addBlockSubMeshes(const Uuid& uuid, rend::Renderable& renderable, MinMaxBox& bounds,
                                     std::uint32_t& passMask) const
{
    const std::int32_t blockIndex = getBlockIndex(uuid);
    // An index out of range falls back to the first info, so m_blockInfos must not be empty.
    const BlockInfo& info = blockIndex >= 0 && static_cast<std::size_t>(blockIndex) < m_blockInfos.size()
                                ? m_blockInfos[static_cast<std::size_t>(blockIndex)]
                                : m_blockInfos[0];
    std::uint8_t materialKind = BlockMaterial_Opaque;
    std::uint8_t tiling = 1;
    blockMaterialFromGroup(info.materialGroup, materialKind, tiling);

    ResourceManager* resources = g_vorlixResourceManager;
    if (resources == nullptr)
        return;
    ShaderDesc shader;
    shader.shaderResource = resources->getShader(MaterialManager::materialShaderPath(kShapeShaderPath));
    shader.vertexEntry = def::kDefaultVertexEntry;
    shader.pixelEntry = "mainDifAsgNor";
    if (materialKind == BlockMaterial_Alpha) {
        shader.defines.push_back("ALPHA");
        passMask = def::kPassMaskAlpha;
    } else if (materialKind == BlockMaterial_Glass) {
        shader.defines.push_back("ENV_MAP");
        shader.pixelEntry = "glass";
        passMask = def::kPassMaskGlass;
    } else {
        passMask = def::kPassMaskOpaque;
    }
    std::vector<rend::PipelineState*> constantBuffers;
    // Tiling 1 gets neither the define nor the buffer. Otherwise the buffer holds the inverse,
    // 0.25 for tiling 4, and stands first, which moves the texture index buffer from place 0 to 1.
    if (tiling != 1) {
        shader.defines.push_back("CUSTOM_TILING");
        constantBuffers.push_back(makeFourFloats(*resources, 1.0f / static_cast<float>(tiling), "CB_TILING"));
    }
    shader.defines.push_back("TEXTURE_ARRAYS");
    constantBuffers.push_back(
        makeFourFloats(*resources, static_cast<float>(info.textureIndex), "CB_TEXTURE_ARRAY_INDICES"));

    MeshResource* cube = resources->loadMesh(def::kDefaultVertexLayout, def::kDefaultMeshPath);
    if (cube == nullptr)
        return;
    const BlockTextureTier& tier = blockTextureTier(tiling, false);
    rend::RenderableLod& level = renderable.m_lods[0];
    for (std::size_t i = 0; i < cube->m_bounds.size(); ++i) {
        rend::SubMesh subMesh = meshSubMesh(*cube, i, bounds);
        subMesh.shaderDesc = shader;
        // The array pointers are copied now, so a renderable made before loadTextureArrays has
        // loaded this class keeps null textures.
        subMesh.textures = {this->*tier.dif, this->*tier.asg, this->*tier.nor};
        subMesh.constantBuffers = constantBuffers;
        subMesh.passMask = passMask;
        level.subMeshes.push_back(std::move(subMesh));
    }
}
