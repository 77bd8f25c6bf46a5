#pragma once
// Shows the world builder's 3D view inside the GUI: the frame renders into this handler's
// off-screen target, and whenever the GUI asks the editor window's canvas for new contents the
// target is copied into the canvas texture, stretched to the widget. One handler per layout: the
// interface makes a new one at every resize. Main thread only (the GUI raises the update request
// while it advances its frame).
#include <cstdint>
#include <memory>

#include <MyGUI_Canvas.h>

#include "VorlixCommon/Resources/ShaderResource.h"

namespace MyGUI {
class IRenderTarget;
}
namespace rend {
class GLTexture;
struct FrameTarget;
}  // namespace rend

namespace worldbuilder {

class EditorCanvasHandler {
public:
    // A target of width x height pixels; none where no device is started or the size is empty.
    EditorCanvasHandler(std::int32_t width, std::int32_t height);
    ~EditorCanvasHandler();
    EditorCanvasHandler(const EditorCanvasHandler&) = delete;
    EditorCanvasHandler& operator=(const EditorCanvasHandler&) = delete;

    // Gives the canvas a texture that follows the widget's size and asks it to update once.
    void attach(MyGUI::Canvas* canvas);
    // Detaches from the canvas and drops the canvas texture and the target with it; false when no
    // canvas was attached.
    bool release();
    // The canvas's update request: copies only when the texture changed or an update was asked for.
    void requestUpdateCanvas(MyGUI::Canvas* canvas, MyGUI::Canvas::Event event);
    void copyToTarget(rend::GLTexture* source, MyGUI::IRenderTarget* target);

    // What the frame renders into; null when there is none.
    rend::FrameTarget* renderTarget() const { return m_target.get(); }
    MyGUI::Canvas* canvas() const { return m_canvas; }
    std::uint32_t copies() const { return m_copies; }

private:
    MyGUI::Canvas* m_canvas = nullptr;
    std::unique_ptr<rend::FrameTarget> m_target;
    ShaderDesc m_copy;
    std::uint32_t m_copies = 0;
};

}  // namespace worldbuilder
