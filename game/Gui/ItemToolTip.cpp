/*
 * Fills the tool-tip panel for the hovered cell, asking a set of replaceable functions for text,
 * colour and stack size. bind looks up the widgets and hands the canvas to the preview, onToolTip
 * shows, hides or refills the panel, and unbind lets go of the widgets again. The last item shown
 * is remembered so that repeated events over it cost nothing. The model turns only while the owner
 * keeps calling spin on the preview.
 */
#include "game/Gui/ItemToolTip.h"

#include <MyGUI.h>

#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Gui/ItemGridServices.h"
#include "game/Gui/ItemGridSupport.h"
#include "game/Gui/ItemIcons.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"

namespace {

// Replaces "#{...}" tags with the text of the current language, so services may return either tags
// or plain text.
MyGUI::UString tagged(const std::string& text) { return MyGUI::LanguageManager::getInstance().replaceTags(text); }

}  // namespace

// The lambdas read the global managers at each call, not here, so the services can be made before
// those managers exist and outlive them.
ItemToolTip::Services ItemToolTip::gameServices(std::function<bool()> survival)
{
    Services services;
    // Outside a play session there are no descriptions: the unknown item's title and no text.
    services.title = [](const Uuid& uuid) {
        return g_vorlixInventoryItemDescriptions != nullptr ? g_vorlixInventoryItemDescriptions->getTitle(uuid)
                                                            : std::string("#{TOOL_TIP_IE_BLOCK_NOT_FOUND}");
    };
    services.description = [](const Uuid& uuid) {
        return g_vorlixInventoryItemDescriptions != nullptr ? g_vorlixInventoryItemDescriptions->getDescription(uuid) : std::string();
    };
    services.weightText = [](const Uuid& uuid) {
        return g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->getWeightClassText(uuid) : std::string();
    };
    services.kindColour = itemKindColour;
    services.maxStackSize = itemgrid::maxStackSize;
    services.survival = std::move(survival);
    services.playSound = itemgrid::playSound;
    return services;
}

// Any of the functions may be left empty; each is tested before use and falls back to blank text,
// white, silence or no count.
ItemToolTip::ItemToolTip(Services services) : m_services(std::move(services)) {}

void ItemToolTip::bind(MyGUI::Widget* root)
{
    unbind();
    m_pPanel = itemgrid::childWidget<MyGUI::Widget>(root, "ToolTip");
    m_pName = itemgrid::childWidget<MyGUI::EditBox>(root, "ItemName");
    m_pWeight = itemgrid::childWidget<MyGUI::TextBox>(root, "ItemWeight");
    m_pDescription = itemgrid::childWidget<MyGUI::EditBox>(root, "Description");
    m_pProperty = itemgrid::childWidget<MyGUI::Widget>(root, "ItemProperty");
    m_pLargeType = itemgrid::childWidget<MyGUI::Widget>(root, "LargeType");
    m_pLargeCount = itemgrid::childWidget<MyGUI::TextBox>(root, "LargeItemCount");
    m_preview.attachCanvas(itemgrid::childWidget<MyGUI::Canvas>(root, "ItemImage"));
    hide();
}

void ItemToolTip::unbind()
{
    // The preview gives up its canvas along with the widget pointers, as all of them belong to the
    // window being left.
    m_preview.detachCanvas();
    m_pPanel = nullptr;
    m_pName = m_pDescription = nullptr;
    m_pWeight = m_pLargeCount = nullptr;
    m_pProperty = m_pLargeType = nullptr;
    m_bShown = false;
}

void ItemToolTip::hide()
{
    m_bShown = false;
    if (m_pPanel != nullptr) m_pPanel->setVisible(false);
}

bool ItemToolTip::onToolTip(Kind kind, const containerdrag::CellItem* item)
{
    m_bShown = kind != Kind::Hide;
    if (item == nullptr || item->uuid.isNil()) m_bShown = false;
    // Visibility is set before the same-item test below, so returning to the last item brings the
    // panel back without sound or rebuilding.
    if (m_pPanel != nullptr) m_pPanel->setVisible(m_bShown);
    if (!m_bShown || item->isSameItem(m_shown)) return false;

    if (m_services.playSound) m_services.playSound("GUI Inventory highlight");
    const Uuid& uuid = item->uuid;
    const MyGUI::Colour colour = MyGUI::Colour::parse(m_services.kindColour ? m_services.kindColour(uuid) : "#FFFFFF");
    if (m_pName != nullptr) {
        m_pName->setCaption(tagged(m_services.title ? m_services.title(uuid) : std::string()));
        m_pName->setTextColour(colour);
    }
    if (m_pWeight != nullptr) m_pWeight->setCaption(tagged(m_services.weightText ? m_services.weightText(uuid) : ""));
    const std::string description = m_services.description ? m_services.description(uuid) : std::string();
    if (m_pDescription != nullptr) m_pDescription->setCaption(tagged(description));
    // An item without a description hides the whole property block.
    if (m_pProperty != nullptr) m_pProperty->setVisible(!description.empty());
    if (m_pLargeType != nullptr) m_pLargeType->setColour(colour);
    m_preview.build(uuid);
    m_shown = *item;
    if (m_pLargeCount != nullptr) {
        // A count appears only in survival and for items that stack: 5 of an item with a stack
        // limit of 20 reads "5", while a limit of 1 leaves it blank.
        const bool counted = m_services.survival && m_services.survival() && m_services.maxStackSize &&
                             m_services.maxStackSize(uuid) > 1;
        m_pLargeCount->setCaption(counted ? std::to_string(item->quantity) : std::string());
    }
    return true;
}
