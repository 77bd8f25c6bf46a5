/*
 * Fills an item box with blueprint cells and keeps the selected blueprint across refills.
 * initialize hangs the delegates on the box that build, size and draw a cell; setItems then
 * replaces the items, which hold shared pointers to their blueprints, and restores the selection.
 * The box's selected index and m_pSelected are two copies of one choice: setItems and selectByName
 * set both, a click sets the box's alone, and syncSelection brings m_pSelected back in line.
 * Without a box these methods do nothing, so initialize comes first.
 */
#include "game/Gui/Creations/BlueprintGridGui.h"

#include <MyGUI.h>

#include "game/Gui/Creations/CreationWidgets.h"

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Gui/Creations/PathText.h"
#include "game/Gui/Creations/ScrollBarFit.h"
#include "game/Gui/Creations/CreationSounds.h"

namespace {

// Edge of a square cell before scaling; at a scale of 0.5 a cell is 69 wide, and fractions are cut
// off.
constexpr int kBlueprintCellSize = 138;

// Gives null for a widget the box does not know or an item with data of another type, since
// getItemDataAt is told not to throw. The result is a copy of the shared pointer, so the blueprint
// outlives a removal of the items.
BlueprintGridGui::BlueprintPtr blueprintOfCell(MyGUI::ItemBox* box, MyGUI::Widget* cell)
{
    if (box == nullptr || cell == nullptr) return nullptr;
    const std::size_t index = box->getIndexByWidget(cell);
    if (index == MyGUI::ITEM_NONE || index >= box->getItemCount()) return nullptr;
    const auto* data = box->getItemDataAt<BlueprintGridGui::BlueprintPtr>(index, false);
    return data != nullptr ? *data : nullptr;
}

// The cell is the parent of the cell layout's root, whose child the handlers sit on.
MyGUI::Widget* cellOf(MyGUI::Widget* sender)
{
    MyGUI::Widget* parent = sender != nullptr ? sender->getParent() : nullptr;
    return parent != nullptr ? parent->getParent() : nullptr;
}

}  // namespace

BlueprintGridGui::~BlueprintGridGui() = default;

// Local blueprints take the "uploaded" pair and the others the "downloaded" pair; the active
// picture goes with the selected cell.
const char* BlueprintGridGui::markerTexture(bool selected, bool local)
{
    if (local) return selected ? "blueprint_uploaded_active.png" : "blueprint_uploaded.png";
    return selected ? "blueprint_downloaded_active.png" : "blueprint_downloaded.png";
}

// The old selection is matched by object, not by name, so a list of newly made objects does not
// match and the choice falls to the first entry, index 0. With A, B, C and B selected the result
// is 1; an empty list gives kNone.
std::size_t BlueprintGridGui::selectionAfterSetItems(const std::vector<BlueprintPtr>& blueprints,
                                                    const BlueprintPtr& selected)
{
    for (std::size_t i = 0; i < blueprints.size(); ++i)
        if (selected && blueprints[i] == selected) return i;
    if (blueprints.empty()) return kNone;
    const std::string first = blueprints.front()->getName();
    for (std::size_t i = 0; i < blueprints.size(); ++i)
        if (blueprints[i]->getName() == first) return i;
    return kNone;
}

void BlueprintGridGui::initialize(const GuiScale& scale, MyGUI::ItemBox* itemBox, MyGUI::ScrollBar* scrollBar)
{
    attach(scale, itemBox, scrollBar);
    if (itemBox == nullptr) return;
    // Cell creation and sizing capture this, and the cells' handlers capture the box, so both must
    // outlive those calls.
    itemBox->requestCreateWidgetItem = lambdaDelegate([this](MyGUI::ItemBox* box, MyGUI::Widget* cell) {
        loadCellLayout("ImportItem.layout", cell);
        const auto wheel = [this, box](MyGUI::Widget* sender, int step) {
            // The box scrolls as if the wheel had turned over its own area.
            if (box->getClientWidget() != nullptr) box->getClientWidget()->eventMouseWheel(sender, step);
            m_bSliderSync = true;
        };
        if (MyGUI::Widget* background = cell->findWidget("Background")) {
            background->eventMouseButtonClick += lambdaDelegate([box](MyGUI::Widget* sender) {
                // Looked up at click time, because the box reuses its cell widgets for other items
                // as it scrolls.
                const std::size_t index = box->getIndexByWidget(cellOf(sender));
                if (index == MyGUI::ITEM_NONE) return;
                // Only the box's index changes here; syncSelection must run before the next
                // setItems, or that call restores the earlier choice.
                box->setIndexSelected(index);
                playGuiSound("Blueprint - Select");
            });
            background->eventMouseWheel += lambdaDelegate(wheel);
            // MyGUI raises eventToolTip only for widgets that ask for it.
            background->setNeedToolTip(true);
            background->eventToolTip += lambdaDelegate([box](MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info) {
                if (g_vorlixGuiManager == nullptr || !g_vorlixGuiManager->getToolTipGui()) return;
                std::string text;
                if (info.type != MyGUI::ToolTipInfo::Hide)
                    if (const BlueprintPtr blueprint = blueprintOfCell(box, cellOf(sender)))
                        text = "  " + blueprint->getName() + "  ";
                g_vorlixGuiManager->getToolTipGui()->show(info.type == MyGUI::ToolTipInfo::Hide ? ToolTipGui::Hide
                                                                                                 : ToolTipGui::Show,
                                                          text, info.point.left, info.point.top);
            });
        }
        if (MyGUI::Widget* panel = cell->findWidget("MainPanel")) panel->eventMouseWheel += lambdaDelegate(wheel);
    });
    itemBox->requestCoordItem = lambdaDelegate([this](MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool) {
        coord = MyGUI::IntCoord(0, 0, int(m_scale.x * kBlueprintCellSize), int(m_scale.y * kBlueprintCellSize));
    });
    itemBox->requestDrawItem = lambdaDelegate([](MyGUI::ItemBox* box, MyGUI::Widget* cell,
                                                     const MyGUI::IBDrawItemInfo& info) {
        if (cell->getChildCount() == 0) return;
        const auto* data = box->getItemDataAt<BlueprintPtr>(info.index, false);
        if (data == nullptr || !*data) return;
        const UserGeneratedContentBlueprint& blueprint = **data;
        if (MyGUI::Widget* background = cell->findWidget("Background"))
            if (auto* button = background->castType<MyGUI::Button>(false)) button->setStateSelected(info.select);
        if (MyGUI::Widget* steam = cell->findWidget("SteamIcon")) {
            // A shared blueprint of the user's own and a downloaded one show their markers.
            const bool published = blueprint.getDescriptionUInt64("fileId") != 0 || !blueprint.isInUserFolder();
            // A local blueprint counts as shared once its fileId is not 0; one from outside the
            // user folder always does.
            steam->setVisible(published);
            if (published)
                if (auto* image = steam->castType<MyGUI::ImageBox>(false))
                    image->setImageTexture(markerTexture(info.select, blueprint.isInUserFolder()));
        }
        if (MyGUI::Widget* iconWidget = cell->findWidget("Icon")) {
            auto* icon = iconWidget->castType<MyGUI::ImageBox>(false);
            if (icon == nullptr) return;
            icon->setImageTexture("");
            // The selected cell's icon is read again, so a retaken thumbnail shows.
            if (info.select) unloadGuiTexture(blueprint.getCachedIconPath());
            // MyGUI's texture utility remembers the size of the last texture asked for; this call,
            // with caching off, replaces that memory so that a retaken icon is measured afresh.
            MyGUI::texture_utility::getTextureSize("", false);
            // The image goes by its bare file name, while the unload above takes the path with the
            // folder.
            icon->setImageTexture(getFileName(blueprint.getCachedIconPath()));
        }
    });
}

void BlueprintGridGui::setItems(const std::vector<BlueprintPtr>& blueprints)
{
    if (m_pItemBox == nullptr) return;
    m_pItemBox->removeAllItems();
    // The second argument is true for the last item alone: false, false, true for three
    // blueprints.
    for (std::size_t i = 0; i < blueprints.size(); ++i) m_pItemBox->addItem(blueprints[i], i + 1 == blueprints.size());
    const std::size_t index = selectionAfterSetItems(blueprints, m_pSelected);
    // With an empty list m_pSelected keeps its blueprint, so a later list holding the same object
    // selects it again unless syncSelection has run in between.
    if (index != kNone) {
        m_pItemBox->setIndexSelected(index);
        m_pSelected = blueprints[index];
    }
    fitScrollBar();
}

void BlueprintGridGui::selectByName(const std::string& name)
{
    if (m_pItemBox == nullptr) return;
    for (std::size_t i = 0; i < m_pItemBox->getItemCount(); ++i) {
        const auto* data = m_pItemBox->getItemDataAt<BlueprintPtr>(i, false);
        // The first match wins when names repeat, and with no match the selection stays as it was.
        if (data != nullptr && *data && (*data)->getName() == name) {
            m_pItemBox->setIndexSelected(i);
            m_pSelected = *data;
            return;
        }
    }
}

// Takes the box's selection over into m_pSelected. No selection leaves it null, so the next
// setItems falls back to the first entry.
void BlueprintGridGui::syncSelection()
{
    if (m_pItemBox == nullptr) return;
    const std::size_t index = m_pItemBox->getIndexSelected();
    if (index == MyGUI::ITEM_NONE || index >= m_pItemBox->getItemCount()) {
        m_pSelected.reset();
        return;
    }
    const auto* data = m_pItemBox->getItemDataAt<BlueprintPtr>(index, false);
    m_pSelected = data != nullptr ? *data : nullptr;
}
