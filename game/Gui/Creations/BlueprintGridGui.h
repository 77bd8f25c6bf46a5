#pragma once
// The import screen's grid of blueprint cells: the icon, a workshop marker, the selection
// highlight and the name as tool tip, with a separate scroll bar kept in step. The screen reads
// the selection through getSelected after syncSelection. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game/Gui/Creations/CreationGrid.h"

class UserGeneratedContentBlueprint;
namespace MyGUI {
class Widget;
}  // namespace MyGUI

class BlueprintGridGui : public CreationGrid {
public:
    using BlueprintPtr = std::shared_ptr<UserGeneratedContentBlueprint>;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    ~BlueprintGridGui() override;

    void initialize(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar);
    // Keeps the selected blueprint selected when it is still listed, else selects the first
    // blueprint's name.
    void setItems(const std::vector<BlueprintPtr>& blueprints);
    void selectByName(const std::string& name);
    BlueprintPtr getSelected() const { return m_pSelected; }
    void syncSelection();

    // Where setItems puts the selection: the index of the selected blueprint in the list, else
    // the first index whose name is the first blueprint's; kNone for an empty list.
    static std::size_t selectionAfterSetItems(const std::vector<BlueprintPtr>& blueprints, const BlueprintPtr& selected);
    // The marker texture by (cell selected, blueprint local).
    static const char* markerTexture(bool selected, bool local);

private:
    BlueprintPtr m_pSelected;
};
