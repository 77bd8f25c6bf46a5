#pragma once
// The library assets placed on the tile, drawn as the client terrain draws its assets: one
// instanced renderable per kind from the game's asset database, each instance with the object's
// colours. The entity list is the truth; each frame an object whose kind, placement or colours
// changed since the last frame is placed again, and one that is gone is taken out.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace rend {
class RenderableProcessor;
}
namespace terrain {
class StaticAssetRendering;
}

namespace tilebuilder {

class Entities;

class PlacedAssetDrawing {
public:
    // Null processor: the frame renderer's scene. Loads the kinds from the asset database.
    explicit PlacedAssetDrawing(rend::RenderableProcessor* processor = nullptr,
                                const std::string& databasePath = "$GAME_DATA/Terrain/Database/assetsets.json",
                                const std::string& materialPath = "$GAME_DATA/Terrain/Materials/terrainmaterials.json");
    ~PlacedAssetDrawing();
    PlacedAssetDrawing(const PlacedAssetDrawing&) = delete;
    PlacedAssetDrawing& operator=(const PlacedAssetDrawing&) = delete;

    // One placed asset as a drawing is given it; for callers that keep their own object lists.
    struct Placement {
        int id = 0;
        Uuid asset;
        Vec3f position;
        Quatf rotation;
        float scale = 0.0f;
        std::map<std::string, std::uint32_t> colors;
    };

    void sync(const Entities& entities);
    // The same over a plain list: every asset drawn is in it, and nothing else.
    void sync(const std::vector<Placement>& placements);
    void clear();

    const terrain::StaticAssetRendering& rendering() const { return *m_rendering; }

private:
    struct Shown {
        Uuid asset;
        Vec3f position;
        Quatf rotation;
        float scale = 0.0f;
        std::map<std::string, std::uint32_t> colors;
        bool drawn = false;
        friend bool operator==(const Shown& a, const Shown& b)
        {
            return a.asset == b.asset && a.position == b.position && a.rotation == b.rotation && a.scale == b.scale &&
                   a.colors == b.colors;
        }
    };

    std::unique_ptr<terrain::StaticAssetRendering> m_rendering;
    std::map<int, Shown> m_shown;
};

}  // namespace tilebuilder
