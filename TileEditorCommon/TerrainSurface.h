#pragma once
// The ground of the tile being edited: heights, normals and vertex colours on a vertex grid every
// 2 metres, the weights of eight ground materials on a texel grid every metre. It applies the
// brush stamps, answers colour and normal queries, writes and reads the tile file's mip sections
// and keeps a height field in a collision world for picking. Drawing is TerrainSurfaceMesh's.
//
// Invariants: heights[i] is the z of vertices[i]; the packed colour of vertices[i] is colors[i]
// with each channel times 255 truncated (red in the low byte); each texel byte is its float
// weight times 255 (rounded when painted, exact when loaded).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TileEditorCommon/Brush.h"
#include "TileEditorCommon/GroundGrid.h"
#include "TileEditorCommon/GroundHeightField.h"
#include "VorlixCommon/Framework/MathTypes.h"

class btCollisionWorld;
class btCollisionObject;

namespace tilebuilder {

struct ColorValue {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

class TerrainSurface {
public:
    // 13 values: position (w = 1), normal (and 0), u, v, two zeros, then the packed colour.
    struct Vertex {
        float position[4] = {0, 0, 0, 1};
        float normal[4] = {0, 0, 1, 0};
        float uv[4] = {0, 0, 0, 0};
        std::uint32_t colour = 0xFFFFFFFFu;
    };
    using Texel = std::array<std::uint8_t, 4>;
    using TexelFloat = std::array<float, 4>;

    // Heights never go below this.
    static constexpr float kLowestHeight = -95.0f;
    static constexpr std::int32_t kPassMask = 1024;

    explicit TerrainSurface(btCollisionWorld* collisionWorld = nullptr);
    ~TerrainSurface();
    TerrainSurface(const TerrainSurface&) = delete;
    TerrainSurface& operator=(const TerrainSurface&) = delete;

    // New flat white grids for sizeX x sizeY metres (multiples of 2); sets dirty.
    bool create(int sizeX, int sizeY);
    // Takes the height field out of the collision world.
    void release();
    // Normals, the triangle split and the height field; clears dirty. The mesh's own rebuild
    // reads the result.
    void rebuild();

    void raiseLower(const BrushStroke& stroke, float factor);
    void smooth(const BrushStroke& stroke);
    void flatten(const BrushStroke& stroke);
    void paintColour(const ColorValue& colour, const BrushStroke& stroke);
    void paintMaterial(int material, bool erase, const BrushStroke& stroke);

    bool isInside(float x, float y) const;
    Vec3f getNormalAt(float x, float y) const;
    std::uint32_t getColourAt(float x, float y) const;
    // Bilinear height at a point, clamped onto the surface.
    float getHeightAt(float x, float y) const;
    // The 64 points of a brush ring lying on the ground (none when the centre is outside).
    std::vector<Vec3f> brushOutline(float centreX, float centreY, float radius) const;

    // One mip section of cell (cellX, cellY) at level 0..5; returns its size (0 when it does not
    // fit `capacity`).
    std::size_t writeMip(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int level) const;
    // Loads a level 0 section; false when `size` is too short for the version's grids.
    bool readMip(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t version);
    // Bytes of a mip section at a level.
    static std::size_t mipSectionSize(int level) { return groundLevelSize(level); }

    bool m_bLockBorder = false;
    bool m_bDirty = false;

    int quadsX() const { return m_quadsX; }
    int quadsY() const { return m_quadsY; }
    int verticesPerRow() const { return m_quadsX + 1; }
    int texelsPerRow() const { return m_texelsX; }
    int texelRows() const { return m_texelsY; }
    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    const std::vector<Texel>& texelsLow() const { return m_texelsLow; }
    const std::vector<Texel>& texelsHigh() const { return m_texelsHigh; }
    const std::vector<float>& heights() const { return m_heights; }
    const std::vector<ColorValue>& colors() const { return m_colors; }
    btCollisionObject* collisionObject() const { return m_heightField.object(); }

    // The pattern-shaded packed colour of a vertex, as the mesh draws it.
    std::uint32_t shadedVertexColour(std::size_t vertex) const;
    float height(int col, int row) const { return m_heights[std::size_t(row * (m_quadsX + 1) + col)]; }

private:
    struct Window {
        int colFrom, colTo, rowFrom, rowTo;  // [from, to)
    };
    Window vertexWindow(const BrushStroke& stroke) const;
    float smoothedHeight(int col, int row, float radius) const;
    void smoothTowards(const BrushStroke& stroke, float radius, const float* fixedTarget);
    void setHeight(std::size_t vertex, float z);
    void setColour(std::size_t vertex, const ColorValue& colour);
    void setTexel(std::size_t texel, int material, float weight);
    // Float weights of every texel from its bytes, before the first material stroke.
    void makeWeights();

    btCollisionWorld* m_pCollisionWorld = nullptr;
    int m_quadsX = 0, m_quadsY = 0;
    int m_texelsX = 0, m_texelsY = 0;
    std::vector<Vertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<Texel> m_texelsLow, m_texelsHigh;
    // Empty until a material stroke needs them: each weight is then its byte / 255, and strokes
    // keep it exact while the byte holds it rounded.
    std::vector<TexelFloat> m_weightsLow, m_weightsHigh;
    std::vector<float> m_heights;
    std::vector<ColorValue> m_colors;
    GroundHeightField m_heightField;
};

// Red in the low byte; each channel times 255, truncated.
std::uint32_t packColour(const ColorValue& colour);
ColorValue unpackColour(std::uint32_t packed);
// Scales the three low bytes by 1 - t and keeps the high byte.
inline std::uint32_t blendColourDarker(std::uint32_t colour, float t) { return darkenPackedColour(colour, t); }

}  // namespace tilebuilder
