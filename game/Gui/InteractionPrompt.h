#pragma once
// What the HUD's interaction prompt says about what the crosshair points at: an icon item of the
// interaction image and a line of hypertext naming the key to press. The HUD gathers the target
// from the local player, the registry and the shape database; the rules here decide the prompt.
#include <cstdint>
#include <functional>
#include <string>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "game/Input/Actions.h"

struct InteractionTarget {
    // The inventory is locked while the player carries an item.
    bool carrying = false;
    // The player's interaction ray: hit flag, hit type (the physics proxy kinds: 1 invalid,
    // 2 terrain surface, 3 terrain asset, 4 body, 5 lift, 6 character, 7 joint) and fraction.
    bool hit = false;
    std::int32_t hitType = 1;
    float fraction = 1.0f;
    bool guiOpen = false;
    // The selected hotbar item is one of these tools.
    bool liftTool = false;
    bool connectTool = false;
    bool sledgehammer = false;
    // A lift hit: it is the player's own.
    bool ownLift = false;
    // A body hit: the shape is harvestable; every body of the creation is dynamic.
    bool harvestable = false;
    bool dynamicCreation = false;
    // The part hit (a body's shape or a joint's hosted part); None without one.
    ControllerType controllerType = ControllerType_None;
    bool hasController = false;
    bool controllerInteractable = false;
    // A scripted part whose script answers use.
    bool scriptInteracts = false;
    // Written by the tools.
    bool liftPlaceable = false;
    bool liftOnGround = false;
    bool canReverseBearing = false;
};

struct InteractionPrompt {
    std::string icon = "None";
    std::string text;
};

// The sledgehammer reaches this far along the interaction ray.
inline constexpr float kSledgehammerReach = 0.33333334f;

// The icon item of a part that takes direct use.
const char* interactionIconFor(ControllerType type, bool scriptInteracts);

// The prompt for a target; bindingOf names the key of an action ("E", "Ctrl + F", a mouse
// button tag). An empty text with the icon "None" is no prompt.
InteractionPrompt computeInteractionPrompt(const InteractionTarget& target,
                                           const std::function<std::string(EAction)>& bindingOf);
