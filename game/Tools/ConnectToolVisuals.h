#pragma once
// What the connect tool draws: a marker on every bearing, a connection point on every part that
// can be wired, seat and sequence numbers as labels, lines from each part to what it drives and,
// while a source is selected, the drag line. Every point is in the local space of a body and
// carries that body's transform slot, so moving creations need no rebuild.
//
// buildConnectVisuals is plain computation over the render state and the replicated objects;
// ConnectToolDrawing hands the result to the renderer's batches. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/renderer/BillboardBatch.h"
#include "VorlixCommon/renderer/LineBatch.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"

class ResourceManager;
struct ConnectState;

struct ConnectMarker {
    static constexpr std::size_t kRecordBytes = 80;
    // The 4 x 4 matrix of {position, rotation, uniform scale} row by row (its transpose in the
    // renderer's column order), as the instance shader reads it.
    float matrix[16] = {};
    // ARGB with its four bytes reversed.
    std::uint32_t colour = 0;
    std::uint16_t slot = 0;
    std::uint16_t layer = 0;

    // The 80-byte instance record: matrix, colour, slot, layer, then 8 bytes of zero.
    void writeRecord(std::uint8_t out[kRecordBytes]) const;
};

struct ConnectBillboard {
    btVector3 position{0, 0, 0};
    std::int32_t layer = 0;
    float colour[4] = {1, 1, 1, 1};
    float size[2] = {0, 0};
    std::uint32_t slot = 0;
};

struct ConnectLine {
    btVector3 start{0, 0, 0};
    std::uint32_t startSlot = 0;
    btVector3 end{0, 0, 0};
    std::uint32_t endSlot = 0;
    float colour[4] = {1, 1, 1, 1};
};

struct ConnectVisuals {
    std::vector<ConnectMarker> markers;
    std::vector<ConnectBillboard> points;
    std::vector<ConnectBillboard> labels;
    std::vector<ConnectLine> lines;

    void clear();
};

namespace connectvisuals {
inline constexpr float kMarkerScale = 0.25f;
inline constexpr float kTargetMarkerScale = 0.3125f;
inline constexpr float kTargetMarkerLift = 0.03125f;
inline constexpr float kPointSize = 0.25f;
inline constexpr float kTargetPointFactor = 1.25f;
inline constexpr float kBearingLabelSize = 0.25f * 0.25f;
// Ten label textures: a seat or sequence index beyond them gets no label.
inline constexpr std::int32_t kLabelLayers = 10;
inline constexpr std::uint32_t kJointColourNormal = 0xFFFF7F00u;
inline constexpr std::uint32_t kJointColourHighlight = 0xFFFF9430u;
// The point the local player looks at, 2 units ahead of the eye.
inline constexpr std::uint32_t kViewPointSlot = 2;

// The transform slot of a body; the renderer's table when none is given.
using SlotLookup = std::function<std::uint32_t(std::int32_t bodyId)>;

// ARGB packed colour to four floats (r, g, b, a).
void unpackColour(std::uint32_t argb, float out[4]);
}  // namespace connectvisuals

// The four batches the connect tool draws with, in this order: connection points (pass 0x20),
// labels (0x10), bearing markers (0x20) and lines (0x20). Every body-space point is placed by the
// transform table's row its slot names, so the batches change only when the content does.
class ConnectToolDrawing {
public:
    static constexpr std::uint32_t kPointPasses = 0x20;
    static constexpr std::uint32_t kLabelPasses = 0x10;
    static constexpr std::uint32_t kMarkerPasses = 0x20;
    static constexpr const char* kMarkerShader = "$GAME_DATA/Shaders/hlsl/instanced_object_simple.hlsl";
    static constexpr const char* kLineShader = "$GAME_DATA/Shaders/hlsl/thick_line.hlsl";
    static constexpr const char* kMarkerMesh = "$GAME_DATA/Mesh/bearing_connect.mesh";
    static constexpr const char* kLineTexture = "$GAME_DATA/Textures/ConnectTool/connection.tga";
    static const std::vector<std::string>& markerTextures();
    static const std::vector<std::string>& pointTextures();
    static const std::vector<std::string>& labelTextures();

    ConnectToolDrawing();
    ~ConnectToolDrawing();
    ConnectToolDrawing(const ConnectToolDrawing&) = delete;
    ConnectToolDrawing& operator=(const ConnectToolDrawing&) = delete;

    // Once: the marker renderable (the marker mesh with the instance shader and the marker
    // layers), the two billboard batches and the line batch, all registering with the processor
    // and reading the transform buffer. A missing mesh leaves the markers out (logged).
    void setUp(ResourceManager& resources, rend::RenderableProcessor* processor, rend::PipelineState* transforms);
    bool isSetUp() const { return m_bSetUp; }
    // Clears, fills the batches from the content and uploads them.
    void show(const ConnectVisuals& visuals);
    // Drops everything and leaves the processor.
    void clear();
    void destroy();

    const rend::BillboardBatch& points() const { return m_points; }
    const rend::BillboardBatch& labels() const { return m_labels; }
    const rend::MeshInstanceBatch& markers() const { return m_markers; }
    const rend::LineBatch& lines() const { return m_lines; }

private:
    rend::BillboardBatch m_points;
    rend::BillboardBatch m_labels;
    rend::MeshInstanceBatch m_markers;
    rend::LineBatch m_lines;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    bool m_bSetUp = false;
};

// Rebuilds everything from the render state (the objects come from the client registry).
void buildConnectVisuals(const ConnectState& state, ConnectVisuals& out, const connectvisuals::SlotLookup& slotOf = {});

// Target validity as the drawing sees it (capacity questions show no alert).
bool isValidTargetInteractable(const ConnectState& state, std::int32_t interactableId);
bool isValidTargetBearing(const ConnectState& state, std::int32_t jointId);
