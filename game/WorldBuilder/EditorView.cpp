/*
 * Joins a layout's canvas to a handler that copies the frame into it, and lets the placement
 * marker follow the editing tools. Each attach replaces the handler and the canvas, while the
 * marker is made once and outlives them.
 */
#include "game/WorldBuilder/EditorView.h"

#include <MyGUI.h>

#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/Menu/MenuWidgets.h"
#include "game/WorldBuilder/EditorCanvasHandler.h"
#include "game/WorldBuilder/PlacementMarker.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {

EditorView::EditorView() : m_marker(std::make_unique<PlacementMarker>()) {}

EditorView::~EditorView() { detach(); }

void EditorView::attach(MyGUI::Widget* root, std::int32_t viewWidth, std::int32_t viewHeight)
{
    // The old canvas has to be released while its widget still exists.
    detach();
    // The frame renders only into a target of its own screen targets' size.
    if (const rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager; frame != nullptr && frame->width() > 0) {
        viewWidth = std::int32_t(frame->width());
        viewHeight = std::int32_t(frame->height());
    }
    m_canvasHandler = std::make_unique<EditorCanvasHandler>(viewWidth, viewHeight);
    m_canvas = findMenuWidgetAs<MyGUI::Canvas>(root, "EditorWindow");
    m_canvasHandler->attach(m_canvas);
}

void EditorView::detach()
{
    if (m_canvasHandler) m_canvasHandler->release();
    m_canvasHandler.reset();
    // Nulled so that update cannot reach a widget the layout has destroyed.
    m_canvas = nullptr;
}

rend::FrameTarget* EditorView::renderTarget() const
{
    return m_canvasHandler ? m_canvasHandler->renderTarget() : nullptr;
}

void EditorView::update(const WorldEditTools& tools)
{
    // This brings on the canvas's request, and with it the copy.
    if (m_canvas != nullptr) m_canvas->updateTexture();
    if (tools.markerVisible())
        m_marker->show(tools.markerCentre(), tools.markerSize(), tools.markerValid());
    else
        m_marker->hide();
}

}  // namespace worldbuilder
