#pragma once
// A GUI texture whose pixels live in a device texture. Code that renders into GUI textures (the
// model previews) reaches the device texture through this, without knowing the GUI platform.
namespace rend {

class GLTexture;

class GuiDeviceTexture {
public:
    virtual ~GuiDeviceTexture() = default;
    // Null while the GUI texture has no storage (never created, or a size it refused).
    virtual GLTexture* getDeviceTexture() const = 0;
};

}  // namespace rend
