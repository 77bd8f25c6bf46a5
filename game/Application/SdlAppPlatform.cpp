/*
 * Connects the application to the window, the GPU context and the store. pumpMessages turns window
 * events into calls on Vorlix and its InputManager and reports whether to go on, while
 * runStoreCallbacks gives the store and the workshop their turn. Drawing goes through a renderer
 * that exists only after initDevice has succeeded; until then the resize, clear and present calls
 * do nothing. The window, GPU context and store are borrowed and must outlive this object.
 */
#include "game/Application/SdlAppPlatform.h"

#include <MyGUI_UString.h>

#include "game/Application/FatalError.h"
#include "game/Application/Vorlix.h"
#include "game/Settings/DisplayOptions.h"
#include "game/Settings/PlatformDisplayBackend.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "platform/gpu/GpuContext.h"
#include "platform/store/LocalFriends.h"
#include "platform/store/LocalWorkshop.h"
#include "platform/store/PeerLink.h"
#include "platform/store/StorePlatform.h"
#include "platform/window/QuitSignal.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvents.h"

SdlAppPlatform::SdlAppPlatform(platform::Window& window, platform::gpu::GpuContext* gpu, platform::store::StorePlatform* store)
    : m_window(window), m_pGpu(gpu), m_pStore(store)
{
    if (m_pStore != nullptr) {
        // The store checks a request before it gets here: asked for by the local user, sent by
        // the friend it names, and pointing at that friend's game.
        m_pStore->setJoinHandler([](const platform::store::AcceptedJoin& join) {
            // The handlers capture nothing and look up the application when they are called, so a
            // join or warning that arrives while g_vorlix is null is dropped.
            if (g_vorlix != nullptr) g_vorlix->onGameRichPresenceJoinRequested({join.senderId, join.connectText, true});
        });
        m_pStore->setWarningHook([](int severity, const char* text) {
            if (g_vorlix != nullptr) g_vorlix->onSteamApiWarning(severity, text);
        });
        m_localFriends = std::make_unique<platform::store::LocalFriends>(platform::store::PeerLink::defaultFolder());
    }
}

SdlAppPlatform::~SdlAppPlatform()
{
    // The store is not owned and can live on, so it must not keep handlers installed by a platform
    // that is gone.
    if (m_pStore != nullptr) {
        m_pStore->setJoinHandler(nullptr);
        m_pStore->setWarningHook(nullptr);
    }
}

// Handles events until the queue is empty and returns true, or returns false at the first quit
// that counts, leaving later events unread.
bool SdlAppPlatform::pumpMessages(Vorlix& app)
{
    platform::Event event;
    // Closing the last window brings a quit request right behind the close: a close the state
    // took over (it asks first) is not a quit. A signal's quit is one all the same.
    bool closeTaken = false;
    while (platform::pollEvent(event)) {
        // After a fatal box the application no longer hears the window.
        if (g_bFatalErrorShown) continue;
        // May be null; key and mouse events are then dropped, while close, focus and resize events
        // still reach the application.
        InputManager* input = app.inputManager();
        switch (event.type) {
        case platform::EventType::Quit:
            // The break leaves only the switch, so the pump goes on. closeTaken lasts for one
            // call: a taken close followed by a quit in the same pump is ignored, but a quit read
            // by a later pump returns false.
            if (closeTaken && !event.fromSignal) break;
            return false;
        case platform::EventType::CloseRequested:
            if (app.onCloseRequested()) {
                closeTaken = true;
                break;
            }
            // Closing the window ends the loop once the rest of this pump is handled.
            platform::postQuit();
            break;
        case platform::EventType::FocusLost:
            // Keys let go of elsewhere would otherwise stay held in the game.
            if (input != nullptr) input->releaseHeldKeys();
            app.onFocusChanged(false);
            break;
        case platform::EventType::FocusGained:
            app.onFocusChanged(true);
            break;
        case platform::EventType::Resized:
            app.setPendingClientSize(event.size.width, event.size.height);
            break;
        case platform::EventType::KeyDown:
            // While an input method is composing, key presses and text are kept from the game, so
            // typing a composed character does not also trigger key bindings.
            if (input != nullptr && !app.isImeComposing()) {
                input->onKeyPress(event.key.virtualKey, event.key.scanCode, event.key.modifiers, true, 0);
            }
            break;
        case platform::EventType::TextInput:
            if (input != nullptr && !app.isImeComposing()) input->onTextInput(event.text.utf8);
            break;
        case platform::EventType::KeyUp:
            // Unlike presses, releases pass during composition: a key that went down before
            // composing began would otherwise stay held.
            if (input != nullptr) input->onKeyRelease(event.key.virtualKey, event.key.scanCode, event.key.modifiers, true);
            break;
        case platform::EventType::MouseButtonDown:
            if (input != nullptr) input->queueMousePress(event.mouseButton.button, event.mouseButton.modifiers);
            break;
        case platform::EventType::MouseButtonUp:
            if (input != nullptr) input->queueMouseRelease(event.mouseButton.button, event.mouseButton.modifiers);
            break;
        case platform::EventType::MouseWheel:
            if (input != nullptr) input->queueMouseWheel(event.mouseWheel.delta, event.mouseWheel.modifiers);
            break;
        case platform::EventType::MouseMove:
            if (input != nullptr) {
                // Both the motion and the position are passed on, because under the relative mode
                // set by setCursorClip only the motion is meaningful.
                const platform::MouseMoveData& move = event.mouseMove;
                input->queueMouseMove(move.dx, move.dy, move.x, move.y, move.modifiers);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

std::unique_ptr<DisplayBackend> SdlAppPlatform::createDisplayBackend()
{
    return std::make_unique<PlatformDisplayBackend>(m_window);
}

bool SdlAppPlatform::hasKeyboardFocus() const { return m_window.hasKeyboardFocus(); }

void SdlAppPlatform::setCursorClip(bool clipped)
{
    // Repeating the current state costs nothing, so this can be called every frame. The flag
    // starts as false, so a first call with false leaves the window untouched.
    if (clipped == m_bCursorClipped) return;
    m_bCursorClipped = clipped;
    m_window.setCursorClip(clipped);
    // While the pointer is held for mouse look, the mouse reports motion only: a turn is not
    // stopped where the pointer would reach the window's edge.
    m_window.setRelativeMouseMode(clipped);
}

bool SdlAppPlatform::isQuitPending() const { return platform::isQuitSignalled(); }

void SdlAppPlatform::runStoreCallbacks(Vorlix& app)
{
    if (m_pStore != nullptr && m_pStore->isInitialized()) {
        const auto now = std::chrono::steady_clock::now();
        // The next-exchange time starts at the clock's epoch, so the first call normally exchanges
        // at once; later ones wait at least 250 ms, which at 60 calls a second is about one call
        // in 15. The steady clock keeps this spacing when the system time is changed.
        if (m_localFriends && now >= m_nextFriendsExchange) {
            m_localFriends->exchange(*m_pStore);
            m_nextFriendsExchange = now + std::chrono::milliseconds(250);
        }
        // Runs on every call, and after the exchange, so that whatever the exchange changed in the
        // store can be delivered in the same call.
        m_pStore->runCallbacks();
    }
    // The local workshop is independent of the store and gets its callbacks even when the store is
    // null or not initialized.
    if (platform::store::LocalWorkshop* workshop = platform::store::LocalWorkshop::get()) workshop->runCallbacks();
}

// Also the guard for the three queries below, which touch m_pStore only when this is true and
// otherwise answer with an empty string or 0.
bool SdlAppPlatform::hasStoreFriends() const { return m_pStore != nullptr && m_pStore->isInitialized(); }

std::string SdlAppPlatform::getFriendRichPresence(std::uint64_t friendId, const std::string& key) const
{
    return hasStoreFriends() ? m_pStore->getFriendRichPresence(friendId, key) : std::string();
}

std::uint64_t SdlAppPlatform::getLocalUserId() const { return hasStoreFriends() ? m_pStore->getLocalUserId() : 0; }

std::string SdlAppPlatform::getLocalUserName() const { return hasStoreFriends() ? m_pStore->getLocalUserName() : std::string(); }

// The renderer stays in a local variable until its init succeeds, so a failure leaves m_renderer
// null and a later call can try again. Once one exists, further calls return true and ignore the
// size; resizeDevice handles changes.
bool SdlAppPlatform::initDevice(std::int32_t width, std::int32_t height)
{
    if (m_pGpu == nullptr) return false;
    if (m_renderer) return true;
    auto renderer = std::make_unique<rend::GLRenderer>();
    if (!renderer->init(m_pGpu, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), false)) return false;
    m_renderer = std::move(renderer);
    return true;
}

void SdlAppPlatform::resizeDevice(std::int32_t width, std::int32_t height)
{
    // A zero or negative size, as from a minimised window, leaves the buffers and the viewport as
    // they were. Otherwise both change together, so that the viewport covers the whole new area.
    if (m_renderer && width > 0 && height > 0) {
        m_renderer->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        m_renderer->setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
}

void SdlAppPlatform::clear(const Vec3f& colour)
{
    if (!m_renderer) return;
    // A clear affects whatever target is bound, and an earlier frame may have left another one
    // bound.
    m_renderer->bindBackBuffer();
    m_renderer->clear(colour.x, colour.y, colour.z);
}

void SdlAppPlatform::present(bool verticalSync)
{
    if (!m_renderer) return;
    // Set before every present, so a changed setting takes effect without a separate call.
    m_renderer->setVSync(verticalSync ? 1 : 0);
    m_renderer->present();
}
