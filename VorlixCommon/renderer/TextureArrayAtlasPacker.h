#pragma once
// Packs many small TGA images into the square layers of one RGBA8 texture array: each image gets
// a layer and a rectangle in texture coordinates, found again by the key its add returned.
//
// Layers are filled by a right/down tree: an image sits at the top-left of its cell with the
// padding on every side; its right child takes the strip beside it as tall as the image row, its
// down child everything below it across the full cell width. Images go in tallest first.
//
// The pixel buffer of a build (layers x size x size x 4 bytes) is sized in 64-bit arithmetic and
// refused when it passes the memory cap; the layer count is capped by the device's array limit.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FIBITMAP;
class TextureResource;

struct AtlasTextureInfo {
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::uint32_t layer = 0;
};

struct AtlasImage {
    std::string path;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    AtlasTextureInfo info;
    AtlasImage* right = nullptr;
    AtlasImage* down = nullptr;
    std::uint32_t decodedWidth = 0;
    std::uint32_t decodedHeight = 0;
    FIBITMAP* bitmap = nullptr;
};

class TextureArrayAtlasPacker {
public:
    static constexpr std::uint32_t kMaxLayers = 2048;

    TextureArrayAtlasPacker();
    ~TextureArrayAtlasPacker();
    TextureArrayAtlasPacker(const TextureArrayAtlasPacker&) = delete;
    TextureArrayAtlasPacker& operator=(const TextureArrayAtlasPacker&) = delete;

    // Key of the path (hashName64), 0 when the file is not a readable TGA or does not fit a layer.
    std::uint64_t addTexture(const std::string& path);
    // False for no images, too many layers or a pixel buffer beyond the memory cap; the previous
    // texture then stays.
    bool build();
    AtlasTextureInfo getTextureInfo(std::uint64_t key) const;
    // Forgets every image; the texture stays.
    void clear();

    // The layer cap of a build: kMaxLayers, the device's array limit, and the memory cap.
    std::uint32_t maxLayers() const;
    std::size_t getImageCount() const { return m_images.size(); }
    const AtlasImage* findImage(std::uint64_t key) const;

    std::string m_name;
    std::uint32_t m_uLayerSize = 0;
    std::uint32_t m_uPadding = 0;
    std::uint32_t m_uLayerCount = 0;
    TextureResource* m_pTexture = nullptr;
    bool m_bKeepImages = false;
    // Largest pixel buffer a build may allocate; by default half the machine's memory.
    std::uint64_t m_uMaxBufferBytes = 0;
    // 0: the device's limit.
    std::uint32_t m_uDeviceLayerLimit = 0;

private:
    bool insert(AtlasImage& node, AtlasImage& image) const;
    void draw(AtlasImage& node, std::uint8_t* buffer, std::uint64_t bufferSize, std::uint32_t layer);
    bool drawImage(AtlasImage& node, std::uint8_t* buffer, std::uint64_t bufferSize, std::uint32_t layer);

    std::vector<std::unique_ptr<AtlasImage>> m_images;
    std::unordered_map<std::uint64_t, AtlasImage*> m_table;
};
