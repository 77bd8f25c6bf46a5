/*
 * Turns what the local player holds and looks at into the prompt, crosshair, removal ring and
 * alert line. The free functions read the game's globals and reach HudGui as callbacks, so the
 * class sees the player and the tools only through its services. In a frame, synchronizedUpdate
 * computes next values, synchronize copies them to the shown ones and preRender pushes those into
 * the widgets. build may leave widget pointers null, so preRender tests each before use.
 */
#include "game/Gui/HudGui.h"

#include <MyGUI.h>

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Gui/KeyNames.h"
#include "game/Gui/SettingsWindowSupport.h"
#include "game/Input/KeyBindings.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Player/PlayerTools.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/ClientToolBase.h"
#include "game/Tools/LocalPlayerTools.h"

namespace {

// Tries a key first, then a mouse button, then the wheel, and the first one found wins: an action
// bound to both a key and a mouse button shows the key. With no binding at all, the slot goes to
// bindingText unfilled.
std::string gameBindingOf(EAction action)
{
    BindingSlot slot;
    slot.mouse = false;
    if (g_vorlixKeyBindings != nullptr) {
        std::int32_t count = 0;
        std::uint32_t code = 0;
        std::int32_t direction = 0;
        if (g_vorlixKeyBindings->findKeyBinding(action, slot.modifiers, code, count, 0)) {
            slot.key = code;
        } else if (count = 0; g_vorlixKeyBindings->findMouseButtonBinding(action, slot.modifiers, code, count, 0)) {
            slot.mouseButton = code;
            slot.mouse = true;
        } else if (count = 0; g_vorlixKeyBindings->findScrollBinding(action, slot.modifiers, direction, count, 0)) {
            slot.scroll = direction;
        }
    }
    return bindingText(slot);
}

// The part under the ray: a body's child shape (with its harvest flag and creation) or a joint's
// hosted part.
void gatherHit(const RaycastResult& ray, InteractionTarget& t)
{
    GameObjectManager* registry = g_vorlixGameObjectManager;
    if (registry == nullptr) return;
    std::shared_ptr<ControllerBase> controller;
    if (t.hitType == static_cast<std::int32_t>(PhysicsProxyType::Body)) {
        const auto body = registry->getBody(ray.id);
        // ray.extra picks the child shape, so a body without shapes is ruled out first.
        const auto shape = body && !body->getShapes().empty() ? body->getShape(ray.extra) : nullptr;
        if (shape) {
            if (g_vorlixShapeManager != nullptr && shape->getShape()) {
                const auto& harvestables = g_vorlixShapeManager->getHarvestableUuids();
                t.harvestable = std::find(harvestables.begin(), harvestables.end(), shape->getShape()->getUuid()) != harvestables.end();
            }
            controller = shape->getController();
            RigidBody::BodySet creation;
            body->getCreationBodies(creation);
            // all_of is true for an empty range, hence the separate test. One static body among
            // several dynamic ones is enough to make this false.
            t.dynamicCreation = !creation.empty() && std::all_of(creation.begin(), creation.end(),
                                                                [](const auto& b) { return b && b->isDynamic(); });
        }
    } else if (t.hitType == static_cast<std::int32_t>(PhysicsProxyType::Joint)) {
        if (const auto joint = registry->getJoint(ray.id)) controller = joint->getHostedController();
    }
    if (!controller) return;
    t.hasController = true;
    t.controllerType = controller->getControllerType();
    t.controllerInteractable = controller->isInteractable();
    if (const auto* script = dynamic_cast<const ScriptController*>(controller.get())) t.scriptInteracts = script->isInteractable();
}

// Returns false only without a local player. Looking at nothing still gives true, and the prompt
// is then worked out from the held item and the other fields.
bool gameGatherTarget(InteractionTarget& t)
{
    MyPlayer* player = g_vorlixMyPlayer;
    if (player == nullptr) return false;
    t.carrying = player->tools().isInventoryLocked();
    t.guiOpen = player->isGuiOpen();
    const Uuid item = player->tools().hotbarItem().uuid;
    t.liftTool = item == liftUuid;
    t.connectTool = item == connectToolUuid;
    t.sledgehammer = item == sledgehammerUuid;
    const RaycastResult ray = player->getLookTarget();
    t.hit = ray.valid;
    t.hitType = static_cast<std::int32_t>(ray.type);
    t.fraction = ray.fraction;
    if (t.hitType == static_cast<std::int32_t>(PhysicsProxyType::Lift)) {
        const auto lift = player->getLift();
        t.ownLift = lift && lift->getId() == ray.id;
    }
    if (t.hit) gatherHit(ray, t);
    return true;
}

void gameCrossHairTargets(float& spread, float& opacity)
{
    // Set before the early return, so an empty hand still gives the caller both values.
    spread = 0.0f;
    opacity = 1.0f;
    const auto tools = g_vorlixToolManager != nullptr ? g_vorlixToolManager->getLocalTools() : nullptr;
    // The conditional yields a temporary shared pointer; binding it to a const reference keeps it,
    // and so the tool, alive until the function ends.
    const auto& tool = tools ? tools->toolBox().getCurrentTool() : nullptr;
    if (!tool) return;
    spread = tool->getDispersionFraction();
    opacity = tool->getCrossHairAlpha();
}

}  // namespace

// No tool hides the prompt yet.
namespace {

// Scripted tools may ask for the prompt to be hidden while they are in hand.
bool gameInteractionTextSuppressed()
{
    auto* tools = g_vorlixMyPlayer != nullptr ? dynamic_cast<LocalPlayerTools*>(&g_vorlixMyPlayer->tools()) : nullptr;
    if (tools == nullptr) return false;
    const std::shared_ptr<ClientToolBase>& tool = tools->toolBox().getCurrentTool();
    return tool && tool->isInteractionTextSuppressed();
}

}  // namespace

HudGui::HudGui() : HudGui(Services{gameGatherTarget, gameBindingOf, gameInteractionTextSuppressed, gameCrossHairTargets}) {}

// The callbacks are invoked without a test, and calling an empty std::function throws, so none may
// be empty.
HudGui::HudGui(Services services) : m_services(std::move(services)) {}

HudGui::~HudGui() { destroy(); }

// Overwrites the root pointers without freeing what they held, so onResize destroys the old
// widgets before calling it.
void HudGui::build(const GuiFrame& frame)
{
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    if (gui == nullptr) return;
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    // Loads a layout into a new root, scales it and looks up the names the caller needs. If one of
    // them or MainPanel is missing, the root is destroyed with all its children and null comes
    // back. The code below can therefore use findWidget on those names without a null test.
    const auto makeRoot = [&](const char* layout, std::initializer_list<const char*> required) -> MyGUI::Widget* {
        MyGUI::Widget* root = gui->createWidgetT("Widget", "", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                                 MyGUI::Align::Default, "Statistic", "");
        for (MyGUI::Widget* widget : MyGUI::LayoutManager::getInstance().loadLayout(layout, "", root))
            scaleWidgetTree(widget, frame.scale);
        bool complete = true;
        for (const char* name : required) complete = complete && root->findWidget(name) != nullptr;
        MyGUI::Widget* panel = root->findWidget("MainPanel");
        if (!complete || panel == nullptr) {
            LOG_ERROR("'", layout, "' lacks a widget the HUD needs; it is not shown");
            MyGUI::WidgetManager::getInstance().destroyWidget(root);
            return nullptr;
        }
        // Shrinks the root from the whole frame to its panel, so that the centring below uses the
        // panel's width: 400 in a view of 1920 starts at 760.
        root->setSize(panel->getSize());
        return root;
    };
    m_pInteractionRoot = makeRoot(kInteractionLayout, {"InteractionIcon", "Feedback", "Binding"});
    if (m_pInteractionRoot != nullptr) {
        // castType(false) gives null instead of throwing when the layout uses another widget type,
        // so these can be null although the root exists.
        m_pInteractionIcon = m_pInteractionRoot->findWidget("InteractionIcon")->castType<MyGUI::ImageBox>(false);
        m_pFeedback = m_pInteractionRoot->findWidget("Feedback")->castType<MyGUI::ImageBox>(false);
        m_pBinding = m_pInteractionRoot->findWidget("Binding")->castType<MyGUI::HyperTextBox>(false);
        if (m_pBinding != nullptr) {
            m_pBinding->setScale(frame.scale.y);
            const auto spacer = m_pBinding->getSpacer();
            // Both sides use the vertical scale, like the text, so the gaps keep their proportion
            // to the letters: at 1.5 a width of 4 becomes 6.
            m_pBinding->setSpacer({int(float(spacer.width) * frame.scale.y), int(float(spacer.height) * frame.scale.y)});
        }
        // The crosshair shows whenever the middle of the HUD does.
        if (MyGUI::Widget* panel = m_pInteractionRoot->findWidget("CrossHairPanel")) {
            m_crossHair.load(panel);
            panel->setVisible(true);
        }
        m_pInteractionRoot->setPosition((view.width - m_pInteractionRoot->getWidth()) / 2,
                                        (view.height - m_pInteractionRoot->getHeight()) / 2);
        m_pInteractionRoot->setVisible(false);
    }
    m_pAlertRoot = makeRoot(kAlertLayout, {"Alert"});
    if (m_pAlertRoot != nullptr) {
        m_pAlert = m_pAlertRoot->findWidget("Alert")->castType<MyGUI::TextBox>(false);
        m_pAlertRoot->setPosition((view.width - m_pAlertRoot->getWidth()) / 2, 0);
        // Visible from the start, because preRender hides the line through its alpha alone.
        m_pAlertRoot->setVisible(true);
    }
}

void HudGui::initialize(const GuiFrame& frame)
{
    build(frame);
    // The hook captures a raw this, so it must be replaced before the HUD dies; the destructor
    // does that through destroy.
    controllerAlertHook = [this](const std::string& text, float seconds) { setAlertText(text, seconds); };
}

void HudGui::onResize(const GuiFrame& frame)
{
    // Read before the root is destroyed, because build leaves the new one hidden.
    const bool visible = m_pInteractionRoot != nullptr && m_pInteractionRoot->getVisible();
    if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr()) {
        if (m_pInteractionRoot != nullptr) widgets->destroyWidget(m_pInteractionRoot);
        if (m_pAlertRoot != nullptr) widgets->destroyWidget(m_pAlertRoot);
    }
    m_pInteractionRoot = m_pAlertRoot = nullptr;
    m_pInteractionIcon = m_pFeedback = nullptr;
    m_pBinding = nullptr;
    m_pAlert = nullptr;
    // The new box starts without this text; a matching cached caption would make preRender skip
    // filling it.
    m_bindingCaption.clear();
    build(frame);
    if (m_pInteractionRoot != nullptr) m_pInteractionRoot->setVisible(visible);
}

// Can run again after an explicit call, as the destructor does, because the pointers are null by
// then.
void HudGui::destroy()
{
    if (MyGUI::WidgetManager* widgets = MyGUI::WidgetManager::getInstancePtr()) {
        if (m_pInteractionRoot != nullptr) widgets->destroyWidget(m_pInteractionRoot);
        if (m_pAlertRoot != nullptr) widgets->destroyWidget(m_pAlertRoot);
    }
    m_pInteractionRoot = m_pAlertRoot = nullptr;
    m_pInteractionIcon = m_pFeedback = nullptr;
    m_pBinding = nullptr;
    m_pAlert = nullptr;
    // A part's alert after the session reaches nobody instead of a destroyed HUD.
    controllerAlertHook = [](const std::string&, float) {};
}

void HudGui::updateInteraction()
{
    InteractionTarget target;
    // These flags are written by the tools, so they are copied in before gatherTarget fills in the
    // rest.
    target.liftPlaceable = m_bLiftPlaceable;
    target.liftOnGround = m_bLiftOnGround;
    target.canReverseBearing = m_bCanReverseBearing;
    // Without a target, the next icon and text keep their last values.
    if (!m_services.gatherTarget(target)) return;
    const InteractionPrompt prompt = computeInteractionPrompt(target, m_services.bindingOf);
    m_interactionIconNext = prompt.icon;
    m_bindingTextNext = prompt.text;
}

void HudGui::synchronizedUpdate(float dt)
{
    updateInteraction();
    m_services.crossHairTargets(m_crossHair.targetSpread, m_crossHair.targetOpacity);
    m_crossHair.update(dt);
    // Stops at zero, where preRender makes the line fully transparent; the text itself is kept.
    m_fAlertTimeNext = m_fAlertTimeNext - dt > 0.0f ? m_fAlertTimeNext - dt : 0.0f;
    const bool suppressed = m_services.interactionTextSuppressed();
    m_bShowBinding = !suppressed;
    m_bShowIcon = !suppressed && m_interactionIcon != "None";
}

void HudGui::synchronize()
{
    m_interactionIcon = m_interactionIconNext;
    m_fFeedback = m_fFeedbackNext;
    m_bindingText = m_bindingTextNext;
    m_alertText = m_alertTextNext;
    m_fAlertTime = m_fAlertTimeNext;
    // Cleared after the copy, so a tool has to report its progress again for each frame. Once it
    // stops, the next synchronize removes the ring.
    m_fFeedbackNext = 0.0f;
}

// Maps progress to the items "1" to "360": 0.5 gives floor(179.5) + 1 = 180, and 1.0 gives 360.
// The negated comparison also sends NaN to the empty result.
std::string HudGui::feedbackItem(float progress)
{
    if (!(progress > 0.0f)) return {};
    return std::to_string(static_cast<int>(std::floor(std::min(progress, 1.0f) * 359.0f)) + 1);
}

void HudGui::preRender(bool showInteraction)
{
    if (m_pFeedback != nullptr) {
        const std::string item = feedbackItem(m_fFeedback);
        m_pFeedback->setVisible(!item.empty());
        if (!item.empty()) m_pFeedback->setItemName(item);
    }
    if (m_pAlert != nullptr) {
        m_pAlert->setCaptionWithReplacing(m_alertText);
        // Above one second the line is opaque; below it, alpha equals the time left, so 0.25 s
        // gives 0.25.
        m_pAlert->setAlpha(std::min(m_fAlertTime, 1.0f));
    }
    if (m_pInteractionRoot != nullptr) m_pInteractionRoot->setVisible(showInteraction);
    if (m_pInteractionIcon != nullptr) {
        m_pInteractionIcon->setVisible(m_bShowIcon);
        m_pInteractionIcon->setItemName(m_interactionIcon);
    }
    if (m_pBinding != nullptr) {
        m_pBinding->setVisible(m_bShowBinding);
        // Laid out again only when it changes: the box rebuilds its words.
        const std::string caption =
            "<p align='center'>" + MyGUI::LanguageManager::getInstance().replaceTags(m_bindingText).asUTF8() + "</p>";
        // The comparison uses the text after tag replacement, so a tag that resolves differently
        // also refreshes the box.
        if (caption != m_bindingCaption) {
            m_bindingCaption = caption;
            m_pBinding->setCaption(caption);
        }
    }
}

// Alerts are not queued: the last call before synchronize wins, and its time replaces whatever the
// earlier alert had left.
void HudGui::setAlertText(const std::string& text, float seconds)
{
    m_alertTextNext = text;
    m_fAlertTimeNext = seconds;
}
