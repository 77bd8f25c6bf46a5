#pragma once
// The application's window, input, store platform and frame device over the platform layers.
#include <chrono>
#include <memory>

#include "game/Application/AppPlatform.h"

namespace platform {
class Window;
namespace gpu {
class GpuContext;
}
namespace store {
class LocalFriends;
class StorePlatform;
}
}  // namespace platform

class SdlAppPlatform : public AppPlatform {
public:
    // The GPU context may be null (no usable OpenGL): the renderer then fails to start.
    SdlAppPlatform(platform::Window& window, platform::gpu::GpuContext* gpu, platform::store::StorePlatform* store);
    ~SdlAppPlatform() override;

    bool pumpMessages(Vorlix& app) override;
    platform::Window* window() override { return &m_window; }
    std::unique_ptr<DisplayBackend> createDisplayBackend() override;
    bool hasKeyboardFocus() const override;
    void setCursorClip(bool clipped) override;
    bool isQuitPending() const override;

    void runStoreCallbacks(Vorlix& app) override;
    bool hasStoreFriends() const override;
    std::string getFriendRichPresence(std::uint64_t friendId, const std::string& key) const override;
    std::uint64_t getLocalUserId() const override;
    std::string getLocalUserName() const override;

    bool initDevice(std::int32_t width, std::int32_t height) override;
    void resizeDevice(std::int32_t width, std::int32_t height) override;
    void clear(const Vec3f& colour) override;
    void present(bool verticalSync) override;

    rend::GLRenderer* renderer() const override { return m_renderer.get(); }

private:
    platform::Window& m_window;
    platform::gpu::GpuContext* m_pGpu;
    platform::store::StorePlatform* m_pStore;
    // The other users of this machine and the user's join choices, a few times a second.
    std::unique_ptr<platform::store::LocalFriends> m_localFriends;
    std::chrono::steady_clock::time_point m_nextFriendsExchange{};
    std::unique_ptr<rend::GLRenderer> m_renderer;
    bool m_bCursorClipped = false;
};
