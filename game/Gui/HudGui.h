#pragma once
// What the player sees over the world apart from the windows: the interaction prompt (an icon in
// the middle and a line naming the key), the removal ring and the alert line at the top, which
// fades out over its last second. One per session, owned by the GUI manager; main thread only.
//
// Values that change during a frame exist twice: the next value, which the HUD's own update and
// the simulation (tools, interactable parts through the alert hook) write, and the shown value,
// which synchronize copies after the simulation has been joined and preRender alone reads.
#include <functional>
#include <string>

#include "game/Gui/CrossHair.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/InteractionPrompt.h"

namespace MyGUI {
class HyperTextBox;
class ImageBox;
class TextBox;
class Widget;
}  // namespace MyGUI

class HudGui {
public:
    struct Services {
        // Fills the target of the local player's interaction ray; false without a local player.
        std::function<bool(InteractionTarget& target)> gatherTarget = [](InteractionTarget&) { return false; };
        // The prompt text of an action's first binding.
        std::function<std::string(EAction)> bindingOf = [](EAction) { return std::string(); };
        // The equipped tool hides the prompt.
        std::function<bool()> interactionTextSuppressed = [] { return false; };
        // The equipped tool's crosshair spread and opacity; 0 and 1 without a tool.
        std::function<void(float& spread, float& opacity)> crossHairTargets = [](float& spread, float& opacity) {
            spread = 0.0f;
            opacity = 1.0f;
        };
    };
    static constexpr const char* kInteractionLayout = "InteractionIcon.layout";
    static constexpr const char* kAlertLayout = "HudAlert.layout";

    // The session's own services.
    HudGui();
    explicit HudGui(Services services);
    ~HudGui();
    HudGui(const HudGui&) = delete;
    HudGui& operator=(const HudGui&) = delete;

    // Builds the two roots and binds the parts' alert hook to this HUD.
    void initialize(const GuiFrame& frame);
    void onResize(const GuiFrame& frame);
    // Destroys the roots and lets go of the alert hook.
    void destroy();
    void synchronizedUpdate(float dt);
    void synchronize();
    void preRender(bool showInteraction);
    void setAlertText(const std::string& text, float seconds);

    // The feedback image's item for a removal's progress; empty (hidden) at 0 or below. Progress
    // above 1 shows the full ring.
    static std::string feedbackItem(float progress);

    // Written by the tools during the frame.
    float m_fFeedbackNext = 0.0f;
    bool m_bLiftPlaceable = false;
    bool m_bLiftOnGround = false;
    bool m_bCanReverseBearing = false;

    const std::string& shownIcon() const { return m_interactionIcon; }
    const std::string& shownBindingText() const { return m_bindingText; }
    const std::string& shownAlertText() const { return m_alertText; }
    float shownAlertTime() const { return m_fAlertTime; }
    MyGUI::Widget* interactionRoot() const { return m_pInteractionRoot; }
    MyGUI::ImageBox* interactionIcon() const { return m_pInteractionIcon; }
    MyGUI::ImageBox* feedback() const { return m_pFeedback; }
    MyGUI::TextBox* alert() const { return m_pAlert; }
    const CrossHair& crossHair() const { return m_crossHair; }

private:
    void build(const GuiFrame& frame);
    void updateInteraction();

    Services m_services;
    CrossHair m_crossHair;
    float m_fFeedback = 0.0f;
    std::string m_interactionIconNext = "None";
    std::string m_interactionIcon = "None";
    std::string m_bindingTextNext;
    std::string m_bindingText;
    std::string m_alertTextNext;
    std::string m_alertText;
    float m_fAlertTimeNext = 0.0f;
    float m_fAlertTime = 0.0f;
    std::string m_bindingCaption;
    bool m_bShowBinding = true;
    bool m_bShowIcon = false;
    MyGUI::Widget* m_pInteractionRoot = nullptr;
    MyGUI::ImageBox* m_pInteractionIcon = nullptr;
    MyGUI::ImageBox* m_pFeedback = nullptr;
    MyGUI::HyperTextBox* m_pBinding = nullptr;
    MyGUI::Widget* m_pAlertRoot = nullptr;
    MyGUI::TextBox* m_pAlert = nullptr;
};
