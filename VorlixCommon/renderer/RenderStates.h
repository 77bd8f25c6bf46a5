#pragma once
// The fixed blend, depth-stencil, rasterizer and sampler state tables. Blend and depth-stencil
// states are chosen by mode number; depth tests assume reversed depth (greater is nearer).
#include <cstdint>

namespace rend {

struct BlendState {
    bool enabled;
    std::uint32_t sourceColour, destinationColour, colourOperation;
    std::uint32_t sourceAlpha, destinationAlpha, alphaOperation;
    // Bit 0 red ... bit 3 alpha.
    std::uint32_t writeMask;
};

struct StencilFace {
    std::uint32_t fail, depthFail, pass, function;
};

struct DepthStencilState {
    bool depthEnabled;
    bool depthWrites;
    std::uint32_t depthFunction;
    bool stencilEnabled;
    std::uint32_t readMask;
    std::uint32_t writeMask;
    StencilFace front;
    StencilFace back;
};

enum class FillMode : std::uint8_t { Solid, Wireframe };
enum class CullMode : std::uint8_t { None, Front, Back };

struct RasterizerState {
    FillMode fill;
    CullMode cull;
    // In units of the depth buffer's smallest step, as for glPolygonOffset's units.
    float depthBias;
    float biasClamp;
    float slopeScaledBias;
};

constexpr std::uint32_t kBlendModeCount = 11;
constexpr std::uint32_t kDepthStencilModeCount = 15;
// Sampler states bound to pixel texture units 0 to 12; units 13 to 15 have none.
constexpr std::uint32_t kSamplerStateCount = 13;
constexpr std::uint32_t kPixelTextureUnits = 16;
// Vertex-stage textures use units 16 to 31.
constexpr std::uint32_t kVertexTextureUnitBase = 16;

// Modes 0 and 1 and any mode above 10 draw without blending.
const BlendState& blendStateForMode(std::uint32_t mode);
// All colour writes off.
const BlendState& noColourWriteBlendState();
// Interface drawing: colour by source alpha over the target; the target's alpha is covered by
// the source's (ONE, INV_SRC_ALPHA), so a drawn texture keeps an alpha it can be composed with.
const BlendState& overlayBlendState();
// Modes above 14 give mode 0.
const DepthStencilState& depthStencilStateForMode(std::uint32_t mode);

extern const RasterizerState rasterizerWireframe;
extern const RasterizerState rasterizerSolidCullBack;
extern const RasterizerState rasterizerSolidCullFront;
extern const RasterizerState rasterizerSolidCullNone;
extern const RasterizerState rasterizerBiasedCullBack;
extern const RasterizerState rasterizerBiasedCullNone;
extern const RasterizerState rasterizerSlopeBiasCullBack;
extern const RasterizerState rasterizerSlopeBiasCullNone;

struct SamplerDescription {
    std::uint32_t minFilter;
    std::uint32_t magFilter;
    std::uint32_t wrapU, wrapV, wrapW;
    bool comparison;
    std::uint32_t compareFunction;
};
const SamplerDescription& samplerDescription(std::uint32_t slot);

}  // namespace rend
