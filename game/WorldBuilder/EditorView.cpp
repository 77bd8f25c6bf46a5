#include "game/WorldBuilder/EditorView.h"

#include <MyGUI.h>
#include <MyGUI_PolygonalSkin.h>

#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/Menu/MenuWidgets.h"
#include "game/WorldBuilder/EditorCanvasHandler.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/PlacementMarker.h"
#include "game/WorldBuilder/WorldBuilderMath.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {
namespace {

const MyGUI::Colour kValidColour(1.0f, 0.5f, 0.0f, 1.0f);
const MyGUI::Colour kInvalidColour(1.0f, 0.25f, 0.0f, 1.0f);
constexpr float kOutlineWidth = 5.0f;

}  // namespace

EditorView::EditorView() : m_marker(std::make_unique<PlacementMarker>()) {}

EditorView::~EditorView() { detach(); }

void EditorView::attach(MyGUI::Widget* root, std::int32_t viewWidth, std::int32_t viewHeight)
{
    detach();
    // The frame renders only into a target of its own screen targets' size.
    if (const rend::RenderStateManager* frame = rend::g_vorlixRenderStateManager; frame != nullptr && frame->width() > 0) {
        viewWidth = std::int32_t(frame->width());
        viewHeight = std::int32_t(frame->height());
    }
    m_canvasHandler = std::make_unique<EditorCanvasHandler>(viewWidth, viewHeight);
    m_canvas = findMenuWidgetAs<MyGUI::Canvas>(root, "EditorWindow");
    m_canvasHandler->attach(m_canvas);
    m_lines = findMenuWidget(root, "Lines");
    m_outline = m_lines != nullptr && m_lines->getSubWidgetMain() != nullptr
        ? m_lines->getSubWidgetMain()->castType<MyGUI::PolygonalSkin>(false)
        : nullptr;
    if (m_outline != nullptr) {
        m_lines->setColour(kValidColour);
        m_outline->setWidth(kOutlineWidth);
        m_outline->setStroke(0);
    }
    if (m_lines != nullptr) m_lines->setVisible(false);
}

void EditorView::detach()
{
    if (m_canvasHandler) m_canvasHandler->release();
    m_canvasHandler.reset();
    m_canvas = nullptr;
    m_lines = nullptr;
    m_outline = nullptr;
}

rend::FrameTarget* EditorView::renderTarget() const
{
    return m_canvasHandler ? m_canvasHandler->renderTarget() : nullptr;
}

void EditorView::update(const EditorWorld& world, const WorldEditTools& tools, std::int32_t width, std::int32_t height)
{
    if (m_canvas != nullptr) m_canvas->updateTexture();
    if (tools.markerVisible())
        m_marker->show(tools.markerCentre(), tools.markerSize(), tools.markerValid());
    else
        m_marker->hide();
    setOutline(world, tools, width, height);
}

void EditorView::setOutline(const EditorWorld& world, const WorldEditTools& tools, std::int32_t width, std::int32_t height)
{
    if (m_lines == nullptr) return;
    if (!tools.markerVisible() || m_outline == nullptr) {
        m_lines->setVisible(false);
        return;
    }
    const Vec3f centre = tools.markerCentre();
    const float half = float(tools.markerSize()) * kCellSize * 0.5f;
    const std::vector<glm::vec2> outline =
        computeAreaOutline(world, {centre.x - half, centre.y - half, 0.0f}, tools.markerSize(), width, height);
    std::vector<MyGUI::FloatPoint> points;
    for (const glm::vec2& point : outline) points.emplace_back(point.x, point.y);
    // A closed line: back to the first corner.
    if (!points.empty()) points.push_back(points.front());
    m_outline->setPoints(points);
    m_lines->setColour(tools.markerValid() ? kValidColour : kInvalidColour);
    m_lines->setVisible(!points.empty());
}

}  // namespace worldbuilder
