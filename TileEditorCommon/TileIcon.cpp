/*
 * Draws the edited tile with the global frame renderer into an offscreen target and writes the
 * result as an image. renderTileIcon takes size, background and framing from iconKind, turns the
 * tile's extent into matrices with iconView, renders one frame and hands the target's texture to
 * saveTextureImage. That function knows nothing of tiles: it copies the texels into a bitmap,
 * rescales it, encodes it in memory and writes the bytes. The renderer's settings are shared
 * state, changed here and not put back before returning.
 */
#include "TileEditorCommon/TileIcon.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/FrameTargets.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/Projection.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/TextureUtil.h"
#include "TileEditorCommon/StagedFiles.h"

namespace tilebuilder {

IconKind iconKind(bool small)
{
    if (small) return {220, 150, glm::vec3(59.0f / 255.0f), 1.0f, -0.12f};
    return {1920, 1080, glm::vec3(145.0f, 247.0f, 255.0f) / 255.0f, 0.85f, -0.08f};
}

// The projection is orthographic, so the eye's distance d affects the viewing angle and the
// clipping but not the scale, which comes from the longer side m. A 64 x 64 tile as a small icon
// gets a window 93.87 wide and 64 high, running from -24.32 to 39.68 vertically: the negative
// offset moves the window up, and the tile's centre lies 38 percent up the picture.
IconView iconView(float w, float h, const IconKind& kind)
{
    const float aspect = float(kind.width) / float(kind.height);
    const float m = std::max(w, h);
    const glm::vec3 c(w / 2.0f, h / 2.0f, 0.0f);
    const float r = std::max(c.x, c.y) * 0.70710677f;
    const float d = (r / std::sin(aspect * 45.0f * 0.017453292f)) * 0.70710677f;
    const glm::vec3 eye(-0.5f * d, -0.5f * d, 2.0f * d);
    IconView view;
    view.centre = c;
    view.view = glm::lookAtRH(eye, c, glm::vec3(0, 0, 1));
    const float k = kind.zoom, o = kind.verticalOffset;
    view.projection = rend::makeOrthographicMatrix(-m * 0.5f * aspect * k, m * 0.5f * aspect * k, -(0.5f + o) * m * k,
                                                   (0.5f - o) * m * k, 0.1f, 1500.0f);
    return view;
}

namespace {
struct BitmapFree {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapFree>;
}  // namespace

bool saveTextureImage(const rend::GLTexture& texture, const std::string& path, int width, int height)
{
    const rend::TextureDescription& description = texture.getDescription();
    // The copy below reads four bytes a texel in red, green, blue, alpha order, so another format
    // is refused before anything is read back.
    if (description.format != rend::RGBA8) return false;
    std::vector<std::uint8_t> texels;
    if (!texture.readBack(0, 0, texels)) return false;
    const int w = int(description.width), h = int(description.height);
    if (texels.size() < std::size_t(w) * std::size_t(h) * 4) return false;
    Bitmap bitmap(FreeImage_Allocate(w, h, 32));
    if (!bitmap) return false;
    // The texture's first row is the top of the picture; the image keeps the bottom row first.
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* source = texels.data() + std::size_t(row) * std::size_t(w) * 4;
        BYTE* target = FreeImage_GetScanLine(bitmap.get(), h - 1 - row);
        for (int x = 0; x < w; ++x) {
            // FreeImage's channel order in memory depends on the platform, hence its index
            // constants for the target.
            target[x * 4 + FI_RGBA_RED] = source[x * 4 + 0];
            target[x * 4 + FI_RGBA_GREEN] = source[x * 4 + 1];
            target[x * 4 + FI_RGBA_BLUE] = source[x * 4 + 2];
            target[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    if (width != -1 && height != -1 && (width != w || height != h)) {
        // FreeImage_Rescale returns a new bitmap; reset frees the source once the call is done,
        // and a failed rescale leaves the pointer empty.
        bitmap.reset(FreeImage_Rescale(bitmap.get(), width, height, FILTER_CATMULLROM));
        if (!bitmap) return false;
        // The filter's ringing may leave alpha below opaque at the edges.
        for (int row = 0; row < height; ++row) {
            BYTE* line = FreeImage_GetScanLine(bitmap.get(), row);
            for (int x = 0; x < width; ++x) line[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    const std::string extension = TextureUtil::getFileExtension(path);
    FREE_IMAGE_FORMAT type = FIF_TARGA;
    if (extension == ".png") {
        type = FIF_PNG;
    } else if (extension == ".jpg" || extension == ".jpeg") {
        type = FIF_JPEG;
        // FreeImage's JPEG writer does not accept 32-bit bitmaps, so the alpha channel is dropped
        // first.
        bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
        if (!bitmap) return false;
    }
    // Encoded in memory and written by a writer that checks every step: the image library's own
    // file writing reports success on a write that failed, and the staged picture would then
    // replace the old icon.
    std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(FreeImage_OpenMemory(), &FreeImage_CloseMemory);
    BYTE* encoded = nullptr;
    DWORD encodedSize = 0;
    // The encoded bytes belong to the memory stream, so `memory` has to outlive the write below.
    if (!memory || !FreeImage_SaveToMemory(type, bitmap.get(), memory.get(), 0) ||
        !FreeImage_AcquireMemory(memory.get(), &encoded, &encodedSize) || encodedSize == 0) {
        LOG_ERROR("Failed to encode image ", path);
        return false;
    }
    const std::string file = expandEnginePath(path);
    if (const int error = StagedFiles::writeWhole(file, encoded, encodedSize); error != 0) {
        LOG_ERROR("Failed to save image '", path, "': ", StagedFiles::reasonFor(error));
        // What a failed write left is no picture.
        std::error_code ignored;
        // symlink_status does not follow a link, so a link is removed itself and not its target. A
        // directory at this path is kept, as remove would delete an empty one.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(file, ignored)))
            std::filesystem::remove(file, ignored);
        return false;
    }
    return true;
}

bool renderTileIcon(const std::string& path, bool small, int cellsX, int cellsY, int viewportWidth, int viewportHeight)
{
    rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager;
    if (frame == nullptr || viewportWidth <= 0 || viewportHeight <= 0) return false;
    const IconKind kind = iconKind(small);
    const IconView view = iconView(float(cellsX) * 64.0f, float(cellsY) * 64.0f, kind);
    // The projection has the icon's proportions, not the viewport's, so the picture in the target
    // may be stretched, and the rescale on saving undoes it. For a 64 x 64 tile in a 1600 x 900
    // viewport a unit covers about 17.0 by 14.1 pixels; at 220 x 150 it covers about 2.34 both
    // ways.
    std::unique_ptr<rend::FrameTarget> target =
        rend::GLFrameDevice::createFrameTarget(std::uint32_t(viewportWidth), std::uint32_t(viewportHeight));
    if (!target || !target->texture) return false;
    frame->setCameraPosition(view.centre);
    // The icon's own settings; the next frame copies the user's back in.
    rend::FrameSettings& settings = frame->settings();
    settings.shadowResolution = 3;
    settings.shadowQuality = 3;
    settings.ssao = 3;
    settings.verticalSync = false;
    settings.fxaa = true;
    settings.dof = false;
    settings.bloom = true;
    settings.godrays = true;
    settings.dynamicLights = true;
    rend::ViewParams params;
    params.renderTarget = target.get();
    params.clearColour = kind.clearColour;
    params.clearColourW = 1000.0f;
    // Keep these equal to the clip distances iconView builds into the projection.
    params.nearDistance = 0.1f;
    params.farDistance = 1500.0f;
    params.width = std::uint32_t(viewportWidth);
    params.height = std::uint32_t(viewportHeight);
    frame->renderFrame(view.view, view.projection, params, 0.0f);
    logInfo("Saving texture icon to: ", path);
    return saveTextureImage(*target->texture, path, kind.width, kind.height);
}

}  // namespace tilebuilder
