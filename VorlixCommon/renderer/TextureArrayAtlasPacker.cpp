/*
 * Packs TGA images into the layers of one texture array in two stages. Adding an image reads only
 * its size from the file header and registers it under a hash of its path; a build then sorts the
 * images by height, hangs each one into a tree of cells with one root per layer, decodes the files
 * into one RGBA buffer and hands that to the resource manager. Layer size and padding must be set
 * before images are added, since both decide what is accepted. Rectangles in texture coordinates
 * exist only once an image has been drawn by a build.
 */
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include <FreeImage.h>

#include <algorithm>
#include <cstring>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"

namespace {

// Falls back to 1 GiB when the system can't report its memory, because sysconf returns -1 on
// failure. Both factors are widened before the multiplication so the product doesn't overflow a
// 32-bit long.
std::uint64_t halfOfPhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

std::string expandedPath(const std::string& path) { return expandEnginePath(path); }

}  // namespace

TextureArrayAtlasPacker::TextureArrayAtlasPacker() : m_uMaxBufferBytes(halfOfPhysicalMemory()) {}

TextureArrayAtlasPacker::~TextureArrayAtlasPacker()
{
    // The resource manager gets the texture back while it exists; at shutdown it may already be
    // gone, and then the packer deletes the texture itself.
    if (m_pTexture != nullptr) {
        if (g_vorlixResourceManager != nullptr)
            g_vorlixResourceManager->destroySystemTexture(m_pTexture);
        else
            delete m_pTexture;
        m_pTexture = nullptr;
    }
    // AtlasImage holds its bitmap as a raw pointer, so letting the vector destroy the images would
    // leak any bitmaps still loaded.
    clear();
}

std::uint64_t TextureArrayAtlasPacker::addTexture(const std::string& path)
{
    // The key comes from the path as given, before expansion, so two spellings of the same file
    // become two images. Adding the same path again returns the existing key without touching the
    // disk.
    const std::uint64_t key = hashName64(path);
    if (m_table.count(key) != 0)
        return key;
    const std::string expanded = expandedPath(path);
    std::uint32_t width = 0, height = 0;
    // The comparison is case-sensitive: "a.tga" passes, "a.TGA" is refused.
    const bool tga = expanded.size() >= 4 && expanded.compare(expanded.size() - 4, 4, ".tga") == 0;
    if (!tga || !TextureUtil::readTgaSize(expanded, width, height)) {
        LOG_ERROR("Failed to read size of image '", path,
                  "' texture array atlas packer only supports .tga files.");
        return 0;
    }
    // The padding test comes first so that the subtraction can't wrap around. It also refuses
    // every image while the layer size is still 0. With a layer of 256 and padding 2, the largest
    // accepted side is 253.
    if (m_uPadding >= m_uLayerSize || width >= m_uLayerSize - m_uPadding || height >= m_uLayerSize - m_uPadding) {
        LOG_ERROR("The image '", path, "' is to big to fit in the texure array atlas.");
        return 0;
    }
    auto image = std::make_unique<AtlasImage>();
    countAllocation();
    image->path = path;
    image->imageWidth = width;
    image->imageHeight = height;
    // The table points at the heap object rather than at the vector slot, so the pointer stays
    // valid while m_images grows.
    m_table.emplace(key, image.get());
    m_images.push_back(std::move(image));
    return key;
}

std::uint32_t TextureArrayAtlasPacker::maxLayers() const
{
    std::uint64_t limit = kMaxLayers;
    std::uint32_t device = m_uDeviceLayerLimit;
    // The device is asked only if no limit was set by hand and a GL device is current, as
    // glGetIntegerv needs a context. If the limit stays 0, it plays no part in the result.
    if (device == 0 && rend::GLDevice::getCurrent() != nullptr) {
        GLint layers = 0;
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
        device = layers > 0 ? static_cast<std::uint32_t>(layers) : 0;
    }
    if (device != 0)
        limit = std::min<std::uint64_t>(limit, device);
    // A layer of 1024 takes 4 MiB, so a cap of 1 GiB allows 256 layers. A cap smaller than one
    // layer gives 0, and the build then stops at its first root.
    const std::uint64_t layerBytes = static_cast<std::uint64_t>(m_uLayerSize) * m_uLayerSize * 4;
    if (layerBytes != 0)
        limit = std::min<std::uint64_t>(limit, m_uMaxBufferBytes / layerBytes);
    return static_cast<std::uint32_t>(limit);
}

// Walks the tree depth first, right before down, and hangs the image on the first free branch with
// enough room. Only that image's position and cell are written, so a false result leaves the tree
// as it was.
bool TextureArrayAtlasPacker::insert(AtlasImage& node, AtlasImage& image) const
{
    const std::uint32_t p = m_uPadding;
    // Padding counts on both sides. A 100 x 50 image with padding 2 needs 104 x 54.
    const std::uint64_t needW = std::uint64_t{image.imageWidth} + 2 * p;
    const std::uint64_t needH = std::uint64_t{image.imageHeight} + 2 * p;
    const std::uint64_t usedW = std::uint64_t{node.imageWidth} + 2 * p;
    const std::uint64_t usedH = std::uint64_t{node.imageHeight} + 2 * p;
    if (node.right != nullptr) {
        if (insert(*node.right, image))
            return true;
    } else if (needH <= usedH && usedW <= node.cellWidth && needW < node.cellWidth - usedW) {
        // The used width is checked against the cell before subtracting, because a root may exceed
        // its layer once padded: 253 + 4 = 257 in a layer of 256 would wrap. The comparison is
        // strict, so a strip exactly as wide as the image needs is not used. In a layer of 256, a
        // 100-wide image leaves 152 beside it, and a second one goes to x = 104.
        node.right = &image;
        image.x = node.x + static_cast<std::uint32_t>(usedW);
        image.y = node.y;
        image.cellWidth = node.cellWidth - static_cast<std::uint32_t>(usedW);
        image.cellHeight = static_cast<std::uint32_t>(usedH);
        return true;
    }
    if (node.down != nullptr) {
        if (insert(*node.down, image))
            return true;
    } else if (needW <= node.cellWidth && usedH <= node.cellHeight && needH < node.cellHeight - usedH) {
        // The down child keeps the full cell width, but its height is what remains below the
        // padded image. Right and down cells therefore never overlap.
        node.down = &image;
        image.x = node.x;
        image.y = node.y + static_cast<std::uint32_t>(usedH);
        image.cellWidth = node.cellWidth;
        image.cellHeight = node.cellHeight - static_cast<std::uint32_t>(usedH);
        return true;
    }
    return false;
}

bool TextureArrayAtlasPacker::build()
{
    if (m_images.empty()) {
        LOG_ERROR("Can't build a atlas with no textures.");
        return false;
    }
    std::vector<AtlasImage*> order;
    for (auto& image : m_images)
        order.push_back(image.get());
    // Tallest first means a later image is never taller than the node it is tried against, so the
    // strip beside that node is high enough. The stable sort keeps images of equal height in the
    // order they were added, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [](const AtlasImage* a, const AtlasImage* b) { return a->imageHeight > b->imageHeight; });

    const std::uint32_t layerLimit = maxLayers();
    std::vector<AtlasImage*> roots;
    for (AtlasImage* image : order) {
        // Links and cells from an earlier build are cleared here, so a build can be repeated after
        // more images were added.
        image->right = image->down = nullptr;
        image->x = image->y = image->cellWidth = image->cellHeight = 0;
        bool placed = false;
        // Earlier layers are tried first, so small images fill gaps in them before a new layer is
        // opened.
        for (AtlasImage* root : roots) {
            if (insert(*root, *image)) {
                placed = true;
                break;
            }
        }
        if (placed)
            continue;
        if (roots.size() >= layerLimit) {
            LOG_ERROR("The txture array atlas has reached the max amount of layers possible: ", layerLimit);
            return false;
        }
        // An image that fits nowhere becomes the root of a new layer at (0, 0), with the whole
        // layer as its cell. Its index in roots is its layer number.
        image->cellWidth = image->cellHeight = m_uLayerSize;
        roots.push_back(image);
    }

    const std::uint64_t layerBytes = static_cast<std::uint64_t>(m_uLayerSize) * m_uLayerSize * 4;
    const std::uint64_t bufferSize = layerBytes * roots.size();
    if (bufferSize > m_uMaxBufferBytes || bufferSize > SIZE_MAX) {
        LOG_ERROR("The texture array atlas '", m_name, "' needs ", bufferSize, " bytes, more than the ",
                  m_uMaxBufferBytes, " it may use");
        return false;
    }
    // The buffer starts zeroed, so padding and unused space stay transparent black.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize), 0);
    // Both returns below count the matching deallocation; a new exit added here must do so too.
    countAllocation();
    for (std::uint32_t layer = 0; layer < roots.size(); ++layer)
        draw(*roots[layer], buffer.data(), bufferSize, layer);

    m_uLayerCount = static_cast<std::uint32_t>(roots.size());
    if (g_vorlixResourceManager == nullptr) {
        countDeallocation();
        return false;
    }
    // The old texture is given up only after placement and drawing are done, so the failures above
    // leave it in use.
    if (m_pTexture != nullptr)
        g_vorlixResourceManager->destroySystemTexture(m_pTexture);
    m_pTexture = g_vorlixResourceManager->createTextureArrayFromMemory(buffer.data(), m_uLayerSize, m_uLayerCount);
    countDeallocation();
    return true;
}

void TextureArrayAtlasPacker::draw(AtlasImage& node, std::uint8_t* buffer, std::uint64_t bufferSize,
                                   std::uint32_t layer)
{
    // Children are drawn before their node; the order doesn't affect the pixels because cells
    // don't overlap. Bitmaps are released one by one, so without m_bKeepImages only one decoded
    // image is held at a time.
    if (node.right != nullptr)
        draw(*node.right, buffer, bufferSize, layer);
    if (node.down != nullptr)
        draw(*node.down, buffer, bufferSize, layer);
    const bool drawn = drawImage(node, buffer, bufferSize, layer);
    if ((!m_bKeepImages || !drawn) && node.bitmap != nullptr) {
        FreeImage_Unload(node.bitmap);
        node.bitmap = nullptr;
    }
}

bool TextureArrayAtlasPacker::drawImage(AtlasImage& node, std::uint8_t* buffer, std::uint64_t bufferSize,
                                        std::uint32_t layer)
{
    const std::uint32_t p = m_uPadding;
    if (std::uint64_t{node.x} + p + node.imageWidth > m_uLayerSize ||
        std::uint64_t{node.y} + p + node.imageHeight > m_uLayerSize) {
        LOG_ERROR("image was placed outside of the atlas! ");
        return false;
    }
    // With m_bKeepImages, a bitmap from an earlier build is reused and the file isn't read again.
    // Without it, a leftover bitmap is dropped and the file is loaded afresh.
    if (!m_bKeepImages || node.bitmap == nullptr) {
        if (node.bitmap != nullptr) {
            FreeImage_Unload(node.bitmap);
            node.bitmap = nullptr;
        }
        const std::string expanded = expandedPath(node.path);
        const FREE_IMAGE_FORMAT type = FreeImage_GetFileType(expanded.c_str(), 0);
        if (type == FIF_UNKNOWN) {
            LOG_ERROR("could not determine file format for '", node.path, "' (file not found probably) ");
            return false;
        }
        FIBITMAP* loaded = FreeImage_Load(type, expanded.c_str(), 0);
        if (loaded == nullptr) {
            LOG_ERROR("could not load image '", node.path, "'");
            return false;
        }
        node.bitmap = FreeImage_ConvertTo32Bits(loaded);
        FreeImage_Unload(loaded);
        if (node.bitmap == nullptr) {
            LOG_ERROR("could not convert image '", node.path, "'");
            return false;
        }
        node.decodedWidth = FreeImage_GetWidth(node.bitmap);
        node.decodedHeight = FreeImage_GetHeight(node.bitmap);
    }
    // The cell was reserved from the size in the file header, so a decoded image of another size
    // must not be copied into it.
    if (node.decodedWidth != node.imageWidth || node.decodedHeight != node.imageHeight) {
        LOG_ERROR("image dimensions did not match once the file was converted '", node.path,
                  "' w: ", node.decodedWidth, " ?= ", node.imageWidth, " h: ", node.decodedHeight, " ?= ",
                  node.imageHeight);
        return false;
    }
    const BYTE* bits = FreeImage_GetBits(node.bitmap);
    if (bits == nullptr) {
        LOG_ERROR("could not read pixels from '", node.path, "'");
        return false;
    }
    const std::uint64_t rowBytes = std::uint64_t{m_uLayerSize} * 4;
    const std::uint64_t layerStart = rowBytes * m_uLayerSize * layer;
    // Source rows are stepped by the library's pitch and target rows by the layer width, since the
    // two strides differ.
    const unsigned pitch = FreeImage_GetPitch(node.bitmap);
    for (std::uint32_t r = 0; r < node.imageHeight; ++r) {
        // Rows keep the image library's order: its bottom row lands first.
        const std::uint64_t at = layerStart + (std::uint64_t{node.y} + p + r) * rowBytes + (std::uint64_t{node.x} + p) * 4;
        if (at + std::uint64_t{node.imageWidth} * 4 > bufferSize) {
            LOG_ERROR("a node is trying to draw outside of the texture atlas data bounds '", node.path, "'");
            return false;
        }
        const BYTE* source = bits + static_cast<std::size_t>(pitch) * r;
        std::uint8_t* target = buffer + at;
        for (std::uint32_t c = 0; c < node.imageWidth; ++c) {
            target[c * 4 + 0] = source[c * 4 + FI_RGBA_RED];
            target[c * 4 + 1] = source[c * 4 + FI_RGBA_GREEN];
            target[c * 4 + 2] = source[c * 4 + FI_RGBA_BLUE];
            target[c * 4 + 3] = source[c * 4 + FI_RGBA_ALPHA];
        }
    }
    const float size = static_cast<float>(m_uLayerSize);
    // The rectangle covers the image without its padding. At x = 104 with padding 2 in a layer of
    // 256, a 100-wide image gets u = 106 / 256 = 0.414 and width 100 / 256 = 0.391.
    node.info = {static_cast<float>(node.x + p) / size, static_cast<float>(node.y + p) / size,
                 static_cast<float>(node.imageWidth) / size, static_cast<float>(node.imageHeight) / size, layer};
    return true;
}

// Unknown keys give an all-zero rectangle, and so do images no build has drawn yet.
AtlasTextureInfo TextureArrayAtlasPacker::getTextureInfo(std::uint64_t key) const
{
    const AtlasImage* image = findImage(key);
    return image != nullptr ? image->info : AtlasTextureInfo{};
}

const AtlasImage* TextureArrayAtlasPacker::findImage(std::uint64_t key) const
{
    auto found = m_table.find(key);
    return found != m_table.end() ? found->second : nullptr;
}

void TextureArrayAtlasPacker::clear()
{
    // Pointers handed out by findImage become invalid here, and keys returned earlier no longer
    // resolve.
    for (auto& image : m_images) {
        if (image->bitmap != nullptr)
            FreeImage_Unload(image->bitmap);
        countDeallocation();
    }
    m_images.clear();
    m_table.clear();
}
