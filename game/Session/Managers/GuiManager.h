#pragma once
// The in-game GUI: HUD, chat, inventory and settings windows.
#include <cstdint>
#include <memory>
#include <string>
#include "game/Input/InputTarget.h"

class ColorPickerGui;

class GuiManager {
public:
    virtual ~GuiManager() = default;
    virtual void initialize() = 0;
    virtual void cleanup() = 0;
    virtual void synchronizedUpdate(float dt) = 0;
    virtual void preRender(float dt) = 0;
    virtual void synchronize() = 0;
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
    virtual bool onKeyEvent(const KeyEvent* event) = 0;
    virtual bool onMouseButtonEvent(const MouseButtonEvent* event) = 0;
    virtual void addChatMessage(const std::string& sender, const std::string& colour, const std::string& text) = 0;
    virtual void showWelcomeWindow(bool visible) = 0;
    // A window that takes the input is open.
    virtual bool isWindowOpen() const = 0;

    // The paint tool's colour picker, made with the in-game windows; null while there is none.
    virtual std::shared_ptr<ColorPickerGui> getColorPickerGui() const { return nullptr; }
    // Shows the handbook window; the window itself announces reading to the handbook tool.
    virtual void openHandbook() {}
    // The lift tool's hints: the carried creation may be set down here; a creation is carried.
    virtual void setLiftPlacementPossible(bool) {}
    virtual void setLiftCarrying(bool) {}
};

// The session's GUI manager while a session runs (set and cleared by the session); else null.
extern GuiManager* g_vorlixGuiManager;
