/*
 * Maps a pass bit value to a fixed row of blend, depth-stencil and rasterizer settings and sets
 * that row on the device. The rows are constant and found by bit number, so a pass is changed by
 * editing its row. Values without a row of their own fall back to the default row.
 */
#include "VorlixCommon/renderer/PassStates.h"

#include <bit>

#include "VorlixCommon/renderer/GLDevice.h"

namespace rend {

namespace {

// Blend modes of the device's table.
constexpr std::uint32_t kOpaque = 0;
constexpr std::uint32_t kMultiply = 4;
constexpr std::uint32_t kAdditive = 5;
constexpr std::uint32_t kAlpha = 8;
constexpr std::uint32_t kPremultiplied = 9;
constexpr std::uint32_t kAlphaMaximum = 10;

const PassStateRow kDefaultRow{kOpaque, 3, 0x00, &rasterizerSolidCullNone};

// Row n belongs to pass bit n, so order matters: inserting a row shifts every later pass. A row
// left out at the end would have a null rasterizer, which applyPassStates dereferences.
const PassStateRow kRows[24] = {
    {kOpaque, 4, 0x00, &rasterizerSolidCullBack},
    {kOpaque, 3, 0x00, &rasterizerSlopeBiasCullBack},
    {kOpaque, 3, 0x00, &rasterizerSlopeBiasCullNone},
    {kOpaque, 4, 0x88, &rasterizerSolidCullBack},
    {kAlpha, 4, 0x40, &rasterizerSolidCullNone},
    {kAlpha, 4, 0x20, &rasterizerSolidCullNone},
    {kOpaque, 5, 0x68, &rasterizerSolidCullBack},
    {kOpaque, 5, 0x08, &rasterizerSolidCullBack},
    {kOpaque, 5, 0x08, &rasterizerSolidCullNone},
    {kOpaque, 5, 0x08, &rasterizerBiasedCullNone},
    {kOpaque, 5, 0x08, &rasterizerSolidCullBack},
    {kOpaque, 12, 0x00, &rasterizerSolidCullNone},
    {kOpaque, 4, 0x10, &rasterizerSolidCullNone},
    {kPremultiplied, 10, 0x10, &rasterizerSolidCullNone},
    {kAdditive, 10, 0x10, &rasterizerSolidCullNone},
    {kAlpha, 10, 0x10, &rasterizerBiasedCullBack},
    {kMultiply, 7, 0x10, &rasterizerSolidCullNone},
    {kAlphaMaximum, 8, 0x10, &rasterizerBiasedCullBack},
    {kPremultiplied, 7, 0x10, &rasterizerSolidCullNone},
    {kAdditive, 7, 0x10, &rasterizerSolidCullNone},
    {kAlpha, 8, 0x10, &rasterizerBiasedCullNone},
    {kAlpha, 8, 0x10, &rasterizerBiasedCullBack},
    {kAlpha, 8, 0x10, &rasterizerWireframe},
    {kAlpha, 7, 0x10, &rasterizerSolidCullBack},
};

// The terrain editor's line pass (bit 25) is drawn as the tile editor's grid pass is: blended,
// tested against the scene's depth without writing it, triangles as their outlines.
constexpr std::uint32_t kEditorLineBit = 25;
constexpr std::uint32_t kTileEditorGridBit = 22;

}  // namespace

const PassStateRow& passStateRow(std::uint32_t passBitValue)
{
    // Turns away 0 as well as combined bits; 0x30 has two bits set and gets the default row.
    if (std::popcount(passBitValue) != 1)
        return kDefaultRow;
    // The number of trailing zeros is the bit's index: 0x20 gives 5, so row 5 with alpha blending
    // and stencil reference 0x20.
    const int bit = std::countr_zero(passBitValue);
    // Has to precede the range test, which would give bit 25 the default row.
    if (bit == kEditorLineBit)
        return kRows[kTileEditorGridBit];
    return bit < 24 ? kRows[bit] : kDefaultRow;
}

void applyPassStates(GLDevice& device, std::uint32_t passBitValue)
{
    const PassStateRow& row = passStateRow(passBitValue);
    device.setBlendState(row.blendMode);
    // The device takes the reference first while the row stores the mode first; both are 32-bit
    // integers, so the compiler would accept them swapped.
    device.setDepthStencilState(row.stencilReference, row.depthStencilMode);
    device.setRasterizerState(*row.rasterizer);
}

}  // namespace rend
