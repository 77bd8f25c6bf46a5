/*
 * Turns a clutter definition file into meshes, materials and textures, and turns sampled ground
 * points into instanced batches that it draws itself. init stores the sampler, reads the
 * definitions and computes the sample pattern. buildCell then runs one subset of that pattern
 * through the sampler and fills CPU records grouped by mesh and material. registerCell hands the
 * batches to the scene, uploadDirtyCells copies the records to GPU buffers, and render draws a
 * batch when called back. Batches refer to definitions, meshes and materials by index, so the
 * order of those lists must not change once cells exist.
 */
#include "VorlixCommon/Terrain/Client/Terrain3ClutterManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Terrain/AssetJson.h"
#include "VorlixCommon/renderer/Frustum.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RendererI.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace terrain {

namespace {

// Position, first texture coordinates and normal.
constexpr std::uint32_t kClutterVertexLayout = 0x43;
// Width and height requested for the texture array, whose layers all share one size.
constexpr std::uint32_t kTextureSize = 256;

}  // namespace

Terrain3ClutterManager::Terrain3ClutterManager(std::int32_t extent, const float distances[4],
                                               rend::RenderableProcessor* processor)
    : m_iExtent(extent), m_pProcessor(processor)
{
    // Exactly four distances are read, one for each sample subset; buildCell writes the matching
    // one into every instance.
    std::copy(distances, distances + 4, m_distances.begin());
    // Without a processor from the caller, processor 0 of the render state manager is used. The
    // flag records that this pointer is borrowed from a global that may go away first.
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr) {
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
        m_bFrameProcessor = true;
    }
}

Terrain3ClutterManager::~Terrain3ClutterManager()
{
    // Cells still held are taken out of the scene before their renderables are destroyed, since
    // the scene was given plain pointers.
    for (auto& [key, cell] : m_cells)
        releaseCell(cell);
    m_cells.clear();
}

rend::RenderableProcessor* Terrain3ClutterManager::processor() const
{
    // A borrowed processor is compared with the current global before each use, so that a pointer
    // left from a destroyed or replaced manager is not followed. Callers have to handle null. A
    // processor passed to the constructor is returned unchecked and must outlive this object.
    if (m_bFrameProcessor &&
        (rend::g_vorlixRenderStateManager == nullptr || &rend::g_vorlixRenderStateManager->processor(0) != m_pProcessor))
        return nullptr;
    return m_pProcessor;
}

void Terrain3ClutterManager::init(ClutterTable& table, ClutterSampler sampler, const std::string& definitionPath)
{
    m_sampler = std::move(sampler);
    loadDefinitions(table, definitionPath);
    rebuildSamplePattern();
}

void Terrain3ClutterManager::loadDefinitions(ClutterTable& table, const std::string& path)
{
    // One shader description serves both material names. What sets vegetation apart is the flag
    // stored with each instance, not the shader.
    ShaderDesc material;
    material.vertexEntry = "mainVS";
    material.pixelEntry = "mainPS";
    material.defines = {"GBUFFER"};
    if (g_vorlixResourceManager != nullptr)
        material.shaderResource = g_vorlixResourceManager->getShader(MaterialManager::engineShaderPath("terrain_clutter"));

    std::vector<std::string> textures;
    Json::Value root;
    const std::string text = readTextFile(path);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        LOG_ERROR("Failed to parse file '", path, "':\n", errors);
        // A failed parse may leave a partly filled tree; it is dropped so that no definitions come
        // from it.
        root = Json::Value();
    }
    std::map<std::string, std::uint16_t> meshIndex;
    std::map<std::string, std::uint16_t> materialIndex;
    forEachAssetElement(memberOf(root, "clutterList"), [&](const Json::Value& entry) {
        Uuid uuid;
        if (!readAssetUuid(entry, path, uuid, VORLIX_LOG_FILE, __LINE__))
            return;
        // Generators and tiles name kinds by uuid: one without a version (1 to 5) names none.
        const int version = uuid[6] >> 4;
        if (version < 1 || version > 5) {
            LOG_ERROR("Invalid UUID {", uuid, "} in '", path, "'");
            return;
        }
        // Only 128 kinds can be named by the signed 8-bit clutter index.
        if (m_definitions.size() >= 128) {
            LOG_ERROR("Too many clutter kinds in '", path, "': {", uuid, "} skipped");
            return;
        }
        const std::string materialName = textOf(memberOf(entry, "material"));
        if (materialName != "GroundVegetation" && materialName != "GroundClutter") {
            LOG_ERROR("Unknown clutter material '", materialName, "' of {", uuid, "} in '", path, "'");
            return;
        }
        const std::string meshPath = textOf(memberOf(entry, "mesh"));
        MeshResource* mesh = nullptr;
        auto knownMesh = meshIndex.find(meshPath);
        // Each mesh path is loaded once and shared by later definitions. A failed load leaves
        // before any list has grown, so the indices stay without gaps. Without a resource manager
        // a null mesh is accepted, and cells can still be built though render draws nothing for
        // them.
        if (knownMesh == meshIndex.end()) {
            mesh = g_vorlixResourceManager != nullptr ? g_vorlixResourceManager->loadMesh(kClutterVertexLayout, meshPath) : nullptr;
            if (mesh == nullptr && g_vorlixResourceManager != nullptr) {
                LOG_ERROR("Clutter mesh '", meshPath, "' of {", uuid, "} could not be loaded");
                return;
            }
        }
        ClutterDefinition definition;
        definition.uuid = uuid;
        // Definitions and textures grow together, one of each per accepted entry, so this index
        // names the entry's own layer. The limit of 128 kinds keeps it within eight bits.
        definition.textureIndex = static_cast<std::uint8_t>(textures.size());
        definition.name = textOf(memberOf(entry, "name"));
        definition.height = floatOf(memberOf(entry, "height"), 0.0f);
        definition.scaleVariance = floatOf(memberOf(entry, "scaleVariance"), 0.0f);
        const Json::Value& groundNormal = memberOf(entry, "groundNormal");
        const Json::Value& wind = memberOf(entry, "wind");
        if (groundNormal.isBool() && groundNormal.asBool())
            definition.flags |= ClutterFlag_GroundNormal;
        if (wind.isBool() && wind.asBool())
            definition.flags |= ClutterFlag_Wind;
        // Any other text, or none, leaves both slope flags unset.
        const std::string slope = textOf(memberOf(entry, "slope"));
        if (slope == "skew")
            definition.flags |= ClutterFlag_SlopeSkew;
        else if (slope == "rotate")
            definition.flags |= ClutterFlag_SlopeRotate;
        if (materialName == "GroundVegetation")
            definition.flags |= ClutterFlag_GroundVegetation;
        if (knownMesh != meshIndex.end()) {
            definition.meshIndex = knownMesh->second;
        } else {
            definition.meshIndex = static_cast<std::uint16_t>(m_meshes.size());
            m_meshes.push_back(mesh);
            meshIndex[meshPath] = definition.meshIndex;
        }
        auto knownMaterial = materialIndex.find(materialName);
        if (knownMaterial != materialIndex.end()) {
            definition.materialIndex = knownMaterial->second;
        } else {
            definition.materialIndex = static_cast<std::uint16_t>(m_materials.size());
            m_materials.push_back(material);
            materialIndex[materialName] = definition.materialIndex;
        }
        // The number stored for a uuid is the definition's position, and buildCell uses the
        // sampler's result as that same position. If a uuid appears twice, the later entry takes
        // over the table slot while both definitions stay in the list.
        table[uuid] = static_cast<std::int32_t>(m_definitions.size());
        m_definitions.push_back(definition);
        textures.push_back(textOf(memberOf(entry, "texture")));
    });
    if (g_vorlixResourceManager != nullptr && !textures.empty())
        m_pTextureArray = g_vorlixResourceManager->loadTextureArray(textures, kTextureSize, kTextureSize, rend::BC3);
}

void Terrain3ClutterManager::rebuildSamplePattern()
{
    // Clearing comes before the early returns, so density 0 leaves four empty subsets and cells
    // built afterwards hold nothing. Cells built earlier keep their instances until they are
    // released or rebuilt.
    for (auto& subset : m_subsets)
        subset.clear();
    const std::int32_t level = std::clamp(m_iDensityLevel, 0, 4);
    if (level == 0)
        return;
    const std::int32_t extent = m_iExtent;
    const std::int32_t half = extent / 2;
    // Candidates along each axis for density levels 0 to 4. With an extent of 32 these are 0, 32,
    // 48, 64 and 80, so level 2 tries 48 * 48 = 2304 pairs, of which the tests below discard a
    // part.
    const std::int32_t counts[5] = {0, extent, extent + half, 2 * extent, 2 * extent + half};
    const std::int32_t n = counts[level];
    if (n < 1)
        return;
    const float step = 2.8284268f / static_cast<float>(n);
    std::uint32_t k = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            // a and b are the radii of two circles whose centres lie 3.95 apart, and each sample
            // is a point where two such circles cross. Both radii run from the square root of 2 up
            // to three times that. Moving every third row and column by 0.3 of a step keeps the
            // points from forming an even lattice.
            float a = static_cast<float>(i) * step + 1.4142135f;
            if (j % 3 == 0)
                a += 0.3f * step;
            float b = static_cast<float>(j) * step + 1.4142135f;
            if (i % 3 == 0)
                b += 0.3f * step;
            // Circles whose radii add up to no more than the distance between the centres do not
            // cross at two points.
            if (!(a + b > 3.95f))
                continue;
            // This is the usual circle intersection: 15.6025 is 3.95 squared and 0.12658228 is 1 /
            // 7.9, so p is the crossing's position along the line through the centres. The square
            // root of a * a - p * p is its distance from that line.
            const float p = (15.6025f - b * b + a * a) * 0.12658228f;
            const float root = a * a - p * p;
            // Negative when one circle lies inside the other; the test also keeps the square root
            // below from receiving a negative number.
            if (!(root >= 0.0f))
                continue;
            const float u = p - 2.0f;
            const float v = std::sqrt(root) - 2.0f;
            // Keeps points strictly inside the square from -1 to 1, so no offset falls on or
            // beyond the cell's edge and neighbouring cells do not share samples.
            if (!(u > -0.999f && u < 0.999f && v > -0.999f && v < 0.999f))
                continue;
            // Maps -1 .. 1 to the cell. With extent 32 and density 1, i = j = 16 gives a = b =
            // 2.828, then u = -0.025 and v = 0.025, and so an offset of about (15.6, 16.4).
            const FloatPos offset{(u + 1.0f) * static_cast<float>(half), (v + 1.0f) * static_cast<float>(half)};
            // k counts accepted points only. For k = 0 to 7 the subsets are 3, 1, 0, 1, 2, 1, 0,
            // 1, so of every eight points subset 1 gets four, subset 0 two, and subsets 2 and 3
            // one each. A far cell that uses subset 3 alone therefore shows about an eighth of the
            // full density.
            const int subset = k % 8 == 0 ? 3 : k % 4 == 0 ? 2 : k % 2 == 1 ? 1 : 0;
            m_subsets[subset].push_back(offset);
            ++k;
        }
    }
}

ClutterBox Terrain3ClutterManager::transformAabb(const ClutterBox& box, const glm::mat4& matrix)
{
    ClutterBox out;
    const float* m = &matrix[0][0];
    // The three bits of corner choose min or max per axis: corner 5 is max x, min y, max z. All
    // eight corners are transformed because a rotation or mirroring can make any of them the new
    // extreme.
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                            (corner & 4) ? box.max[2] : box.min[2]};
        for (int r = 0; r < 3; ++r) {
            // glm stores matrices by column, so row r is read at steps of four and the translation
            // starts at m[12].
            const float value = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            out.min[r] = std::min(out.min[r], value);
            out.max[r] = std::max(out.max[r], value);
        }
    }
    return out;
}

void Terrain3ClutterManager::buildCell(const CellKey& key, ClutterCell& cell)
{
    // The level is used as an index into the subsets and the distances, so other values must be
    // turned away here. Instances are appended after those the cell already counts; a cell to be
    // filled afresh must be new or have its counts set to 0, as rebuildCell does.
    if (key.level < 0 || key.level > 3 || !m_sampler)
        return;
    std::map<std::uint32_t, ClutterBox> positions;
    const std::vector<FloatPos>& subset = m_subsets[key.level];
    for (const FloatPos& offset : subset) {
        float height = 0.0f;
        unsigned colour = 0xFFFFFFFFu;
        Vec3f normal{0.0f, 0.0f, 1.0f};
        const int r = m_sampler(IntPos{key.x, key.y}, offset, height, colour, normal);
        // An index the table has no kind for (a tile naming clutter this data lacks) grows nothing.
        if (r < 0 || r >= static_cast<int>(m_definitions.size()))
            continue;
        const ClutterDefinition& d = m_definitions[static_cast<std::size_t>(r)];
        const float x = static_cast<float>(key.x * m_iExtent) + offset.x;
        const float y = static_cast<float>(key.y * m_iExtent) + offset.y;
        // Mesh in the upper 16 bits, material in the lower: mesh 3 with material 1 gives
        // 0x00030001. Kinds that share both go into one batch and one draw, even if their textures
        // differ.
        const std::uint32_t batchKey = (std::uint32_t(d.meshIndex) << 16) | d.materialIndex;
        auto found = cell.batches.find(batchKey);
        if (found == cell.batches.end()) {
            ClutterBatch batch;
            batch.renderable = std::make_shared<rend::Renderable>(true, 1, 1);
            rend::SubMesh& s = batch.renderable->m_lods[0].subMeshes[0];
            s.shaderDesc = m_materials[d.materialIndex];
            MeshResource* mesh = d.meshIndex < m_meshes.size() ? m_meshes[d.meshIndex] : nullptr;
            if (mesh != nullptr && !mesh->m_vertexBuffers.empty())
                s.vertexStream = mesh->m_vertexBuffers[0];
            s.textures.push_back(m_pTextureArray);
            s.instanceElements = {{"CD", 16, 0, 1, false}, {"CD", 16, 1, 1, false}, {"CD", 16, 2, 1, false}};
            // A subset yields at most one instance per point, so its size is enough room for a
            // fresh batch.
            s.dataBlocks.resize(subset.size());
            // The renderable calls back into this manager to be drawn, so it must be out of the
            // scene before the manager is destroyed.
            batch.renderable->m_pCustomRenderCall = this;
            if (mesh != nullptr && !mesh->m_bounds.empty()) {
                batch.meshBounds.min = {mesh->m_bounds[0].min.x, mesh->m_bounds[0].min.y, mesh->m_bounds[0].min.z};
                batch.meshBounds.max = {mesh->m_bounds[0].max.x, mesh->m_bounds[0].max.y, mesh->m_bounds[0].max.z};
            }
            batch.maximumHeight = d.height;
            found = cell.batches.emplace(batchKey, std::move(batch)).first;
        } else {
            found->second.maximumHeight = std::max(found->second.maximumHeight, d.height);
        }
        // Set only once a sample has grown something, so a cell that stays empty is not uploaded.
        cell.dirty = true;
        rend::Renderable& renderable = *found->second.renderable;
        rend::SubMesh& s = renderable.m_lods[0].subMeshes[0];
        const std::uint32_t i = renderable.m_uInstanceCount;
        if (i >= s.dataBlocks.size())
            s.dataBlocks.resize(i + 1);
        // Vegetation takes the ground's colour; other clutter gets white.
        const std::uint32_t tint = (d.flags & ClutterFlag_GroundVegetation) ? colour : 0xFFFFFFFFu;
        // The order of these twelve values is the instance layout the shader reads, so a change
        // here needs the same change there. Slots 9 and 10 are placeholders: the tint and flags
        // are copied in as raw bits, since a conversion to float would round a value such as
        // 0xFFFFFFFF.
        float record[12] = {x, y, height, d.height, normal.x, normal.y, normal.z, d.scaleVariance,
                            static_cast<float>(r), 0.0f, 0.0f, m_distances[static_cast<std::size_t>(key.level)]};
        std::memcpy(&record[9], &tint, 4);
        std::memcpy(&record[10], &d.flags, 4);
        s.dataBlocks[i].resize(kInstanceBytes);
        // Reads kInstanceBytes from record, so that constant must not exceed the 48 bytes of the
        // twelve floats.
        std::memcpy(s.dataBlocks[i].data(), record, kInstanceBytes);
        ClutterBox& box = positions[batchKey];
        const float at[3] = {x, y, height};
        for (int a = 0; a < 3; ++a) {
            box.min[a] = std::min(box.min[a], at[a]);
            box.max[a] = std::max(box.max[a], at[a]);
        }
        renderable.m_uInstanceCount += 1;
    }
    for (auto& [batchKey, batch] : cell.batches) {
        // The mesh box is scaled by a quarter, and in z also by the tallest kind in the batch,
        // then added to the box of the instance positions. With mesh z from 0 to 4, a maximum
        // height of 2 and ground heights from 10 to 12, the batch reaches from z = 10 to 12 + 2 =
        // 14.
        const glm::mat4 scale = glm::mat4(glm::vec4(0.25f, 0, 0, 0), glm::vec4(0, 0.25f, 0, 0),
                                          glm::vec4(0, 0, 0.25f * batch.maximumHeight, 0), glm::vec4(0, 0, 0, 1));
        const ClutterBox t = transformAabb(batch.meshBounds, scale);
        // After rebuildCell a batch may have received no instance, and then this lookup makes a
        // default box. render returns on a count of 0 before it reads such bounds.
        const ClutterBox& p = positions[batchKey];
        rend::SubMesh& s = batch.renderable->m_lods[0].subMeshes[0];
        for (int a = 0; a < 3; ++a) {
            s.bounds[a] = p.min[a] + t.min[a];
            s.bounds[3 + a] = p.max[a] + t.max[a];
        }
    }
}

void Terrain3ClutterManager::registerCell(const CellKey& key)
{
    auto found = m_cells.find(key);
    rend::RenderableProcessor* scene = processor();
    if (found == m_cells.end() || scene == nullptr)
        return;
    // The scene receives plain pointers, while the batch keeps ownership. A cell must therefore go
    // through releaseCell before it is erased from m_cells.
    for (auto& [batchKey, batch] : found->second.batches)
        scene->addRenderable(batch.renderable.get(), kPassMask);
}

void Terrain3ClutterManager::releaseCell(ClutterCell& cell)
{
    rend::RenderableProcessor* scene = processor();
    for (auto& [batchKey, batch] : cell.batches) {
        rend::SubMesh& s = batch.renderable->m_lods[0].subMeshes[0];
        // Clearing the pointer after the delete means a second release of the same cell does not
        // delete the buffer again. The batches themselves stay in the cell; erasing it is left to
        // the caller.
        if (s.instanceBuffer != nullptr && g_vorlixResourceManager != nullptr)
            g_vorlixResourceManager->deleteBuffer(s.instanceBuffer);
        s.instanceBuffer = nullptr;
        if (scene != nullptr)
            scene->removeRenderable(batch.renderable.get(), kPassMask);
    }
}

void Terrain3ClutterManager::uploadDirtyCells()
{
    for (auto& [key, cell] : m_cells) {
        if (!cell.dirty)
            continue;
        for (auto& [batchKey, batch] : cell.batches) {
            const std::uint32_t n = batch.renderable->m_uInstanceCount;
            rend::SubMesh& s = batch.renderable->m_lods[0].subMeshes[0];
            if (n == 0 || g_vorlixResourceManager == nullptr)
                continue;
            const std::uint32_t bytes = n * kInstanceBytes;
            // A buffer that is large enough is kept and overwritten; only one that is too small is
            // replaced. After a rebuild with fewer instances it may be larger than needed, and the
            // draw goes by the instance count.
            if (s.instanceBuffer != nullptr && s.instanceBuffer->m_uSize < bytes) {
                g_vorlixResourceManager->deleteBuffer(s.instanceBuffer);
                s.instanceBuffer = nullptr;
            }
            if (s.instanceBuffer == nullptr)
                s.instanceBuffer = g_vorlixResourceManager->createBuffer(nullptr, bytes, kInstanceBytes,
                                                                         resource::BufferBinding_Vertex, "Clutter",
                                                                         rend::resource::BufferUsage_Default);
            // Each record sits in its own small vector, so the records are packed into one
            // continuous block before the upload.
            std::vector<std::uint8_t> data(bytes);
            for (std::uint32_t i = 0; i < n; ++i)
                std::memcpy(data.data() + i * kInstanceBytes, s.dataBlocks[i].data(), kInstanceBytes);
            if (s.instanceBuffer->m_buffer)
                s.instanceBuffer->m_buffer->updateDefault(data.data(), bytes);
        }
        cell.dirty = false;
    }
}

void Terrain3ClutterManager::rebuildCell(const CellKey& key, ClutterCell& cell)
{
    // Setting the counts to 0 makes buildCell overwrite the records from the start while the
    // renderables and their buffers are kept. If nothing grows any more, the counts stay 0 and
    // render skips the old buffer contents.
    for (auto& [batchKey, batch] : cell.batches)
        batch.renderable->m_uInstanceCount = 0;
    buildCell(key, cell);
    uploadDirtyCells();
}

void Terrain3ClutterManager::render(rend::Renderable* renderable, const glm::mat4& view, const glm::mat4& projection,
                                    std::uint32_t, const std::vector<std::string>&)
{
    if (renderable == nullptr || renderable->m_uInstanceCount == 0 || renderable->m_lods.empty() ||
        renderable->m_lods[0].subMeshes.empty() || rend::g_vorlixRenderStateManager == nullptr)
        return;
    rend::RendererI* renderer = rend::g_vorlixRenderStateManager->renderer();
    rend::SubMesh& s = renderable->m_lods[0].subMeshes[0];
    // The instance buffer is null until uploadDirtyCells has run, and the vertex stream stays null
    // if the mesh had no vertex buffers.
    if (renderer == nullptr || s.instanceBuffer == nullptr || s.vertexStream == nullptr)
        return;
    rend::Frustum frustum;
    frustum.build(view, projection);
    // The whole batch is tested as one box, using the bounds buildCell stored, so either all of
    // its instances are drawn or none.
    const rend::Box box{{s.bounds[0], s.bounds[1], s.bounds[2]}, {s.bounds[3], s.bounds[4], s.bounds[5]}};
    if (!frustum.intersectsBox(box))
        return;
    // The renderer binds the shader, the texture array at pixel slot 0 and the mesh's stream; the
    // cell's prebuilt instances are stream 1.
    s.instanceBuffer->bind(1);
    renderer->drawInstanced(renderable, &s, renderable->m_uInstanceCount, {}, false);
    renderer->clearShaderResources(1, 2, 0);
}

}  // namespace terrain
