#pragma once
// The box system (type 2): box objects as instances of one renderable of a cube ("CubeVertexBuffer",
// half extents 2), drawn in the line pass through the rasterizer's wire mode. Nothing in the editor
// makes boxes, so its id table stays empty and it only answers the interface; the renderable keeps
// the one identity instance its set-up gives it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/OrdwrightInterface.h"

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

class BoxManager : public OrdwrightInterface {
public:
    static constexpr float kHalfExtent = 2.0f;

    BoxManager();
    ~BoxManager();
    BoxManager(const BoxManager&) = delete;
    BoxManager& operator=(const BoxManager&) = delete;

    // One instance at slot 0 with the identity transform; the buffer and the registration in the
    // line pass where a device and a frame exist.
    void initialize();
    void shutdown();
    // 36 vertices (twelve triangles) of (x, y, z, 1), the unit cube's corners at -1 and +1 scaled by
    // the half extents: 576 bytes.
    static std::vector<float> cubeVertices(float halfX, float halfY, float halfZ);
    const std::vector<Transform>& instances() const;
    const rend::Renderable& renderable() const { return *m_renderable; }

    const std::string& getName(int id) override { return m_empty; }
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int) override {}
    int getSystemType() override { return BoxSystem; }

private:
    // The slot of an id, or -1 (logged) when it has none.
    int slotOf(int id);

    std::map<int, int> m_slots;
    std::shared_ptr<rend::Renderable> m_renderable;
    rend::PipelineState* m_pVertices = nullptr;
    rend::PipelineState* m_pColour = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::string m_empty;
};

}  // namespace ordwright
