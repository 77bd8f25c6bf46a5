/*
 * Connects settings windows to the running game and builds their widget trees. The services are
 * small callbacks, so a window reaches input, player, pointer and sound without naming the globals
 * behind them. createSettingsWindow() loads a layout under a new root, scales it, checks it and
 * hands it back hidden, or gives null with nothing left behind.
 */
#include "game/Gui/SettingsWindowSupport.h"

#include <MyGUI.h>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Input/InputManager.h"
#include "game/Input/KeyBindings.h"
#include "game/Player/MyPlayer.h"

// The callbacks look up the globals on each call, not here, so the services can be made before
// those objects exist. Without them, the queries answer None or false and the setters do nothing.
SettingsWindowServices gameSettingsWindowServices()
{
    SettingsWindowServices services;
    services.keyAction = [](std::uint32_t key, std::uint32_t modifiers) {
        return g_vorlixKeyBindings != nullptr ? g_vorlixKeyBindings->getKeyAction(key, modifiers) : EAction::None;
    };
    services.setPlayerGuiOpen = [](bool open) {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setGuiOpen(open);
    };
    services.releasePlayerUse = [] {
        if (g_vorlixMyPlayer != nullptr) g_vorlixMyPlayer->setUseState(ButtonState::Released);
    };
    services.setPointerVisible = [](bool visible) {
        if (MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr()) pointers->setVisible(visible);
    };
    // State 0 means pressed, as it does for key events.
    services.mouseButtonHeld = [] { return g_vorlixInputLogger != nullptr && g_vorlixInputLogger->m_lastMouseButton.state == 0; };
    // The modifiers of the newest key event: Shift itself is a key.
    services.shiftHeld = [] { return g_vorlixInputLogger != nullptr && (g_vorlixInputLogger->m_lastKey.modifiers & 1u) != 0; };
    services.createSound = [](const std::string& eventName) { return controllerCreateAudioEventHook(eventName); };
    return services;
}

// Child coordinates are relative to the parent, so the same factors apply at each level. Pixels
// are cut toward zero: 33 at 0.5 becomes 16. Call it once per tree, on its top widget, as a second
// call would scale again.
void scaleWidgetTree(MyGUI::Widget* widget, const GuiScale& scale)
{
    const MyGUI::IntCoord c = widget->getCoord();
    widget->setCoord(int(float(c.left) * scale.x), int(float(c.top) * scale.y), int(float(c.width) * scale.x),
                     int(float(c.height) * scale.y));
    for (std::size_t i = 0; i < widget->getChildCount(); ++i) scaleWidgetTree(widget->getChildAt(i), scale);
}

MyGUI::Widget* createSettingsWindow(const GuiFrame& frame, const char* layout, std::initializer_list<const char*> required,
                                    const char* layer)
{
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return nullptr;
    // The root takes the frame's pixels as they are; only the layout loaded into it is scaled.
    MyGUI::Widget* root = gui->createWidgetT("Widget", "", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                             MyGUI::Align::Default, layer, "");
    for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(layout, "", root))
        scaleWidgetTree(widget, frame.scale);
    for (const char* name : required) {
        if (root->findWidget(name) == nullptr) {
            LOG_ERROR("'", layout, "' lacks \"", name, "\"; its window is not built");
            // Destroying the root takes the loaded layout with it, so a failed build leaves no
            // widgets.
            MyGUI::WidgetManager::getInstance().destroyWidget(root);
            return nullptr;
        }
    }
    // "Background" is optional. It is centred after scaling because its final size is needed.
    if (MyGUI::Widget* background = root->findWidget("Background"))
        background->setPosition((frame.width - background->getWidth()) / 2, (frame.height - background->getHeight()) / 2);
    // Stays hidden until the caller has filled in its values and shows it.
    root->setVisible(false);
    return root;
}
