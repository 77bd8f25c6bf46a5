// Renderable definitions as a mod gives them, read by the definition parser: the level walk, then
// every sub-mesh entry of every level against a mesh of four sub-meshes and two poses, the
// material flags of the metadata that made, and the bounds.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::setUpFolders();
    Json::Value root;
    std::string errors;
    if (!parseJsonText(fuzzsupport::asText(data, size), root, errors)) return 0;
    const Json::Value materials = root.isObject() && root.isMember("materials") ? root["materials"] : Json::Value();

    // Without a resource manager no mesh loads, so the walk meets the missing-fallback path.
    std::shared_ptr<RenderableMetaData> meta;
    auto walked = RenderableUtil::loadRenderableFromJson(root, meta, materials, "$MOD_1");

    // Sub-mesh entries against a mesh held here: bounds and names, no vertex buffers.
    MeshResource mesh;
    for (int i = 0; i < 4; ++i) {
        mesh.m_bounds.push_back({{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
        mesh.m_vertexBuffers.push_back(nullptr);
        mesh.m_materialNames.push_back("m" + std::to_string(i));
    }
    MeshResource pose;
    pose.m_bounds.push_back({});
    pose.m_vertexBuffers.push_back(nullptr);
    const std::vector<MeshResource*> poses = {&mesh, &pose};

    rend::Renderable renderable(true);
    RenderableMetaData built;
    bool hasCustom = false;
    const Json::Value& lodList = root.isObject() ? root["lodList"] : Json::Value::nullSingleton();
    if (lodList.isArray()) {
        for (const Json::Value& lod : lodList) {
            if (renderable.m_lods.size() >= RenderableUtil::kMaxLods) break;
            rend::RenderableLod& level = renderable.m_lods.emplace_back();
            LodMetaData& lodMeta = built.lods.emplace_back();
            const Json::Value& list = lod.isObject() ? lod["subMeshList"] : Json::Value::nullSingleton();
            if (!list.isArray()) continue;
            for (Json::ArrayIndex p = 0; p < list.size(); ++p)
                RenderableUtil::parseSubMesh(list[p], p % 4, materials, mesh, poses, level, lodMeta, hasCustom, "$MOD_1");
        }
    }
    (void)RenderableUtil::applyMaterialFlags(renderable, &built);
    (void)RenderableUtil::computeBounds(renderable, 0);
    if (walked) (void)RenderableUtil::applyMaterialFlags(*walked, meta.get());
    return 0;
}
