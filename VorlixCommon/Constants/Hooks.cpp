/*
 * Defines the global hooks with targets that do nothing, and the two functions that put such
 * targets back. Callers can therefore invoke a hook without testing it first, whether or not a
 * service is installed.
 */
#include "VorlixCommon/Constants/Hooks.h"

namespace {

// Shared by the four event-creating hooks. Callers get an empty pointer from it and must test the
// result before using it.
std::shared_ptr<AudioEventInterface> noAudioEvent(const std::string&)
{
    return {};
}

}  // namespace

std::function<void(const std::string&, const AudioParameters&, const Vec3f&, const Vec3f&, bool)>
    clientCommunicationPlayAudioHook = [](const std::string&, const AudioParameters&, const Vec3f&, const Vec3f&, bool) {};

std::function<bool(std::shared_ptr<ControllerBase>)> controllerOpenGuiHook = [](std::shared_ptr<ControllerBase>) {
    return false;
};
std::function<void(const std::string&, float)> controllerAlertHook = [](const std::string&, float) {};
std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> controllerCreateAudioEventHook = noAudioEvent;
std::function<void(const std::string&, const Vec3f&, const Vec3f&, bool)> controllerPlayAudioHook =
    [](const std::string&, const Vec3f&, const Vec3f&, bool) {};
std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> liftCreateAudioEventHook = noAudioEvent;
std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> springJointCreateAudioEventHook = noAudioEvent;
std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> pistonJointCreateAudioEventHook = noAudioEvent;

// Leaves the controller's two audio hooks alone; those are put back by resetAudioHooks.
void resetControllerGuiHooks()
{
    controllerOpenGuiHook = [](std::shared_ptr<ControllerBase>) { return false; };
    controllerAlertHook = [](const std::string&, float) {};
}

// Each audio hook has to be listed here: one left out would keep calling into the audio manager
// after its destruction.
void resetAudioHooks()
{
    controllerCreateAudioEventHook = noAudioEvent;
    controllerPlayAudioHook = [](const std::string&, const Vec3f&, const Vec3f&, bool) {};
    liftCreateAudioEventHook = noAudioEvent;
    springJointCreateAudioEventHook = noAudioEvent;
    pistonJointCreateAudioEventHook = noAudioEvent;
    clientCommunicationPlayAudioHook = [](const std::string&, const AudioParameters&, const Vec3f&, const Vec3f&, bool) {};
}
