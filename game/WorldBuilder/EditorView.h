#pragma once
// The world builder's view in its layout: the canvas the frame's image is copied into, the
// placement marker in the 3D view. The interface attaches it to every layout it builds and updates it each frame from the editing tools.
#include <cstdint>
#include <memory>

namespace MyGUI {
class Canvas;
class Widget;
}  // namespace MyGUI
namespace rend {
struct FrameTarget;
}

namespace worldbuilder {

class EditorCanvasHandler;
class PlacementMarker;
class WorldEditTools;

class EditorView {
public:
    EditorView();
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    // A new canvas handler of the view's size on the layout's "EditorWindow".
    void attach(MyGUI::Widget* root, std::int32_t viewWidth, std::int32_t viewHeight);
    // Before the layout's widgets go.
    void detach();
    // Each frame before drawing: the canvas asks for the new image and the marker follows the tools.
    void update(const WorldEditTools& tools);

    // What the frame renders into; null without a canvas target.
    rend::FrameTarget* renderTarget() const;
    const EditorCanvasHandler* canvasHandler() const { return m_canvasHandler.get(); }
    const PlacementMarker& marker() const { return *m_marker; }

private:
    std::unique_ptr<EditorCanvasHandler> m_canvasHandler;
    std::unique_ptr<PlacementMarker> m_marker;
    MyGUI::Canvas* m_canvas = nullptr;
};

}  // namespace worldbuilder
