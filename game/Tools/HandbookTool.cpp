/*
 * Drives the handbook's animations from tool state events and opens the handbook window on use. An
 * equip event loads the renderables and registers the animation roles; the same event then goes on
 * to start the animation named by its state. Later events only switch animation, while the
 * per-frame update advances both views.
 */
#include "game/Tools/HandbookTool.h"

#include <string>
#include <vector>

#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Gui/GuiManager.h"

namespace {

const std::vector<std::string> kHandbookTpRenderables = {
    "$GAME_DATA/Character/Char_Male/Animations/char_male_tp_handbook.rend",
    "$GAME_DATA/Character/Char_Tools/Char_handbook/char_handbook_tp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_handbook/char_handbook.rend"};
const std::vector<std::string> kHandbookFpRenderables = {
    "$GAME_DATA/Character/Char_Tools/Char_handbook/char_handbook_fp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_handbook/char_handbook.rend"};

// The first column must match the event state names, because the event handler looks animations up
// by that string.
const std::vector<ToolAnimationRow> kHandbookRoles = {
    {"equip", "handbook_pickup", "idle", 0.2f, false, true},
    {"idle", "handbook_idle", "", 0.2f, true},
    {"use", "handbook_use_into", "useidle"},
    {"useidle", "handbook_use_idle", "", 0.2f, true},
    {"unequip", "handbook_putdown"},
    {"close", "handbook_use_exit", "idle"},
};

// Pairs of movement name and clip, registered for the third-person view only.
constexpr const char* kHandbookMovementClips[][2] = {
    {"idle", "handbook_idle"},           {"idleRelaxed", "handbook_idle_relaxed"},
    {"runFwd", "handbook_run_fwd"},      {"runBwd", "handbook_run_bwd"},
    {"sprint", "handbook_sprint"},       {"jump", "handbook_jump"},
    {"jumpUp", "handbook_jump_up"},      {"jumpDown", "handbook_jump_down"},
    {"land", "handbook_jump_land"},      {"landFwd", "handbook_jump_land_fwd"},
    {"landBwd", "handbook_jump_land_bwd"}, {"crouchIdle", "handbook_crouch_idle"},
    {"crouchFwd", "handbook_crouch_fwd"}, {"crouchBwd", "handbook_crouch_bwd"}};

}  // namespace

void HandbookTool::update(float dt)
{
    updateTpAnimations(dt);
    updateFpAnimations(dt);
}

bool HandbookTool::onToolStateEvent(const ToolStateEvent& event)
{
    const std::string& s = event.state;
    ClientToolBase::onToolStateEvent(event);
    if (s == "equip") {
        setTpRenderables(kHandbookTpRenderables);
        // Third person starts from a fresh controller at every equip, so roles and movement clips
        // are registered anew. First person is filled only while empty and keeps its roles across
        // later equips.
        thirdPerson() = ToolAnimationController(ToolAnimationController::View::ThirdPerson);
        enterAnimations(thirdPerson(), kHandbookRoles);
        for (const auto& [movement, clip] : kHandbookMovementClips) thirdPerson().setMovementAnimation(movement, clip);
        if (isLocal()) {
            setFpRenderables(kHandbookFpRenderables);
            if (firstPerson().animations().empty()) enterAnimations(firstPerson(), kHandbookRoles);
        }
    }
    // A state without a third-person role leaves the current animation running.
    if (thirdPerson().find(s) != nullptr) thirdPerson().setAnimation(s, 0.2f);
    // Equip and unequip pass 0.0 where the other states pass 0.2.
    if (isLocal()) firstPerson().setAnimation(s, s == "equip" || s == "unequip" ? 0.0f : 0.2f);
    return true;
}

bool HandbookTool::onUse(std::int32_t&, std::int32_t& createState, const RaycastResult&, float)
{
    // Only the value 1 opens the window; other nonzero states are still reported as handled,
    // without opening it again. A supplied openWindow service takes precedence over the GUI
    // manager.
    if (createState == 1) {
        if (m_services.openWindow)
            m_services.openWindow();
        else if (g_vorlixGuiManager != nullptr)
            g_vorlixGuiManager->openHandbook();
    }
    return createState != 0;
}
