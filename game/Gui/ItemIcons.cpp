#include "game/Gui/ItemIcons.h"

#include <MyGUI.h>

#include <cstdint>

#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Content/UserGeneratedContentManager.h"

namespace {

constexpr std::int32_t kSurvivalSource = 1;
constexpr std::uint32_t kBlockFlag = 0x8;
constexpr std::uint32_t kPartKindFlags = 0x0FFFFFE0;
constexpr std::uint32_t kCollisionFlags = 0x1E7;

const ShapeEntry* entryOf(const Uuid& item)
{
    return g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->findShapeEntry(item) : nullptr;
}

}  // namespace

ItemIconSet itemIconSetOf(const Uuid& item)
{
    const ShapeEntry* entry = entryOf(item);
    if (entry != nullptr && entry->m_source == kSurvivalSource) return {"ItemIconsSetSurvival0", "ItemIconsSurvival"};
    // A mod's items are in the image set its load registered under the mod's folder name.
    if (entry != nullptr && entry->m_source == ShapeSource_BlockMod && g_vorlixUserGeneratedContentManager != nullptr) {
        const auto mod = g_vorlixUserGeneratedContentManager->getContentOfItem(item.toString());
        if (mod && !mod->getIconResourceName().empty()) return {mod->getIconResourceName(), mod->getIconGroupName()};
    }
    return {"ItemIconsSet0", "ItemIcons"};
}

void setItemIcon(MyGUI::ImageBox* icon, const Uuid& item)
{
    if (icon == nullptr) return;
    const ItemIconSet set = itemIconSetOf(item);
    MyGUI::ResourceManager* resources = MyGUI::ResourceManager::getInstancePtr();
    if (item.isNil() || resources == nullptr || !resources->isExist(set.resource)) {
        // The box looks its image up again only when the resource, group or name changes: an
        // emptied cell keeps no name, or the same item coming back would stay blank.
        icon->setItemName("");
        icon->setImageTexture("");
        return;
    }
    icon->setItemResource(set.resource);
    icon->setItemGroup(set.group);
    icon->setItemName(item.toString());
}

std::string itemKindColour(const Uuid& item)
{
    if (item.isNil()) return "#5A5A5A";
    const ShapeEntry* entry = entryOf(item);
    const std::uint32_t flags = entry != nullptr ? entry->m_flags : 0;
    if (flags & kBlockFlag) return "#69A6D7";
    if (flags & kPartKindFlags) return "#CA5D1F";
    if (flags & kCollisionFlags) return "#6BA23B";
    return "#FFD504";
}
