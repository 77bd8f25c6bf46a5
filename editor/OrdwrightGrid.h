#pragma once
// The building grid (type 4): a plane of lines whose spacing is the transform's scale x (whole
// blocks, 16 at first; a block is 0.25 units). It is drawn as one large line mesh
// ("GridVertexBuffer", lines one block apart) in the line pass, which the grid shader thins to the
// spacing; each frame the mesh follows the camera in the grid's plane in whole grid steps, so the
// lines keep their places. The drawing shows only while a grid is placed.
#include <memory>
#include <string>

#include "editor/OrdwrightInterface.h"

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

class OrdwrightGrid : public OrdwrightInterface {
public:
    static constexpr int kVertexCount = 8192;

    OrdwrightGrid();
    ~OrdwrightGrid();
    OrdwrightGrid(const OrdwrightGrid&) = delete;
    OrdwrightGrid& operator=(const OrdwrightGrid&) = delete;

    // The mesh, its constants and its renderable in the line pass, where a device and a frame
    // exist; the drawing starts hidden.
    void initialize();
    void shutdown();
    // Once a frame while a grid is placed: shown, its spacing in the constants, and moved under the
    // camera.
    void update(const glm::vec3& camera);
    // Where the drawing goes for the camera: the origin on the axis the plane's normal leans to
    // most, on the other two the camera's coordinate in whole grid steps from the origin.
    static glm::vec3 followPosition(const Transform& grid, const glm::vec3& camera);

    // The spacing in grid steps: scale x truncated to an integer.
    int spacing() const { return static_cast<int>(m_transform.m_scale.x); }
    bool isVisible() const;
    void hide();
    const rend::Renderable& renderable() const { return *m_renderable; }
    // The constant block: spacing, the lines' extent 1024, 0, 0.
    const float* constants() const { return m_constants; }

    const std::string& getName(int) override { return m_name; }
    Transform getTransform(int) override { return m_transform; }
    void setTransform(int, const Transform& transform) override { m_transform = transform; }
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int) override { hide(); }
    int getSystemType() override { return GridSystem; }

private:
    Transform m_transform = makeTransform(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(16.0f, 0.0f, 0.0f));
    float m_constants[4] = {16.0f, 1024.0f, 0.0f, 0.0f};
    std::unique_ptr<rend::Renderable> m_renderable;
    rend::PipelineState* m_pVertices = nullptr;
    rend::PipelineState* m_pConstants = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::string m_name = "Grid";
};

}  // namespace ordwright
