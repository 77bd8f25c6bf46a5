// What the game reads from a part's mesh besides drawing it: the skeleton whose bones place a
// steering seat's turn.
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {
// Position, normal, texture coordinates and the bones: what the drawn mesh loads as well, so
// both share one cache file.
constexpr std::uint32_t kSkeletonLoadFlags = 0x363;
}  // namespace

const SkeletonResource* ShapeManager::getPartSkeleton(const Uuid& uuid) const
{
    const ShapeEntry* entry = findShapeEntry(uuid);
    if (entry == nullptr || !entry->m_renderable.isObject()) return nullptr;
    const Json::Value& lods = entry->m_renderable["lodList"];
    if (!lods.isArray() || lods.empty() || !lods[0].isObject()) return nullptr;
    const Json::Value& mesh = lods[0]["mesh"];
    const std::string path = mesh.isString() ? mesh.asString() : "$GAME_DATA/Mesh/cube.mesh";
    auto found = m_partSkeletons.find(path);
    if (found == m_partSkeletons.end()) {
        std::unique_ptr<SkeletonResource> skeleton;
        if (const std::unique_ptr<MCO> data = MeshImporter::load(kSkeletonLoadFlags, path); data && !data->nodes.empty())
            skeleton = SkeletonResource::create(*data);
        found = m_partSkeletons.emplace(path, std::move(skeleton)).first;
    }
    return found->second.get();
}
