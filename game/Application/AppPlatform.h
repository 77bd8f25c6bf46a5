#pragma once
// What the application needs of the window, the store platform and the frame's device. The
// game runs over the platform window and GPU context (SdlAppPlatform); tests drive the same
// main loop with a scripted one.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "game/Settings/DisplayBackend.h"
#include "game/States/GameState.h"

class Vorlix;
namespace rend {
class GLRenderer;
}
namespace platform {
class Window;
}

// A join request as the store platform delivers it. Only a request that the local user made
// (the platform's own join action or the command line) is ever honoured; the connect text must
// name the sender as the friend whose passphrase it carries.
struct JoinRequest {
    std::uint64_t senderId = 0;
    std::string connectText;  // at most 256 bytes
    bool fromLocalUser = false;
};

class AppPlatform {
public:
    virtual ~AppPlatform() = default;

    // Pumps window events until the queue is empty: keys reach the input manager at once, mouse
    // input is queued there, sizes go to the application. False when a quit request was taken
    // from the queue; the pump stops there and the events behind it stay queued.
    virtual bool pumpMessages(Vorlix& app) = 0;
    // The game window; null when the loop runs without one.
    virtual platform::Window* window() { return nullptr; }
    // What the display options place and size the window through; null without a window.
    virtual std::unique_ptr<DisplayBackend> createDisplayBackend() { return nullptr; }
    virtual bool hasKeyboardFocus() const { return true; }
    // On while the game is played with no GUI window open: the pointer is hidden and held in the
    // window, and mouse motion arrives as relative motion for mouse look.
    virtual void setCursorClip(bool clipped) {}
    // Gives up the rest of the time slice (the end of every frame, and the last moments of the
    // frame-cap wait).
    virtual void yieldThread() { std::this_thread::yield(); }
    // Sleeps while the frame cap holds the next frame back (see frameWaitSleepSeconds).
    virtual void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // A quit request is waiting for the next pump (a quit signal): the loop stops waiting for the
    // frame cap and runs the frame, whose pump ends the loop.
    virtual bool isQuitPending() const { return false; }

    // Store platform: its callbacks are delivered on the main thread, once per frame.
    virtual void runStoreCallbacks(Vorlix& app) {}
    virtual bool hasStoreFriends() const { return false; }
    virtual std::string getFriendRichPresence(std::uint64_t friendId, const std::string& key) const { return {}; }
    virtual std::uint64_t getLocalUserId() const { return 0; }
    // The store user's display name; empty without the store platform.
    virtual std::string getLocalUserName() const { return {}; }

    // The frame's device.
    virtual bool initDevice(std::int32_t width, std::int32_t height) { return true; }
    virtual void resizeDevice(std::int32_t width, std::int32_t height) {}
    virtual void clear(const Vec3f& colour) {}
    virtual void present(bool verticalSync) {}
    // The renderer the frame draws through; null before initDevice, when it failed, or for a
    // platform without a GPU (the frame then draws nothing).
    virtual rend::GLRenderer* renderer() const { return nullptr; }
};
