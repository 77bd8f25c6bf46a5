#pragma once
// The terrain editor program: its window and the engine services it shares with the game, the
// configuration "editor.json", the batch conversion of the tiles a list file names, the frame
// loop (frames at least 1 ms apart), the routing of input to the key bindings, the camera and the
// document, the statistics overlay and the orderly shutdown.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/EditorCamera.h"

class DebugDrawer;
class DirectoryManager;
class ResourceManager;
class ShaderResource;
class TaskManager;

namespace UTILS {
class Console;
}

namespace platform {
class Window;
struct Event;
namespace gpu {
class GpuContext;
}
}  // namespace platform

namespace rend {
class BillboardBatch;
class GLFrameDevice;
class GLRenderer;
class RenderStateManager;
class SkyRenderable;
}  // namespace rend

namespace tilebuilder {
class PlacedAssetDrawing;
}

namespace ordwright {

class EditorGui;
class GizmoRenderables;
class GizmoMeshes;
class EditorInterface;
class SurfaceRenderable;
class Terrain;
class TileModels;

// "WorkingDir" and "FOV" of "editor.json".
struct EditorConfiguration {
    std::string workingDir = "../Data/Terrain/Patches/";
    int fov = 45;
};

// The configuration in a text; the defaults with `parsed` false when it is not a JSON object.
EditorConfiguration parseEditorConfiguration(const std::string& text, bool& parsed);

// The statistics overlay: "FPS: n" and, with the details on, timings and positions.
struct OverlayValues {
    int frameRate = 0;
    float cpuMilliseconds = 0.0f;
    float gpuMilliseconds = 0.0f;
    glm::vec3 camera{0.0f};
    glm::vec3 cursor{0.0f};
    bool hasGrid = false;
    int gridSpacing = 0;
};
std::string formatOverlay(const OverlayValues& values, bool details);

class Ordwright {
public:
    Ordwright(platform::Window* window, platform::gpu::GpuContext* gpu);
    ~Ordwright();
    Ordwright(const Ordwright&) = delete;
    Ordwright& operator=(const Ordwright&) = delete;

    void run(int width, int height, const std::string& commandLine);
    bool initialize(int width, int height);
    // Loads and saves again, in version 2, every tile the list file names; a tile that fails is
    // reported and its file left as it was. Returns the number converted.
    int convertTiles(const std::string& listPath);
    void mainLoop();
    void shutdown();
    // Ends the frame loop after the frame under way (the program's own quit path).
    void stop() { m_bRunning = false; }

    void onResize(int width, int height);
    bool getCursorPosition(int& x, int& y) const;
    // The GUI hears every key by its scan code; the bindings by its virtual key.
    void onKeyDown(std::uint32_t virtualKey, std::uint32_t scanCode = 0);
    void onKeyUp(std::uint32_t virtualKey, std::uint32_t scanCode = 0);
    void onMouseButton(int button, bool down);
    void onMouseMove(int x, int y);
    void onMouseWheel(int notches);

    // One frame of the scene without the GUI, into the context's framebuffer.
    void renderFrame(float dt);
    void reloadShaders();
    void toggleStatistics() { m_bShowStatistics = !m_bShowStatistics; }
    void toggleWireframe();

    Terrain* document() const { return m_document.get(); }
    EditorInterface* gui() const { return m_gui.get(); }
    EditorCamera& camera() { return m_camera; }
    std::uint64_t frameCount() const { return m_uFrames; }
    tilebuilder::PlacedAssetDrawing* assetDrawing() const { return m_assetDrawing.get(); }
    TileModels* tileModels() const { return m_tileModels.get(); }

private:
    void handleEvent(const platform::Event& event);
    void drawEntities();
    void buildEntityDrawing();
    void updateScene(bool sky, const glm::vec3& colour);

    platform::Window* m_pWindow = nullptr;
    platform::gpu::GpuContext* m_pGpu = nullptr;
    std::shared_ptr<UTILS::Console> m_console;
    std::shared_ptr<DirectoryManager> m_directoryManager;
    std::unique_ptr<TaskManager> m_taskManager;
    std::unique_ptr<ResourceManager> m_resourceManager;
    std::unique_ptr<rend::GLRenderer> m_renderer;
    std::unique_ptr<rend::GLFrameDevice> m_frameDevice;
    std::unique_ptr<rend::RenderStateManager> m_renderStateManager;
    std::unique_ptr<ShaderResource> m_lineShader;
    std::shared_ptr<DebugDrawer> m_debugDrawer;
    std::unique_ptr<rend::SkyRenderable> m_sky;
    std::unique_ptr<SurfaceRenderable> m_surfaceRenderable;
    EditorCamera m_camera;
    std::shared_ptr<Terrain> m_document;
    std::unique_ptr<GizmoMeshes> m_gizmoMeshes;
    std::unique_ptr<GizmoRenderables> m_gizmoRenderables;
    // The ring over every object that is not selected.
    std::unique_ptr<rend::BillboardBatch> m_icons;
    // The placed assets with their kinds' renderables and their own colours.
    std::unique_ptr<tilebuilder::PlacedAssetDrawing> m_assetDrawing;
    // Blueprints, grass and the character with their models.
    std::unique_ptr<TileModels> m_tileModels;
    std::unique_ptr<EditorGui> m_editorGui;
    std::unique_ptr<EditorInterface> m_gui;
    EditorConfiguration m_configuration;
    glm::vec3 m_sceneColour{0.631f, 1.0f, 1.0f};
    bool m_bSky = false;
    bool m_bRunning = true;
    // A close request came in the events of this frame.
    bool m_bCloseInBatch = false;
    // A mouse press no frame has seen yet, and a cursor move held back until one has.
    bool m_bPressUnseen = false;
    bool m_bCursorDue = false;
    bool m_bShowStatistics = true;
    bool m_bWireframe = false;
    bool m_bInitialized = false;
    int m_iWheelPosition = 0;
    int m_iCursorX = 0;
    int m_iCursorY = 0;
    bool m_bCursorKnown = false;
    std::uint64_t m_uFrames = 0;
};

}  // namespace ordwright
