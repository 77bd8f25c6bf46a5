#pragma once
// The block grid of the tile editor: one object the user places like any other, drawn as a large
// line mesh that follows the camera in its plane in whole grid steps. Its transform is its whole
// state: position the origin, rotation the plane, the integer part of scale x the line spacing in
// blocks (a block is 0.25 units).
#include <cstdint>
#include <memory>

#include "TileEditorCommon/ITileEditorSystem.h"
#include "VorlixCommon/Framework/MathTypes.h"

class ShaderResource;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace tilebuilder {

struct GridTransform {
    Vec3f position;
    Quatf rotation;
    Vec3f scale{1.0f, 1.0f, 1.0f};
};

class Grid : public ITileEditorSystem {
public:
    static constexpr std::uint32_t kPassMask = 0x400000;
    static constexpr int kHalfExtent = 1024;
    static constexpr int kVertexCount = 8192;

    // Null processor: the frame renderer's scene.
    explicit Grid(rend::RenderableProcessor* processor = nullptr);
    ~Grid() override;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // Builds the mesh, constants and renderable once; the grid starts at spacing 16.
    void setupGrid();
    // Shows the grid and moves it under the camera.
    void updateGrid(float cameraX, float cameraY);
    void remove();

    const char* getName() const { return "Grid"; }
    const GridTransform& getTransform() const { return m_transform; }
    void setTransform(const GridTransform& transform) { m_transform = transform; }

    // As an editor object: the one grid, whatever the id.
    const std::string* getName(int) override;
    Transform getTransform(int) override;
    void setTransform(int, const Transform& transform) override;
    void remove(int) override { remove(); }
    TileEditorSystemType getSystemType() const override { return TileEditorSystemType::Grid; }
    // The line spacing in blocks the constants hold.
    float spacing() const { return m_parameters[0]; }
    bool isVisible() const;

    // The mesh: for each i in [-1024, 1024) the ends of a line along x and one along y.
    static void buildMesh(float* out);
    // Where the drawn grid goes for a camera over (cameraX, cameraY).
    static Vec3f followPosition(const GridTransform& transform, float cameraX, float cameraY);

    std::uint32_t m_uConstantWrites = 0;

private:
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::unique_ptr<rend::Renderable> m_renderable;
    rend::PipelineState* m_pVertexBuffer = nullptr;
    rend::PipelineState* m_pConstants = nullptr;
    float m_parameters[4] = {0, 0, 0, 0};
    GridTransform m_transform;
};

}  // namespace tilebuilder
