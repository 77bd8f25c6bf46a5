#pragma once
// The client terrain's ground clutter: which 32-unit clutter cells exist around the viewer and at
// which density. Near the viewer a cell holds all four sample subsets, farther out fewer, in four
// rings of 3, 5, 7 and 9 cells (the two larger without their corners). The sampler asks the
// terrain generator what grows at a point and the ground's height, normal and colour there.
//
// update runs in the terrain's background load (building new cells); apply on the main thread
// (release, registration, upload); clearLists and checkFoliageSetting in the terrain's frame
// update, never beside the other two.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "VorlixCommon/Terrain/Client/Terrain3ClutterManager.h"

namespace terrain {

class Terrain3Clutter {
public:
    static constexpr std::int32_t kCellSize = 32;
    static constexpr float kSubsetDistances[4] = {22.0f, 54.0f, 86.0f, 118.0f};
    static constexpr std::int32_t kWindowSizes[4] = {3, 5, 7, 9};

    // The "Foliage" density (0 .. 4) checkFoliageSetting reads; without a source clutter stays off.
    using FoliageSource = std::function<std::int32_t()>;

    explicit Terrain3Clutter(rend::RenderableProcessor* processor = nullptr);
    ~Terrain3Clutter();
    Terrain3Clutter(const Terrain3Clutter&) = delete;
    Terrain3Clutter& operator=(const Terrain3Clutter&) = delete;

    void init(ClutterTable& table, const std::string& definitionPath = Terrain3ClutterManager::kDefinitionPath);
    void setGenerator(std::shared_ptr<ITerrainGenerator> generator) { m_generator = std::move(generator); }
    void setFoliageSource(FoliageSource source) { m_foliage = std::move(source); }
    // True when the density changed: every cell is then to be released by the next apply.
    bool checkFoliageSetting();
    void update(float x, float y);
    void apply();
    void clearLists();
    int sample(IntPos cell, FloatPos offset, float& height, unsigned& colour, Vec3f& normal);

    // Whether a cell at these offsets from the viewer's cell is in a subset's ring.
    static bool inRing(std::int32_t subset, std::int32_t dx, std::int32_t dy);

    Terrain3ClutterManager* manager() const { return m_manager.get(); }
    const std::set<CellKey>& visibleCells() const { return m_visible; }
    const std::vector<CellKey>& addedCells() const { return m_added; }
    const std::vector<CellKey>& removedCells() const { return m_removed; }

private:
    std::shared_ptr<ITerrainGenerator> m_generator;
    std::shared_ptr<Terrain3ClutterManager> m_manager;
    std::set<CellKey> m_visible;
    std::vector<CellKey> m_added;
    std::vector<CellKey> m_removed;
    FoliageSource m_foliage;
    rend::RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace terrain
