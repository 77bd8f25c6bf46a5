/*
 * Holds constant tables that turn small mode and slot numbers into complete GL state descriptions.
 * Nothing here calls GL: the lookups return references to storage that lasts as long as the
 * program, and the caller applies them. A position in a table is the mode number itself, so
 * reordering or inserting rows changes what existing numbers mean. Numbers past the end fall back
 * to row 0.
 */
#include "VorlixCommon/renderer/RenderStates.h"
#include "VorlixCommon/renderer/PassStates.h"

#include <epoxy/gl.h>

namespace rend {
namespace {

constexpr std::uint32_t kRgba = 0xF;
constexpr std::uint32_t kRgb = 0x7;

constexpr BlendState kOff{false, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, kRgba};
constexpr BlendState kNoWrite{false, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, 0};

// Each row gives the colour factors and operation, then the same for alpha, then the write mask.
// Mode 5 adds light by source alpha: 0.8 at alpha 0.5 over 0.3 gives 0.4 + 0.3 = 0.7. Mode 4
// multiplies colour and leaves the target's alpha alone, while mode 2 replaces it. In mode 10
// GL_MAX ignores the alpha factors and keeps the larger alpha.
constexpr BlendState kBlendModes[kBlendModeCount] = {
    kOff,
    kOff,
    {true, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, kRgba},
    {true, GL_DST_COLOR, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, kRgba},
    {true, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GL_ZERO, GL_ONE, GL_FUNC_ADD, kRgb},
    {true, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD, kRgba},
    {true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD, kRgba},
    {true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, kRgba},
    {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, kRgba},
    {true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD, kRgba},
    {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_MAX, kRgba},
};

// Failing the stencil or depth test keeps the stored value, so with these operations only a pixel
// that passes both can change the stencil.
constexpr StencilFace face(std::uint32_t pass, std::uint32_t function)
{
    return {GL_KEEP, GL_KEEP, pass, function};
}

constexpr DepthStencilState both(bool depth, bool writes, std::uint32_t depthFunction, bool stencil,
                                 std::uint32_t readMask, std::uint32_t writeMask, StencilFace ops)
{
    return {depth, writes, depthFunction, stencil, readMask, writeMask, ops, ops};
}

// Mode 1 leaves the depth test on with GL_ALWAYS because GL writes no depth while the test is
// disabled. Read mask 0xf0 compares just the high four bits. In mode 5, reference 0x25 against
// stored 0x1f compares 0x20 >= 0x10 and passes; write mask 0x0f then replaces only the low bits,
// leaving 0x15.
constexpr DepthStencilState kDepthStencilModes[kDepthStencilModeCount] = {
    both(false, false, GL_ALWAYS, false, 0xff, 0xff, face(GL_KEEP, GL_ALWAYS)),
    both(true, true, GL_ALWAYS, false, 0xff, 0xff, face(GL_KEEP, GL_ALWAYS)),
    both(true, true, GL_ALWAYS, true, 0xf0, 0x00, face(GL_KEEP, GL_EQUAL)),
    both(true, true, GL_GREATER, false, 0xff, 0xff, face(GL_REPLACE, GL_GEQUAL)),
    both(true, true, GL_GREATER, true, 0xf0, 0xff, face(GL_REPLACE, GL_GEQUAL)),
    both(true, true, GL_GREATER, true, 0xf0, 0x0f, face(GL_REPLACE, GL_GEQUAL)),
    both(true, true, GL_GREATER, true, 0xf0, 0x00, face(GL_KEEP, GL_GEQUAL)),
    both(true, false, GL_GREATER, true, 0xf0, 0x00, face(GL_KEEP, GL_GEQUAL)),
    both(true, false, GL_GEQUAL, true, 0xf0, 0x00, face(GL_KEEP, GL_GEQUAL)),
    both(true, false, GL_EQUAL, true, 0xf0, 0x00, face(GL_KEEP, GL_GEQUAL)),
    both(true, false, GL_LEQUAL, true, 0xf0, 0x00, face(GL_KEEP, GL_EQUAL)),
    both(false, false, GL_EQUAL, true, 0x08, 0x08, face(GL_KEEP, GL_EQUAL)),
    both(true, false, GL_GEQUAL, true, 0xff, 0x00, face(GL_KEEP, GL_GEQUAL)),
    // The stencil counts volume faces behind the scene: wrapping, never saturating.
    {true, false, GL_GEQUAL, true, 0xff, 0xff, {GL_KEEP, GL_DECR_WRAP, GL_KEEP, GL_ALWAYS},
     {GL_KEEP, GL_INCR_WRAP, GL_KEEP, GL_ALWAYS}},
    both(true, false, GL_LEQUAL, true, 0xff, 0xff, face(GL_KEEP, GL_LESS)),
};

constexpr SamplerDescription sampler(bool linear, std::uint32_t u, std::uint32_t v)
{
    // The GLenum casts are needed because braces reject narrowing a non-constant int to an
    // unsigned field. With comparison false, the compare function has no effect.
    return {linear ? GLenum(GL_LINEAR_MIPMAP_LINEAR) : GLenum(GL_NEAREST_MIPMAP_NEAREST),
            linear ? GLenum(GL_LINEAR) : GLenum(GL_NEAREST), u, v, GL_REPEAT, false, GL_GREATER};
}

constexpr std::uint32_t kWrap = GL_REPEAT;
constexpr std::uint32_t kClamp = GL_CLAMP_TO_EDGE;
constexpr std::uint32_t kMirror = GL_MIRRORED_REPEAT;

constexpr SamplerDescription kSamplers[kSamplerStateCount] = {
    sampler(false, kWrap, kWrap),
    sampler(false, kClamp, kClamp),
    sampler(false, kMirror, kMirror),
    sampler(true, kWrap, kWrap),
    sampler(true, kWrap, kClamp),
    sampler(true, kWrap, kMirror),
    sampler(true, kClamp, kClamp),
    sampler(true, kClamp, kWrap),
    sampler(true, kClamp, kMirror),
    sampler(true, kMirror, kWrap),
    sampler(true, kMirror, kClamp),
    sampler(true, kMirror, kMirror),
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, kClamp, kClamp, kClamp, true, GL_GEQUAL},
};

}  // namespace

const BlendState& blendStateForMode(std::uint32_t mode)
{
    return mode < kBlendModeCount ? kBlendModes[mode] : kBlendModes[0];
}

const BlendState& noColourWriteBlendState() { return kNoWrite; }

// Reverse subtract takes the source from the target: 0.7 in the target and 0.2 drawn leave 0.5.
// The alpha factors keep the target's alpha.
const BlendState& subtractBlendState()
{
    static const BlendState state{true,    GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT,
                                  GL_ZERO, GL_ONE, GL_FUNC_ADD, kRgba};
    return state;
}

const BlendState& multiplyBlendState()
{
    static const BlendState state{true, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GL_ZERO, GL_ONE, GL_FUNC_ADD, kRgba};
    return state;
}

const BlendState& overlayBlendState()
{
    // Alpha accumulates as coverage: 0.5 drawn over 0.4 gives 0.5 + 0.4 * 0.5 = 0.7, where mode 10
    // would give 0.5.
    static const BlendState state{true,   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
                                  GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,  kRgba};
    return state;
}

const DepthStencilState& depthStencilStateForMode(std::uint32_t mode)
{
    return mode < kDepthStencilModeCount ? kDepthStencilModes[mode] : kDepthStencilModes[0];
}

// Namespace-scope constants are local to their source by default; the header's extern declarations
// give these external linkage.
const RasterizerState rasterizerWireframe{FillMode::Wireframe, CullMode::None, 0, 0, 0};
const RasterizerState rasterizerSolidCullBack{FillMode::Solid, CullMode::Back, 0, 0, 0};
const RasterizerState rasterizerSolidCullFront{FillMode::Solid, CullMode::Front, 0, 0, 0};
const RasterizerState rasterizerSolidCullNone{FillMode::Solid, CullMode::None, 0, 0, 0};
// The last three values are bias, clamp and slope scale. With reversed depth, a positive bias
// moves a surface nearer.
const RasterizerState rasterizerBiasedCullBack{FillMode::Solid, CullMode::Back, 100, 1.0f, 0.5f};
const RasterizerState rasterizerBiasedCullNone{FillMode::Solid, CullMode::None, 120, 1.0f, 0.7f};
// Negative slope scale moves tilted surfaces farther away; the clamp is negative too, since its
// sign must match the offset it limits.
const RasterizerState rasterizerSlopeBiasCullBack{FillMode::Solid, CullMode::Back, 0, -1.0f, -2.0f};
const RasterizerState rasterizerSlopeBiasCullNone{FillMode::Solid, CullMode::None, 0, -1.0f, -2.0f};

const SamplerDescription& samplerDescription(std::uint32_t slot)
{
    return kSamplers[slot < kSamplerStateCount ? slot : 0];
}

}  // namespace rend
