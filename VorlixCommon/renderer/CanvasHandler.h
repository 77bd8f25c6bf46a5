#pragma once
// Draws a small 3D preview (the preview processor's renderables, seen from a camera the owner
// sets, optionally over a fixed background image) into a GUI canvas whenever the GUI asks the
// canvas to update. The same preview can be rendered off screen at any size and written to an
// image file; such saves wait in a queue until the next canvas update, and their ids come out of
// popFinishedRequest in request order.
//
// Main thread only: the GUI calls onCanvasUpdate while it advances its frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <MyGUI_Canvas.h>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Resources/ShaderResource.h"

class TextureResource;
namespace MyGUI {
class IRenderTarget;
}

namespace rend {
class RendererI;
class RenderableProcessor;
}  // namespace rend

class CanvasHandler {
public:
    // Pass bits of the preview processor.
    static constexpr std::uint32_t kPreviewPasses = 0x380;
    static constexpr std::uint32_t kGlassDepthPass = 0x1000;
    static constexpr std::uint32_t kGlassColourPass = 0x10000;
    static constexpr std::uint32_t kGlassFinalPass = 0x20000;
    static constexpr float kNearPlane = 0.1f;
    static constexpr float kFarPlane = 1000.0f;

    struct Services {
        // Binds the background and the glass texture; not owned.
        rend::RendererI* renderer = nullptr;
        // The preview processor whose renderables are drawn; not owned.
        rend::RenderableProcessor* processor = nullptr;
        // Bound at pixel slot 5 for the last glass pass; null binds nothing there.
        TextureResource* glassColour = nullptr;
    };

    struct SaveRequest {
        std::uint32_t id = 0;
        // The file to write, also the name of its off-screen GUI texture.
        std::string path;
        bool drawBackground = false;
    };

    // Needs the renderer's device started: makes the background pass and loads its image. A
    // missing image leaves the background out of every preview.
    explicit CanvasHandler(Services services);
    ~CanvasHandler();
    CanvasHandler(const CanvasHandler&) = delete;
    CanvasHandler& operator=(const CanvasHandler&) = delete;

    // Detaches any current canvas, gives the new one a texture that follows the widget's size
    // (usage and format as given) and asks it to update.
    void attachCanvas(MyGUI::Canvas* canvas, MyGUI::TextureUsage usage, MyGUI::PixelFormat format,
                      bool drawBackground);
    // False when no canvas is attached.
    bool detachCanvas();
    // The GUI is gone and the canvas with it: the handler lets go of it without touching it.
    void forgetCanvas() { m_pCanvas = nullptr; }
    // The view transform and the vertical field of view in degrees; redraws an attached canvas.
    void setView(const glm::mat4& camera, float fieldOfView);
    // Queues a save of a width x height picture and returns its id. 0 (nothing queued) for an
    // empty size or a texture the GUI cannot make.
    std::uint32_t requestSave(std::uint32_t width, std::uint32_t height, const std::string& path,
                              bool drawBackground);
    // The id of the oldest finished save, 0 when none is pending. `saved`, when given, tells
    // whether the file was written.
    std::uint32_t popFinishedRequest(bool* saved = nullptr);

    // The canvas's update delegate: draws the preview when the texture changed or an update was
    // asked for, then serves every queued save.
    void onCanvasUpdate(MyGUI::Canvas* canvas, MyGUI::Canvas::Event event);
    // Draws the preview into a GUI render target. Without depth textures only the background and
    // the passes that need no depth are meaningful; glass needs both.
    void renderPreview(MyGUI::IRenderTarget* target, int width, int height, TextureResource* depth,
                       TextureResource* depthCopy, bool drawBackground);

    MyGUI::Canvas* getCanvas() const { return m_pCanvas; }
    TextureResource* getDepthTexture() const { return m_depthTexture.get(); }
    TextureResource* getDepthCopy() const { return m_depthCopy.get(); }
    const glm::mat4& getCamera() const { return m_camera; }
    float getFieldOfView() const { return m_fFieldOfView; }
    std::size_t getPendingSaves() const { return static_cast<std::size_t>(m_saveRequests.size()); }

    // Defines the preview processor adds to every permutation it looks up in the opaque and
    // alpha passes; owners set {"PREVIEW"} after attaching their canvas.
    std::vector<std::string> m_extraDefines;

private:
    struct FinishedRequest {
        std::uint32_t id = 0;
        bool saved = false;
    };

    // Remakes the depth texture when it is missing or its size differs; null when the size is
    // one no texture can have.
    static void fitDepthTexture(std::unique_ptr<TextureResource>& texture, int width, int height);
    bool serveSave(const SaveRequest& request);

    Services m_services;
    MyGUI::Canvas* m_pCanvas = nullptr;
    bool m_bDrawBackground = false;
    ShaderDesc m_quad;
    std::unique_ptr<TextureResource> m_background;
    std::unique_ptr<TextureResource> m_depthTexture;
    std::unique_ptr<TextureResource> m_depthCopy;
    glm::mat4 m_camera{1.0f};
    float m_fFieldOfView = 45.0f;
    std::uint32_t m_uNextRequestId = 1;
    Queue<SaveRequest> m_saveRequests;
    Queue<FinishedRequest> m_finishedRequests;
};
