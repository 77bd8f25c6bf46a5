#pragma once
// The session's managers whose subsystems are not built yet. Each implements its manager's
// interface with the least that keeps the session's order and hand-offs: it notes its creation,
// the operations that matter for ordering and its release in the SessionJournal. Only the
// subsystem factory names these classes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Session/Managers/ChatCommands.h"
#include "game/Session/Managers/ClientUnitManager.h"
#include "game/Session/Managers/GuiManager.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/SessionJournal.h"

// Journals the manager's life under the name of the manager it implements.
class StandInManager {
public:
    explicit StandInManager(std::string name) : m_name(std::move(name)) { SessionJournal::note("create " + m_name); }
    virtual ~StandInManager() { SessionJournal::note("release " + m_name); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

protected:
    void note(const char* operation) const { SessionJournal::note(m_name + "::" + operation); }

private:
    std::string m_name;
};

#define VORLIX_STAND_IN(Name) StandIn##Name() : StandInManager(#Name) {}

class StandInChatCommands : public ChatCommands, private StandInManager {
public:
    VORLIX_STAND_IN(ChatCommands)
    void registerBuiltInCommands() override {}
};

class StandInInventoryItemDescriptions : public InventoryItemDescriptions, private StandInManager {
public:
    VORLIX_STAND_IN(InventoryItemDescriptions)
    void load() override {}
};

class StandInClientUnitManager : public ClientUnitManager, private StandInManager {
public:
    VORLIX_STAND_IN(ClientUnitManager)
    void initialize() override {}
    void cleanup() override { note("cleanup"); }
    void onGameTick(std::uint32_t) override { note("onGameTick"); }
    void update(float) override {}
    void synchronize() override {}
};

class StandInGuiManager : public GuiManager, private StandInManager {
public:
    VORLIX_STAND_IN(GuiManager)
    void initialize() override { m_colorPicker = ColorPickerGui::createForView(); }
    void cleanup() override
    {
        note("cleanup");
        if (m_colorPicker) m_colorPicker->destroyLayout();
        m_colorPicker.reset();
    }
    void synchronizedUpdate(float) override { note("synchronizedUpdate"); }
    void preRender(float) override {}
    void synchronize() override {}
    void resize(std::int32_t, std::int32_t) override
    {
        if (m_colorPicker) m_colorPicker->recreateForView();
    }
    bool onKeyEvent(const KeyEvent*) override { return false; }
    bool onMouseButtonEvent(const MouseButtonEvent*) override { return false; }
    void addChatMessage(const std::string&, const std::string&, const std::string& text) override { m_chat.push_back(text); }
    void showWelcomeWindow(bool visible) override { m_bWelcomeVisible = visible; }
    bool isWindowOpen() const override { return m_colorPicker && m_colorPicker->isVisible(); }
    std::shared_ptr<ColorPickerGui> getColorPickerGui() const override { return m_colorPicker; }
    void openHandbook() override
    {
        note("openHandbook");
        logInfo("The handbook window is not built yet; nothing opens");
    }
    void setLiftPlacementPossible(bool possible) override { m_bLiftPlacementPossible = possible; }
    void setLiftCarrying(bool carrying) override { m_bLiftCarrying = carrying; }

    std::shared_ptr<ColorPickerGui> m_colorPicker;
    bool m_bLiftPlacementPossible = false;
    bool m_bLiftCarrying = false;
    bool m_bWelcomeVisible = false;
    std::vector<std::string> m_chat;
};

#undef VORLIX_STAND_IN
