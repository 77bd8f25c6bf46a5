/*
 * Keeps a table of asset kinds and their placed instances, and turns each placement into a slot in
 * the kind's instancing arrays. Kinds come in from JSON through the static loaders and are
 * registered by addAsset; addInstance and removeInstance then edit the arrays. Transforms,
 * per-sub-mesh colour blocks, instanceIds and each record's index describe the same slots, so
 * every edit must touch all of them and m_uInstanceCount together. showAsset and hideAsset are the
 * points of contact with the scene processor, and both go through processor(), which may answer
 * null. The static asset table at the end feeds the same path from database files.
 */
#include "VorlixCommon/Terrain/Client/AssetRendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Terrain/AssetDataPath.h"
#include "VorlixCommon/Terrain/AssetJson.h"
#include "VorlixCommon/Terrain/TerrainAssetTypes.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace terrain {

namespace {

// Ground flatter than this (about 1 degree) takes no slope adaptation.
constexpr float kFlatNormalZ = 0.999848f;

// Unpacks the colour into four floats from 0 to 1, red first since it sits in the low byte:
// 0xFF0080FF gives about (1, 0.5, 0, 1). The 16 bytes are one instance's entry in a sub-mesh's
// dataBlocks.
std::vector<std::uint8_t> colourBlock(std::uint32_t packed)
{
    float rgba[4];
    for (int c = 0; c < 4; ++c)
        rgba[c] = static_cast<float>((packed >> (8 * c)) & 0xFFu) / 255.0f;
    std::vector<std::uint8_t> block(16);
    std::memcpy(block.data(), rgba, 16);
    return block;
}

}  // namespace

// Reads one digit pair per step and packs the results with red lowest: "#ff8000" gives the bytes
// 255, 128, 0 and so 0xFF0080FF. Digits may be of either case. out is written only on success, so
// a caller's value survives a bad text.
bool parseAssetColour(const std::string& text, std::uint32_t& out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    // Alpha starts opaque, and the six-digit form never overwrites it.
    std::uint32_t bytes[4] = {0, 0, 0, 0xFF};
    // i counts the digits already read, and text[i + 1] and text[i + 2] skip the '#'. Seven
    // characters give i = 0, 2, 4; nine add i = 6, the alpha pair.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        std::uint32_t value = 0;
        for (std::size_t k = 1; k <= 2; ++k) {
            const char c = text[i + k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        bytes[i / 2] = value;
    }
    out = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24);
    return true;
}

// Without a processor argument the table borrows processor 0 of the render state manager and
// remembers that it did, so that processor() can later tell whether it still exists. With no
// manager either, the pointer stays null and the table keeps its data without registering
// anything.
AssetRendering::AssetRendering(bool visible, rend::RenderableProcessor* processor)
    : m_bVisible(visible), m_pProcessor(processor)
{
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr) {
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
        m_bFrameProcessor = true;
    }
}

// Takes kinds that are still registered off the processor before their renderables go. Virtual
// calls made here reach this class's hideAsset, not a derived override, because the derived part
// is already destroyed.
AssetRendering::~AssetRendering()
{
    VORLIX_ASSERT(m_instanceMap.size() == 0);
    for (auto& [uuid, asset] : m_assets) {
        if (m_bVisible && asset->renderable && asset->renderable->m_uInstanceCount > 0)
            hideAsset(*asset);
        // The buffers belong to the resource manager and are returned through it; once the manager
        // is gone there is nothing to return them to.
        for (rend::PipelineState* buffer : asset->buffers)
            if (g_vorlixResourceManager != nullptr)
                g_vorlixResourceManager->deleteBuffer(buffer);
    }
}

// A borrowed processor is compared with the manager's current one on every use. If the manager was
// destroyed or now has another processor, the stored pointer is stale and null is returned, so
// showing and hiding do nothing. A processor passed in by the caller is returned unchecked and
// must outlive its use here.
rend::RenderableProcessor* AssetRendering::processor() const
{
    if (m_bFrameProcessor &&
        (rend::g_vorlixRenderStateManager == nullptr || &rend::g_vorlixRenderStateManager->processor(0) != m_pProcessor))
        return nullptr;
    return m_pProcessor;
}

void AssetRendering::showAsset(TerrainAsset& asset)
{
    if (rend::RenderableProcessor* scene = processor(); scene != nullptr && asset.renderable)
        scene->addRenderable(asset.renderable.get(), asset.passMask);
}

// Must run with the passMask that showAsset used, so the mask may not change while the kind is
// registered.
void AssetRendering::hideAsset(TerrainAsset& asset)
{
    if (rend::RenderableProcessor* scene = processor(); scene != nullptr && asset.renderable)
        scene->removeRenderable(asset.renderable.get(), asset.passMask);
}

std::unique_ptr<AssetRenderInstance> AssetRendering::createInstanceData(const std::map<std::string, std::uint32_t>& colors,
                                                                        const Uuid& uuid, TerrainAsset& asset)
{
    auto record = std::make_unique<AssetRenderInstance>();
    record->uuid = uuid;
    // The current count is the slot the new instance will take, so this has to run before
    // addInstance raises the count. An override must keep that index, because removeInstance
    // relies on it.
    record->index = asset.renderable->m_uInstanceCount;
    record->colors = colors;
    return record;
}

// Takes ownership of the kind. An earlier kind under the same uuid is first taken off the
// processor and its buffers deleted, since the assignment below destroys it.
void AssetRendering::addAsset(const Uuid& uuid, std::unique_ptr<TerrainAsset> asset)
{
    auto found = m_assets.find(uuid);
    if (found != m_assets.end()) {
        // The replaced kind's instances would be drawn by a renderable that is gone.
        if (m_bVisible && found->second->renderable && found->second->renderable->m_uInstanceCount > 0)
            hideAsset(*found->second);
        for (rend::PipelineState* buffer : found->second->buffers)
            if (g_vorlixResourceManager != nullptr)
                g_vorlixResourceManager->deleteBuffer(buffer);
    }
    m_assets[uuid] = std::move(asset);
}

const TerrainAsset* AssetRendering::findAsset(const Uuid& uuid) const
{
    auto found = m_assets.find(uuid);
    return found == m_assets.end() ? nullptr : found->second.get();
}

const AssetRenderInstance* AssetRendering::findInstance(std::uint32_t id) const
{
    auto found = m_instanceMap.find(id);
    return found == m_instanceMap.end() ? nullptr : found->second.get();
}

// Besides an unknown uuid, a kind without a renderable and an id already placed are refused, all
// before anything changes. The ground normal is expected to have unit length, as its z is used
// directly as the cosine of the slope.
bool AssetRendering::addInstance(std::uint32_t id, const Uuid& uuid, const Vec3f& position, const Quat4f& rotation,
                                 float scale, const Vec3f& groundNormal,
                                 const std::map<std::string, std::uint32_t>& colors)
{
    auto found = m_assets.find(uuid);
    if (found == m_assets.end() || !found->second->renderable || m_instanceMap.count(id) != 0)
        return false;
    TerrainAsset& asset = *found->second;
    rend::Renderable& renderable = *asset.renderable;
    std::unique_ptr<AssetRenderInstance> record = createInstanceData(colors, uuid, asset);

    Transform transform;
    transform.setPosition(glm::vec3(position.x, position.y, position.z));
    // The quaternion constructor takes w first, unlike the x, y, z, w order of many other
    // interfaces.
    glm::quat q(rotation.w, rotation.x, rotation.y, rotation.z);
    transform.setScale(glm::vec3(scale));
    if (groundNormal.z < kFlatNormalZ) {
        // Skew wins when a kind has both slope flags. With neither flag the instance stays upright
        // on any slope.
        if (asset.m_uFlags & TerrainAssetFlag_SlopeSkew) {
            transform.setSkewDirection(glm::vec3(groundNormal.x, groundNormal.y, groundNormal.z));
        } else if (asset.m_uFlags & TerrainAssetFlag_SlopeRotate) {
            // This is the cross product of the up axis and the normal, the horizontal axis that
            // turns up onto the normal. For the normal (0.6, 0, 0.8) it is (0, 0.6, 0) with length
            // 0.6, and the angle is acos(0.8), about 36.9 degrees, leaning towards +x.
            const glm::vec3 axis(-groundNormal.y, groundNormal.x, 0.0f);
            const float length = glm::length(axis);
            // A normal pointing straight down has no horizontal part and would cause a division by
            // zero; the rotation is then left as given.
            if (length > 0.0f) {
                // The clamp keeps a z that rounding pushed just past 1 or -1 inside the domain of
                // acos, which would otherwise return NaN.
                const float angle = std::acos(std::clamp(groundNormal.z, -1.0f, 1.0f));
                const glm::vec3 unit = axis / length;
                const glm::quat tilt(std::cos(angle * 0.5f), unit.x * std::sin(angle * 0.5f),
                                     unit.y * std::sin(angle * 0.5f), 0.0f);
                // The tilt stands on the left, so the placement's own rotation is applied first
                // and the result is then leaned in world space.
                q = tilt * q;
            }
        }
    }
    transform.setRotation(q);
    renderable.m_transforms.push_back(transform);

    // Every sub-mesh of every level gets a block, even one without a colour slot, so that its
    // block count stays equal to the instance count.
    for (std::size_t lod = 0; lod < renderable.m_lods.size(); ++lod) {
        auto& subMeshes = renderable.m_lods[lod].subMeshes;
        for (std::size_t k = 0; k < subMeshes.size(); ++k) {
            std::uint32_t colour = 0xFFFFFFFFu;
            if (asset.metadata && lod < asset.metadata->lods.size() && k < asset.metadata->lods[lod].subMeshCustom.size()) {
                const Json::Value& slot = memberOf(asset.metadata->lods[lod].subMeshCustom[k], "color");
                if (slot.isString()) {
                    auto own = colors.find(slot.asString());
                    auto fallback = asset.defaultColors.find(slot.asString());
                    // The placement's own colour comes first, then the kind's default, then white.
                    // If the slot is "leaf" and the placement names only "bark", the default for
                    // "leaf" is used.
                    if (own != colors.end())
                        colour = own->second;
                    else if (fallback != asset.defaultColors.end())
                        colour = fallback->second;
                }
            }
            subMeshes[k].dataBlocks.push_back(colourBlock(colour));
        }
    }
    asset.instanceIds.push_back(id);
    renderable.m_uInstanceCount += 1;
    // Registration happens only on the step from 0 to 1, after the transform and the colour blocks
    // are in place.
    if (m_bVisible && renderable.m_uInstanceCount == 1)
        showAsset(asset);
    m_instanceMap[id] = std::move(record);
    return true;
}

// Fills the freed slot with the last instance and shortens the arrays by one. With ids {7, 9, 4},
// removing 7 gives i = 0 and last = 2: id 4 moves to slot 0, its record's index becomes 0 and the
// ids end as {4, 9}. Slot order therefore is not placement order, and an index is valid only until
// the next removal.
bool AssetRendering::removeInstance(std::uint32_t id)
{
    auto placed = m_instanceMap.find(id);
    if (placed == m_instanceMap.end())
        return false;
    auto found = m_assets.find(placed->second->uuid);
    if (found != m_assets.end() && found->second->renderable) {
        TerrainAsset& asset = *found->second;
        rend::Renderable& renderable = *asset.renderable;
        if (renderable.m_uInstanceCount > 0) {
            const std::uint32_t last = renderable.m_uInstanceCount - 1;
            const std::uint32_t i = placed->second->index;
            renderable.m_transforms[i] = renderable.m_transforms[last];
            for (auto& lod : renderable.m_lods)
                for (auto& subMesh : lod.subMeshes) {
                    subMesh.dataBlocks[i] = subMesh.dataBlocks[last];
                    subMesh.dataBlocks.resize(last);
                }
            asset.instanceIds[i] = asset.instanceIds[last];
            // When the removed instance is itself the last, this finds its own record and writes
            // the index it already has. The record must therefore still be in the map; erasing it
            // earlier would make this lookup insert a null pointer and dereference it.
            m_instanceMap[asset.instanceIds[i]]->index = i;
            renderable.m_transforms.resize(last);
            asset.instanceIds.resize(last);
            renderable.m_uInstanceCount = last;
        }
        if (m_bVisible && renderable.m_uInstanceCount == 0)
            hideAsset(asset);
    }
    m_instanceMap.erase(id);
    return true;
}

// Kinds without instances are skipped because they are not registered; addInstance registers them
// when their first instance arrives.
void AssetRendering::setVisible(bool visible)
{
    m_bVisible = visible;
    for (auto& [uuid, asset] : m_assets) {
        if (asset->instanceIds.empty())
            continue;
        if (visible)
            showAsset(*asset);
        else
            hideAsset(*asset);
    }
}

// A path that does not resolve leaves the definition null, and anything that is not an object
// reaches the loader as an empty object. When no renderable comes back, the kind keeps a null one,
// which the other methods check for.
void AssetRendering::loadAssetRenderable(TerrainAsset& asset, const Json::Value& value, const Json::Value& materials,
                                         const std::string& contentVariable)
{
    Json::Value definition = value;
    if (value.isString()) {
        definition = Json::Value();
        const std::string path = resolveAssetDataPath(value.asString(), contentVariable, "Renderable");
        if (!path.empty())
            parseAssetJson(readTextFile(path), "Failed to parse asset renderable", definition, VORLIX_LOG_FILE, __LINE__);
    }
    std::shared_ptr<RenderableMetaData> meta;
    asset.renderable = RenderableUtil::loadRenderableFromJson(definition.isObject() ? definition : Json::Value(Json::objectValue),
                                                              meta, materials, contentVariable);
    asset.metadata = meta;
    if (!asset.renderable)
        return;
    rend::Renderable& renderable = *asset.renderable;
    for (std::size_t lod = 0; lod < renderable.m_lods.size(); ++lod) {
        auto& subMeshes = renderable.m_lods[lod].subMeshes;
        for (std::size_t k = 0; k < subMeshes.size(); ++k) {
            // Added before the tiling checks, whose continue would otherwise leave a sub-mesh
            // without the element that its colour blocks fill.
            subMeshes[k].instanceElements.push_back({"CD", 16, 0, 1, false});
            if (!meta || lod >= meta->lods.size() || k >= meta->lods[lod].subMeshCustom.size())
                continue;
            const Json::Value& tiling = memberOf(meta->lods[lod].subMeshCustom[k], "textureTiling");
            if (tiling.isNull() || g_vorlixResourceManager == nullptr)
                continue;
            // Components the array does not give stay 1: [2, 3] yields (2, 3, 1, 1), and a value
            // that is not an array yields all ones.
            float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            for (Json::ArrayIndex e = 0; tiling.isArray() && e < 4 && e < tiling.size(); ++e)
                values[e] = floatOf(tiling[e], 1.0f);
            rend::PipelineState* buffer = g_vorlixResourceManager->createBuffer(
                values, 16, 16, resource::BufferBinding_Constant, "CB_TILING", rend::resource::BufferUsage_Default);
            // The sub-mesh holds only a plain pointer; this list is what lets addAsset and the
            // destructor delete the buffer.
            asset.buffers.push_back(buffer);
            subMeshes[k].constantBuffers = {buffer};
        }
    }
    renderable.m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX;
    // Starting from zero makes the first addInstance take slot 0 and trigger the registration.
    renderable.m_uInstanceCount = 0;
}

// The flags set here are the renderable's; the kind's own m_uFlags, which hold the slope
// behaviour, are left to the caller. Default colours are read even when the renderable failed to
// load.
void AssetRendering::loadKind(TerrainAsset& asset, const Json::Value& entry, const Json::Value& materials,
                              const std::string& source, const std::string& contentVariable)
{
    loadAssetRenderable(asset, memberOf(entry, "renderable"), materials, contentVariable);
    if (asset.renderable) {
        asset.renderable->m_uFlags |= rend::RENDERABLE_FRUSTUM_CULLING;
        asset.passMask = RenderableUtil::applyMaterialFlags(*asset.renderable, asset.metadata.get());
    }
    const Json::Value& defaults = memberOf(entry, "defaultColors");
    // Member names may be asked only of an object or null, so any other type is replaced by an
    // empty list.
    for (const std::string& slot : defaults.isObject() ? defaults.getMemberNames() : std::vector<std::string>{}) {
        std::uint32_t packed = 0;
        if (parseAssetColour(textOf(defaults[slot]), packed))
            asset.defaultColors[slot] = packed;
        else
            LOG_WARNING_CH(LogFlag::Terrain, "Invalid colour '", textOf(defaults[slot]), "' of slot '", slot, "' in '", source,
                           "'");
    }
}

// A database that does not parse adds nothing. Each listed set is loaded on its own, so one that
// fails does not stop the rest.
void StaticAssetRendering::loadAssetDatabase(const std::string& databasePath, const std::string& materialPath)
{
    Json::Value database;
    if (!parseAssetJson(readTextFile(databasePath), "Failed to parse asset database", database, VORLIX_LOG_FILE, __LINE__))
        return;
    forEachAssetElement(memberOf(database, "assetSetList"), [&](const Json::Value& element) {
        loadAssetSet(textOf(memberOf(element, "assetSet")), materialPath);
    });
}

void StaticAssetRendering::loadAssetSet(const std::string& setPath, const std::string& materialPath)
{
    Json::Value materials;
    // Unreadable materials are not fatal: the set still loads, against a null material document.
    // An unreadable set, below, ends the load.
    if (!parseAssetJson(readTextFile(materialPath), "Failed to parse terrain materials", materials, VORLIX_LOG_FILE, __LINE__))
        materials = Json::Value();
    const std::string resolved = resolveAssetDataPath(setPath, {}, "Asset set");
    if (resolved.empty())
        return;
    Json::Value assetSet;
    if (!parseAssetJson(readTextFile(resolved), "Failed to parse terrain asset database", assetSet, VORLIX_LOG_FILE, __LINE__))
        return;
    parseAssetList(assetSet, materials, setPath);
}

void StaticAssetRendering::parseAssetList(const Json::Value& assetSet, const Json::Value& materials,
                                          const std::string& source, const std::string& contentVariable)
{
    forEachAssetElement(memberOf(assetSet, "assetListRenderable"), [&](const Json::Value& entry) {
        Uuid uuid;
        if (!readAssetUuid(entry, source, uuid, VORLIX_LOG_FILE, __LINE__))
            return;
        auto asset = std::make_unique<TerrainAsset>();
        const std::string name = textOf(memberOf(entry, "name"));
        loadKind(*asset, entry, materials, source, contentVariable);
        asset->m_uFlags = terrainAssetSlopeFlags(textOf(memberOf(entry, "slope")));
        // Checked before addAsset, after which the uuid would always be found. The later entry
        // wins.
        if (findAsset(uuid) != nullptr)
            LOG_WARNING_CH(LogFlag::Terrain, "Conflicting uuid {", uuid, "} '", name, "'");
        addAsset(uuid, std::move(asset));
    });
}

}  // namespace terrain
