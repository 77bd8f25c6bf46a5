#pragma once
// Texture and render-target wrappers.
//
// Storage: a texture of one slice is a GL_TEXTURE_2D; more slices (or a cube) make a
// GL_TEXTURE_2D_ARRAY, and its shader view is a GL texture view of the kind the description asks
// for (2D of slice 0, 2D array, or cube). Rows are stored top row first, as the texture data is
// given, and the device renders with the origin in the upper-left corner, so what a render
// target shows at its top lands in row 0.
#include <cstdint>
#include <vector>

#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace rend {

constexpr std::uint32_t COLOR_TEXTURE_KIND = 1;
constexpr std::uint32_t DEPTH_TEXTURE_KIND = 3;

enum TextureUsage : std::uint32_t {
    IMMUTABLE_TEXTURE = 1,
    DEFAULT_TEXTURE = 2,
    DYNAMIC_TEXTURE = 4,
    RENDERTARGET_TEXTURE = 8,
    DEPTH_TEXTURE = 16,
    STAGING_TEXTURE = 32,
    CUBE_TEXTURE = 64,
};

// Depth textures keep one depth view per slice, for at most this many slices.
constexpr std::uint32_t kMaxDepthViews = 4;

struct TextureDescription {
    std::uint32_t kind = COLOR_TEXTURE_KIND;
    std::uint32_t format = RGBA8;
    std::uint32_t usage = DEFAULT_TEXTURE;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t arraySize = 1;
    std::uint16_t mipCount = 1;
    // Texel data of all slices and levels, packed (TextureFormats.h), or null.
    const void* data = nullptr;
    // Viewed as an array (or a cube with CUBE_TEXTURE).
    bool arrayFlag = false;
};

// Where one subresource's texels lie inside the packed data.
struct SubresourceData {
    std::size_t offset = 0;
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
};
// One record per subresource, slice by slice and level by level from the largest.
std::vector<SubresourceData> computeSubresourceLayout(const TextureDescription& description);

// A depth view: the texture and the slice attached as the depth buffer.
struct DepthStencilView {
    std::uint32_t texture = 0;
    std::uint32_t slice = 0;
    bool layered = false;
};

class GLTexture final : public GLResource {
public:
    ~GLTexture() override;
    std::uint32_t* getNative(NativeKind kind) override;
    std::uint32_t* getResource() override;

    // Creates the storage and views. False (logged) when the device refuses the description:
    // no format, a size of 0, more depth slices than depth views, or a GL error.
    bool create(const TextureDescription& description);
    // Dynamic or staging textures: slice 0, level 0 through a system-memory copy; a staging
    // texture's copy holds the current texels. unmap uploads what was written. Other slices keep
    // their texels.
    void* map(std::uint32_t* rowPitch);
    void unmap();
    // Default usage only: replaces one whole subresource (level + slice x mip count).
    void update(const void* data, std::uint32_t rowPitch, std::uint32_t depthPitch,
                std::uint32_t subresource);
    // Binds the currently bound render targets again with this texture's first depth view.
    void bindAsDepthTarget();
    // Reads one subresource back in the packed layout of its level. False on a GL error.
    bool readBack(std::uint32_t level, std::uint32_t slice, std::vector<std::uint8_t>& out) const;

    bool isDepth() const { return m_description.kind == DEPTH_TEXTURE_KIND; }
    const TextureDescription& getDescription() const { return m_description; }
    // The GL format a level is uploaded in (internal format for compressed data).
    std::uint32_t internalFormat() const;

    std::uint32_t m_uTexture = 0;
    std::uint32_t m_uSecondaryTexture = 0;
    std::uint32_t m_uTarget = 0;
    DepthStencilView m_depthStencilViews[kMaxDepthViews];
    std::uint32_t m_uShaderResourceView = 0;
    TextureDescription m_description;

private:
    void uploadSubresource(std::uint32_t level, std::uint32_t slice, const void* data,
                           std::size_t bytes, std::size_t rowPitch);

    std::vector<std::uint8_t> m_mapCopy;
};

// A colour attachment: level 0 of slice 0 of a texture it borrows (the texture must outlive it).
class GLRendertarget final : public GLResource {
public:
    std::uint32_t* getNative(NativeKind kind) override;
    std::uint32_t* getResource() override { return nullptr; }

    void create(GLTexture* texture);

    GLTexture* m_pTexture = nullptr;
    std::uint32_t m_uResource = 0;
    // The GL texture and layer attached when the target is bound (0 until created).
    std::uint32_t m_uRenderTargetView = 0;
    std::uint32_t m_uLayer = 0;
    bool m_bLayered = false;
    std::uint32_t m_uShaderResourceView = 0;
};

}  // namespace rend
