#pragma once
// The wire boxes round the selected objects: one instanced renderable of the unit cube's twelve
// edges ("LineVertexBuffer", corners at +-0.5), each instance a box's transform, in the line pass.
// It holds kCapacity boxes; further ones are not drawn.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/renderer/Transform.h"

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

class SelectionBoxes {
public:
    static constexpr std::size_t kCapacity = 1024;

    SelectionBoxes();
    ~SelectionBoxes();
    SelectionBoxes(const SelectionBoxes&) = delete;
    SelectionBoxes& operator=(const SelectionBoxes&) = delete;

    // Twelve edges as 24 positions of three floats (288 bytes), a line list.
    static std::array<float, 72> edgeVertices();
    // The buffer and the registration in the line pass, where a device and a frame exist.
    void build();
    void remove();
    // The boxes drawn from now on: the first kCapacity of them.
    void setBoxes(const std::vector<Transform>& boxes);

    const rend::Renderable& renderable() const { return *m_renderable; }
    std::uint32_t count() const;

private:
    std::shared_ptr<rend::Renderable> m_renderable;
    rend::PipelineState* m_pVertices = nullptr;
    rend::PipelineState* m_pColour = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace ordwright
