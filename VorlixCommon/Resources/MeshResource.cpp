/*
 * Turns an MCO into vertex buffers, bounds, material names, a skeleton and an animation set. load
 * gets the MCO from MeshImporter and hands it to createFromMCO, which keeps no vertex data on the
 * CPU side. getRawPositions therefore goes back to MeshImporter when first asked, with the flags
 * and path that load stored.
 */
#include "VorlixCommon/Resources/MeshResource.h"

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/SkeletonResource.h"

MeshResource::MeshResource() { countAllocation(); }

MeshResource::~MeshResource() { countDeallocation(); }

bool MeshResource::load(std::uint32_t vertexFlags, const std::string& path)
{
    // Kept because getRawPositions loads again with them; createFromMCO called on its own does not
    // set them.
    m_uVertexFlags = vertexFlags;
    m_path = path;
    std::unique_ptr<MCO> data = MeshImporter::load(vertexFlags, path);
    if (!data)
        return false;
    return createFromMCO(*data, path);
}

std::unique_ptr<MCO> MeshResource::import(std::uint32_t vertexFlags, const std::string& path,
                                          const std::string& cacheFolder)
{
    return MeshImporter::import(vertexFlags, path, cacheFolder);
}

bool MeshResource::createFromMCO(const MCO& data, const std::string& name)
{
    m_name = name;
    MeshVertexLayout layout;
    const std::uint32_t floatsPerVertex = buildVertexLayout(&layout, data.vertexFlags);
    // In bytes, four per float, while getRawPositions counts its stride in floats.
    const std::uint32_t stride = floatsPerVertex * 4;
    for (const MCO::SubMeshData& subMesh : data.subMeshes) {
        m_bounds.push_back({{subMesh.boundsMin.x, subMesh.boundsMin.y, subMesh.boundsMin.z},
                            {subMesh.boundsMax.x, subMesh.boundsMax.y, subMesh.boundsMax.z}});
        m_materialNames.push_back(subMesh.name);
        // The null entry keeps a sub-mesh at the same index in bounds, material names and buffers.
        if (subMesh.vertexCount == 0 || subMesh.vertices.empty() || g_vorlixResourceManager == nullptr) {
            m_vertexBuffers.push_back(nullptr);
            continue;
        }
        rend::PipelineState* buffer = g_vorlixResourceManager->createBuffer(
            subMesh.vertices.data(), static_cast<std::uint32_t>(subMesh.vertices.size() * sizeof(float)), stride,
            resource::BufferBinding_Vertex, name, rend::resource::BufferUsage_Immutable);
        for (std::size_t i = 0; i < layout.semanticNames.size(); ++i)
            buffer->addVertexElement(layout.semanticNames[i], layout.elementSizes[i], layout.semanticIndices[i]);
        m_vertexBuffers.push_back(buffer);
    }
    if (!data.nodes.empty())
        m_skeleton = SkeletonResource::create(data);
    if (!data.animations.empty())
        m_animationSet = createAnimationSet(data);
    return true;
}

const std::vector<std::vector<float>>& MeshResource::getRawPositions()
{
    // Filled once and then reused; a failed load leaves it empty, so the next call tries again.
    if (!m_rawPositions.empty())
        return m_rawPositions;
    std::unique_ptr<MCO> data = MeshImporter::load(m_uVertexFlags, m_path);
    if (!data)
        return m_rawPositions;
    const std::uint32_t stride = buildVertexLayout(nullptr, data->vertexFlags);
    const std::uint32_t offset = vertexChannelOffset(data->vertexFlags, MeshVertexFlag::Position);
    for (const MCO::SubMeshData& subMesh : data->subMeshes) {
        std::vector<float>& positions = m_rawPositions.emplace_back();
        // The empty entry stays, so indices match the sub-meshes. A zero stride would keep the
        // loop below from advancing.
        if ((data->vertexFlags & MeshVertexFlag::Position) == 0 || stride == 0)
            continue;
        // With stride 8, offset 0 and 24 floats this reads at 0, 8 and 16, giving 9 floats.
        for (std::size_t at = offset; at + 3 <= subMesh.vertices.size() && at < subMesh.vertices.size(); at += stride)
            positions.insert(positions.end(), subMesh.vertices.begin() + static_cast<std::ptrdiff_t>(at),
                             subMesh.vertices.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
    return m_rawPositions;
}
