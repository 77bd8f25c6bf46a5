#pragma once
// The editable ground of the open tile: one height and one vertex colour every 2 world units,
// and two maps of ground-layer weights (layers 0-3 and 4-7) with one texel per world unit.
// Vertex (col, row) lies at (2 col, 2 row), texel (x, y) at (x, y); a cell of 64 x 64 units
// covers vertex columns 32 cx .. 32 cx + 32 and texel columns 64 cx .. 64 cx + 64, so
// neighbouring cells share their border. The surface keeps a height field of itself in the
// document's collision world (group 1) and writes and reads the surface sections of the tile file.
// The drawn mesh is built from these arrays by the application's renderable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "TileEditorCommon/GroundGrid.h"
#include "TileEditorCommon/GroundHeightField.h"
#include "editor/Brush.h"

class btCollisionObject;

namespace ordwright {

class Collision;

// One vertex's paint colour; channel i is byte i of the packed colour.
using ColorValue = std::array<float, 4>;

class TerrainSurface {
public:
    struct Vertex {
        glm::vec4 position;
        glm::vec4 normal;
        glm::vec4 texcoord;
        std::uint32_t colour = 0xFFFFFFFFu;
    };
    using Texel = std::array<std::uint8_t, 4>;
    using TexelFloat = std::array<float, 4>;

    static constexpr int kLevelCount = 6;
    // Tile files from this version on store cells without their shared last row and column.
    static constexpr std::uint32_t kBorderlessVersion = 1000004;

    TerrainSurface();
    ~TerrainSurface();
    TerrainSurface(const TerrainSurface&) = delete;
    TerrainSurface& operator=(const TerrainSurface&) = delete;

    void initialize(std::shared_ptr<Collision> collision);
    // W and H in world units, multiples of 64.
    bool create(int width, int height);
    // Normals, triangle diagonals and the height field from the current heights.
    void rebuild();
    // Takes the height field out of the collision world.
    void destroy();
    // Corner heights in world units (level x 8); unequal heights lock the edges.
    void applyCorners(float sw, float se, float nw, float ne);

    glm::vec3 normalAt(float x, float y) const;
    std::uint32_t colourAt(float x, float y) const;
    // The bilinear sample of the height grid at (col, row) in vertex units, clamped to the grid.
    float heightAt(float col, float row) const;
    static std::uint32_t darkenColour(std::uint32_t packed, float b) { return tilebuilder::darkenPackedColour(packed, b); }

    // Bytes of one surface level of a cell (level 0 is 42,512).
    static std::size_t levelSize(int level) { return tilebuilder::groundLevelSize(level); }
    // Appends everything the cells' level 0 sections are made of (heights, packed colours and
    // material bytes of the whole grid): equal images write equal sections.
    void appendImage(std::vector<std::uint8_t>& out) const;
    // Writes level `level` of cell (cx, cy); returns its length, 0 when it does not fit.
    std::size_t writeCellLevel(std::uint8_t* buffer, std::size_t capacity, int cx, int cy, int level) const;
    // The length level 0 of a cell has in a file of that version.
    static std::size_t readableLevelSize(std::uint32_t fileVersion);
    // Reads level 0 of cell (cx, cy); false (nothing changed) when the bytes are too few or the
    // cell lies outside the surface.
    bool readCellLevel(const std::uint8_t* bytes, std::size_t size, int cx, int cy, std::uint32_t fileVersion);

    // Brush operations (their own source).
    void paintLayer(int layer, bool erase, const BrushStroke& stroke);
    void raiseHeight(float amount, const BrushStroke& stroke);
    void blurHeight(const BrushStroke& stroke);
    void flattenHeight(const BrushStroke& stroke);
    void paintVertexColour(const ColorValue& colour, const BrushStroke& stroke);
    float gaussianHeight(float size, int col, int row) const;

    int quadsX() const { return m_quadsX; }
    int quadsY() const { return m_quadsY; }
    int vertsX() const { return m_vertsX; }
    int vertsY() const { return m_vertsY; }
    int texelsX() const { return m_texelsX; }
    int texelsY() const { return m_texelsY; }
    bool edgeLock() const { return m_bEdgeLock; }
    void setEdgeLock(bool locked) { m_bEdgeLock = locked; }
    bool isDirty() const { return m_bDirty; }
    void markDirty() { m_bDirty = true; }
    // Rises with every rebuild, so the drawn mesh knows when to follow.
    std::uint32_t revision() const { return m_uRevision; }

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    const std::vector<float>& heights() const { return m_heights; }
    const std::vector<ColorValue>& colours() const { return m_colours; }
    const std::vector<Texel>& weightsLow() const { return m_weightsLow; }
    const std::vector<Texel>& weightsHigh() const { return m_weightsHigh; }
    float height(int col, int row) const { return m_heights[vertexIndex(col, row)]; }
    void setHeight(int col, int row, float z);
    const btCollisionObject* heightfieldObject() const { return m_heightField.object(); }

private:
    std::size_t vertexIndex(int col, int row) const
    {
        return static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_vertsX);
    }
    std::size_t texelIndex(int x, int y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_texelsX);
    }
    bool isLocked(int col, int row) const;
    void setVertexColour(std::size_t index, const ColorValue& colour);
    // Makes the float weights from the bytes when no layer stroke has made them yet.
    void makeFloatWeights();
    // Copies the vertices' z into the height grid for the vertices within the stroke.
    void commitHeights(const BrushStroke& stroke);
    template <typename Visit>
    void forEachBrushVertex(const BrushStroke& stroke, Visit visit);

    std::shared_ptr<Collision> m_collision;
    int m_quadsX = 0, m_quadsY = 0;
    int m_vertsX = 0, m_vertsY = 0;
    int m_texelsX = 0, m_texelsY = 0;
    bool m_bEdgeLock = false;
    bool m_bDirty = false;
    std::uint32_t m_uRevision = 0;
    std::vector<Vertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<Texel> m_weightsLow, m_weightsHigh;
    // The brushes' working copy of the weights, empty until the first layer stroke makes it from
    // the bytes (each weight byte / 255, as a load would give it).
    std::vector<TexelFloat> m_weightsLowF, m_weightsHighF;
    std::vector<float> m_heights;
    std::vector<ColorValue> m_colours;
    tilebuilder::GroundHeightField m_heightField;
};

}  // namespace ordwright
