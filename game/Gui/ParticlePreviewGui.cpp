/*
 * Lists particle systems and passes the accepted one to the attached preview controller. refresh
 * takes a snapshot of the entry source into m_entries and fills the list box from it, so a row
 * index from MyGUI is also an index into m_entries. Accepting a row, the button and the Use key
 * all end in close.
 */
#include "game/Gui/ParticlePreviewGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"

namespace {

// Null definitions are skipped, so positions here can differ from those in the manager's own list.
// Without a manager the list is empty.
std::vector<ParticlePreviewGui::Entry> loadedParticleSystems()
{
    std::vector<ParticlePreviewGui::Entry> entries;
    if (g_vorlixParticleSystemManager == nullptr) return entries;
    for (const auto& definition : g_vorlixParticleSystemManager->definitions())
        if (definition) entries.push_back({definition->name, definition->path});
    return entries;
}

}  // namespace

// An empty entries function falls back to the global particle system manager, which is then read
// at each refresh and not here.
ParticlePreviewGui::ParticlePreviewGui(SettingsWindowServices services, EntryList entries)
    : ControllerGuiBase(ControllerType_ParticlePreview),
      m_services(std::move(services)),
      m_entryList(entries ? std::move(entries) : EntryList(loadedParticleSystems))
{
}

ParticlePreviewGui::~ParticlePreviewGui() = default;

void ParticlePreviewGui::initialize(const GuiFrame& frame)
{
    m_root = createSettingsWindow(frame, kLayout, {"Background", "List", "Button"});
    m_pList = nullptr;
    if (m_root == nullptr) return;
    m_pList = m_root->findWidget("List")->castType<MyGUI::ListBox>();
    m_pList->eventListSelectAccept = MyGUI::newDelegate(this, &ParticlePreviewGui::notifyAccept);
    m_root->findWidget("Button")->eventMouseButtonClick += MyGUI::newDelegate(this, &ParticlePreviewGui::notifyClose);
}

// Visibility has to be read before the window is destroyed. The new window is filled and shown
// again only if the old one was visible and a controller is still attached.
void ParticlePreviewGui::reload(const GuiFrame& frame)
{
    const bool visible = isVisible();
    destroyWindow();
    initialize(frame);
    if (visible && m_controller) refresh();
}

bool ParticlePreviewGui::onKeyEvent(const KeyEvent& event)
{
    if (event.state != 0 || m_services.keyAction(event.key, event.modifiers) != EAction::Use) return false;
    close();
    return true;
}

void ParticlePreviewGui::refresh()
{
    const auto* preview = dynamic_cast<const ParticlePreviewController*>(m_controller.get());
    if (preview == nullptr) return;
    // Taken even when there is no list box, because onListAccept looks names up in this snapshot.
    m_entries = m_entryList();
    if (m_pList != nullptr) {
        m_pList->removeAllItems();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_pList->addItem(m_entries[i].name + " - " + m_entries[i].source);
            // A later equal entry moves the mark.
            if (m_entries[i].name == preview->getEffectName() || m_entries[i].source == preview->getEffectName())
                m_pList->setIndexSelected(i);
        }
    }
    if (m_root != nullptr) m_root->setVisible(true);
}

// An index past the end, such as MyGUI's ITEM_NONE, sends no request, but the window still closes.
void ParticlePreviewGui::onListAccept(std::size_t index)
{
    // The part plays a system by its name; the host takes only names of systems it loaded.
    if (auto* preview = dynamic_cast<ParticlePreviewController*>(m_controller.get()); preview != nullptr && index < m_entries.size())
        if (m_entries[index].name != preview->getRequestedEffectName()) preview->requestEffect(m_entries[index].name);
    close();
}

void ParticlePreviewGui::notifyAccept(MyGUI::ListBox*, std::size_t index) { onListAccept(index); }

void ParticlePreviewGui::notifyClose(MyGUI::Widget*) { close(); }
