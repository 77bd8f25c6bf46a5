#pragma once
// Process-wide hooks through which engine code reaches services it must not depend on (audio,
// GUI and HUD, the server's request handling). Each starts with a do-nothing target (or one that
// answers false or an empty pointer) and is never empty; the owning service assigns a callable
// bound to itself when it starts and assigns a do-nothing callable again when it goes away, so a
// call after that reaches nobody. Installation happens on the main thread before the simulation
// that calls them runs; the hooks hold no lock.
//
// assertHook and playerWarningHook live with the assertions (Framework/Assert.h).
#include <functional>
#include <map>
#include <memory>
#include <string>

struct Vec3f;
class ControllerBase;
class AudioEventInterface;

using AudioParameters = std::map<std::string, float>;

// Server request handling: 3-D one-shot with parameters ("Material", "Size", "Velocity").
// Arguments: event name, parameters, position, velocity, flag passed through to the audio side.
extern std::function<void(const std::string& eventName, const AudioParameters& parameters,
    const Vec3f& position, const Vec3f& velocity, bool flag)>
    clientCommunicationPlayAudioHook;

// Opens the window that belongs to an interactable; false when no GUI is there to open it.
extern std::function<bool(std::shared_ptr<ControllerBase> controller)> controllerOpenGuiHook;
// Shows an alert text (usually a language tag) on the HUD for the given seconds.
extern std::function<void(const std::string& text, float seconds)> controllerAlertHook;
// Creates a playing event; an empty pointer while there is no audio manager.
extern std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)>
    controllerCreateAudioEventHook;
// 3-D one-shot: event name, position, velocity, flag.
extern std::function<void(const std::string& eventName, const Vec3f& position, const Vec3f& velocity, bool flag)>
    controllerPlayAudioHook;
extern std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)> liftCreateAudioEventHook;
extern std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)>
    springJointCreateAudioEventHook;
extern std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)>
    pistonJointCreateAudioEventHook;

// The GUI manager and the HUD are destroyed at every session clean-up while interactables may
// still call their hooks; they call resetControllerGuiHooks there so a late call reaches nobody
// instead of a destroyed window. The audio manager does the same with resetAudioHooks.
void resetControllerGuiHooks();
void resetAudioHooks();
