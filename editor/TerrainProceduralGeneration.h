#pragma once
// Scatters assets over the tile: for each configured asset in turn a working-set Poisson-disk
// sampler throws new points around existing ones at a distance between the asset's spacing and
// spacing x (1 + multiplier), keeping a point only when no point of the same asset, or of an asset
// placed before it, lies too close. Fractal noise can set the distance over the ground, and a
// sampler of the document vetoes positions (0xFFFFFFFF). The configuration
// ("procedural.json") is read afresh on every run.
//
// The file is outside data: at most 8 assets are used (a warning names the rest), the starting
// samples are held to 1023, spacing <= 0, a multiplier < 0 and grids of more than 512 cells a side
// are refused, and full working sets and cells are skipped rather than overrun.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace ordwright {

class TerrainProceduralGeneration {
public:
    static constexpr int kMaxAssets = 8;
    static constexpr int kWorkingSetSize = 1024;
    static constexpr int kCellSlots = 32;
    static constexpr int kMaxGridSize = 512;
    static constexpr int kAreaSize = 128;

    struct AssetConfiguration {
        std::string name;
        float fRadius = 0.0f;
        float fSpacing = 0.0f;
        std::int32_t iStartingSamples = 0;
        std::int32_t iMaxSamples = 0;
        float fSpacingMultiplier = 0.0f;
        std::int32_t iSimplexOctaves = 0;
        float fSimplexFrequency = 0.0f;
        float fSimplexAmplitude = 0.0f;
        float fSimplexThreshold = 0.0f;
    };

    struct Sample {
        float x = 0.0f;
        float y = 0.0f;
        // The noise value that spaced the point; 0 without noise.
        float value = 0.0f;
    };

    using Sampler = std::function<std::uint32_t(const glm::vec2& position)>;

    void setConfigurationPath(const std::string& path) { m_configurationPath = path; }
    // False (no results) when the configuration is missing or malformed.
    bool generate(Sampler sampler);
    // Reads a configuration text as generate does; false when it does not parse.
    bool generateFromText(const std::string& text, Sampler sampler);
    void clear();

    int gridCount() const { return static_cast<int>(m_grids.size()); }
    const AssetConfiguration& asset(int i) const { return m_assets[static_cast<std::size_t>(i)]; }
    const std::vector<Sample>& samples(int i) const { return m_grids[static_cast<std::size_t>(i)].samples; }
    std::uint32_t lastSeed() const { return m_uSeed; }

private:
    struct Grid {
        // Per cell kCellSlots sample indices (-1 empty) and the count in use.
        std::vector<std::int32_t> slots;
        std::vector<std::int32_t> counts;
        int size = 0;
        std::vector<Sample> samples;
        float cellSize = 0.0f;
        float spacing = 0.0f;
        float radius = 0.0f;
        bool refused = false;
    };

    void placeAsset(std::uint32_t seed, int areaSize, const AssetConfiguration& a, int index);

    std::vector<AssetConfiguration> m_assets;
    std::vector<Grid> m_grids;
    Sampler m_sampler = [](const glm::vec2&) { return 0u; };
    std::string m_configurationPath = "../OrdwrightData/procedural.json";
    std::uint32_t m_uSeed = 0;
};

}  // namespace ordwright
