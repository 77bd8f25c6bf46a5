#include "VorlixCommon/renderer/ShapeBatchSetUp.h"

#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace rend {

// A shape's renderable loaded afresh from its definition: each batch owns its own, so the build
// preview can change pixel entries without touching the creations drawn in the world.
ShapeRenderableSource shapeRenderableSource(const ShapeManager& shapes)
{
    return [&shapes](const Uuid& uuid, ShapeRenderableData& out) {
        const ShapeEntry* entry = shapes.findShapeEntry(uuid);
        if (entry == nullptr || !entry->m_renderable.isObject())
            return false;
        std::shared_ptr<RenderableMetaData> meta;
        out.renderable = RenderableUtil::loadRenderableFromJson(entry->m_renderable, meta, shapes.getPartMaterials(),
                                                                ShapeManager::contentVariableOf(*entry));
        if (!out.renderable)
            return false;
        out.passMask = RenderableUtil::applyMaterialFlags(*out.renderable, meta.get());
        if (meta) {
            for (const LodMetaData& lod : meta->lods) {
                out.lodCustom.push_back(lod.custom);
                out.subMeshCustom.push_back(lod.subMeshCustom);
            }
        }
        for (const RenderableLod& lod : out.renderable->m_lods) {
            for (const SubMesh& subMesh : lod.subMeshes)
                out.hasPoseGeometry = out.hasPoseGeometry || !subMesh.extraVertexStreams.empty();
        }
        return true;
    };
}

// The basic material shader with the permutations the merged block grids are drawn with: every
// vertex placed by its body's custom transform, in the G-buffer and the shadow passes. The tools'
// ghosts of block grids (a lift's load, a highlighted creation, a weld preview) are drawn in a
// visualisation mode in both passes too, and cast shadows as the ghosts of parts do.
ShaderResource* blockGridShader()
{
    if (g_vorlixResourceManager == nullptr)
        return nullptr;
    ShaderResource* shader = g_vorlixResourceManager->addShader(MaterialManager::engineShaderPath("basic_material"));
    for (const char* pass : {"GBUFFER", "SHADOW_PASS"}) {
        shader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "TRANSFORM_BUFFER", pass});
        shader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "ALPHA", "TRANSFORM_BUFFER", pass});
        for (const char* ghost : {"visualizationValid", "visualizationInvalid", "visualizationColor"})
            shader->addPermutation("mainVS", ghost, {"CUSTOM_TILING", "TRANSFORM_BUFFER", pass});
    }
    if (GLDevice* device = GLDevice::getCurrent())
        device->finishShaderCompiles();
    return shader;
}

CreationBatchManager::SetUp creationBatchSetUp(RenderableProcessor* processor, TransformManager* transforms,
                                               const ShapeManager& shapes)
{
    CreationBatchManager::SetUp setUp;
    setUp.processor = processor;
    setUp.transforms = transforms;
    setUp.blockTypes = gridBlockTableFromShapes(shapes);
    setUp.renderables = shapeRenderableSource(shapes);
    setUp.blockShader = blockGridShader();
    return setUp;
}

}  // namespace rend
