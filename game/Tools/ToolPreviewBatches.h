#pragma once
// Whole bodies drawn into one of the visualisation's batch sets for the tools' previews: parts as
// instances, each body's blocks meshed from a grid of the preview's own (the body's drawn grid is
// never shared), all following one transform slot (the tools' preview slot) or each body its own.
// Only what this object added is removed again, so the weld and lift tools may share a set.
// Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ChildShape;
class CreationBatches;
class RigidBody;
class ShapeGridData;

class ToolPreviewBatches {
public:
    // The tools' preview transform in the renderer's transform table.
    static constexpr std::uint16_t kPreviewSlot = 3;
    // Instance and grid keys above every object id the session hands out.
    static constexpr std::uint32_t kKeyBase = 0x30000000u;

    enum class Set { Preview, Highlight };

    explicit ToolPreviewBatches(Set set) : m_set(set) {}
    ~ToolPreviewBatches();
    ToolPreviewBatches(const ToolPreviewBatches&) = delete;
    ToolPreviewBatches& operator=(const ToolPreviewBatches&) = delete;

    void clear();
    // Every shape of the bodies; at the preview slot, or (ownSlots) each body at its own slot,
    // leaving out a body the frame does not draw.
    void addBodies(const std::set<std::shared_ptr<RigidBody>>& bodies, bool ownSlots);
    // One shape at its body's slot, in a colour (0xAABBGGRR) in place of its own.
    void addShape(const ChildShape& shape, std::uint32_t colour);
    void setRenderMode(const std::string& pixelEntry);
    void setVisible(bool visible);
    bool isEmpty() const { return m_instances.empty() && m_grids.empty(); }
    std::size_t instanceCount() const { return m_instances.size(); }
    std::size_t gridCount() const { return m_grids.size(); }

private:
    CreationBatches* batches() const;
    void addBody(const RigidBody& body, std::uint16_t slot);

    Set m_set;
    std::vector<std::uint32_t> m_instances;
    std::vector<std::uint32_t> m_gridKeys;
    std::vector<std::shared_ptr<ShapeGridData>> m_grids;
    std::uint32_t m_uNextKey = kKeyBase;
};
