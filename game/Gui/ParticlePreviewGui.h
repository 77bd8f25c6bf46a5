#pragma once
// The particle preview's window: every particle system the game loaded, one row "name - file",
// the part's own marked. Accepting a row (double click or Enter) asks for that system, when it is
// not the one asked for already, and closes the window.
#include <functional>
#include <string>
#include <vector>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class ListBox;
}

class ParticlePreviewGui : public ControllerGuiBase {
public:
    static constexpr const char* kLayout = "ParticlePreview.layout";
    struct Entry {
        std::string name;
        std::string source;
    };
    // The loaded particle systems in their list's order.
    using EntryList = std::function<std::vector<Entry>()>;

    explicit ParticlePreviewGui(SettingsWindowServices services = {}, EntryList entries = {});
    ~ParticlePreviewGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;
    // A row accepted; an index the list no longer has asks for nothing.
    void onListAccept(std::size_t index);
    MyGUI::ListBox* list() const { return m_pList; }

private:
    void notifyAccept(MyGUI::ListBox* sender, std::size_t index);
    void notifyClose(MyGUI::Widget* sender);

    SettingsWindowServices m_services;
    EntryList m_entryList;
    std::vector<Entry> m_entries;
    MyGUI::ListBox* m_pList = nullptr;
};
