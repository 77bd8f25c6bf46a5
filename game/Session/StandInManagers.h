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
#include "game/Session/Managers/EffectManager.h"
#include "game/Session/Managers/GuiManager.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "game/Session/Managers/ParticleSystemManager.h"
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

class StandInParticleSystemManager : public ParticleSystemManager, private StandInManager {
public:
    VORLIX_STAND_IN(ParticleSystemManager)
    void attachRenderer() override {}
    void initialize() override {}
    void loadResources() override { m_bResourcesLoaded = true; }
    bool areResourcesLoaded() const override { return m_bResourcesLoaded; }
    void setViewMatrix(const Mat4f&) override {}
    void preRender(const Vec3f&, float) override {}
    void synchronize() override {}
    void cleanup() override { note("cleanup"); }

private:
    bool m_bResourcesLoaded = false;
};

// Plays nothing; keeps what it was asked so a session can be inspected.
class StandInEffect : public Effect {
public:
    explicit StandInEffect(std::string name) : m_name(std::move(name)) {}
    void start() override { m_bStarted = true; }
    void setPosition(const Vec3f& position) override { m_position = position; }
    void destroy() override { m_bDestroyed = true; }

    const std::string& name() const { return m_name; }
    bool isStarted() const { return m_bStarted; }
    bool isDestroyed() const { return m_bDestroyed; }
    const Vec3f& position() const { return m_position; }

private:
    std::string m_name;
    Vec3f m_position;
    bool m_bStarted = false;
    bool m_bDestroyed = false;
};

class StandInEffectManager : public EffectManager, private StandInManager {
public:
    VORLIX_STAND_IN(EffectManager)
    void initialize() override {}
    void preRender(float) override {}
    void synchronize() override {}
    void setParticlesEnabled(bool enabled) override { m_bParticlesEnabled = enabled; }
    bool areParticlesEnabled() const override { return m_bParticlesEnabled; }
    std::shared_ptr<Effect> createEffect(const std::string& name) override
    {
        note("createEffect");
        auto effect = std::make_shared<StandInEffect>(name);
        m_effects.push_back(effect);
        return effect;
    }
    const std::vector<std::shared_ptr<StandInEffect>>& effects() const { return m_effects; }

private:
    std::vector<std::shared_ptr<StandInEffect>> m_effects;
    std::atomic<bool> m_bParticlesEnabled{true};
};

#undef VORLIX_STAND_IN
