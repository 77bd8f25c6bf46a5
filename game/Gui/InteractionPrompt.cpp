/*
 * Turns a snapshot of what the player points at into an icon name and a line of text, without
 * touching any game state. The checks run from strongest to weakest and the first match decides,
 * so their order is the priority between prompts. Key names come from the bindingOf callback at
 * the moment of the call.
 */
#include "game/Gui/InteractionPrompt.h"

namespace {

std::string press(const std::function<std::string(EAction)>& bindingOf, EAction action, const char* rest)
{
    return "#{INTERACTION_PRESS} [" + bindingOf(action) + "] " + rest;
}

}  // namespace

// Types up to ControllerType_Piston that have no case of their own count as usable, so the enum's
// order matters: a type added after it gets "None" until it is listed here.
const char* interactionIconFor(ControllerType type, bool scriptInteracts)
{
    switch (type) {
    case ControllerType_Steering: return "Steer";
    case ControllerType_Seat: return "Sit";
    case ControllerType_Script: return scriptInteracts ? "Use" : "None";
    case ControllerType_None:
    case ControllerType_Light:
    case ControllerType_Simple: return "None";
    default: return type <= ControllerType_Piston ? "Use" : "None";
    }
}

InteractionPrompt computeInteractionPrompt(const InteractionTarget& t,
                                           const std::function<std::string(EAction)>& bindingOf)
{
    InteractionPrompt prompt;
    // Tested before the hit, so a carrying player sees the drop prompt even when pointing at
    // nothing.
    if (t.carrying) {
        prompt.icon = "Use";
        prompt.text = press(bindingOf, EAction::Use, "to drop");
        return prompt;
    }
    if (!t.hit || t.hitType == 1 || t.guiOpen) return prompt;
    if (t.hitType == 5) {
        // Another player's lift gives no prompt.
        if (t.ownLift)
            prompt.text = "#{INTERACTION_USE} [" + bindingOf(EAction::LiftUp) + "] #{INTERACTION_AND} [" +
                          bindingOf(EAction::LiftDown) + "] #{INTERACTION_TO_ELEVATE_LIFT_UP_AND_DOWN}" +
                          "</p> <p align='center'>" + press(bindingOf, EAction::Use, "#{INTERACTION_TO_USE}");
        return prompt;
    }
    if (t.liftTool && t.dynamicCreation) {
        prompt.icon = "PlaceOnLift";
        prompt.text = press(bindingOf, EAction::Create, "#{INTERACTION_PLACE_CREATION_ON_LIFT}");
    } else if (t.liftTool) {
        // A lift with no valid place gives no prompt, and the branches below are skipped as well
        // while the lift tool is held.
        if (t.liftPlaceable) {
            prompt.icon = "PlaceLift";
            prompt.text = press(bindingOf, EAction::Create,
                                t.liftOnGround ? "#{INTERACTION_PLACE_LIFT_ON_GROUND}" : "#{INTERACTION_PLACE_LIFT}");
        }
    } else if (t.connectTool && t.canReverseBearing) {
        prompt.text = press(bindingOf, EAction::Attack, "#{INTERACTION_CHANGE_ROTATIONAL_DIRECTION}");
    } else if (t.harvestable) {
        prompt.icon = "Use";
        prompt.text = press(bindingOf, EAction::Use, "to pick up");
    } else if (t.hasController && t.controllerInteractable) {
        prompt.icon = interactionIconFor(t.controllerType, t.scriptInteracts);
        // A script that does not answer use yields "None", and then the text stays empty too.
        if (prompt.icon != "None") prompt.text = press(bindingOf, EAction::Use, "#{INTERACTION_TO_USE}");
    } else if (t.sledgehammer && t.hitType != 2 && t.hitType != 3 && t.fraction <= kSledgehammerReach) {
        // Shows an icon without text. A fraction of 0.3 is within reach, 0.4 is not.
        prompt.icon = "Hit";
    }
    return prompt;
}
