#include "game/Menu/ModMenu.h"

#include <algorithm>
#include <utility>

#include "game/Application/Vorlix.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuWidgets.h"

namespace {
const MyGUI::Colour kTicked(1.0f, 0.5f, 0.0f, 1.0f);
const MyGUI::Colour kUnticked(0.5f, 0.5f, 0.5f, 1.0f);

bool sameContent(const ContentId& a, const ContentId& b) { return a.fileId == b.fileId && a.localId == b.localId; }

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string fitTextToWidth(const std::string& text, MyGUI::TextBox* widget)
{
    if (widget == nullptr) return text;
    const MyGUI::UString kept = widget->getCaption();
    const int room = widget->getTextRegion().width;
    widget->setCaption(text);
    std::string result = text;
    if (widget->getTextSize().width >= room) {
        widget->setCaption("...");
        const int dots = widget->getTextSize().width;
        const MyGUI::UString whole(text);
        MyGUI::UString taken;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            MyGUI::UString next = taken;
            next.push_back(whole[i]);
            widget->setCaption(next);
            if (widget->getTextSize().width + dots > room) break;
            taken = next;
        }
        result = taken.asUTF8() + "...";
    }
    widget->setCaption(kept);
    return result;
}

MyGUI::Widget* findMainPanelAncestor(MyGUI::Widget* widget)
{
    for (; widget != nullptr; widget = widget->getParent())
        if (widget->getName() == "MainPanel") return widget;
    return nullptr;
}

ModMenu::ModMenu(ContentManager* content, UserGeneratedContentManager* registry, SteamWorkshopManager* workshop)
    : m_pContent(content), m_pRegistry(registry != nullptr ? registry : g_vorlixUserGeneratedContentManager), m_pWorkshop(workshop)
{
    if (m_pRegistry == nullptr) return;
    m_addedListener = m_pRegistry->addContentAddedListener(
        EContentKind::BlockMod, [this](const UserGeneratedContentManager::ContentList& added) { onModsAdded(added); });
    m_removedListener = m_pRegistry->addContentRemovedListener(
        EContentKind::BlockMod, [this](const UserGeneratedContentManager::ContentList& removed) { onModsRemoved(removed); });
}

ModMenu::~ModMenu()
{
    if (m_pRegistry != nullptr) {
        m_pRegistry->removeContentAddedListener(EContentKind::BlockMod, m_addedListener);
        m_pRegistry->removeContentRemovedListener(EContentKind::BlockMod, m_removedListener);
    }
    destroyTiles();
    if (m_bUnlinkerRegistered) {
        if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr()) widgets->unregisterUnlinker(this);
    }
}

void ModMenu::_unlinkWidget(MyGUI::Widget* widget)
{
    std::erase(m_tiles, widget);
    if (widget == m_pList) m_pList = nullptr;
    if (widget == m_pMainPanel) m_pMainPanel = nullptr;
}

SteamWorkshopManager* ModMenu::workshop() const { return m_pWorkshop != nullptr ? m_pWorkshop : g_vorlixSteamWorkshopManager; }

ContentManager* ModMenu::content() const
{
    if (m_pContent != nullptr) return m_pContent;
    if (m_pRegistry != nullptr) return m_pRegistry;
    return g_vorlix != nullptr ? g_vorlix->m_contentManager.get() : nullptr;
}

void ModMenu::initialize(MyGUI::Widget* parent)
{
    m_tiles.clear();
    if (!m_bUnlinkerRegistered) {
        if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr()) {
            widgets->registerUnlinker(this);
            m_bUnlinkerRegistered = true;
        }
    }
    m_fScale = rootGuiScale(parent);
    loadMenuLayout("ModGui.layout", parent);
    m_pMainPanel = findMenuWidget(parent, "ModMainPanel");
    if (m_pMainPanel == nullptr) return;
    placeAtBottom(m_pMainPanel, parent != nullptr ? parent->getHeight() : 0);
    m_pList = findMenuWidget(m_pMainPanel, "ModList");
    bindClick(findMenuWidget(m_pMainPanel, "SelectAll"), this, &ModMenu::onSelectAllMods);
    bindClick(findMenuWidget(m_pMainPanel, "DeselectAll"), this, &ModMenu::onDeselectAllMods);
    applyFontNames(m_pMainPanel, m_fScale);
    refreshModList();
    m_pMainPanel->setVisible(false);
}

void ModMenu::setVisible(bool visible)
{
    if (m_pMainPanel == nullptr) return;
    if (visible) refreshModList();
    m_pMainPanel->setVisible(visible);
}

std::size_t ModMenu::tileWidth() const { return static_cast<std::size_t>(180.0f * m_fScale); }

void ModMenu::destroyTiles()
{
    // Taken out first: each destruction is heard back through _unlinkWidget.
    const std::vector<MyGUI::Widget*> tiles = std::exchange(m_tiles, {});
    if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr())
        for (MyGUI::Widget* tile : tiles) widgets->destroyWidget(tile);
}

void ModMenu::refreshModList()
{
    ContentManager* installed = content();
    m_mods = installed != nullptr ? installed->blockModInfos() : std::vector<ContentManager::ItemInfo>{};
    // A mod that is gone leaves the ticks too.
    std::erase_if(m_selection, [this](const ContentId& id) {
        return std::none_of(m_mods.begin(), m_mods.end(), [&](const auto& mod) { return sameContent(mod.id, id); });
    });
    destroyTiles();
    if (m_pList == nullptr) return;
    const int width = static_cast<int>(tileWidth());
    const int height = static_cast<int>(140.0f * m_fScale);
    const int columns = std::max(1, m_pList->getWidth() / std::max(1, width));
    for (std::size_t i = 0; i < m_mods.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        MyGUI::Widget* tile = m_pList->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(column * width, row * height, width, height),
                                                                   MyGUI::Align::Left | MyGUI::Align::Top);
        loadMenuLayout("ModItem.layout", tile);
        if (MyGUI::Widget* panel = findMenuWidget(tile, "MainPanel")) panel->setCoord(0, 0, width, height);
        applyFontNames(tile, m_fScale);
        bindClick(findMenuWidget(tile, "Frame"), this, &ModMenu::onModTileClicked);
        bindClick(findMenuWidget(tile, "Fade"), this, &ModMenu::onModTileClicked);
        bindClick(findMenuWidget(tile, "SteamIcon"), this, &ModMenu::onWorkshopIconClicked);
        m_tiles.push_back(tile);
        if (auto* title = findMenuWidgetAs<MyGUI::TextBox>(tile, "Title")) title->setCaption(fitTextToWidth(m_mods[i].name, title));
        if (auto* icon = findMenuWidgetAs<MyGUI::ImageBox>(tile, "Icon"); icon != nullptr && !m_mods[i].previewTexture.empty())
            icon->setImageTexture(fileNameOf(m_mods[i].previewTexture));
        if (MyGUI::Widget* icon = findMenuWidget(tile, "SteamIcon")) icon->setVisible(hasWorkshopPage(m_mods[i]));
    }
    drawTiles();
}

bool ModMenu::isSelected(const ContentId& id) const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [&](const ContentId& entry) { return sameContent(entry, id); });
}

void ModMenu::drawTiles()
{
    for (std::size_t i = 0; i < m_tiles.size() && i < m_mods.size(); ++i) {
        const bool ticked = isSelected(m_mods[i].id);
        if (MyGUI::Widget* fade = m_tiles[i]->findWidget("Fade")) fade->setAlpha(ticked ? 0.0f : 0.5f);
        if (MyGUI::Widget* frame = m_tiles[i]->findWidget("Frame")) frame->setColour(ticked ? kTicked : kUnticked);
    }
}

std::vector<ContentId> ModMenu::getSelectedMods() const
{
    std::vector<ContentId> selected;
    for (const auto& mod : m_mods)
        if (isSelected(mod.id)) selected.push_back(mod.id);
    return selected;
}

bool ModMenu::hasWorkshopPage(const ContentManager::ItemInfo& mod) const
{
    SteamWorkshopManager* store = workshop();
    // Without the workshop manager the item's own published id is all there is to go by.
    if (m_pRegistry == nullptr || store == nullptr) return mod.workshopItem;
    const UserGeneratedContentManager::ContentPtr content = m_pRegistry->getContent(mod.id);
    return content && store->getWorkshopItem(content) != nullptr;
}

std::ptrdiff_t ModMenu::tileIndexOf(MyGUI::Widget* sender) const
{
    MyGUI::Widget* panel = findMainPanelAncestor(sender);
    MyGUI::Widget* tile = panel != nullptr ? panel->getParent() : nullptr;
    const auto found = std::find(m_tiles.begin(), m_tiles.end(), tile);
    if (found == m_tiles.end() || static_cast<std::size_t>(found - m_tiles.begin()) >= m_mods.size()) return -1;
    return found - m_tiles.begin();
}

void ModMenu::onModTileClicked(MyGUI::Widget* sender)
{
    const std::ptrdiff_t index = tileIndexOf(sender);
    if (index < 0) return;
    const ContentId id = m_mods[static_cast<std::size_t>(index)].id;
    if (isSelected(id))
        std::erase_if(m_selection, [&](const ContentId& entry) { return sameContent(entry, id); });
    else
        m_selection.push_back(id);
    drawTiles();
}

void ModMenu::onSelectAllMods(MyGUI::Widget*)
{
    for (const auto& mod : m_mods)
        if (!isSelected(mod.id)) m_selection.push_back(mod.id);
    drawTiles();
}

void ModMenu::onDeselectAllMods(MyGUI::Widget*)
{
    m_selection.clear();
    drawTiles();
}

void ModMenu::onWorkshopIconClicked(MyGUI::Widget* sender)
{
    const std::ptrdiff_t index = tileIndexOf(sender);
    SteamWorkshopManager* store = workshop();
    if (index < 0 || m_pRegistry == nullptr || store == nullptr) return;
    if (const UserGeneratedContentManager::ContentPtr mod = m_pRegistry->getContent(m_mods[static_cast<std::size_t>(index)].id))
        store->openItemPage(mod);
}

// The registry's order puts what came last at the end, and a mod that went leaves the ticks, so
// reading the list again is the whole of both.
void ModMenu::onModsAdded(const UserGeneratedContentManager::ContentList& added)
{
    if (!added.empty()) refreshModList();
}

void ModMenu::onModsRemoved(const UserGeneratedContentManager::ContentList& removed)
{
    if (!removed.empty()) refreshModList();
}
