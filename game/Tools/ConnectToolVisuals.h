#pragma once
// What the connect tool draws: a marker on every bearing, a connection point on every part that
// can be wired, seat and sequence numbers as labels, lines from each part to what it drives and,
// while a source is selected, the drag line. Every point is in the local space of a body and
// carries that body's transform slot, so moving creations need no rebuild.
//
// buildConnectVisuals is plain computation over the render state and the replicated objects.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <LinearMath/btTransform.h>

struct ConnectState;

struct ConnectMarker {
    // Column-major 4 x 4 matrix of {position, rotation, uniform scale}, as the shader reads it.
    float matrix[16] = {};
    // ARGB with its four bytes reversed.
    std::uint32_t colour = 0;
    std::uint16_t slot = 0;
    std::uint16_t layer = 0;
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

// Rebuilds everything from the render state (the objects come from the client registry).
void buildConnectVisuals(const ConnectState& state, ConnectVisuals& out, const connectvisuals::SlotLookup& slotOf = {});

// Target validity as the drawing sees it (capacity questions show no alert).
bool isValidTargetInteractable(const ConnectState& state, std::int32_t interactableId);
bool isValidTargetBearing(const ConnectState& state, std::int32_t jointId);
