#pragma once
// A texture record: users hold the record and draw its current texture, the loaded one once its
// ready flag is set, else the fallback (a 4 x 4 default owned by the resource manager).
//
// The record remembers how it was loaded (files, size, format, mip count) so that a change of
// texture quality can load it again. Records and the texture wrappers they make are counted
// allocations. Everything but the ready flag belongs to the main thread, except a background
// load that the resource manager runs on a record no one else loads meanwhile.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace rend {
// Deletes a texture wrapper made by makeCountedTexture and counts its release.
struct CountedTextureDelete {
    void operator()(GLTexture* texture) const;
};
using TexturePtr = std::unique_ptr<GLTexture, CountedTextureDelete>;
TexturePtr makeCountedTexture();
}  // namespace rend

// Kinds of createSystem.
namespace SystemTextureKind {
enum : std::uint32_t {
    RenderTarget = 0,
    None = 1,
    Depth = 2,
    Default = 3,
    Dynamic = 4,
    // A staging texture (texture) with a default texture beside it (secondary texture).
    Staging = 5,
};
}

class TextureResource {
public:
    // The size a load keeps when none is asked for: the image's own.
    static constexpr std::uint32_t kImageSize = 0xFFFFFFFFu;

    TextureResource();
    ~TextureResource();
    TextureResource(const TextureResource&) = delete;
    TextureResource& operator=(const TextureResource&) = delete;

    rend::GLTexture* getCurrentTexture() const
    {
        return m_bReady.load(std::memory_order_acquire) ? m_texture.get() : m_pFallback;
    }
    bool isReady() const { return m_bReady.load(std::memory_order_acquire); }
    // Atomic exchange; returns the previous value.
    bool setReady(bool ready) { return m_bReady.exchange(ready, std::memory_order_acq_rel); }

    // Levels dropped from the top of a chain of `mipCount` levels at a texture quality (0..2):
    // 2 - quality for chains of three or more levels, else none.
    static std::uint32_t qualitySkip(std::uint32_t mipCount, std::int32_t quality);

    // Texel data of one file after the quality skip, made without GL (any thread).
    struct Texels {
        LoadedTextureData data;
        rend::MipChain chain;
    };
    static bool loadTexels(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                           std::uint32_t mipCount, std::int32_t textureQuality, bool flip, Texels& out);

    // Deletes both textures (main thread) and forgets the files; the fallback is not touched.
    void release();
    void setFile(const std::string& path, std::uint32_t format, std::uint32_t mipCount);
    // Loads again from what the record remembers. False when nothing could be loaded; the record
    // then keeps the texture it had.
    bool load(std::int32_t textureQuality);
    bool loadFromFile(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                      std::uint32_t mipCount, std::int32_t textureQuality, bool flip);
    // Every layer is rescaled to the first layer's loaded size. A cube takes six paths and flips
    // each face.
    bool loadArray(const std::vector<std::string>& paths, std::uint32_t width, std::uint32_t height,
                   std::uint32_t format, std::uint32_t mipCount, std::int32_t textureQuality, bool cube);
    // The data is the packed chain (TextureFormats.h); it is copied into the texture.
    bool createFromData(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t mipCount,
                        const void* data);
    bool createArrayFromData(const void* data, std::uint32_t layerCount, std::uint32_t width, std::uint32_t height,
                             std::uint32_t format, std::uint32_t mipCount, bool cube);
    // One level, no data (SystemTextureKind). The array flag is set for two or more slices.
    bool createSystem(std::uint32_t width, std::uint32_t height, std::uint32_t kind, std::uint32_t format,
                      std::uint32_t arraySize);

    // The previous texture of a replacement is released at once (its GL storage with it).
    void setTexture(rend::TexturePtr texture);

    std::string m_name;
    rend::TexturePtr m_texture;
    rend::TexturePtr m_secondaryTexture;
    rend::GLTexture* m_pFallback = nullptr;
    std::vector<std::string> m_files;
    std::uint32_t m_uWidth = 0;
    std::uint32_t m_uHeight = 0;
    std::uint32_t m_uFormat = rend::NO_FORMAT;
    std::uint32_t m_uMipCount = 0;
    bool m_bIsArray = false;

private:
    std::atomic<bool> m_bReady{true};
};

// A render target with the texture it draws into: bind the first as a target, the second as a
// texture.
struct RenderTargetTexture {
    rend::GLRendertarget* target = nullptr;
    TextureResource* texture = nullptr;
};

// Both members are new counted allocations; the texture has one level and no data.
RenderTargetTexture createRenderTargetTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format);
// Deletes both members and clears them.
void destroyRenderTargetTexture(RenderTargetTexture& target);
