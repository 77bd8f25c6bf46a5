/*
 * Keeps the instances of a StaticAssetRendering in step with a list of placements by comparing
 * each one with a record of what was shown last. The entity overload picks out the assets and
 * hands them to the list overload, which places new and changed ones again and then drops those
 * whose id has gone. Object ids double as instance ids, so the record and the renderer share one
 * key.
 */
#include "TileEditorCommon/PlacedAssetDrawing.h"

#include <set>

#include "TileEditorCommon/Entities.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"

namespace tilebuilder {

PlacedAssetDrawing::PlacedAssetDrawing(rend::RenderableProcessor* processor, const std::string& databasePath,
                                       const std::string& materialPath)
    : m_rendering(std::make_unique<terrain::StaticAssetRendering>(true, processor))
{
    m_rendering->loadAssetDatabase(databasePath, materialPath);
}

PlacedAssetDrawing::~PlacedAssetDrawing() { clear(); }

void PlacedAssetDrawing::clear()
{
    for (const auto& [id, shown] : m_shown)
        if (shown.drawn) m_rendering->removeInstance(std::uint32_t(id));
    m_shown.clear();
}

void PlacedAssetDrawing::sync(const Entities& entities)
{
    std::vector<Placement> placements;
    for (const Entity& e : entities.entities()) {
        if (e.system != TileEditorSystemType::Asset) continue;
        placements.push_back({e.id, e.asset, e.transform.position, e.transform.rotation, e.transform.scale, e.colors});
    }
    sync(placements);
}

void PlacedAssetDrawing::sync(const std::vector<Placement>& placements)
{
    std::set<int> present;
    for (const Placement& p : placements) {
        present.insert(p.id);
        Shown wanted{p.asset, p.position, p.rotation, p.scale, p.colors};
        auto found = m_shown.find(p.id);
        // The comparison leaves out `drawn`, which is still false in `wanted`. A kind that could
        // not be added therefore counts as unchanged too, and is tried again only when its asset,
        // placement or colours change.
        if (found != m_shown.end() && found->second == wanted) continue;
        if (found != m_shown.end() && found->second.drawn) m_rendering->removeInstance(std::uint32_t(p.id));
        const Quatf& r = wanted.rotation;
        // A kind the database lacks (a mod's, or a stale uuid) keeps its ring but draws nothing.
        wanted.drawn = m_rendering->addInstance(std::uint32_t(p.id), p.asset, wanted.position, {r.x, r.y, r.z, r.w},
                                                wanted.scale, {0.0f, 0.0f, 1.0f}, p.colors);
        m_shown[p.id] = std::move(wanted);
    }
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (present.count(it->first) != 0) {
            ++it;
            continue;
        }
        // Only instances that were really added are taken out; a record with `drawn` false has
        // nothing in the renderer.
        if (it->second.drawn) m_rendering->removeInstance(std::uint32_t(it->first));
        it = m_shown.erase(it);
    }
}

}  // namespace tilebuilder
