#pragma once
// Pictures of the edited tile: the small icon saved beside the tile file (220 x 150) and the large
// workshop preview (1920 x 1080), rendered from a fixed corner view with an orthographic camera.
#include <cstdint>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace rend {
class GLTexture;
}

namespace tilebuilder {

struct IconKind {
    int width, height;
    glm::vec3 clearColour;
    float zoom, verticalOffset;
};
IconKind iconKind(bool small);

struct IconView {
    glm::mat4 view;
    glm::mat4 projection;
    glm::vec3 centre;
};
// The view of a tile of sizeX x sizeY metres for an icon kind.
IconView iconView(float sizeX, float sizeY, const IconKind& kind);

// Reads a texture back and writes it: ".png" PNG, ".jpg"/".jpeg" a 24-bit JPEG, anything else
// TARGA; width and height -1 keep the texture's size, others rescale (Catmull-Rom). Alpha is 255
// everywhere. False (logged) when nothing was written.
bool saveTextureImage(const rend::GLTexture& texture, const std::string& path, int width, int height);

// Renders the tile (what the frame renderer's scene holds) into a target of the viewport's size
// and saves it at the kind's size.
bool renderTileIcon(const std::string& path, bool small, int cellsX, int cellsY, int viewportWidth, int viewportHeight);

}  // namespace tilebuilder
