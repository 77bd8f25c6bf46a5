// The HUD: which prompt the crosshair's target gives, the removal ring's item and the alert's
// fade, on the next and shown values as the frame phases move them.
#include <gtest/gtest.h>

#include "game/Gui/HudGui.h"
#include "game/Gui/InteractionPrompt.h"

namespace {

// Gives computeInteractionPrompt its key names. Some are language tags in #{...} and go into the
// prompt untranslated; the "?" makes an action that no row expects visible in the compared text.
std::string bindingOf(EAction action)
{
    switch (action) {
    case EAction::Use: return "E";
    case EAction::Create: return "#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_RIGHT}";
    case EAction::Attack: return "#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_LEFT}";
    case EAction::LiftUp: return "Page Up";
    case EAction::LiftDown: return "Page Down";
    default: return "?";
    }
}

// The base for the rows below: a hit of type 4 at fraction 0.2, near enough for the sledgehammer,
// with the remaining fields at their defaults.
InteractionTarget bodyHit()
{
    InteractionTarget t;
    t.hit = true;
    t.hitType = 4;
    t.fraction = 0.2f;
    return t;
}

// Adds a controller to the body hit. The piston row passes false for interactable and expects no
// prompt.
InteractionTarget partHit(ControllerType type, bool interactable = true)
{
    InteractionTarget t = bodyHit();
    t.hasController = true;
    t.controllerType = type;
    t.controllerInteractable = interactable;
    return t;
}

TEST(HudPrompts, TheTargetAndTheToolChooseIconAndText)
{
    const std::string use = "#{INTERACTION_PRESS} [E] #{INTERACTION_TO_USE}";
    // Takes the target by value, so each row changes its own copy and can build on bodyHit or
    // partHit.
    const auto with = [](InteractionTarget t, auto change) {
        change(t);
        return t;
    };
    // Several rows set two conditions at once to show which one wins: an open window beats a logic
    // gate, the lift tool beats the part even where the lift cannot be placed, and a part that
    // takes use beats the sledgehammer. Carrying gives a prompt with no hit at all. The
    // sledgehammer reaches a fraction of 0.33333334 but not 0.34.
    const struct {
        const char* what;
        InteractionTarget target;
        const char* icon;
        std::string text;
    } cases[] = {
        {"a logic gate", partHit(ControllerType_Logic), "Use", use},
        {"a seat", partHit(ControllerType_Seat), "Sit", use},
        {"a driver's seat", partHit(ControllerType_Steering), "Steer", use},
        {"a plain light", partHit(ControllerType_Light), "None", ""},
        {"a simple interactive part", partHit(ControllerType_Simple), "None", ""},
        {"a script without use", partHit(ControllerType_Script), "None", ""},
        {"a script with use", with(partHit(ControllerType_Script), [](auto& t) { t.scriptInteracts = true; }), "Use", use},
        {"a piston driven through its piston input", partHit(ControllerType_Piston, false), "None", ""},
        {"carrying, pointing at nothing", with(InteractionTarget{}, [](auto& t) { t.carrying = true; }), "Use",
         "#{INTERACTION_PRESS} [E] to drop"},
        {"a window open", with(partHit(ControllerType_Logic), [](auto& t) { t.guiOpen = true; }), "None", ""},
        {"an invalid hit", with(partHit(ControllerType_Logic), [](auto& t) { t.hitType = 1; }), "None", ""},
        {"a harvestable", with(bodyHit(), [](auto& t) { t.harvestable = true; }), "Use", "#{INTERACTION_PRESS} [E] to pick up"},
        {"the lift tool on a dynamic creation",
         with(partHit(ControllerType_Logic), [](auto& t) { t.liftTool = t.dynamicCreation = t.liftPlaceable = true; }),
         "PlaceOnLift", "#{INTERACTION_PRESS} [#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_RIGHT}] #{INTERACTION_PLACE_CREATION_ON_LIFT}"},
        {"the lift tool where it can be placed on the ground",
         with(bodyHit(), [](auto& t) { t.liftTool = t.liftPlaceable = t.liftOnGround = true; }), "PlaceLift",
         "#{INTERACTION_PRESS} [#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_RIGHT}] #{INTERACTION_PLACE_LIFT_ON_GROUND}"},
        {"the lift tool where it cannot be placed hides a part's prompt",
         with(partHit(ControllerType_Logic), [](auto& t) { t.liftTool = true; }), "None", ""},
        {"the connect tool on a bearing it can reverse",
         with(bodyHit(), [](auto& t) { t.connectTool = t.canReverseBearing = true; }), "None",
         "#{INTERACTION_PRESS} [#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_LEFT}] #{INTERACTION_CHANGE_ROTATIONAL_DIRECTION}"},
        {"the sledgehammer within reach", with(bodyHit(), [](auto& t) { t.sledgehammer = true; t.fraction = 0.33333334f; }),
         "Hit", ""},
        {"the sledgehammer beyond reach", with(bodyHit(), [](auto& t) { t.sledgehammer = true; t.fraction = 0.34f; }), "None", ""},
        {"the sledgehammer on terrain", with(bodyHit(), [](auto& t) { t.sledgehammer = true; t.hitType = 2; }), "None", ""},
        {"the sledgehammer on a part that takes use", with(partHit(ControllerType_Timer), [](auto& t) { t.sledgehammer = true; }),
         "Use", use},
        {"the own lift", with(bodyHit(), [](auto& t) { t.hitType = 5; t.ownLift = true; }), "None",
         "#{INTERACTION_USE} [Page Up] #{INTERACTION_AND} [Page Down] #{INTERACTION_TO_ELEVATE_LIFT_UP_AND_DOWN}</p> "
         "<p align='center'>#{INTERACTION_PRESS} [E] #{INTERACTION_TO_USE}"},
        {"another player's lift", with(bodyHit(), [](auto& t) { t.hitType = 5; }), "None", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InteractionPrompt prompt = computeInteractionPrompt(c.target, bindingOf);
        EXPECT_EQ(prompt.icon, c.icon);
        EXPECT_EQ(prompt.text, c.text);
    }
}

TEST(HudValues, FeedbackRingItemsAndTheAlertFade)
{
    // The item is named by progress * 360: 0.5 gives "180". A small positive value still shows
    // something (0.001 * 360 = 0.36 gives "1"), values above 1 stop at "360", and zero or less
    // gives no item.
    const struct {
        float progress;
        const char* item;
    } rings[] = {{0.0f, ""}, {-1.0f, ""}, {0.001f, "1"}, {0.5f, "180"}, {1.0f, "360"}, {1.7f, "360"}};
    for (const auto& r : rings) EXPECT_EQ(HudGui::feedbackItem(r.progress), r.item) << r.progress;

    HudGui hud(HudGui::Services{});
    hud.setAlertText("#{ALERT_MAX_CONNECTIONS_SEAT}", 4.0f);
    // The shown values change only at synchronize.
    EXPECT_EQ(hud.shownAlertText(), "");
    std::vector<float> shown;
    // synchronize comes first in each pass, so the first value read is the full 4.0; the update
    // after it takes 1.0 off for the next pass. The fifth pass shows 0.0.
    for (int frame = 0; frame < 5; ++frame) {
        hud.synchronize();
        shown.push_back(hud.shownAlertTime());
        hud.synchronizedUpdate(1.0f);
    }
    // The time has run out by now, but the text stays until a new alert is set.
    EXPECT_EQ(hud.shownAlertText(), "#{ALERT_MAX_CONNECTIONS_SEAT}");
    EXPECT_EQ(shown, (std::vector<float>{4.0f, 3.0f, 2.0f, 1.0f, 0.0f}));
    hud.synchronizedUpdate(0.5f);
    hud.setAlertText("#{ALERT_ENGINE_NOT_CONNECTED}", 4.0f);
    hud.synchronize();
    EXPECT_EQ(hud.shownAlertText(), "#{ALERT_ENGINE_NOT_CONNECTED}") << "a new alert replaces the old at once";
    EXPECT_EQ(hud.shownAlertTime(), 4.0f);

    // The removal ring shows only while its writer keeps writing.
    hud.m_fFeedbackNext = 0.5f;
    // synchronize also puts the next value back to 0, so the ring needs a new write in each frame.
    hud.synchronize();
    EXPECT_EQ(hud.m_fFeedbackNext, 0.0f);
}

TEST(HudValues, ThePromptIsRebuiltEachUpdateAndShownAfterSynchronize)
{
    InteractionTarget next = partHit(ControllerType_Logic);
    bool player = true;
    HudGui::Services services;
    // next and player are captured by reference, so the test can change the target between
    // updates. The target is filled in even when the result is false: it is the returned value
    // that decides whether the prompt is rebuilt.
    services.gatherTarget = [&](InteractionTarget& t) {
        t = next;
        return player;
    };
    services.bindingOf = bindingOf;
    HudGui hud(services);
    hud.synchronizedUpdate(0.016f);
    EXPECT_EQ(hud.shownIcon(), "None");
    hud.synchronize();
    EXPECT_EQ(hud.shownIcon(), "Use");
    EXPECT_EQ(hud.shownBindingText(), "#{INTERACTION_PRESS} [E] #{INTERACTION_TO_USE}");
    next = bodyHit();
    hud.synchronizedUpdate(0.016f);
    hud.synchronize();
    EXPECT_EQ(hud.shownIcon(), "None") << "nothing of the last frame's prompt survives";
    // Without a local player the prompt keeps its values.
    next = partHit(ControllerType_Seat);
    // A seat would give "Sit", so the unchanged "None" shows that the update left the prompt
    // alone.
    player = false;
    hud.synchronizedUpdate(0.016f);
    hud.synchronize();
    EXPECT_EQ(hud.shownIcon(), "None");
}

TEST(HudValues, TheCrossHairFollowsTheEquippedToolAtItsRates)
{
    float toolSpread = 1.0f;
    float toolOpacity = 0.25f;
    HudGui::Services services;
    services.crossHairTargets = [&](float& spread, float& opacity) {
        spread = toolSpread;
        opacity = toolOpacity;
    };
    HudGui hud(services);
    std::vector<float> spreads;
    for (int frame = 0; frame < 5; ++frame) {
        // Spread moves 6 per second: 0.05 s gives 0.3 a frame, so 0.3, 0.6, 0.9, then 1.0, where
        // it stops instead of reaching 1.2. Opacity may move 20 * 0.05 = 1.0 a frame, more than
        // the 0.75 it needs. Both are read straight after the update, with no synchronize.
        hud.synchronizedUpdate(0.05f);
        spreads.push_back(hud.crossHair().spread);
        EXPECT_FLOAT_EQ(hud.crossHair().opacity, 0.25f) << "20 per second reaches 0.25 within one frame of 0.05 s";
    }
    EXPECT_NEAR(spreads[0], 0.3f, 1e-6f);
    EXPECT_NEAR(spreads[1], 0.6f, 1e-6f);
    EXPECT_EQ(spreads[3], 1.0f);
    EXPECT_EQ(spreads[4], 1.0f);
    // Put away, the tool's values go back to the defaults.
    toolSpread = 0.0f;
    toolOpacity = 1.0f;
    // Ten frames are 0.5 s, enough for both values to arrive; they end exactly on 0 and 1, without
    // overshooting.
    for (int frame = 0; frame < 10; ++frame) hud.synchronizedUpdate(0.05f);
    EXPECT_EQ(hud.crossHair().spread, 0.0f);
    EXPECT_EQ(hud.crossHair().opacity, 1.0f);
}

}  // namespace
