/*
 * Shows the selected entity's colours and transform as rows and writes transform edits back. Each
 * refresh takes the entity from the selection, copies its transform into member arrays and
 * rebuilds the rows bound to them; onTransformEdited carries those arrays back. Position, rotation
 * and scale share that one callback, so editing one rewrites them together. The chosen colour goes
 * to the tool settings, by name and as floats.
 */
#include "game/Gui/TileEditor/PropertiesView.h"

#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include <MyGUI.h>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/TileEditorSelection.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();
// An entity's scale of 1 is the systems' 0.25.
constexpr float kEntityScale = 0.25f;

// A blueprint's name is used even if empty; an asset without a name falls back to its asset id as
// text.
std::string nameOf(const Entity& entity)
{
    switch (entity.system) {
    case TileEditorSystemType::Blueprint: return entity.name;
    case TileEditorSystemType::Character: return "Character";
    case TileEditorSystemType::Grid: return "Grid";
    case TileEditorSystemType::Asset: break;
    }
    return entity.name.empty() ? entity.asset.toString() : entity.name;
}

}  // namespace

// One index shared by all views and kept when the selection changes, so it may not fit the next
// entity; refresh brings it into range before using it.
std::int32_t& PropertiesView::chosenColorIndex()
{
    static std::int32_t index = 0;
    return index;
}

PropertiesView::PropertiesView(MyGUI::Widget* window, MyGUI::Widget* colorEditor, EditorCallbacks callbacks)
    : m_window(window),
      m_colorEditor(colorEditor),
      m_layout(std::make_unique<WidgetLayout>(window->findWidget("PropertiesView")->castType<MyGUI::ScrollView>(), callbacks))
{
}

PropertiesView::~PropertiesView() = default;

void PropertiesView::refresh()
{
    static const char* const kPosition = "Position";
    static const char* const kRotation = "Rotation";
    static const char* const kScale = "Scale";
    // Kept so that onTransformEdited can tell whether the rows still belong to the selected
    // entity.
    m_entity = tileEditorSelection().get();
    if (m_entity == nullptr || g_vorlixTileEditor == nullptr) {
        m_window->setVisible(false);
        if (m_colorEditor != nullptr) m_colorEditor->setVisible(false);
        return;
    }
    ToolSettings& settings = g_vorlixTileEditor->toolSettings();
    m_window->setVisible(true);
    WidgetLayout& l = *m_layout;
    l.begin();
    l.captionIsKey = false;
    const std::map<std::string, std::uint32_t>& colors = m_entity->colors;
    if (m_entity->system != TileEditorSystemType::Asset || colors.empty()) {
        settings.colorName.clear();
        if (m_colorEditor != nullptr) m_colorEditor->setVisible(false);
    } else {
        if (m_colorEditor != nullptr) m_colorEditor->setVisible(true);
        std::vector<std::string> names;
        // The map iterates in key order, so an index means the same name on each pass as long as
        // the set of colours is unchanged.
        for (const auto& [name, packed] : colors) names.push_back(name);
        std::int32_t& index = chosenColorIndex();
        if (index < 0) index = 0;
        // An index of 5 with three names becomes 2. The list is not empty in this branch, so the
        // last index is at least 0.
        if (index > std::int32_t(names.size()) - 1) index = std::int32_t(names.size()) - 1;
        // The list writes the unsigned index in place; no entry (all bits set) reads as -1 and
        // becomes 0 at the next pass.
        l.addList(nullptr, reinterpret_cast<std::uint32_t*>(&index), names, false, 1.0f);
        settings.colorName = names[std::size_t(index)];
        const std::uint32_t packed = colors.at(settings.colorName);
        // Red is in the low byte and alpha in the top one, the opposite of hexValueOf: 0x80FF0000
        // is blue 1 with alpha 128 / 255.
        settings.assetColor = {float(packed & 0xFFu) / 255.0f, float((packed >> 8) & 0xFFu) / 255.0f,
                               float((packed >> 16) & 0xFFu) / 255.0f, float(packed >> 24) / 255.0f};
    }
    l.captionIsKey = true;
    l.addSeparator("PROPERTIES_WINDOWS_SEPARATOR_0", false, 1.0f);
    const EntityTransform& t = m_entity->transform;
    m_position[0] = t.position.x, m_position[1] = t.position.y, m_position[2] = t.position.z;
    // The glm constructor takes w first. The angles are derived anew from the quaternion, and the
    // middle one stays within 90 degrees of zero, so 100 typed for y alone can return as 180, 80,
    // 180, the same rotation.
    const glm::vec3 euler = glm::degrees(glm::eulerAngles(glm::quat(t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z)));
    m_rotation[0] = euler.x, m_rotation[1] = euler.y, m_rotation[2] = euler.z;
    // A stored scale of 0.25 shows as 1; typing 2 stores 0.5.
    m_scale = t.scale / kEntityScale;
    l.addNumber(kPosition, m_position, 3, true, -kFloatMax, kFloatMax, this, &onTransformEdited, false, 1.0f);
    l.addNumber(kRotation, m_rotation, 3, true, -kFloatMax, kFloatMax, this, &onTransformEdited, false, 1.0f);
    if (m_entity->system != TileEditorSystemType::Blueprint)
        l.addNumber(kScale, &m_scale, 1, true, -kFloatMax, kFloatMax, this, &onTransformEdited, false, 1.0f);
    l.addSeparator("PROPERTIES_WINDOWS_SEPARATOR_1", false, 1.0f);
    l.addHeader(this, false, nameOf(*m_entity), false, 1.0f);
    l.end();
}

void PropertiesView::onTransformEdited(void* user)
{
    auto* view = static_cast<PropertiesView*>(user);
    // The object may have gone since the pass; the selection names the live one.
    Entity* entity = tileEditorSelection().get();
    // The arrays hold the values of m_entity, so after a change of selection they must not be
    // written into another object. The old pointer is compared, not followed.
    if (entity == nullptr || entity != view->m_entity) return;
    EntityTransform& t = entity->transform;
    t.position = {view->m_position[0], view->m_position[1], view->m_position[2]};
    const glm::quat q(glm::radians(glm::vec3(view->m_rotation[0], view->m_rotation[1], view->m_rotation[2])));
    t.rotation = {q.x, q.y, q.z, q.w};
    // Blueprints get no scale row, so their stored scale is left alone.
    if (entity->system != TileEditorSystemType::Blueprint) t.scale = view->m_scale * kEntityScale;
    entity->changed = true;
}

}  // namespace tilebuilder
